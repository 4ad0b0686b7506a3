// While loops with break and continue.
var i = 0;
var sum = 0;
while (i < 10) {
    i++;
    if (i % 2 == 0) continue;
    sum += i;
}
print(sum);
var n = 0;
while (true) {
    n = n + 1;
    if (n == 7) break;
}
print(n);
var count = 0;
while (count < 0) count++;
print(count);
var j = 100;
while (j > 1) j = j / 2;
print(j < 1);
