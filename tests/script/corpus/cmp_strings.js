// Strings compare by their bytes; a number against a string as numbers.
print("a" < "b");
print("b" < "a");
print("abc" < "abd");
print("ab" < "abc");
print("10" < "9");
print(10 < "9");
print("Z" < "a");
print("abc" == "abc");
print("abc" != "abd");
print("" < "a");
print("x" >= "x");
print("apple" > "Apple");
