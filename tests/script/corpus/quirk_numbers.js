// Numbers are printed with 21 significant digits.
print(1 / 3);
print(0.1);
print(2.5);
print(0.1 + 0.2);
print(1 / 4);
print(0 * -1);
print(100 / 3 * 3);
