// And and or give one of their operands and skip the right side when the
// left decides.
var calls = 0;
function touch(v) {
    calls = calls + 1;
    return v;
}
print(0 || "right");
print("left" || "right");
print(1 && 2);
print(0 && 2);
print("" || 0 || "last");
print(touch(0) && touch(1));
print(calls);
print(touch(1) || touch(2));
print(calls);
print(touch(1) && touch(0) || touch(3));
print(calls);
print(!0 && !"");
