// A linked list of constructed nodes.
function Node(v, next) {
    this.v = v;
    this.next = next;
}
var head = null;
for (var i = 1; i <= 5; i++) head = new Node(i, head);
var s = "";
var sum = 0;
for (var n = head; n != null; n = n.next) {
    s = s + n.v;
    sum += n.v;
}
print(s);
print(sum);
