@ECHO OFF
REM parameters, variables, IF, CALL, GOTO, redirection, COPY, DEL
ECHO start %0 %1 %2 [%3]
SET GREETING=hi there
ECHO %GREETING%, 100%% sure; %UNSET%empty
IF "%1"=="alpha" ECHO first is alpha
IF NOT "%2"=="alpha" ECHO second is not alpha
IF EXIST TESTS\MAIN.BAT ECHO main exists
IF NOT EXIST TESTS\NONE.TXT ECHO none is missing
IF EXIST TESTS\NUL ECHO the directory exists
CALL TESTS\SUB.BAT one "two three"
ECHO back in main, sub said %FROMSUB%
ECHO first line> OUT.TXT
ECHO second line >>OUT.TXT
TYPE OUT.TXT
ECHO nobody sees this >NUL
TESTS\ARGS /IN < OUT.TXT
TESTS\ARGS a "b c" d\"e\" > ARGS.TXT
TYPE ARGS.TXT
SHIFT
ECHO after shift: %0 %1
GOTO skip
ECHO never shown
:skip
ECHO.
MD NEWDIR
COPY OUT.TXT NEWDIR
COPY TESTS\*.BAT NEWDIR >NUL
IF EXIST NEWDIR\OUT.TXT ECHO copied one
IF EXIST NEWDIR\SUB.BAT ECHO copied many
COPY NEWDIR\OUT.TXT NEWDIR\OUT.BAK >NUL
TYPE NEWDIR\OUT.BAK
DEL NEWDIR\*.BAT
IF NOT EXIST NEWDIR\SUB.BAT ECHO deleted the batch files
IF EXIST NEWDIR\OUT.TXT ECHO kept the others
MD NEWDIR2
COPY NEWDIR\*.* NEWDIR2 >NUL
IF EXIST NEWDIR2\OUT.BAK ECHO copied all
CD NEWDIR
CD
CD ..
DEL NEWDIR\*.*
RD NEWDIR
IF NOT EXIST NEWDIR\NUL ECHO directory removed
NOSUCH
SET PATH=C:\TESTS
EXITCODE 2
IF ERRORLEVEL 2 ECHO found on the path
EXITCODE 0
CALL SUB via path
Q:
C:
ECHO done
