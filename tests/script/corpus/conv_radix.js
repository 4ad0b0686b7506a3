// Numbers in other radixes.
var a = 255;
print(a.toString(16));
print(a.toString(2));
print(a.toString(8));
var b = 35;
print(b.toString(36));
var c = 10;
print(c.toString(10));
var d = 0;
print(d.toString(2));
var m = -1;
print(m.toString(16));
print(m.toString(10));
