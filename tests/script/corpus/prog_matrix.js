// Matrices as arrays of arrays: a product and a trace.
function matrix(n, seed) {
    var m = new Array();
    for (var i = 0; i < n; i++) {
        m[i] = new Array();
        for (var j = 0; j < n; j++) m[i][j] = (i * n + j + seed) % 7;
    }
    return m;
}
function multiply(a, b) {
    var n = a.length;
    var c = new Array();
    for (var i = 0; i < n; i++) {
        c[i] = new Array();
        for (var j = 0; j < n; j++) {
            var s = 0;
            for (var k = 0; k < n; k++) s += a[i][k] * b[k][j];
            c[i][j] = s;
        }
    }
    return c;
}
var a = matrix(4, 1);
var b = matrix(4, 3);
var c = multiply(a, b);
print(c[0].join(" "));
print(c[3].join(" "));
var trace = 0;
for (var d = 0; d < 4; d++) trace += c[d][d];
print(trace);
