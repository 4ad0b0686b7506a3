// sort by text without a function, by the function's answer with one.
function byNumber(a, b) {
    return a - b;
}
function descending(a, b) {
    return b - a;
}
var a = new Array(3, 1, 2);
a.sort();
print(a.join());
var b = new Array(10, 9, 100, 1);
b.sort();
print(b.join());
b.sort(byNumber);
print(b.join());
b.sort(descending);
print(b.join());
var c = new Array(5, 25, 15, 35, 45, 0);
c.sort(byNumber);
print(c.join(" "));
// Sorting moves the values among the elements there are; holes stay holes.
var h = new Array(3, 1, 2);
h[6] = 0;
h.sort();
print(h.join());
print(h.length);
