// The applet that becomes the remote-desktop viewer: its start tag makes
// the viewer element and connects it, its param tags set the element while
// it is connected, and its end tag adds the viewer's toolbar, one form of a
// single button per command.
#include <stdlib.h>
#include <string.h>

#include "br_build.h"
#include "br_msg.h"
#include "br_settings.h"
#include "doc_element.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "doc_rdv.h"
#include "doc_tag_internal.h"

#if !BR_REDUCED

namespace {

// The toolbar's buttons in their order: which ones a viewer shows depends
// on its keyboard type, event report and file transfer.
enum ButtonNeeds : uint8_t {
    kAlways,
    kKanjiKey,      // event report on and a Japanese keyboard (type 1 or 2)
    kKeyboard1,     // keyboard type 1
    kKeyboard2,     // keyboard type 2
    kFileTransfer,  // file transfer on
    kEventReport,   // event report on
};

struct ToolbarButton {
    const char* url;
    uint16_t message;
    ButtonNeeds needs;
};

constexpr ToolbarButton kToolbar[] = {
    {"qrra://kanji/", 130, kKanjiKey},     {"qrra://hanzen/", 131, kKeyboard1},
    {"qrra://muhenkan/", 132, kKeyboard1}, {"qrra://henkan/", 133, kKeyboard1},
    {"qrra://kana/", 134, kKeyboard2},     {"qrra://nfer/", 136, kKeyboard2},
    {"qrra://xfer/", 135, kKeyboard2},     {"qrra://magnify/", 138, kAlways},
    {"qrra://reduce/", 139, kAlways},      {"qrra://antialias/", 140, kAlways},
    {"qrra://256/", 141, kAlways},         {"qrra://disconnect/", 143, kAlways},
    {"qrra://file/", 144, kFileTransfer},  {"qrra://ctrlaltdel/", 145, kEventReport},
};

bool Shown(const ToolbarButton& b, const ViewerElement* v) {
    switch (b.needs) {
        case kKanjiKey: return v->eventReport && v->keyboard != 0;
        case kKeyboard1: return v->keyboard == 1;
        case kKeyboard2: return v->keyboard == 2;
        case kFileTransfer: return v->fileTransfer != 0;
        case kEventReport: return v->eventReport != 0;
        default: return true;
    }
}

// The viewer element of the frame while its connection runs.
ViewerElement* Connected(const Frame* f) {
    return DocViewerActive(f) ? (ViewerElement*)f->viewerElement : nullptr;
}

// The page is one the viewer belongs to: its HTTP answer named the code
// word, or its URL does.
bool ViewerPage(const Frame* f) { return f->viewerPage || (f->url && strstr(f->url, "keyCoral")); }

void CopySlot(char* slot, const char* text) {
    strncpy(slot, text ? text : "", TAG_SLOT - 1);
    slot[TAG_SLOT - 1] = 0;
}

// One button of the toolbar: a form whose action is the command's URL,
// holding a single submit button labelled with the message's text.
int AddButton(const TagContext& c, const ToolbarButton& b) {
    ParserState* p = c.parser;
    TagRecord* t = c.tag;
    // The end tag's own attributes name nothing of the button.
    t->name[0] = t->target[0] = 0;
    t->method = 0;
    t->align = 0;
    p->inForm = 1;
    CopySlot(t->text, b.url);
    int failed = TagAdd(c, LEK_FORM_START);
    t->inputType = INPUT_SUBMIT;
    CopySlot(t->value, BrGetMessageText(b.message));
    t->valuePresent = 1;
    failed |= TagAdd(c, LEK_CONTROL);
    p->inForm = 0;
    c.frame->newRadioGroup = 1;
    failed |= TagAdd(c, LEK_FORM_END);
    return failed;
}

// Whether a frame of the tree holds a viewer's connection: the viewer keeps
// one connection at a time, for all frames.
bool AnyViewerHeld(const Frame* f) {
    for (; f; f = f->nextSibling)
        if (DocViewerHeld(f) || AnyViewerHeld(f->firstChild)) return true;
    return false;
}

// Whether the viewer's applet has ended: its toolbar follows the viewer
// once, also when the page has a second applet that did not become one.
bool HasToolbar(const ViewerElement* v) {
    for (const LayoutElement* e = v->next; e; e = e->next)
        if (LeKind(e) == LEK_FORM_START && !strncmp(((const FormElement*)e)->action, "qrra://", 7))
            return true;
    return false;
}

}  // namespace

int TagApplet(const TagContext& c) {
    Frame* f = c.frame;
    // Without the viewer in the program an applet is only recognised.
    if (!g_Settings.quorra || !g_DocRdv.connect || !c.tag->viewerCode || !ViewerPage(f)) return 0;
    // A second viewer while one runs would take over the first one's state.
    if (AnyViewerHeld(g_TopFrame)) return 0;
    f->viewerPage = 1;
    f->viewerPending = 1;
    int failed = TagBreak(c, 0);
    if (TagAdd(c, LEK_VIEWER)) return 1;
    ViewerElement* v = (ViewerElement*)f->viewerElement;
    if (!v || f->lastElement != v) return failed;
    const int32_t result = g_DocRdv.connect(f);
    if (result == 0) return TagBreak(c, 0) | failed;
    // The page says why there is no remote screen, in its place.
    v->width = v->height = 0;
    f->viewerPending = 0;
    char text[256];
    strncpy(text, BrGetMessageText(result == 2 ? 294 : 148), sizeof text - 1);
    text[sizeof text - 1] = 0;
    failed |= LayoutAddElement(c.ps, text, LEK_TEXT, c.tag, f, c.parser) ? 1 : 0;
    f->viewerPending = 1;
    f->viewerElement = nullptr;
    return failed;
}

int TagParam(const TagContext& c) {
    // The viewer's own applet ends with the toolbar; parameters after it
    // belong to another applet.
    ViewerElement* v = Connected(c.frame);
    if (!v || HasToolbar(v)) return 0;
    const char* name = c.tag->name;
    const char* value = c.tag->value;
    if (!strcmp(name, "Keyboard"))
        v->keyboard = !strcmp(value, "ZEK") || !strcmp(value, "ZEK106") ? 1
                      : !strcmp(value, "ZEK101")                        ? 0
                                                                        : 2;
    else if (!strcmp(name, "ControlPort"))
        v->port = (int32_t)strtol(value, nullptr, 10);
    else if (!strcmp(name, "EventReport"))
        v->eventReport = !strcmp(value, "enable");
    else if (!strcmp(name, "FileTransfer"))
        v->fileTransfer = !strcmp(value, "enable");
    return 0;
}

int TagEndApplet(const TagContext& c) {
    const ViewerElement* v = Connected(c.frame);
    if (!v || HasToolbar(v)) return 0;
    int failed = 0;
    for (const ToolbarButton& b : kToolbar)
        if (Shown(b, v)) failed |= AddButton(c, b);
    return failed;
}

#else

int TagApplet(const TagContext&) { return 0; }
int TagParam(const TagContext&) { return 0; }
int TagEndApplet(const TagContext&) { return 0; }

#endif
