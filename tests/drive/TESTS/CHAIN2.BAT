ECHO chain two %1
ECHO ON
ECHO echoed
@ECHO OFF
