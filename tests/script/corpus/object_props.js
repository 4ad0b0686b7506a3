// Properties by dot and by bracket, and computed names.
var o = new Object();
o.a = 1;
o["b"] = 2;
print(o.a + o.b);
print(o["a"]);
print(o.b);
for (var i = 0; i < 3; i++) o["k" + i] = i * i;
print(o.k0 + o.k1 + o.k2);
print(o["k" + 2]);
o.a = "changed";
print(o.a);
print(typeof o.missing);
// Objects inside objects.
var outer = new Object();
outer.inner = new Object();
outer.inner.value = 3;
outer.inner.deeper = new Object();
outer.inner.deeper.text = "deep";
print(outer.inner.value);
print(outer.inner.deeper.text);
var ref = outer.inner;
ref.value = 42;
print(outer.inner.value);
print(outer["inner"]["deeper"]["text"]);
