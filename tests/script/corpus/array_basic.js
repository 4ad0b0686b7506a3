// Arrays made by the constructor in its three forms, then grown.
var a = new Array();
print(a.length);
a[0] = "zero";
a[1] = "one";
print(a.length);
print(a[1]);
var b = new Array(3);
print(b.length);
var c = new Array(1, 2);
print(c.length);
print(c[0] + c[1]);
var d = new Array("3");
print(d.length);
print(d[0]);
var e = new Array("x", "y", "z");
print(e[2]);
print(typeof e[5]);
