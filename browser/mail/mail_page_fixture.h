// Test support for the mail pages: stored messages made from a few
// header values, a template of the message table filled as a page fills
// it, and the page the document engine shows read back as its links and
// form controls, clicked with the PC's mouse.
#pragma once
#include <stdarg.h>

#include <string>
#include <vector>

#include "br_program_fixture.h"
#include "doc_form_internal.h"
#include "doc_layout.h"
#include "doc_links.h"
#include "mail_fixture.h"

template <class Base>
struct MailPageOn : Base {
    using MailTest::Message;
    using NavTest::Controls;
    // A stored message: the marker ("unread", "read", "sent" or
    // "waiting"), then the header lines given, the blank line and the body.
    static std::string Stored(const std::string& kind, const std::string& header,
                              const std::string& body) {
        std::string marker = "X-Nimbro: " + kind + " mail";
        if (kind == "read") marker = "X-Nimbro:            ";
        const bool ended = header.size() >= 2 && header.compare(header.size() - 2, 2, "\r\n") == 0;
        return marker + "\r\n" + header + (ended ? "" : "\r\n") + "\r\n" + body;
    }
    // A received message from a sender, dated on a day of January 1997 at
    // a time (the local zone, so that it is listed as it is written).
    static std::string Received(const std::string& kind, const std::string& from,
                                const std::string& subject, int day, const std::string& time,
                                const std::string& body = "Hello.\r\n",
                                const std::string& more = "") {
        return Stored(kind,
                      "From: " + from + "\r\nTo: user@nimbro.test\r\nSubject: " + subject +
                          "\r\nDate: Thu, " + std::to_string(day) + " Jan 1997 " + time +
                          " +0900\r\n" + more,
                      body);
    }
    // The page a mail: URL gives (PageOf), the load then ended as the load
    // manager ends it.
    static std::string PageText(const std::string& url) {
        const std::string page = MailTest::PageOf(url);
        g_LoadStatus = LS_DONE;
        return page;
    }
    // A text of the message table used as a format.
    static std::string Fill(uint32_t n, ...) {
        va_list ap;
        va_start(ap, n);
        char buffer[16384];
        vsnprintf(buffer, sizeof buffer, Message(n).c_str(), ap);
        va_end(ap);
        return buffer;
    }
    // The links of the page shown in the frame, in document order, each once.
    static std::vector<std::string> Links(Frame* f = g_TopFrame) {
        std::vector<std::string> out;
        for (LayoutElement* e = f ? f->elements : nullptr; e; e = e->next) {
            if (LeKind(e) != LEK_LINK_TEXT) continue;
            const LinkRecord* link = ((LinkTextElement*)e)->link;
            if (link && link->href && (out.empty() || out.back() != link->href))
                out.push_back(link->href);
        }
        return out;
    }
    // The first link text element whose link is href and that shows
    // something (the empty run of the "a" tag is passed over), or null.
    static LayoutElement* LinkTo(const std::string& href, Frame* f = g_TopFrame) {
        for (LayoutElement* e = f ? f->elements : nullptr; e; e = e->next) {
            if (LeKind(e) != LEK_LINK_TEXT || e->width <= 0) continue;
            const LinkRecord* link = ((LinkTextElement*)e)->link;
            if (link && link->href && href == link->href) return e;
        }
        return nullptr;
    }
    // The names of the page's form controls, in order.
    static std::vector<std::string> ControlNames(Frame* f = g_TopFrame) {
        std::vector<std::string> out;
        for (ControlElement* c : Controls(f)) out.push_back(c->name ? c->name : "");
        return out;
    }
    static ControlElement* Control(const std::string& name, Frame* f = g_TopFrame) {
        for (ControlElement* c : Controls(f))
            if (c->name && name == c->name) return c;
        return nullptr;
    }
    // What a control shows: a window's text, or a hidden field's value.
    static std::string ValueOf(const std::string& name) {
        ControlElement* c = Control(name);
        if (!c) return "(no control " + name + ")";
        if (c->window) {
            char* text = FormWindowText(c);
            const std::string value = text ? text : "(no text)";
            VuFree(text);
            return value;
        }
        return c->value ? c->value : "";
    }
    // The document the frame shows, as the engine received it.
    static std::string Shown(Frame* f = g_TopFrame) {
        const ResponseRec* r = f ? f->response : nullptr;
        if (!r || !r->data) return "";
        const char* body = r->body ? r->body : r->data;
        return std::string(body, (size_t)(r->size - (body - r->data)));
    }
    static std::string UrlShown(Frame* f = g_TopFrame) { return f && f->url ? f->url : ""; }
    // A button of the page pressed from the PC's keyboard: it takes the
    // focus, then Enter.
    void PressButton(VuHandle w) {
        ASSERT_NE(w, 0u);
        VuSetFocus(VU_HWND_DESKTOP, w);
        this->v.s.Drain();
        brtest::Type({brtest::KEY_ENTER});
        PcPoll();
        this->v.s.Drain();
    }
    // A press and release of the PC's left button on a page element (the
    // middle of its first line).
    void ClickElement(LayoutElement* e, Frame* f = g_TopFrame) {
        ASSERT_NE(e, nullptr);
        // Scrolled into view as the page keys bring a link there.
        DocScrollToElement(e, nullptr, f, 0);
        this->v.s.Drain();
        Rect r = LayoutElementRect(e, f);
        Point p = {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
        VuMapWindowPoints(f->pageWindow, VU_HWND_DESKTOP, &p, 1);
        static std::vector<uint32_t> rgb(1280 * 1024);
        int sw = 0, sh = 0;
        ASSERT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
        // A click on the desktop's strip above the client first, so that
        // this one is never taken for the second of a double click.
        for (unsigned buttons : {1u, 0u}) {
            PcTestMouse(sw - 1, 0, sw, sh, buttons);
            PcPoll();
            this->v.s.Drain();
        }
        for (unsigned buttons : {1u, 0u}) {
            PcTestMouse(p.x, sh - 1 - p.y, sw, sh, buttons);
            PcPoll();
            this->v.s.Drain();
        }
        brtest::MouseAway();
        this->v.s.Drain();
    }
};
using MailPageTest = MailPageOn<MailTest>;
