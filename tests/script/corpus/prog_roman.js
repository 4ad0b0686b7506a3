// Roman numerals from tables in arrays.
var values = new Array(1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1);
var numerals = new Array("M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I");
function roman(n) {
    var out = "";
    for (var i = 0; i < values.length; i++) {
        while (n >= values[i]) {
            out = out + numerals[i];
            n -= values[i];
        }
    }
    return out;
}
print(roman(1994));
print(roman(2024));
print(roman(3888));
print(roman(4));
