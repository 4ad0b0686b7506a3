// A stack object over an array, used to check brackets.
function Stack() {
    this.items = new Array();
    this.size = 0;
}
function stackPush(v) {
    this.items[this.size] = v;
    this.size++;
}
function stackPop() {
    if (this.size == 0) return null;
    this.size--;
    return this.items[this.size];
}
Stack.prototype.push = stackPush;
Stack.prototype.pop = stackPop;
function balanced(text) {
    var st = new Stack();
    for (var i = 0; i < text.length; i++) {
        var c = text.charAt(i);
        if (c == "(" || c == "[") st.push(c);
        else if (c == ")") {
            if (st.pop() != "(") return false;
        } else if (c == "]") {
            if (st.pop() != "[") return false;
        }
    }
    return st.size == 0;
}
print(balanced("(a[b](c))"));
print(balanced("(]"));
print(balanced("(("));
print(balanced(""));
var s = new Stack();
s.push(1);
s.push(2);
s.push(3);
print(s.pop() * 100 + s.pop() * 10 + s.pop());
print(s.pop() == null);
