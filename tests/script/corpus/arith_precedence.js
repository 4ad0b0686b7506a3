// Multiplicative before additive, left to right within a level.
print(2 + 3 * 4);
print((2 + 3) * 4);
print(10 - 4 - 3);
print(100 / 10 / 5);
print(7 % 4 * 2);
print(2 * 3 + 4 * 5);
print(20 - 6 / 2);
print(-2 * -3);
print(1 - -1);
// Unary minus, logical not, bitwise not.
var x = 5;
print(-x);
print(-(-x));
print(!0);
print(!1);
print(!x);
print(~0);
print(~5);
print(~-1);
print(!(x - 5));
