// The string forms of plain objects and wrappers.
var o = new Object();
print("" + o);
print(o.toString());
print("" + new Number(42));
print("" + new String("text"));
print("" + new Boolean(true));
print("" + new Boolean(false));
print((new Number(7)).toString());
