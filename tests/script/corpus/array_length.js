// Storing past the end grows the length; a shorter length drops elements.
var a = new Array();
a[5] = 1;
print(a.length);
a.length = 2;
print(a.length);
a[0] = "p";
a[1] = "q";
print(a.join());
var b = new Array(1, 2, 3, 4, 5);
b.length = 3;
print(b.join());
print(typeof b[4]);
b[b.length] = 9;
print(b.join());
print(b.length);
