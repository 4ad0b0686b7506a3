@ECHO OFF
REM The browser on the LAN stub; an argument is the page to open instead
REM of the home page.
SET NQSTART=%1
C:\NIMBRO\NETSTUB NIMBROPR.EXE
SET NQSTART=
