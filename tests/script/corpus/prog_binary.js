// Numbers written in binary by hand, and read back.
function toBinary(n) {
    if (n == 0) return "0";
    var s = "";
    while (n > 0) {
        s = (n % 2) + s;
        n = (n - n % 2) / 2;
    }
    return s;
}
function fromBinary(s) {
    var v = 0;
    for (var i = 0; i < s.length; i++) v = v * 2 + (s.charAt(i) == "1" ? 1 : 0);
    return v;
}
print(toBinary(10));
print(toBinary(255));
print(toBinary(0));
print(fromBinary("101010"));
print(fromBinary(toBinary(12345)));
var n = 12345;
print(toBinary(12345) == n.toString(2));
