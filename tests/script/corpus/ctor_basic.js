// Objects made by a constructor function.
function Point(x, y) {
    this.x = x;
    this.y = y;
}
var p = new Point(3, 4);
print(p.x);
print(p.y);
print(p.x * p.x + p.y * p.y);
var q = new Point(10, 20);
print(q.x + q.y);
print(p.x);
q.x = 100;
print(q.x);
print(p.x);
