// split cuts at every occurrence of the separator.
var parts = "a,b,,c".split(",");
print(parts.length);
print(parts[0]);
print(parts[2] == "");
print(parts[3]);
var words = "the quick brown fox".split(" ");
print(words.length);
print(words[3]);
var one = "nothing".split(",");
print(one.length);
print(one[0]);
var multi = "a--b--c".split("--");
print(multi.join("+"));
var edges = ",x,".split(",");
print(edges.length);
