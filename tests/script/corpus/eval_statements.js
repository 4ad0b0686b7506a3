// eval of several statements gives the last one's value.
var r = eval("var q = 3; q = q * q; q + 1");
print(r);
print(q);
var s = eval("'x' + 'y'; 'last'");
print(s);
var n = 0;
eval("for (var i = 0; i < 4; i++) n = n + i");
print(n);
