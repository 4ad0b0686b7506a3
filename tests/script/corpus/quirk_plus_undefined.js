// Plus with undefined joins texts.
var nothing;
print(undefined + 1);
print(1 + undefined);
print(nothing + "x");
print(typeof (undefined + 1));
