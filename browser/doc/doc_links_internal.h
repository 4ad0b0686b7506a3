// What the links module's files share: the parts of a focus item, the
// focus of a frame, the leaf frames, and the focus cross.
#pragma once
#include <stdint.h>

#include "doc_element.h"

// The link record of link text or of a linked image that is no item of its
// own; null otherwise.
LinkRecord* DocLinkOf(const LayoutElement* element);
// An image that is an item of its own: a client-side map or an image button.
bool DocIsMapImage(const LayoutElement* element);
// An image that shows the focus cross: also a server-side map.
bool DocShowsCross(const LayoutElement* element);
// The element after e that belongs to the same link as first (breaks
// passed over), or null; always null for items of one element.
LayoutElement* DocNextOfItem(LayoutElement* e, LayoutElement* first);
// The element of an item that stands for it: for a link, its first element
// that shows something (the empty run made for the "a" tag is passed over),
// so that a linked server-side map is the image itself.
LayoutElement* DocItemLead(LayoutElement* item);
// Invalidates the item's focus rectangle when something of it shows.
void DocRepaintFocus(LayoutElement* element, Frame* frame);
// Makes item the focused element; the focus cross restarts at its corner
// when the element changes.
void DocSetFocused(Frame* frame, LayoutElement* item);
Frame* DocNextLeafFrame(Frame* from);
Frame* DocPrevLeafFrame(Frame* from);
