// Client-side image maps: which area of a map a point of its image falls
// in. Areas are tried in document order and the first hit wins.
#include <string.h>

#include "br_settings.h"
#include "doc_links.h"
#include "doc_nav.h"

namespace {

MapElement* FindMap(Frame* frame, ImageElement* image) {
    if (image->map) return image->map;
    // USEMAP is "#name": the name follows its first character.
    const char* want = image->usemap && image->usemap[0] ? image->usemap + 1 : nullptr;
    if (!want) return nullptr;
    for (LayoutElement* e = frame->elements; e; e = e->next) {
        if (LeKind(e) != LEK_MAP) continue;
        MapElement* m = (MapElement*)e;
        if (m->name && !strcmp(m->name, want)) {
            image->map = m;
            return m;
        }
    }
    return nullptr;
}

bool HitsCircle(const CoordNode* c, int32_t x, int32_t y) {
    if (!c) return false;
    const int32_t radius = c->next ? c->next->x : 0;
    // The differences are 16-bit values as the coordinates are.
    const int32_t dx = (int16_t)(x - c->x), dy = (int16_t)(y - c->y);
    return dx * dx + dy * dy <= radius * radius;
}

bool HitsRect(const CoordNode* c, int32_t x, int32_t y) {
    if (!c || !c->next) return false;
    const CoordNode* d = c->next;
    return c->x <= x && x <= d->x && c->y <= y && y <= d->y;
}

// The winding number of the closed polygon around the point.
bool HitsPolygon(const CoordNode* c, int32_t x, int32_t y) {
    if (!c || !c->next) return false;
    int32_t winding = 0;
    for (const CoordNode* a = c; a; a = a->next) {
        const CoordNode* b = a->next ? a->next : c;
        const int32_t xa = a->x, ya = a->y, xb = b->x, yb = b->y;
        if (ya == yb) continue;
        const bool crosses = xb + (xa - xb) * (y - yb) / (ya - yb) <= x;
        if (ya <= y && y < yb && crosses) winding++;
        if (yb <= y && y < ya && crosses) winding--;
    }
    return winding != 0;
}

bool Hits(const AreaElement* a, int32_t x, int32_t y) {
    switch (a->shape) {
        case SHAPE_CIRCLE: return HitsCircle(a->coords, x, y);
        case SHAPE_RECT: return HitsRect(a->coords, x, y);
        case SHAPE_POLYGON: return HitsPolygon(a->coords, x, y);
        case SHAPE_DEFAULT: return true;
        default: return false;
    }
}

}  // namespace

AreaElement* DocHitImageMap(Frame* frame, ImageElement* image, int32_t x, int32_t y) {
    if (!frame || !image || !image->hasUsemap) return nullptr;
    MapElement* map = FindMap(frame, image);
    if (!map || x > map->maxX || y > map->maxY) return nullptr;
    for (AreaElement* a = map->firstArea; a; a = a->nextArea) {
        if (!Hits(a, x, y)) continue;
        if (BrHasText(a->target)) g_DocTargetFrame = DocTargetFrame(a->target);
        return a;
    }
    return nullptr;
}
