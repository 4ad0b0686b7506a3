@ECHO OFF
IF ERRORLEVEL 4 GOTO more
IF ERRORLEVEL 3 GOTO three
IF ERRORLEVEL 2 GOTO two
IF ERRORLEVEL 1 GOTO one
ECHO exit 0
GOTO end
:one
ECHO exit 1
GOTO end
:two
ECHO exit 2
GOTO end
:three
ECHO exit 3
GOTO end
:more
ECHO exit 4 or more
:end
