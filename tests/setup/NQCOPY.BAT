@ECHO OFF
REM The test diskettes' copy: the arguments noted, the folders made.
ECHO %1 %2 %3 %4 %5 %6>>C:\NQCOPY.LOG
MD %3
MD %3\DATA
MD %3\NTSDOS
IF NOT EXIST %3\NTSDOS\PROTOCOL.INI COPY A:\PROTOCOL.INI %3\NTSDOS\PROTOCOL.INI
