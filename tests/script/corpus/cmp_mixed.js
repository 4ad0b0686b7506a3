// Equality across kinds.
print("1" == 1);
print("" == 0);
print(null == undefined);
print(null == 0);
print(undefined == 0);
print(true == 1);
print(false == 0);
print(true == "1");
print(0 / 0 == 0 / 0);
print("abc" == new String("abc"));
print("5" != 5);
print(null == null);
var o = new Object();
var p = o;
print(o == p);
print(o == new Object());
