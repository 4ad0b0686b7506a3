// The page journal: the drawing orders of one printed page, with the images
// and image references they use.
#include <string.h>

#include "gfx_internal.h"
#include "gfx_print.h"

namespace {

// Collects a page's drawing orders in a linked list that is later walked from its head.
// PrnCreateJournal makes an empty page, PrnJournalRecord appends a copy of each order and keeps
// the running order count and encoded size, and PrnFreeJournal releases the orders, images and
// references. Recording also updates the page's font bits, from which PrnJournalKnowsFont answers.
// The encoded size counts an order by its code, so it can differ from the stored length: length 10
// counts as 14 for code 65264 but as 2 for code 12.
uint32_t EncodedSize(uint32_t code, uint32_t length) {
    switch (code) {
        case 12:
        case 13:
        case 56:
        case 73:
        case 96:
        case 104: return 2;
        case 243: return length + 1;
        case 65200:
        case 65237:
        case 65264: return length + 4;
        default: return length + 2;
    }
}

}  // namespace

OrderJournal* PrnCreateJournal(int32_t width, int32_t height, int32_t cell_w, int32_t cell_h) {
    OrderJournal* j = (OrderJournal*)GfxAllocZero(sizeof(OrderJournal));
    JournalBlock* b = (JournalBlock*)GfxAllocZero(sizeof(JournalBlock));
    if (!j || !b) {
        GfxFree(j);
        GfxFree(b);
        return nullptr;
    }
    static const uint8_t kHeader[8] = {0xD3, 0xA8, 0xA8, 'P', 'A', 'G', 'E', 0};
    memcpy(b->header, kHeader, sizeof kHeader);
    b->page_width = width;
    b->page_height = height;
    b->cell_width = cell_w;
    b->cell_height = cell_h;
    j->block = b;
    return j;
}

void PrnFreeJournal(OrderJournal* j) {
    if (!j) return;
    if (j->block) {
        for (JournalOrder* o = j->block->order_head; o;) {
            JournalOrder* next = o->next;
            GfxFree(o);
            o = next;
        }
        for (uint8_t* im = j->block->image_head; im;) {
            uint8_t* next;
            memcpy(&next, im + JI_NEXT, 4);
            PrnFreeJournalImage(im);
            im = next;
        }
        for (uint8_t* r = j->block->ref_head; r;) {
            uint8_t* next;
            memcpy(&next, r + JIR_NEXT, 4);
            GfxFree(r);
            r = next;
        }
        GfxFree(j->block);
    }
    GfxFree(j);
}

namespace {
// Keeps the page's own fonts: escape sub-codes 2 (create, local id at byte
// 10) and 3 (delete, at byte 2), and order 56.
void NoteFonts(JournalBlock* b, uint32_t code, uint32_t length, const uint8_t* d) {
    if (code == 56) b->page_selects = 1;
    // Six bytes reach the end of a delete's id (2 + 4); a create needs 14 (10 + 4).
    if (code != 65237 || !d || length < 6) return;
    uint32_t id;
    if (d[1] == 2 && length >= 14)
        memcpy(&id, d + 10, 4);
    else if (d[1] == 3)
        memcpy(&id, d + 2, 4);
    else
        return;
    // The id is unsigned here, so negative ids drop out too. Id 10 lands in byte 1 as bit 0x04.
    if (id > 255) return;
    const uint8_t bit = (uint8_t)(1u << (id % 8));
    if (d[1] == 2)
        b->page_fonts[id / 8] |= bit;
    else
        b->page_fonts[id / 8] &= (uint8_t)~bit;
}
}  // namespace

int PrnJournalKnowsFont(OrderJournal* j, int32_t id) {
    if (!j || !j->block) return 1;
    // Id -1 asks whether the page has recorded an order 56.
    if (id == -1) return j->block->page_selects;
    if (id == 0) return 1;
    if (id < 0 || id > 255) return 0;
    return (j->block->page_fonts[id / 8] >> (id % 8)) & 1;
}

int PrnJournalRecord(OrderJournal* j, uint32_t code, uint32_t length, const void* data) {
    // Without a journal the order is dropped and the call still succeeds.
    if (!j || !j->block) return 1;
    if (length > 0x7FFFFFF) return 0;
    // The extra byte holds a zero after the data, so data[0] can be read even in an order recorded
    // with length 0.
    JournalOrder* o = (JournalOrder*)GfxAlloc(offsetof(JournalOrder, data) + length + 1);
    if (!o) return 0;
    o->next = nullptr;
    o->code = code;
    o->length = length;
    // The counted length of these codes is fixed by their kind, as the
    // encoded size counts them.
    if (EncodedSize(code, length) == 2) o->length = 1;
    // Code 243 carries its own length in its first two bytes, low byte first: 0x2C 0x01 gives 300.
    if (code == 243 && length >= 2)
        o->length =
            (uint32_t)((const uint8_t*)data)[0] | ((uint32_t)((const uint8_t*)data)[1] << 8);
    if (length && data)
        memcpy(o->data, data, length);
    else if (length)
        memset(o->data, 0, length);
    o->data[length] = 0;
    if (j->tail)
        j->tail->next = o;
    else
        j->block->order_head = o;
    j->tail = o;
    j->order_count++;
    j->encoded_size += EncodedSize(code, length);
    NoteFonts(j->block, code, length, (const uint8_t*)data);
    return 1;
}
