// The quicklist's items in the pull-down 1050 of the main menu, the URL of
// a chosen item, and adding the current page from the main window.
#include <string.h>

#include "br_main.h"
#include "br_main_internal.h"
#include "br_quick.h"
#include "vu.h"

namespace {

const char kMoreText[] = " .  .  .";

// What the last rebuild inserted: the highest entry item (0 none) and
// whether the "more" item follows.
uint32_t s_highest;
bool s_more;

// Position -1 puts the item after those already there, so the order of calls is the order in the
// menu.
void Insert(VuHandle pullDown, uint32_t id, const char* text) {
    MenuItem item = {};
    item.position = -1;
    item.style = MIS_TEXT;
    item.id = (uint16_t)id;
    VuSendMessage(pullDown, VM_MENUINSERTITEM, (uint32_t)(uintptr_t)&item,
                  (uint32_t)(uintptr_t)text);
}

}  // namespace

// Only reads the list; the caller still owns and frees it.
void QuickBuildMenu(QuickEntry* list) {
    VuHandle menu = BrMenuBar();
    if (!menu) return;
    // A zero s_highest means no entry items were inserted, so the first build deletes none.
    for (uint32_t id = QUICK_FIRST_ITEM; s_highest && id <= s_highest; id++)
        VuSendMessage(menu, VM_MENUDELETEITEM, id | 0x10000, 0);
    if (s_more) VuSendMessage(menu, VM_MENUDELETEITEM, QUICK_MORE_ITEM | 0x10000, 0);
    // Cleared before the pull-down is looked up, since the early return below would otherwise
    // leave items recorded that are already deleted.
    s_highest = 0;
    s_more = false;
    MenuItem pull = {};
    if (!VuSendMessage(menu, VM_MENUQUERYITEM, QUICK_PULLDOWN | 0x10000,
                       (uint32_t)(uintptr_t)&pull) ||
        !pull.submenu)
        return;
    uint32_t n = 0;
    for (const QuickEntry* e = list; e; e = e->next, n++) {
        // Reached only when an entry beyond the limit exists: with 17 items allowed, 17 entries
        // get no "more" item and 18 do.
        if (n == QUICK_MENU_ITEMS) {
            Insert(pull.submenu, QUICK_MORE_ITEM, kMoreText);
            s_more = true;
            break;
        }
        const char* text = e->title[7] ? e->title + 7 : e->url + 5;
        Insert(pull.submenu, QUICK_FIRST_ITEM + n, text);
        s_highest = QUICK_FIRST_ITEM + n;
    }
}

void QuickRebuildMenu(void) {
    QuickEntry* list = QuickLoad();
    QuickBuildMenu(list);
    QuickFree(list);
}

// The buffer must hold BR_URL_BUFFER bytes. It is left empty for an id outside the entry items or
// without an entry. With items from 700, id 705 asks QuickGet for index 5, the sixth pair.
void QuickUrlForCommand(uint32_t id, char* buffer) {
    buffer[0] = 0;
    if (id < QUICK_FIRST_ITEM || id >= QUICK_FIRST_ITEM + QUICK_MENU_ITEMS) return;
    QuickEntry* e = QuickGet((int32_t)(id - QUICK_FIRST_ITEM));
    if (!e) return;
    const char* url = e->url + 5;
    const size_t n = strnlen(url, BR_URL_BUFFER - 1);
    memcpy(buffer, url, n);
    buffer[n] = 0;
    QuickFree(e);
}

void QuickAdd(VuHandle window) {
    QuickEntry* list = QuickLoad();
    // Noted before appending, because QuickAppendCurrent returns the list whether or not it grew.
    // Growth shows as a successor to this entry, or as a non-null result if the list was empty.
    QuickEntry* last = list;
    while (last && last->next) last = last->next;
    QuickEntry* grown = QuickAppendCurrent(0, list);
    const bool added = last ? last->next != nullptr : grown != nullptr;
    // The menu changes only after a successful save, so it never gains an entry the file lacks.
    if (added && QuickSave(window, grown)) QuickBuildMenu(grown);
    // This is the same chain as list, so it is freed once, through its current head.
    QuickFree(grown);
}
