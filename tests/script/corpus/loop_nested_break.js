// Each loop patches its own breaks; continue goes to the innermost loop.
var found = "";
var i = 0;
while (i < 5) {
    var j = 0;
    while (j < 5) {
        if (j == 3) break;
        if (j == i) {
            j++;
            continue;
        }
        found = found + i + j + " ";
        j++;
    }
    if (i == 3) break;
    i++;
}
print(found);
print(i);
var c = 0;
for (var x = 0; x < 4; x++)
    for (var y = 0; y < 4; y++)
        for (var z = 0; z < 4; z++) {
            if (z > y) break;
            c++;
        }
print(c);
