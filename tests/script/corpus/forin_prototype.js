// For-in visits the object's own properties only.
function Thing(v) {
    this.value = v;
    this.label = "t";
}
Thing.prototype.shared = 99;
var t = new Thing(1);
var count = 0;
for (var k in t) count++;
print(count);
print(t.shared);
