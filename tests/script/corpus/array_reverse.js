// reverse works in place and gives the array.
var a = new Array(1, 2, 3, 4, 5);
a.reverse();
print(a.join());
var b = new Array("a", "b");
var r = b.reverse();
print(r.join());
print(b.join());
var c = new Array("only");
c.reverse();
print(c.join());
var d = new Array();
d.reverse();
print(d.length);
