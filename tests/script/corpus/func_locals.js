// Locals shadow globals; each activation keeps its own locals.
var x = "global";
function shadow() {
    var x = "local";
    return x;
}
function depth(n) {
    var mine = n * 10;
    if (n > 0) depth(n - 1);
    return mine;
}
function sumTo(n) {
    var here = n;
    if (n == 0) return 0;
    var rest = sumTo(n - 1);
    return here + rest;
}
print(shadow());
print(x);
print(depth(3));
print(sumTo(10));
