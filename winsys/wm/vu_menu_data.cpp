// Menu data: the menu's record, its items, building from menu templates
// (resource type 3) and loading menus from resource modules. Templates are
// outside input: every count, offset and text is checked against the
// template's bytes, and a damaged template builds nothing.
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "vu_core_internal.h"
#include "vu_menu_internal.h"
#include "vu_resource.h"

// Turns menu templates into menu windows with item arrays, and takes them apart again. A template
// is walked twice: CheckLevel reads it without building, then buildLevel and buildItem recurse
// over the same bytes, making a window per submenu and storing each finished item through
// VuMenuPutEntry. buildItem ignores the reader's results, so the check must have passed with the
// same limit first. VuLoadMenu leaves the size and module in two statics for VuMenuCreate, since
// window creation carries just the template pointer. Removal goes through VuMenuDropEntry, which
// keeps count and selection in step.
enum : uint32_t {
    MENU_CLASS = 4,
    MENU_SUBMENU_STYLE = 0x14000000u,
    MENU_BAR_STYLE = MS_ACTIONBAR | MS_ROOT,
    MENU_BAR_ID = 0x8005,
    MENU_POOL_PER_ITEM = 68,
    MENU_MAX_DEPTH = 64,  // nesting beyond this is refused (it would only exhaust the stack)
};

// Start values for MenuData's colours. VuMenuCreate copies as many bytes as that field has, so the
// two arrays must keep the same length.
static const int32_t kMenuColours[7] = {-18, -21, -45, -44, -19, -46, -21};

int VuIsMenuWindow(WindowRec* w) { return w && w->cls && w->cls->name == VuClassId(MENU_CLASS); }

// The class test comes before the cast because data is only known to be a MenuData for menu
// windows. The result is also 0 for a menu whose data was already released.
MenuData* VuMenuDataOf(WindowRec* w) { return VuIsMenuWindow(w) ? (MenuData*)w->data : 0; }

// An item without a content style becomes text, and bitmap, separator or owner-drawn wins over
// text: 0x0010 (submenu alone) becomes 0x0011, and 0x0003 (text and bitmap) becomes 0x0002.
uint16_t VuMenuNormaliseStyle(uint16_t style) {
    if (!(style & (MIS_TEXT | MIS_BITMAP | MIS_SEPARATOR | MIS_OWNERDRAW | MIS_BUTTONSEPARATOR)))
        style |= MIS_TEXT;
    if (style & (MIS_BITMAP | MIS_SEPARATOR | MIS_OWNERDRAW)) style &= (uint16_t)~MIS_TEXT;
    return style;
}

MenuItemEntry* VuMenuEntry(MenuData* md, int32_t i) {
    if (!md || !md->items || i < 0 || i >= md->count) return 0;
    return (MenuItemEntry*)CtlItemData(md->items, i);
}

// The text sits directly behind the entry's fixed part, whose size depends on the style. An item
// no longer than that part has no text and gives "".
const char* VuMenuEntryText(MenuData* md, int32_t i) {
    MenuItemEntry* e = VuMenuEntry(md, i);
    if (!e) return "";
    uint32_t head = VuMenuEntrySize(e->style);
    return CtlItemLength(md->items, i) > head ? (const char*)e + head : "";
}

// ---- the template reader ----

namespace {

// A bounded view of the template bytes. U16 and Text test against the end they are given, not
// against size, so callers must pass an end no greater than size.
struct Reader {
    const uint8_t* base;
    uint32_t size;
    bool U16(uint32_t at, uint32_t end, uint16_t* v) const {
        // The first test keeps the unsigned subtraction from wrapping: with end 10, at 12 would
        // otherwise leave a huge remainder. At 9 only one byte is left, which is refused too.
        if (at > end || end - at < 2) return false;
        *v = (uint16_t)(base[at] | base[at + 1] << 8);
        return true;
    }
    // A zero-terminated text at at, inside end: its length.
    bool Text(uint32_t at, uint32_t end, uint32_t* length) const {
        if (at >= end) return false;
        const void* z = memchr(base + at, 0, end - at);
        if (!z) return false;
        *length = (uint32_t)((const uint8_t*)z - (base + at));
        return true;
    }
    // A presentation-parameter block at at (counted from the resource's
    // start): its byte count and every entry inside the resource.
    bool PresParams(uint32_t at) const {
        return at < size && VuCheckPresParams(base + at, size - at) != 0;
    }
};

struct LevelHeader {
    uint16_t version, count;
    uint32_t presParams;  // offset, 0 none
    uint32_t items;       // offset of the first item
};

bool ReadHeader(const Reader& r, uint32_t at, uint32_t end, LevelHeader* h) {
    uint16_t pp = 0;
    // Version 0 has a 10-byte header with the count at offset 8; version 1 adds a
    // presentation-parameter offset at 10 and so takes 12 bytes. Later versions are refused.
    if (!r.U16(at + 2, end, &h->version) || h->version > 1 || !r.U16(at + 8, end, &h->count))
        return false;
    if (h->version == 1 && !r.U16(at + 10, end, &pp)) return false;
    if (pp && !r.PresParams(pp)) return false;
    h->presParams = pp;
    h->items = at + (h->version ? 12 : 10);
    return h->items <= end;
}

// Bitmap items count as having text, since theirs may hold the bitmap's "#id". An empty text still
// takes one byte, its terminator.
bool HasTemplateText(uint16_t rawStyle) { return !(rawStyle & (MIS_SEPARATOR | MIS_OWNERDRAW)); }

// One level and everything below it; *end is moved behind the level.
bool CheckLevel(const Reader& r, uint32_t at, uint32_t limit, uint32_t* next, int depth) {
    LevelHeader h;
    // The top level is depth 0, so depth 64 is still accepted and 65 refused.
    if (depth > (int)MENU_MAX_DEPTH || !ReadHeader(r, at, limit, &h)) return false;
    uint32_t p = h.items;
    for (uint32_t i = 0; i < h.count; i++) {
        uint16_t style = 0, attr = 0, id = 0;
        if (!r.U16(p, limit, &style) || !r.U16(p + 2, limit, &attr) || !r.U16(p + 4, limit, &id))
            return false;
        p += 6;
        if (HasTemplateText(style)) {
            uint32_t n;
            if (!r.Text(p, limit, &n)) return false;
            p += n + 1;
        }
        // A submenu's level starts right behind its item's text. The call moves p past everything
        // nested, so the next item of this level is read from there.
        if (style & MIS_SUBMENU && !CheckLevel(r, p, limit, &p, depth + 1)) return false;
    }
    *next = p;
    return true;
}

// A template's bytes: no further than its total size (offset 0), nor the
// bytes it came with when they are known.
uint32_t TemplateSize(const uint8_t* data, uint32_t known) {
    uint32_t total = (uint32_t)(data[0] | data[1] << 8);
    return total < known ? total : known;
}

}  // namespace

int VuMenuCheckTemplate(const uint8_t* data, uint32_t size) {
    // Ten bytes are the smallest header, and TemplateSize reads the first two without a test of
    // its own.
    if (!data || size < 10) return 0;
    Reader r{data, TemplateSize(data, size)};
    uint32_t next;
    return CheckLevel(r, 0, r.size, &next, 0);
}

// ---- items ----

static void deleteOwnedBitmap(MenuItemEntry* e) {
    // The flag separates bitmaps loaded here from handles that belong to someone else, which are
    // left alone. Clearing it afterwards makes a second call harmless.
    if ((e->flags & MIF_OWNS_BITMAP) && e->handle)
        GfxDeleteBitmap((BitmapRec*)(uintptr_t)e->handle);
    e->flags &= (uint8_t)~MIF_OWNS_BITMAP;
}

static MenuItemEntry freshEntry(uint16_t style, uint16_t attr, uint16_t id) {
    MenuItemEntry e;
    memset(&e, 0, sizeof e);
    e.style = style;
    e.attribute = attr;
    e.id = id;
    e.mnemonicX = e.mnemonicWidth = e.textWidth = -1;
    e.mnemonicPos = -1;
    return e;
}

// The display text of text (marker removed) into out, with the entry's
// mnemonic position and escape pair: its length.
uint32_t VuMenuStripText(MenuItemEntry* e, const char* text, char out[128]) {
    uint32_t escape = 0;
    // The result packs two values: the mnemonic's position in the high word (0xFFFF for none) and
    // the display length in the low word. 0x00020004 means position 2 and length 4.
    uint32_t r = VuStripMnemonic(out, text ? text : "", 0, &escape);
    uint32_t pos = r >> 16;
    e->mnemonicPos = pos == 0xFFFF ? (int16_t)-1 : (int16_t)pos;
    e->escape[0] = (uint8_t)escape;
    e->escape[1] = (uint8_t)(escape >> 8);
    e->mnemonicX = e->mnemonicWidth = e->textWidth = -1;
    return r & 0xFFFF;
}

// Puts an entry (with its display text for text items) at pos (-1: the
// end): its index or -1.
int32_t VuMenuPutEntry(MenuData* md, int32_t pos, const MenuItemEntry* e, const char* display) {
    uint32_t head = VuMenuEntrySize(e->style);
    // The terminator is stored with the text, so VuMenuEntryText can return a pointer into the
    // item. For text items display must not be null.
    uint32_t textLength = (e->style & MIS_TEXT) ? (uint32_t)strlen(display) + 1 : 0;
    int32_t at = CtlItemInsert(&md->items, pos, e, head, display, textLength);
    if (at >= 0) {
        md->count = md->items->count;
        // The selection follows its item: with item 2 selected, an insertion at 1 makes it 3. With
        // nothing selected it is -1, which is below every valid index and stays.
        if (md->selected >= at) md->selected++;
    }
    return at;
}

// Removes entry i; its submenu is destroyed, or (keep) only loses its owner.
void VuMenuDropEntry(WindowRec* w, MenuData* md, int32_t i, int keep) {
    MenuItemEntry* e = VuMenuEntry(md, i);
    if (!e) return;
    // Read before the deletion, because e points into the item array.
    VuHandle sub = e->submenu;
    deleteOwnedBitmap(e);
    CtlItemDelete(md->items, i);
    md->count = md->items->count;
    if (md->selected == i) {
        md->selected = -1;
        md->state &= ~MD_SUBMENU_OPEN;
    } else if (md->selected > i) {
        md->selected--;
    }
    // The submenu may already be gone, so its handle is looked up again. A menu entered as its own
    // submenu must not destroy itself here.
    if (sub && VuWindowOf(sub) && VuWindowOf(sub) != w) {
        if (keep)
            VuWindowOf(sub)->owner = 0;  // it survives on its own
        else
            VuDestroyWindow(sub);
    }
}

static BitmapRec* loadMenuBitmap(ResourceModule* module, uint32_t id) {
    if (!module) return 0;
    // The memory device context and presentation space serve only for loading and are released on
    // every path. The caller owns the bitmap that is returned.
    DeviceContext* dc = GfxOpenDeviceContext(g_vu.anchor, DC_MEMORY, 0, 0, nullptr, nullptr);
    if (!dc) return 0;
    BitmapRec* bm = 0;
    if (PresSpace* ps = GfxCreatePresSpace(g_vu.anchor, dc)) {
        bm = GfxLoadBitmap(ps, module, id, 0, 0);
        GfxDestroyPresSpace(ps);
    }
    GfxCloseDeviceContext(dc);
    return bm;
}

// "#" and decimal digits: the bitmap's id.
static int bitmapIdOf(const char* text, uint32_t* id) {
    if (text[0] != '#' || !text[1]) return 0;
    uint32_t v = 0;
    for (const char* p = text + 1; *p; p++) {
        // Testing v before the multiplication keeps it from overflowing: at most 6553 * 10 + 9 =
        // 65539 comes out. "#65536" therefore passes the loop and is refused by the test behind
        // it.
        if (*p < '0' || *p > '9' || v > 6553) return 0;
        v = v * 10 + (uint32_t)(*p - '0');
    }
    if (v > 0xFFFF) return 0;
    *id = v;
    return 1;
}

static void freeItems(WindowRec* w, MenuData* md) {
    while (md->items && md->count > 0) VuMenuDropEntry(w, md, md->count - 1, 0);
    CtlItemArrayDestroy(md->items);
    md->items = 0;
    md->count = 0;
}

// ---- building ----

static int buildLevel(WindowRec* w, MenuData* md, const Reader& r, uint32_t at, uint32_t limit,
                      uint32_t* next, int depth);

// Returns 1 to refuse when any of bits 4 to 15 of the window style is set. Otherwise an action bar
// also becomes a root menu, and md->style is brought in line with the window.
static int refuseStyle(WindowRec* w, MenuData* md) {
    if (w->style & 0xFFF0u) return 1;
    if (w->style & MS_ACTIONBAR) w->style |= MS_ROOT;
    w->style &= ~(uint32_t)MS_POPUP;
    md->style = w->style;
    return 0;
}

static int resetData(MenuData* md, uint32_t templateItems) {
    md->selected = -1;
    md->count = 0;
    md->width = -1;
    md->state |= MD_METRICS_STALE;
    // Room for the items is reserved ahead by count: 5 items ask for 340 bytes. A submenu already
    // has an array from its own creation, made with a pool of 0, so it gets its pool below.
    int32_t pool = (int32_t)(templateItems * MENU_POOL_PER_ITEM);
    if (!md->items) {
        md->items = CtlItemArrayCreate(30, 20, pool);
        return md->items != 0;
    }
    if (pool > 0 && !md->items->poolStart) CtlItemArrayAllocPool(md->items, pool);
    return 1;
}

static int buildItem(WindowRec* w, MenuData* md, const Reader& r, uint32_t* p, uint32_t limit,
                     int depth) {
    uint16_t raw = 0, attr = 0, id = 0;
    r.U16(*p, limit, &raw);
    r.U16(*p + 2, limit, &attr);
    r.U16(*p + 4, limit, &id);
    *p += 6;
    MenuItemEntry e = freshEntry(VuMenuNormaliseStyle(raw), attr, id);
    const char* text = "";
    if (HasTemplateText(raw)) {
        uint32_t n = 0;
        r.Text(*p, limit, &n);
        text = (const char*)r.base + *p;
        *p += n + 1;
    }
    char display[128] = "";
    uint32_t bitmapId;
    // A bitmap item whose text is not a "#id", or whose bitmap fails to load, is still built, with
    // handle 0.
    if ((e.style & MIS_BITMAP) && bitmapIdOf(text, &bitmapId)) {
        BitmapRec* bm = loadMenuBitmap(md->module, bitmapId);
        e.handle = (uint32_t)(uintptr_t)bm;
        if (bm) e.flags |= MIF_OWNS_BITMAP;
    } else if (e.style & MIS_TEXT) {
        VuMenuStripText(&e, text, display);
    }
    if (raw & MIS_SUBMENU) {
        LevelHeader h;
        ReadHeader(r, *p, limit, &h);
        void* pp = h.presParams ? (void*)(r.base + h.presParams) : nullptr;
        // The submenu is created without a template and filled by buildLevel below. Its owner is
        // this menu, which is how VuMenuDestroy finds it.
        VuHandle sub = VuCreateWindow(VU_HWND_OBJECT, VuClassId(MENU_CLASS), 0, MENU_SUBMENU_STYLE,
                                      0, 0, 0, 0, w->handle, VU_HWND_BOTTOM, id, 0, pp);
        WindowRec* sw = VuWindowOf(sub);
        MenuData* smd = VuMenuDataOf(sw);
        e.submenu = sub;
        if (!smd) {
            if (sw) VuDestroyWindow(sub);
            if (e.flags & MIF_OWNS_BITMAP) deleteOwnedBitmap(&e);
            return 0;
        }
        // VuMenuCreate has cleared the submenu's module by now, so it is lent again for the nested
        // build and taken back afterwards.
        smd->module = md->module;
        int ok = buildLevel(sw, smd, r, *p, limit, p, depth + 1);
        smd->module = 0;
        if (!ok) {
            if (VuWindowOf(sub)) VuDestroyWindow(sub);
            deleteOwnedBitmap(&e);
            return 0;
        }
    }
    // Until the insertion succeeds the submenu and bitmap belong to the local entry, so a failure
    // must release both here.
    if (VuMenuPutEntry(md, -1, &e, display) < 0) {
        if (e.submenu && VuWindowOf(e.submenu)) VuDestroyWindow(e.submenu);
        deleteOwnedBitmap(&e);
        return 0;
    }
    return 1;
}

static int buildLevel(WindowRec* w, MenuData* md, const Reader& r, uint32_t at, uint32_t limit,
                      uint32_t* next, int depth) {
    LevelHeader h;
    if (refuseStyle(w, md) || !ReadHeader(r, at, limit, &h) || !resetData(md, h.count)) return 0;
    // Submenus received their parameters at creation, so just the top level replaces the window's
    // block. The offset counts from the start of the template.
    if (h.presParams && depth == 0) {
        VuFreePresParams(w->presParams);
        w->presParams = VuCopyPresParams(r.base + h.presParams);
    }
    uint32_t p = h.items;
    for (uint32_t i = 0; i < h.count; i++)
        if (!buildItem(w, md, r, &p, limit, depth)) return 0;
    *next = p;
    return 1;
}

// The template's size while VuLoadMenu builds (a template handed to
// VuCreateWindow is read no further than its total size).
static uint32_t g_loadingSize;
// Nonzero only during VuLoadMenu's window creation. Without it "#id" items get no bitmap.
static ResourceModule* g_loadingModule;

// Returns 0 on success and 1 on failure, the reverse of the ok values used inside.
int32_t VuMenuCreate(WindowRec* w, const uint8_t* tmpl) {
    MenuData* md = (MenuData*)VuAlloc(sizeof(MenuData));
    if (!md) return 1;
    memset(md, 0, sizeof *md);
    memcpy(md->colours, kMenuColours, sizeof md->colours);
    md->selected = -1;
    md->width = -1;
    md->state = MD_METRICS_STALE;
    md->module = g_loadingModule;
    w->data = md;
    md->style = w->style;
    int ok;
    if (tmpl) {
        // With no known size the largest 16-bit value is used, which leaves the template's own
        // total as the limit.
        uint32_t size = g_loadingSize ? g_loadingSize : 0xFFFF;
        ok = VuMenuCheckTemplate(tmpl, size);
        if (ok) {
            Reader r{tmpl, TemplateSize(tmpl, size)};
            uint32_t next;
            ok = buildLevel(w, md, r, 0, r.size, &next, 0);
        }
    } else {
        ok = !refuseStyle(w, md) && resetData(md, 0);
    }
    md->module = 0;
    // Items built before the failure are released along with their submenus. Clearing w->data
    // makes a later VuMenuDestroy return at once instead of freeing again.
    if (!ok) {
        freeItems(w, md);
        VuFree(md);
        w->data = 0;
        return 1;
    }
    return 0;
}

void VuMenuDestroy(WindowRec* w) {
    MenuData* md = VuMenuDataOf(w);
    if (!md) return;
    // Windows the menu owns (its submenus among them) go first.
    for (;;) {
        // The search restarts from the top after each destruction, since the sibling list may have
        // changed. Windows already being destroyed are skipped, or the loop could pick the same
        // one again and again.
        WindowRec* c = g_vu.objectWindow ? g_vu.objectWindow->topChild : 0;
        while (c && !(c->owner == w && !(c->state & VU_STATE_DESTROYING) && c != w))
            c = c->nextSibling;
        if (!c) break;
        VuDestroyWindow(c->handle);
    }
    md->state |= MD_ITEMS_FREED;
    // Submenus destroyed above no longer resolve from their handles. One owned by another window
    // is still destroyed here, through its item.
    freeItems(w, md);
    VuFree(md);
    w->data = 0;
}

VuHandle VuLoadMenu(VuHandle owner, ResourceModule* module, uint32_t id) {
    if (!VuWindowOf(owner) || !module) return 0;
    uint32_t size = 0;
    void* data = 0;
    if (VuQueryResourceSize(module, VU_RT_MENU, id, &size) || size < 10 ||
        VuGetResource(module, VU_RT_MENU, id, &data))
        return 0;
    VuHandle menu = 0;
    if (VuMenuCheckTemplate((const uint8_t*)data, size)) {
        g_loadingSize = size;
        g_loadingModule = module;
        menu = VuCreateWindow(owner, VuClassId(MENU_CLASS), 0, MENU_BAR_STYLE, 0, 0, 0, 0, owner,
                              VU_HWND_BOTTOM, MENU_BAR_ID, data, 0);
        // Reset at once, so that a later menu created from its own template is not measured
        // against this size or given this module.
        g_loadingSize = 0;
        g_loadingModule = 0;
    }
    VuFreeResource(data);
    if (menu) {
        VuMenuRelayout(VuWindowOf(menu));
        VuInvalidateRect(menu, nullptr, 0);
    }
    return menu;
}
