// Words counted in an object used as a map.
var text = "the cat and the dog and the bird";
var words = text.split(" ");
var counts = new Object();
for (var i = 0; i < words.length; i++) {
    var w = words[i];
    if (counts[w]) counts[w] = counts[w] + 1;
    else counts[w] = 1;
}
print(counts["the"]);
print(counts["and"]);
print(counts["bird"]);
var distinct = 0;
for (var k in counts) distinct++;
print(distinct);
print(words.length);
