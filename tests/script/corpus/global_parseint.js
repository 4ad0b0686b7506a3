// parseInt of decimal, hexadecimal and signed texts, and with a radix.
print(parseInt("42"));
print(parseInt("  -7"));
print(parseInt("0x1F"));
print(parseInt("12abc"));
print(parseInt("abc"));
print(parseInt("ff", 16));
print(parseInt("101", 2));
print(parseInt("z", 36));
print(parseInt("+15"));
print(parseInt("077", 10));
print(parseInt("08"));
print(parseInt("010"));
print(parseInt("99999999999"));
