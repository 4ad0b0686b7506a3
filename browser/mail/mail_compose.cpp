// The compose page: a new message, a reply, a forward, or an outbox
// message edited, as a form whose buttons come back through mail://send/.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "br_main.h"
#include "br_settings.h"
#include "doc_layout.h"
#include "font.h"
#include "mail_page_internal.h"
#include "vu_anchor.h"
#include "vu_heap.h"
#include "vu_paint.h"

namespace {

enum : int32_t { kScreenWidth = 20, kScreenHeight = 21 };  // system values
enum : uint8_t { kPageStyle = 64 };                        // the normal text size

// The field sizes in characters, from the fonts of the frame's page.
struct FieldSizes {
    int32_t address, subject, attachment, rows, columns;
};

int32_t AtLeastOne(int32_t n) { return n > 0 ? n : 1; }

// The page's text fields and text areas are drawn with the controls'
// character cell and a frame of their own (18 and 27 pixels wide, as the
// document engine sizes them): the fields are counted in those cells so
// that they fit beside their labels, measured in the page's font.
// A field's row also holds the table's spacing and padding around its
// cells and the blank before the link after the field.
enum : int32_t { kFieldFrame = 18, kAreaFrame = 27, kRowRoom = 16 };

FieldSizes MeasureFields(Frame* frame) {
    int32_t average = 8, height = 16;
    int32_t to = 0, book = 0, subject = 0, attachment = 0, add = 0;
    PresSpace* ps = frame && frame->pageWindow ? VuGetPresSpace(frame->pageWindow) : nullptr;
    if (ps) {
        if (LayoutCreateFonts(ps, frame)) {
            LayoutSelectFont(ps, frame, kPageStyle);
            FontMetrics m = {};
            if (GfxQueryFontMetrics(ps, sizeof m, &m) && m.avg_width > 0) {
                average = m.avg_width;
                if (m.max_ascender + m.max_descender > 0) height = m.max_ascender + m.max_descender;
            }
            const BrFontSet fonts = {frame->fontTable, 0};
            Rect box = {};
            to = BrMeasureText(&fonts, ps, MailMessage(110), kPageStyle, &box);
            book = BrMeasureText(&fonts, ps, MailMessage(107), kPageStyle, &box);
            subject = BrMeasureText(&fonts, ps, MailMessage(100), kPageStyle, &box);
            attachment = BrMeasureText(&fonts, ps, MailMessage(113), kPageStyle, &box);
            add = BrMeasureText(&fonts, ps, MailMessage(115), kPageStyle, &box);
        }
        LayoutDeleteFonts(ps);
        VuReleasePresSpace(ps);
    }
    // The cell the controls are drawn with, when the main window measured it.
    if (g_BrMain.charWidth > 0) average = g_BrMain.charWidth;
    if (g_BrMain.charHeight > 0) height = g_BrMain.charHeight;
    // The width the page's lines get: the view less its margins.
    const int32_t view = frame ? frame->viewWidth - 2 * frame->marginWidth : 0;
    const int32_t screenWidth = VuQuerySysValue(g_BrMain.anchor, kScreenWidth);
    const int32_t screenHeight = VuQuerySysValue(g_BrMain.anchor, kScreenHeight);
    FieldSizes s;
    const int32_t room = 30 + kFieldFrame + kRowRoom;
    s.address = AtLeastOne((view - to - book - room) / average);
    s.subject = AtLeastOne((view - subject - room) / average);
    s.attachment = AtLeastOne((view - attachment - add - room) / average);
    // The body is as wide as the view allows, at most the screen's width.
    const int32_t bodyWidth = view > 0 && view < screenWidth ? view : screenWidth;
    s.columns = AtLeastOne((bodyWidth - 40 - kAreaFrame) / average);
    s.rows = AtLeastOne((screenHeight - 170) / height - 2);
    return s;
}

// The decoded value of a header line of text (name with its line feed in
// front), or an empty text; null when memory ran out.
char* HeaderValue(const char* header, const char* name) {
    char* value = static_cast<char*>(VuAlloc(401));
    if (!value) return nullptr;
    *value = 0;
    const char* at = header ? strstr(header, name) : nullptr;
    if (at) {
        MailCopyHeaderValue(value, at + strlen(name), 400);
        MimeDecodeWords(value);
    }
    return value;
}

char* Copy(const char* text) { return MailFormat("%s", text ? text : ""); }

// The body of the message's first text part: of a multipart/mixed message
// its first text part, otherwise the message itself, from the start of its
// body to its end, as stored.
char* QuotedText(int32_t slot) {
    DOS_FILE* file = MailOpenMessage(slot, "rb");
    if (!file) return nullptr;
    char* text = nullptr;
    MimePart* top = static_cast<MimePart*>(VuAlloc(sizeof(MimePart)));
    if (top) {
        memset(top, 0, sizeof *top);
        top->file = file;
        if (MimeReadPart(top)) {
            const MimePart* part = top;
            if (top->type == MPT_MULTIPART && top->subtype == MPS_MIXED) {
                part = nullptr;
                for (const MimePart* p = top->next; p && !part; p = p->next)
                    if (p->type == MPT_TEXT) part = p;
            }
            int32_t start = part ? part->bodyStart : 0, end = part ? part->end : 0;
            if (part && end <= 0) {
                dos_fseek(file, 0, SEEK_END);
                end = (int32_t)dos_ftell(file);
            }
            if (part && end > start) {
                text = static_cast<char*>(VuAlloc((uint32_t)(end - start) + 1));
                if (text) {
                    dos_fseek(file, start, SEEK_SET);
                    const size_t got = dos_fread(text, 1, (size_t)(end - start), file);
                    text[got] = 0;
                }
            }
        }
        MimeFreeParts(top);
    }
    dos_fclose(file);
    return text ? text : Copy("");
}

// ">" before the first line and before every line after a line feed.
char* Quote(const char* text) {
    MailText quoted;
    MailAppend(&quoted, ">");
    for (const char* p = text; *p && !quoted.failed; p++) {
        const char c[2] = {*p, 0};
        MailAppend(&quoted, c);
        if (*p == '\n' && p[1]) MailAppend(&quoted, ">");
    }
    return MailTakeText(&quoted);
}

// The page's texts, each a heap text.
struct Compose {
    char* to = nullptr;
    char* cc = nullptr;
    char* subject = nullptr;
    char* attachment = nullptr;
    char* body = nullptr;
    char* extra = nullptr;
    char forwarded[5] = "";
    char pageId[9] = "list0000";
    bool failed = false;
    ~Compose() {
        for (char* t : {to, cc, subject, attachment, body, extra}) VuFree(t);
    }
    static void Replace(char*& field, char* text) {
        VuFree(field);
        field = text;
    }
};

bool FillEdit(Compose& c, int32_t slot) {
    snprintf(c.pageId, sizeof c.pageId, "edit%04d", (int)slot);
    char* message = MailReadMessage(slot);
    if (!message) return false;
    char* blank = strstr(message, "\r\n\r\n");
    const char* body = blank ? blank + 4 : "";
    c.body = Copy(body);
    if (blank) *blank = 0;  // the header lines alone
    c.to = HeaderValue(message, "\nTo: ");
    c.cc = HeaderValue(message, "\ncc: ");
    c.subject = HeaderValue(message, "\nSubject: ");
    char* attachment = static_cast<char*>(VuAlloc(401));
    if (attachment) {
        *attachment = 0;
        if (const char* at = strstr(message, "\nX-Nimbro-Attachment: "))
            MailCopyHeaderValue(attachment, at + 22, 400);
        if (!strncmp(attachment, "forward_mail", 12)) {
            strncpy(c.forwarded, attachment + 12, 4);
            c.forwarded[4] = 0;
            *attachment = 0;
        }
    }
    c.attachment = attachment;
    c.extra = MailFormat(MailMessage(203), c.pageId);
    VuFree(message);
    return c.to && c.cc && c.subject && c.attachment && c.body && c.extra;
}

bool FillReply(Compose& c, int32_t slot, const MailIndexEntry& e, bool forward) {
    snprintf(c.pageId, sizeof c.pageId, "view%04d", (int)slot);
    if (forward) {
        c.subject = Copy(e.subject);
        c.to = Copy("");
        c.cc = Copy("");
        c.body = Copy("");
        snprintf(c.forwarded, sizeof c.forwarded, "%04d", (int)slot);
        return c.subject && c.to && c.cc && c.body;
    }
    c.subject = !strncmp(e.subject, "Re: ", 4) ? Copy(e.subject) : MailFormat("Re: %s", e.subject);
    DOS_FILE* file = MailOpenMessage(slot, "rb");
    char* header = file ? MailReadHeaderBlock(file) : nullptr;
    if (file) dos_fclose(file);
    const char* replyTo = header ? strstr(header, "\nReply-To: ") : nullptr;
    c.to = HeaderValue(header, replyTo ? "\nReply-To: " : "\nFrom: ");
    c.cc = HeaderValue(header, "\ncc: ");
    VuFree(header);
    char* quoted = QuotedText(slot);
    c.body = quoted ? Quote(quoted) : nullptr;
    VuFree(quoted);
    return c.subject && c.to && c.cc && c.body;
}

char* Escaped(const char* text) { return MimeEscapeHtml(text ? text : ""); }

}  // namespace

ResponseRec* MailComposePage(Frame* frame, const char* url, const char* to, int32_t slot,
                             int mode) {
    if (!BrHasText(g_Settings.smtpserver)) {
        MailReport(78, 84);
        return nullptr;
    }
    if (!BrHasText(g_Settings.mailaddress)) {
        MailReport(79, 84);
        return nullptr;
    }
    const FieldSizes sizes = MeasureFields(frame);
    Compose c;
    if (mode != MCM_NEW) {
        const int32_t position = MailPositionOf(slot);
        if (position < 0 || !(g_MailBox.index[position].flags & MIF_PRESENT)) return nullptr;
        const MailIndexEntry e = g_MailBox.index[position];
        const bool filled =
            mode == MCM_EDIT ? FillEdit(c, slot) : FillReply(c, slot, e, mode == MCM_FORWARD);
        if (!filled) return nullptr;
    }
    if (to && *to) Compose::Replace(c.to, Copy(to));
    const bool forwarding = c.forwarded[0] != 0;
    char* fields[5] = {Escaped(c.to), Escaped(c.cc), Escaped(c.subject), Escaped(c.attachment),
                       Escaped(c.body)};
    char* attachment = fields[3] ? MailFormat(MailMessage(forwarding ? 205 : 204),
                                              (int)sizes.attachment, fields[3], g_MailBox.boxName)
                                 : nullptr;
    char* text = nullptr;
    if (fields[0] && fields[1] && fields[2] && fields[4] && attachment) {
        const char* box = g_MailBox.boxName;
        const char* id = c.pageId;
        text = MailFormat(MailMessage(298), forwarding ? MailMessage(58) : "", box,
                          (int)sizes.address, fields[0], box, (int)sizes.address, fields[1], box,
                          (int)sizes.subject, fields[2], (int)sizes.rows, (int)sizes.columns,
                          fields[4], forwarding ? "forward" : "send", c.forwarded, id,
                          forwarding ? "fwsave" : "save", c.forwarded, id, id, id,
                          c.extra ? c.extra : "", attachment);
    }
    for (char* f : fields) VuFree(f);
    VuFree(attachment);
    return text ? MailMakePage(text, url) : nullptr;
}
