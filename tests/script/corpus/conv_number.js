// Values turned into numbers.
print(Number("42"));
print(Number(""));
print(Number("abc"));
print(Number(true));
print(Number(false));
print(new Number(5) + 1);
print(Number("12") + Number("30"));
print(Number(null) + 3);
print(Number() + 1);
print("8" * 1 + 2);
print("3" - "1");
