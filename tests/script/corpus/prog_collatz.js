// The longest Collatz chain of a start below 1000.
function chain(n) {
    var steps = 0;
    while (n != 1) {
        if (n % 2 == 0) n = n / 2;
        else n = 3 * n + 1;
        steps++;
    }
    return steps;
}
var best = 0;
var bestStart = 0;
for (var s = 1; s < 1000; s++) {
    var c = chain(s);
    if (c > best) {
        best = c;
        bestStart = s;
    }
}
print(bestStart);
print(best);
print(chain(27));
