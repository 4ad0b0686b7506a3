// Quotients that come out whole, and remainders with either sign.
print(84 / 4);
print(1000000 / 1000);
print(-90 / 9);
print(17 % 5);
print(-17 % 5);
print(17 % -5);
print(0 % 7);
print(100 % 10);
var n = 12345;
print((n - n % 100) / 100);
