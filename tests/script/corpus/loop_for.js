// For loops, nested, with break and continue at both levels.
var total = 0;
for (var i = 1; i <= 100; i++) total += i;
print(total);
var pairs = 0;
for (var a = 0; a < 10; a++) {
    for (var b = 0; b < 10; b++) {
        if (b > a) break;
        if ((a + b) % 3 == 0) continue;
        pairs++;
    }
}
print(pairs);
var s = "";
for (var k = 5; k > 0; k--) s = s + k;
print(s);
var down = 0;
for (var d = 10; d > 0; d -= 3) down++;
print(down);
// A for loop without condition runs until a break; empty parts elsewhere.
var i = 0;
for (;;) {
    i++;
    if (i >= 12) break;
}
print(i);
var j = 0;
for (; j < 5;) j += 2;
print(j);
var k = 3;
for (k = 0; k < 4; ) {
    k++;
}
print(k);
var steps = 0;
for (var m = 0; ; m++) {
    if (m * m > 50) break;
    steps++;
}
print(steps);
