@ECHO OFF
ECHO -- on, both pairs
UTILS\OXMON /1A 07
CALL RC
ECHO -- off, with words that are ignored
UTILS\OXMOFF /1A 07
CALL RC
ECHO -- lower-case digits
UTILS\OXMON /1a 07
CALL RC
UTILS\OXMON /FF 0f
CALL RC
ECHO -- defaults: not hexadecimal, no slash, too short
UTILS\OXMON /1G 07
CALL RC
UTILS\OXMON 1A 07
CALL RC
UTILS\OXMON /1A
CALL RC
UTILS\OXMOFF
CALL RC
