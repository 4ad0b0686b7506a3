// join with and without a separator; holes join to nothing.
var a = new Array(1, 2, 3);
print(a.join());
print(a.join("-"));
print(a.join(""));
print(a.join(", "));
print((new Array(3)).join());
print((new Array(3)).join("ab"));
var b = new Array();
b[0] = "x";
b[3] = "y";
print(b.join("+"));
var words = new Array("one");
print(words.join("*"));
