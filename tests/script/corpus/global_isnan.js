// isNaN converts its argument to a number first.
print(isNaN("abc"));
print(isNaN(1));
print(isNaN("12"));
print(isNaN(0 / 0));
print(isNaN(parseInt("x")));
print(isNaN(1 / 0));
print(isNaN(""));
