// A table of names built, searched and joined.
var names = "Ada,Grace,Alan,Edsger,Barbara,Donald".split(",");
var longest = "";
var withA = 0;
for (var i = 0; i < names.length; i++) {
    if (names[i].length > longest.length) longest = names[i];
    if (names[i].indexOf("a") >= 0) withA++;
}
print(longest);
print(withA);
names.sort();
print(names.join(" "));
var initials = "";
for (var j = 0; j < names.length; j++) initials = initials + names[j].charAt(0);
print(initials);
print(initials.toLowerCase().indexOf("g"));
