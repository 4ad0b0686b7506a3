// An empty separator leaves the text whole.
var parts = "abc".split("");
print(parts.length);
print(parts[0]);
var none = "abc".split();
print(none.length);
