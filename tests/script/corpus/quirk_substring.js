// substring with a negative start gives the empty text.
var s = "abcdef";
print(s.substring(-1, 3));
print(s.substring(-5));
print(s.substring(1, 3));
