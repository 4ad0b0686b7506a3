// Recursive functions.
function fact(n) {
    if (n <= 1) return 1;
    return n * fact(n - 1);
}
function fib(n) {
    if (n < 2) return n;
    return fib(n - 1) + fib(n - 2);
}
function gcd(a, b) {
    if (b == 0) return a;
    return gcd(b, a % b);
}
function power(base, e) {
    if (e == 0) return 1;
    var half = power(base, (e - e % 2) / 2);
    if (e % 2 == 0) return half * half;
    return half * half * base;
}
print(fact(10));
print(fact(15));
print(fib(15));
print(gcd(1071, 462));
print(power(3, 13));
// Mutually recursive functions, either defined first.
function isEven(n) {
    if (n == 0) return true;
    return isOdd(n - 1);
}
function isOdd(n) {
    if (n == 0) return false;
    return isEven(n - 1);
}
print(isEven(10));
print(isOdd(7));
print(isEven(7));
print(isOdd(0));
