// Integers beyond 32 bits stay exact up to 2 to the 53rd.
print(2147483647 + 1);
print(-2147483648 - 1);
print(65536 * 65536);
print(1000000000 * 1000);
var p = 1;
var i;
for (i = 0; i < 53; i++) p = p * 2;
print(p);
print(p - 1);
print(4294967296 / 65536);
