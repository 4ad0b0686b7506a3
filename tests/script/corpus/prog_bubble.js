// A bubble sort written in script, and a check of the order.
var a = new Array(64, 34, 25, 12, 22, 11, 90, 5, 77, 1);
var swaps = 0;
for (var i = 0; i < a.length - 1; i++) {
    for (var j = 0; j < a.length - 1 - i; j++) {
        if (a[j] > a[j + 1]) {
            var t = a[j];
            a[j] = a[j + 1];
            a[j + 1] = t;
            swaps++;
        }
    }
}
print(a.join(","));
print(swaps);
var sorted = true;
for (var k = 1; k < a.length; k++) if (a[k - 1] > a[k]) sorted = false;
print(sorted);
