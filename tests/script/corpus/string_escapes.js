// Escape sequences in string literals.
print("tab\there");
print("quote\"inside");
print('single\'inside');
print("back\\slash");
print("\101\102\103");
print("a\nb".length);
print("it's");
print('say "hi"');
print("\q".length);
