// Values turned into booleans.
print(Boolean(0));
print(Boolean(1));
print(Boolean(""));
print(Boolean("x"));
print(Boolean(null));
print(Boolean(undefined));
print(Boolean(-5));
print(Boolean(0 / 0));
print(!!"0");
print(!!"");
print(Boolean(new Object()));
print(Boolean());
var count = 0;
if ("text") count++;
if (0) count = count + 100;
if (null) count = count + 1000;
if (1 / 0) count = count + 10;
print(count);
