// The quicklist: the bookmark file named by the quicklist setting (pairs of
// a "[title]" and a "[url]" line, CR LF), its items in the pull-down 1050 of
// the main menu, and the dialog that opens, adds and deletes entries.
#pragma once
#include <stdint.h>

#include "vu_types.h"

// One pair of the file, both lines kept with their prefixes.
struct QuickEntry {
    QuickEntry* next;
    char* title;  // "[title]..."
    char* url;    // "[url]..."
};

enum : uint32_t {
    QUICK_DIALOG = 503,
    QUICK_FIRST_ITEM = 700,
    QUICK_MENU_ITEMS = 17,  // items 700 to 716
    QUICK_MORE_ITEM = 720,
    QUICK_PULLDOWN = 1050,
    // A line is read with at most this many characters; the rest of a
    // longer line is passed over, up to its end.
    QUICK_READ_LINE = 1023,
    // A line is written with at most this many characters before CR LF.
    QUICK_WRITE_LINE = 1021,
};

// The entries of the file, in file order; null when the setting is empty,
// the file cannot be read or holds no whole pair.
QuickEntry* QuickLoad(void);
// A new entry for the index-th pair QuickLoad keeps, or null.
QuickEntry* QuickGet(int32_t index);
// The URL of menu item id (700 + index) into the main window's 1024-byte
// URL buffer; empty when the id names no entry.
void QuickUrlForCommand(uint32_t id, char* buffer);
void QuickBuildMenu(QuickEntry* list);
void QuickRebuildMenu(void);
// The list with the current page appended (at the end of the dialog's list
// box too, when a dialog is given); unchanged when the page has neither a
// title nor a URL.
QuickEntry* QuickAppendCurrent(VuHandle dialog, QuickEntry* list);
// Rewrites the file whole with the list; false after telling why (message
// box owned by dialog).
bool QuickSave(VuHandle dialog, QuickEntry* list);
void QuickAdd(VuHandle window);
int32_t QuickDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
void QuickFree(QuickEntry* list);
