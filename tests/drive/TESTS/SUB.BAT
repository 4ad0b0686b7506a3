ECHO in sub: %0 %1 %2
SET FROMSUB=%1
GOTO end
ECHO not here
:end
