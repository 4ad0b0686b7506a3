// Arrays holding objects and arrays.
function Item(n) {
    this.n = n;
}
var list = new Array();
for (var i = 0; i < 4; i++) list[i] = new Item(i * 3);
var s = 0;
for (var j = 0; j < list.length; j++) s += list[j].n;
print(s);
var grid = new Array();
for (var r = 0; r < 3; r++) {
    grid[r] = new Array();
    for (var c = 0; c < 3; c++) grid[r][c] = r * 3 + c;
}
print(grid[2][1]);
print(grid[1].join());
print("" + new Array(new Object(), 1));
