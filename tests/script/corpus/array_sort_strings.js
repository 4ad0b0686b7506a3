// Strings sorted by their bytes: capitals before small letters.
var w = new Array("pear", "apple", "fig", "Banana", "cherry", "apricot");
w.sort();
print(w.join(" "));
print(w[0]);
print(w[w.length - 1]);
var n = new Array("b10", "b9", "b1", "a");
n.sort();
print(n.join());
