// Comparisons of numbers.
print(1 < 2);
print(2 < 1);
print(2 <= 2);
print(3 > 2);
print(3 >= 4);
print(-1 < 0);
print(5 == 5);
print(5 != 5);
print(5 != 6);
print(0 == -0);
var big = 1000000;
print(big > 999999);
print(big * big > big);
