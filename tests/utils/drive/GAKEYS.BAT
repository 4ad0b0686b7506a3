@ECHO OFF
UTILS\GLYPHAID /N
ECHO -- typed to the command interpreter
COMMAND
ECHO -- back
UTILS\GLYPHAID /N /R
