// Test support: a packed record's field by value, so that a check (which
// takes its operands by reference) binds no reference to it.
#pragma once

template <class T>
inline T V(T v) {
    return v;
}
