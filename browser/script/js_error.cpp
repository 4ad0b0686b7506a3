// The script error reporter: one table of numbered messages, shown in a
// modal box, a name put into the message when the caller gives one.
#include <stdio.h>
#include <string.h>

#include "br_main.h"
#include "js.h"
#include "vu.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

struct ScriptErrorRow {
    const char* text;
    uint8_t code;
};

// Searched in this order; the last row answers every code not in the table.
static const ScriptErrorRow ScriptErrorTable[] = {
    {"%s \n near line %d : %s\n", 7},
    {"Missing Left parenthesis", 8},
    {"Missing Right parenthesis", 9},
    {"Missing left bracket [", 10},
    {"Missing rigth bracket ]", 11},
    {"Missing object/property/method after . ", 12},
    {"Missing expression ", 13},
    {"Missing constructor ", 14},
    {"Expecting object ", 15},
    {"%s is not an object.", 16},
    {"%s is not a function.", 17},
    {"%s is not a number.", 18},
    {"%s has no properties.", 19},
    {"Source is a const value.", 20},
    {"Missing semicolon", 21},
    {"Syntax error ", 22},
    {"Missing \"  ", 23},
    {"Out of Memory.", 24},
    {"Incorrect number of arguments.", 25},
    {"%s is not defined.", 26},
    {"Stack overflow.", 27},
    {"Too much recursion.", 28},
    {"Scripts in %s not allowed to access documents in other domains.", 29},
    {"Invalid for/in left side.", 30},
    {"Invalid assignment.", 32},
    {"Invalid return statement.", 33},
    {"%s is read only.", 31},
    {"%s is called on incompatible object.", 34},
    {"Cannot open new window", 36},
    {"Out of range", 37},
    {"cannot convert %s to an integer", 38},
    {"illegal radix 1", 35},
    {"Missing argument.", JSE_MISSING_ARGUMENT},
    {"eval needs a text.", JSE_EVAL_TEXT},
    {"The sort function gave no number.", JSE_SORT_ORDER},
    {"Too many timers.", JSE_TIMERS},
    {"A script ran too long and was stopped.", JSE_TOO_LONG},
    {"Scripts of this page use too much memory.", JSE_HEAP},
    {"Radix must be 2 to 36.", JSE_RADIX},
    {"JavaScript error.", 0},
};

static const char* const TITLE = "Nimbro - JavaScript Error";

static const ScriptErrorRow* FindRow(uint32_t code) {
    const ScriptErrorRow* row = ScriptErrorTable;
    while (row->code && row->code != (uint8_t)code) row++;
    return row;
}

// A text is formatted only when its one conversion is a single %s: the
// compile row's %d would read an argument nobody gave.
static bool TakesOneName(const char* text) {
    int count = 0;
    for (const char* p = strchr(text, '%'); p; p = strchr(p + 2, '%')) {
        if (p[1] != 's') return false;
        count++;
    }
    return count == 1;
}

int32_t JsReportError(uint32_t code, const char* name) {
    const char* text = FindRow(code)->text;
    char* formatted = nullptr;
    if (name && TakesOneName(text)) {
        size_t size = strlen(text) + strlen(name) + 1;
        formatted = (char*)VuAlloc((uint32_t)size);
        if (formatted) snprintf(formatted, size, text, name);
    }
    uint32_t answer =
        VuMessageBox(VU_HWND_DESKTOP, g_BrMain.frame, formatted ? formatted : text, TITLE, 1, 0);
    VuFree(formatted);
    return (int32_t)answer;
}
