@ECHO OFF
REM The reduced browser on the LAN stub, in place of the full one.
SET NQSTART=%1
C:\NIMBRO\NETSTUB NIMBROST.EXE
SET NQSTART=
