// For-in visits an object's properties in the order of its property list.
var o = new Object();
o.first = 1;
o.second = 2;
o.third = 3;
var order = "";
for (var k in o) order = order + k + " ";
print(order);
var a = new Array();
a[0] = "x";
a[1] = "y";
a[2] = "z";
var idx = "";
for (var i in a) idx = idx + i;
print(idx);
