// Methods that change their object and call other methods.
function Account(start) {
    this.balance = start;
}
function deposit(n) {
    this.balance = this.balance + n;
    return this.balance;
}
function withdraw(n) {
    if (n > this.balance) return false;
    this.balance = this.balance - n;
    return true;
}
function twiceDeposit(n) {
    this.deposit(n);
    return this.deposit(n);
}
Account.prototype.deposit = deposit;
Account.prototype.withdraw = withdraw;
Account.prototype.twice = twiceDeposit;
var acc = new Account(100);
print(acc.deposit(50));
print(acc.withdraw(500));
print(acc.withdraw(30));
print(acc.balance);
print(acc.twice(10));
