@ECHO OFF
REM Stands in for the diskette's batch file: shows how the installer
REM started it.
ECHO INSTALL0 [%1] [%2] [%3] [%4] [%5] [%6]
ECHO LW_INI=%LW_INI%
ECHO MVU_INI=%MVU_INI%
