@ECHO OFF
IF ERRORLEVEL 2 GOTO more
IF ERRORLEVEL 1 GOTO one
ECHO exit 0
GOTO end
:one
ECHO exit 1
GOTO end
:more
ECHO exit 2 or more
:end
