// Sums, differences and products of integers.
var a = 17;
var b = 25;
print(a + b);
print(a - b);
print(b - a);
print(a * b);
print(a * -3);
print(0 - a - b);
print(123456 * 1000);
print(1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10);
