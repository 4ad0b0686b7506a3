// Palindromes, ignoring case and blanks.
function clean(s) {
    var out = "";
    var low = s.toLowerCase();
    for (var i = 0; i < low.length; i++) {
        var c = low.charAt(i);
        if (c != " " && c != ",") out = out + c;
    }
    return out;
}
function isPalindrome(s) {
    var t = clean(s);
    for (var i = 0; i < t.length / 2; i++)
        if (t.charAt(i) != t.charAt(t.length - 1 - i)) return false;
    return true;
}
print(isPalindrome("Never odd or even"));
print(isPalindrome("A man, a plan, a canal, Panama"));
print(isPalindrome("script"));
print(clean("A b, C"));
