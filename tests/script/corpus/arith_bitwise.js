// Bitwise operators on 32-bit integers.
print(12 & 10);
print(12 | 10);
print(12 ^ 10);
print(1 << 4);
print(1 << 31);
print(-16 >> 2);
print(-1 >>> 28);
print(256 >> 4);
print(-256 >>> 24);
print(5 & -1);
print(0x7F | 0x80);
print(255 ^ 15);
