// Texts read as numbers: only decimal texts, the whole text.
print(Number("1e3"));
print(Number("12px"));
print(Number("-4.5") * 2);
print(Number("0x10"));
print(isNaN("0x10"));
print("0x10" * 1);
print(parseInt(" 0x10"));
print(String(-0));
print("3" * "-2");
