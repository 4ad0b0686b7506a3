// For-in over a script object: what it visits, whatever the order.
var o = new Object();
o.alpha = 1;
o.beta = 20;
o.gamma = 300;
o.delta = 4000;
var sum = 0;
var count = 0;
var letters = 0;
for (var key in o) {
    sum += o[key];
    count++;
    letters += key.length;
}
print(sum);
print(count);
print(letters);
var seen = new Object();
for (var k2 in o) seen[k2] = true;
print(seen.alpha == true && seen.beta == true && seen.gamma == true && seen.delta == true);
