// Wrapper objects as conditions: a Boolean or String object reads as its value.
print("" + new Boolean(false));
var b = new Boolean(false);
var r = "not taken";
if (b) r = "taken";
print(r);
var e = new String("");
var s = "not taken";
if (e) s = "taken";
print(s);
var z = new Number(0);
var t = "not taken";
if (z) t = "taken";
print(t);
