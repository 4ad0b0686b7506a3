// Equality is right-associative: a == b == c compares a with (b == c).
print(2 == 2 == 1);
print(0 == 0 == 0);
print(1 == 2 == 0);
print(3 != 3 != 1);
// A relational operator takes its right side at the bitwise-and level.
print(1 < 2 & 0);
print(5 > 3 == 0);
print(4 >= 4 & 1);
print(2 < 3);
// A zero unsigned shift leaves a negative number as it is.
print(-1 >>> 0);
print(-1 >>> 1);
print(-8 >>> 0);
print(8 >> 1 == 4);
print(1 << 2 + 1);
