// The arguments of a call, however many.
function count() {
    return arguments.length;
}
function total() {
    var s = 0;
    for (var i = 0; i < arguments.length; i++) s += arguments[i];
    return s;
}
function pick(which, a, b, c) {
    return arguments[which];
}
print(count());
print(count(1, 2, 3));
print(total(1, 2, 3, 4));
print(total());
print(pick(2, "a", "b", "c"));
print(pick(0));
// The numbered arguments and the parameters are separate properties.
function setFirst(a) {
    arguments[0] = 5;
    return a;
}
print(setFirst(1));
