// Strings built up in loops and compared.
var s = "";
for (var i = 0; i < 10; i++) s = s + i;
print(s);
print(s.length);
var stars = "";
for (var j = 0; j < 5; j++) stars += "*";
print(stars);
var rev = "";
var src = "stressed";
for (var k = src.length - 1; k >= 0; k--) rev = rev + src.charAt(k);
print(rev);
print(rev == "desserts");
var n = 7;
print("n is " + n + ", n + 1 is " + (n + 1));
