// Division by zero gives the special numbers.
print(1 / 0);
print(-1 / 0);
print(0 / 0);
print(5 / 0 - 1);
print(1 / 0 + 1 / 0);
print(1 / 0 - 1 / 0);
print(0 / 0 == 0 / 0);
print(1 / 0 == 2 / 0);
print(1 / 0 > 1000000);
print(-1 / 0 < -1000000);
