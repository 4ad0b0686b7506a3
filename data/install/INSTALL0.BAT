@ECHO OFF
REM Started by INSTALL.EXE from the first diskette with the diskette's
REM directory, the target drive, the target directory, the installation
REM type (N, C or U) and N or iv (the video page lists every driver).
REM The setup program runs from a copy in the target's TEMP directory, so
REM that the diskettes can be changed while it runs; MVU_INI names the
REM window-system profile written here, LW_INI the browser profile.
IF "%5"=="" GOTO USAGE
IF NOT EXIST %1\DISK1\NUL GOTO NODISK
REM The setup's copy goes into a TEMP directory of its own, removed again
REM afterwards: a TEMP directory already in the target may hold the user's
REM files, so the installation stops rather than empty it.
IF EXIST %3\TEMP\NUL GOTO HASTEMP
MD %3\TEMP
IF NOT EXIST %3\TEMP\DATA\NUL MD %3\TEMP\DATA
COPY %1\DISK1\*.* %3\TEMP >NUL
ECHO [VU_ControlPanel]>%3\TEMP\DATA\MICROVU.INI
ECHO cxScreen=640>>%3\TEMP\DATA\MICROVU.INI
ECHO cyScreen=480>>%3\TEMP\DATA\MICROVU.INI
ECHO BitsPerPixel=8>>%3\TEMP\DATA\MICROVU.INI
ECHO VideoDriver=VGA>>%3\TEMP\DATA\MICROVU.INI
ECHO PointerSet=Color>>%3\TEMP\DATA\MICROVU.INI
ECHO CodePage=932>>%3\TEMP\DATA\MICROVU.INI
ECHO Country=JP>>%3\TEMP\DATA\MICROVU.INI
ECHO ResourcePath=%3\TEMP>>%3\TEMP\DATA\MICROVU.INI
ECHO FontPath=%3\TEMP>>%3\TEMP\DATA\MICROVU.INI
ECHO DefFontName=MINCHO System>>%3\TEMP\DATA\MICROVU.INI
ECHO DefFontSize=18>>%3\TEMP\DATA\MICROVU.INI
ECHO PrnDataPath=%3\TEMP>>%3\TEMP\DATA\MICROVU.INI
%3\TEMP\GLYPHAID /N >NUL
IF "%5"=="iv" GOTO LISTALL
%3\TEMP\NQCONFIG %1\ %3
GOTO DONE
:LISTALL
%3\TEMP\NQCONFIG %1\ %3 iv
:DONE
REM The setup's own copy is not needed any more.
DEL %3\TEMP\DATA\*.* >NUL
RD %3\TEMP\DATA
DEL %3\TEMP\*.* >NUL
RD %3\TEMP
GOTO END
:HASTEMP
ECHO %3\TEMP exists already. Move it away or remove it, then run INSTALL again.
GOTO END
:NODISK
ECHO The first Nimbro diskette is not in drive %1.
GOTO END
:USAGE
ECHO Start INSTALL.EXE to install Nimbro.
:END
