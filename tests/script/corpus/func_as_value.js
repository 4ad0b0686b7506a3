// Functions held in variables and passed as arguments.
function square(x) {
    return x * x;
}
function negate(x) {
    return -x;
}
function apply(f, v) {
    return f(v);
}
function compose3(f, v) {
    return f(f(f(v)));
}
var g = square;
print(g(7));
print(apply(square, 9));
print(apply(negate, 4));
print(compose3(square, 2));
var table = new Array(square, negate);
print(table[0](5) + table[1](5));
print(g == square);
