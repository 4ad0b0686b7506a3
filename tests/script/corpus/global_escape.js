// escape keeps letters, digits and @*_+-./ and codes every other byte.
print(escape(" "));
print(escape("a b&c"));
print(escape("@*_+-./"));
print(escape("100%"));
print(unescape("%41%42"));
print(unescape("%7e%7E"));
print(unescape(escape("x y!?")));
print(escape("tab\t"));
