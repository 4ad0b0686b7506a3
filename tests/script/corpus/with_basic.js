// with puts an object's properties in scope.
var o = new Object();
o.a = 1;
o.b = 2;
var c = 3;
with (o) {
    print(a + b + c);
    a = 10;
}
print(o.a);
var got = "";
with (o) got = "b is " + b;
print(got);
