// parseFloat reads a number at the start of the text.
print(parseFloat("1.5e3x"));
print(parseFloat("  42"));
print(parseFloat("abc"));
print(parseFloat("-0.5"));
print(parseFloat("3.25"));
print(parseFloat("12.75abc") * 4);
print(parseFloat("-17"));
print(parseFloat(".5") * 2);
