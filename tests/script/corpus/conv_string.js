// Values turned into strings.
print(String(123));
print(String(true));
print(String(null));
print(String("same"));
print("" + undefined);
print("" + null);
print("" + false);
print("" + -42);
var n = 5;
print(n.toString());
var t = 10;
print(t.toString(2));
var h = 255;
print(h.toString(16));
var z = 35;
print(z.toString(36));
print(String(1 + 2) + String(3));
print(String() == "");
