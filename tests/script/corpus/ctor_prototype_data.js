// Prototype values: shared, shadowed by own values, changed for all.
function Counter() {
    this.count = 0;
}
Counter.prototype.step = 5;
var a = new Counter();
var b = new Counter();
print(a.step);
b.step = 2;
print(b.step);
print(a.step);
Counter.prototype.step = 7;
print(a.step);
print(b.step);
a.count = a.count + a.step;
print(a.count);
