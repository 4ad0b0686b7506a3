// For-in over an array visits its elements, not its length.
var a = new Array(5, 6, 7);
var count = 0;
var sum = 0;
for (var i in a) {
    count++;
    sum += a[i];
}
print(count);
print(sum);
var e = new Array();
var none = 0;
for (var j in e) none++;
print(none);
