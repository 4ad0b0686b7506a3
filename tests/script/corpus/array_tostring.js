// An array's string form: its elements joined by commas, nested ones too.
var a = new Array(1, 2, 3);
print("" + a);
print(a.toString());
var inner = new Array("b", "c");
var outer = new Array("a", inner, "d");
print("" + outer);
print(outer.length);
var e = new Array();
print("[" + e + "]");
