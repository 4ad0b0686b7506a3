@ECHO OFF
ECHO chain one
TESTS\CHAIN2.BAT passed
ECHO never back in chain one
