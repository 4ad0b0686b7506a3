// Functions made from texts with the Function constructor.
var mul = new Function("a", "b", "return a * b");
print(mul(6, 7));
var hello = new Function("return \"hello\"");
print(hello());
var add3 = new Function("x", "y", "z", "return x + y + z");
print(add3(1, 2, 3));
var empty = new Function();
print(typeof empty());
