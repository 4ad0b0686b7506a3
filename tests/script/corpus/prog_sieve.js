// Primes below 200 by the sieve of Eratosthenes.
var limit = 200;
var composite = new Array(limit);
var primes = new Array();
for (var i = 2; i < limit; i++) {
    if (composite[i]) continue;
    primes[primes.length] = i;
    for (var j = i * i; j < limit; j += i) composite[j] = true;
}
print(primes.length);
print(primes[primes.length - 1]);
print(primes.join(" ").substring(0, 29));
var sum = 0;
for (var k = 0; k < primes.length; k++) sum += primes[k];
print(sum);
