// substring and substr with their arguments in range.
var s = "JavaScript";
print(s.substring(0, 4));
print(s.substring(4));
print(s.substring(4, 0));
print(s.substring(3, 3));
print(s.substring(2, 100));
print(s.substr(4, 3));
print(s.substr(6));
print(s.substr(0, 1));
print("abc".substring(1, 2));
