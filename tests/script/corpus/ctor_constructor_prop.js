// An instance's constructor is the function that made it.
function Animal(kind) {
    this.kind = kind;
}
var cat = new Animal("cat");
print(cat.constructor == Animal);
print(cat.kind);
var maker = cat.constructor;
print(maker == Animal);
print(typeof maker);
