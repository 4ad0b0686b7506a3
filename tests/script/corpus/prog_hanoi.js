// The towers of Hanoi: moves counted and the first few written down.
var moves = 0;
var log = "";
function hanoi(n, from, to, via) {
    if (n == 0) return;
    hanoi(n - 1, from, via, to);
    moves++;
    if (moves <= 4) log = log + from + to + " ";
    hanoi(n - 1, via, to, from);
}
hanoi(10, "A", "C", "B");
print(moves);
print(log);
