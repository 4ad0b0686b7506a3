// Plus joins when a string is involved; the other operators take numbers.
print(1 + "2");
print("1" + 2);
print("3" * "4");
print("10" - 3);
print("6" / "2");
print(true + 1);
print(null + 1);
print(1 + 2 + "3");
print("1" + 2 + 3);
print("abc" * 1);
print("7" % "4");
print(false + false);
