// Functions with parameters, a missing argument, no return value.
function add(a, b) {
    return a + b;
}
function twice(x) {
    return add(x, x);
}
function nothing() {
}
function second(a, b) {
    return typeof b;
}
print(add(2, 3));
print(twice(21));
print(add("a", "b"));
print(typeof nothing());
print(second(1));
print(second(1, 2));
print(add(add(1, 2), add(3, 4)));
