// typeof of every kind of value.
function f() {
    return 1;
}
print(typeof 1);
print(typeof "s");
print(typeof true);
print(typeof undefined);
print(typeof null);
print(typeof new Object());
print(typeof new Array());
print(typeof f);
print(typeof String);
print(typeof new Number(1));
print(typeof new String("x"));
print(typeof (1 + "1"));
print(typeof (1 + 1));
print(typeof new Function("return 1"));
