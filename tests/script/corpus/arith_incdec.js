// Prefix and postfix increments and decrements.
var i = 5;
print(i++);
print(i);
print(++i);
print(i--);
print(i);
print(--i);
var j = 0;
var k = j++ + j++;
print(k);
print(j);
var m = 10;
m++;
m++;
m--;
print(m);
