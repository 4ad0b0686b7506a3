// The conditional operator, nested.
function sign(n) {
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}
print(sign(-5));
print(sign(0));
print(sign(9));
var a = 3;
var b = 7;
print(a > b ? a : b);
print(a < b ? "less" : "not less");
print((a == 3 ? 10 : 20) + 1);
print(true ? false ? 1 : 2 : 3);
