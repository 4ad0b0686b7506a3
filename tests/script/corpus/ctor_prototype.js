// Methods on a constructor's prototype, seen by every instance.
function Rect(w, h) {
    this.w = w;
    this.h = h;
}
function rectArea() {
    return this.w * this.h;
}
function rectGrow(d) {
    this.w = this.w + d;
    this.h = this.h + d;
}
Rect.prototype.area = rectArea;
Rect.prototype.grow = rectGrow;
var r = new Rect(2, 5);
print(r.area());
r.grow(1);
print(r.area());
var s = new Rect(7, 7);
print(s.area());
print(r.area == s.area);
