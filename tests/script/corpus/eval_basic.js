// eval of simple texts.
print(eval("1 + 2"));
var x = 42;
print(eval("x"));
print(eval("'a' + 'b'"));
print(eval("x * 2 + 1"));
eval("var z = 7");
print(z);
eval("y = 4");
print(y);
print(eval("y * z"));
// Inside a function, eval sees the function's locals.
function evalLocal() {
    var a = 2;
    return eval("a * 3");
}
print(evalLocal());
print(typeof neverDeclared);
