// Nested with blocks: the inner object first, then the outer, then globals.
var outer = new Object();
outer.x = "outer x";
outer.y = "outer y";
outer.inner = new Object();
outer.inner.x = "inner x";
var z = "global z";
with (outer) {
    with (inner) {
        print(x);
        print(y);
        print(z);
    }
    print(x);
}
