// Window classes: registration, lookup and queries.
#include <string.h>

#include "vu_core_internal.h"

// "#n" names a numeric class.
uint32_t VuClassFromText(uint32_t cls) {
    if (VuIsNumericClass(cls) || !cls) return cls;
    const char* s = (const char*)(uintptr_t)cls;
    if (s[0] != '#' || !s[1]) return cls;
    uint32_t n = 0;
    for (const char* p = s + 1; *p; p++) {
        // Testing n before the multiplication keeps it from overflowing: it is at most 65535 here,
        // so the next value is at most 655359.
        if (*p < '0' || *p > '9' || n > 0xFFFF) return cls;
        n = n * 10 + (uint32_t)(*p - '0');
    }
    // "#80" becomes the numeric class 80, while "#70000" is too large and stays a text name.
    return n <= 0xFFFF ? VuClassId(n) : cls;
}

ClassRec* VuFindClass(uint32_t cls) {
    if (!cls) return 0;
    int numeric = VuIsNumericClass(cls);
    for (ClassRec* c = g_vu.firstClass; c; c = c->next) {
        // Both names must be of the same kind before they are compared, since a numeric one is no
        // pointer that strcmp could follow.
        if (numeric != VuIsNumericClass(c->name)) continue;
        if (numeric ? c->name == cls
                    : strcmp((const char*)(uintptr_t)c->name, (const char*)(uintptr_t)cls) == 0)
            return c;
    }
    return 0;
}

int VuRegisterClass(AnchorBlock* anchor, uint32_t cls, VuWindowProc proc, uint32_t style,
                    uint32_t dataBytes) {
    if (!anchor || !cls) return 0;
    ClassRec* c = (ClassRec*)VuAlloc(sizeof(ClassRec));
    if (!c) return 0;
    memset(c, 0, sizeof *c);
    if (VuIsNumericClass(cls)) {
        c->name = cls;
    } else {
        const char* name = (const char*)(uintptr_t)cls;
        // The class keeps its own copy of a text name, so the caller's buffer may go away;
        // VuFreeAllClasses frees it.
        size_t n = strlen(name) + 1;
        char* copy = (char*)VuAlloc((uint32_t)n);
        if (!copy) {
            VuFree(c);
            return 0;
        }
        memcpy(copy, name, n);
        c->name = (uint32_t)(uintptr_t)copy;
    }
    c->anchor = anchor;
    c->style = style;
    c->proc = proc;
    c->dataBytes = (uint16_t)dataBytes;
    // Added at the tail, while VuFindClass searches from the head: of two classes with the same
    // name, the one registered first is found.
    c->prev = g_vu.lastClass;
    if (g_vu.lastClass)
        g_vu.lastClass->next = c;
    else
        g_vu.firstClass = c;
    g_vu.lastClass = c;
    return 1;
}

void VuFreeAllClasses(void) {
    ClassRec* c = g_vu.firstClass;
    while (c) {
        // Read before the record that holds it is freed.
        ClassRec* next = c->next;
        if (!VuIsNumericClass(c->name)) VuFree((void*)(uintptr_t)c->name);
        VuFree(c);
        c = next;
    }
    g_vu.firstClass = g_vu.lastClass = 0;
}

// Copies at most len - 1 characters, ends them with a zero and returns their number without it;
// len must be at least 1. "Button" with len 4 gives "But" and 3.
static int putText(char* buf, int32_t len, const char* s) {
    int32_t n = 0;
    while (s[n] && n < len - 1) {
        buf[n] = s[n];
        n++;
    }
    buf[n] = 0;
    return n;
}

int VuQueryClassName(VuHandle window, int32_t len, char* buf) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !buf || len <= 0) return 0;
    uint32_t name = w->cls->name;
    if (!VuIsNumericClass(name)) return putText(buf, len, (const char*)(uintptr_t)name);
    char text[8];
    char digits[6];
    uint32_t v = name & 0xFFFF;
    int d = 0;
    // Digits come out lowest first and are turned round below: 80 is stored as '0', '8' and
    // written as "#80". The body runs once even for 0, and 65535 fills five digits, so text needs
    // 7 of its 8 bytes.
    do {
        digits[d++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    int k = 0;
    text[k++] = '#';
    while (d) text[k++] = digits[--d];
    text[k] = 0;
    return putText(buf, len, text);
}

int VuQueryClassInfo(AnchorBlock*, uint32_t cls, ClassInfo* info) {
    // The conversion lets a caller name a numeric class as "#n" too; VuFindClass alone would
    // compare that as text.
    ClassRec* c = VuFindClass(VuClassFromText(cls));
    if (!c || !info) return 0;
    info->style = c->style;
    info->proc = c->proc;
    info->dataBytes = c->dataBytes;
    return 1;
}
