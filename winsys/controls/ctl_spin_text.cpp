// The spin button's values as text: number formatting and parsing, and the
// lookup of a text among the items.
#include <string.h>

#include "ctl_internal.h"
#include "ctl_spin.h"
#include "vu_codepage.h"

namespace {

constexpr uint32_t kSortedAbove = 100;
constexpr size_t kTextBuffer = 256;

// An item's text in a 256-byte buffer; longer items are compared by their
// first 255 bytes, as the entry field never holds more.
void Copy(char* out, const char* text) {
    strncpy(out, text, kTextBuffer - 1);
    out[kTextBuffer - 1] = 0;
}

int Compare(const char* a, const char* b, size_t prefixLength) {
    if (prefixLength) return strncmp(a, b, prefixLength) == 0 ? 0 : strcmp(a, b);
    return strcmp(a, b);
}

// Whether item text t matches key, byte for byte or upper-cased.
int Matches(const char* key, const char* item, int upper, size_t prefixLength) {
    char buf[kTextBuffer];
    Copy(buf, item);
    if (upper) VuUpperString(g_vu.anchor, 0, 0, buf);
    return prefixLength ? strncmp(key, buf, prefixLength) == 0 : strcmp(key, buf) == 0;
}

}  // namespace

void CtlSpinFormat(int32_t current, uint32_t style, int32_t width, char* out) {
    // The magnitude in unsigned arithmetic: -2147483648 has no positive
    // counterpart among the signed values.
    uint32_t magnitude = current < 0 ? 0u - (uint32_t)current : (uint32_t)current;
    char rev[16];
    int n = 0;
    do {
        rev[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int digits = n;
    if (style & SPBS_PADWITHZEROS)
        while (n < width && n < 11) rev[n++] = '0';
    // The sign takes the place of the last padding zero; it never covers a
    // digit of the value.
    if (current < 0) {
        if (n > digits)
            rev[n - 1] = '-';
        else
            rev[n++] = '-';
    }
    for (int i = 0; i < n; i++) out[i] = rev[n - 1 - i];
    out[n] = 0;
}

int32_t CtlSpinParse(const char* text, int* whole) {
    const char* s = text;
    int negative = 0;
    if (*s == '-') {
        negative = 1;
        s++;
    }
    while (*s == '0') s++;
    uint32_t value = 0;
    for (int taken = 0; taken < 10 && *s >= '0' && *s <= '9'; taken++, s++)
        value = value * 10 + (uint32_t)(*s - '0');
    // A negative number reaches one further than a positive one, so that
    // the text of the lowest value reads back as that value.
    uint32_t most = negative ? 0x80000000u : 0x7FFFFFFFu;
    if (value > most) value = most;
    *whole = *s == 0 && text[0] != 0;
    return negative ? (int32_t)(0u - value) : (int32_t)value;
}

void CtlSpinSortIndex(const char* const* items, uint32_t count, uint32_t* index) {
    if (!count) return;
    index[0] = 0;
    for (uint32_t i = 1; i < count; i++) {
        uint32_t lo = 0, hi = i;  // insertion point among the i placed
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            // An equal item is passed: the new one goes behind it.
            if (VuCompareStrings(g_vu.anchor, 0, 0, items[i], items[index[mid]]) == 2)
                hi = mid;
            else
                lo = mid + 1;
        }
        memmove(index + lo + 1, index + lo, (i - lo) * sizeof *index);
        index[lo] = i;
    }
}

int32_t CtlSpinLookup(const SpinData* d, const char* text, int prefix) {
    char key[kTextBuffer];
    Copy(key, text);
    size_t prefixLength = prefix ? strlen(key) : 0;
    if (d->itemCount > kSortedAbove && d->sortedIndex) {
        // The index is in byte order: bisect it with byte comparisons.
        int32_t lo = 0, hi = (int32_t)d->itemCount - 1;
        while (lo <= hi) {
            int32_t mid = lo + (hi - lo) / 2;
            uint32_t item = d->sortedIndex[mid];
            char buf[kTextBuffer];
            Copy(buf, d->items[item]);
            int c = Compare(key, buf, prefixLength);
            if (c == 0) return (int32_t)item;
            if (c < 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
    } else {
        for (uint32_t i = 0; i < d->itemCount; i++)
            if (Matches(key, d->items[i], 0, prefixLength)) return (int32_t)i;
    }
    // Upper-cased texts do not keep the byte order (letters move past the
    // punctuation between the cases), so the index cannot be bisected with
    // them: every item is compared in turn.
    VuUpperString(g_vu.anchor, 0, 0, key);
    for (uint32_t i = 0; i < d->itemCount; i++)
        if (Matches(key, d->items[i], 1, prefixLength)) return (int32_t)i;
    return -1;
}
