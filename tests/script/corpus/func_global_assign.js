// A name assigned in a function without var lives on after the call.
var counter = 0;
function bump() {
    counter = counter + 1;
    created = "made in bump";
}
bump();
bump();
print(counter);
print(created);
function setTo(v) {
    result = v * 2;
}
setTo(21);
print(result);
