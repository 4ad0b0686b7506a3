// Placeholder of the painters until they land (deleted by them).
#include "doc_layout.h"
// Answers the painting calls without drawing anything, so a frame can go through its paint path
// with no visible result. Creating fonts and setting default colours return 1 although nothing is
// created or set, and deleting fonts has nothing to undo.
void LayoutPaintFrame(PresSpace*, Frame*, const Rect*) {}
int LayoutCreateFonts(PresSpace*, Frame*) { return 1; }
void LayoutDeleteFonts(PresSpace*) {}
void LayoutSelectFont(PresSpace*, Frame*, uint8_t) {}
int LayoutSetDefaultColors(PresSpace*, Frame*) { return 1; }
void LayoutDrawBevel(PresSpace*, const Rect*, int32_t, Frame*, int32_t, int32_t) {}
void LayoutDrawBitmap(PresSpace*, BitmapRec*, const Rect*, const Rect*, const Point*) {}
void LayoutDrawOutline(PresSpace*, const Rect*, int32_t) {}
void LayoutDrawOutline2(PresSpace*, const Rect*, int32_t) {}
// Gives an all-zero rectangle whatever the element, so positions taken from it do not tell
// elements apart.
Rect LayoutElementRect(const LayoutElement*, const Frame*) { return Rect{}; }
void LayoutPaintText(PresSpace*, LayoutElement*, const Rect*, Frame*) {}
void LayoutPaintImage(PresSpace*, LayoutElement*, const Rect*, Frame*) {}
void LayoutPaintRule(PresSpace*, LayoutElement*, const Rect*, Frame*) {}
void LayoutPaintListMarker(PresSpace*, LayoutElement*, const Rect*, Frame*) {}
void LayoutPaintTable(PresSpace*, LayoutElement*, const Rect*, Frame*) {}
void LayoutPaintCell(PresSpace*, LayoutElement*, const Rect*, Frame*) {}
void LayoutPaintControl(PresSpace*, LayoutElement*, const Rect*, Frame*) {}
