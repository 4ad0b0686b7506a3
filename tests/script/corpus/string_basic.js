// Length, charAt, indexOf and lastIndexOf.
var s = "hello world";
print(s.length);
print(s.charAt(0));
print(s.charAt(4));
print(s.charAt(99));
print(s.indexOf("o"));
print(s.indexOf("o", 5));
print(s.indexOf("xyz"));
print(s.lastIndexOf("o"));
print(s.lastIndexOf("o", 5));
print("abcabc".lastIndexOf("b"));
print("abc".indexOf("c", 5));
print("".length);
print("abc".charAt(5));
// Letters changed to upper and lower case, other bytes left alone.
print("Hello, World 123!".toUpperCase());
print("Hello, World 123!".toLowerCase());
var s = "MiXeD";
print(s.toLowerCase() + s.toUpperCase());
print("".toUpperCase().length);
print("abc".toUpperCase() == "ABC");
