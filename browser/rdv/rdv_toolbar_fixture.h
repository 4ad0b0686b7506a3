// Test support for the viewer's toolbar and page: its buttons found by
// their command URLs and pressed with the PC's mouse, page elements
// clicked, and the input events the host received.
#pragma once
#include "doc_links.h"
#include "br_main.h"
#include "doc_layout.h"
#include "rdv_fixture.h"

struct RdvToolbarTest : RdvTest {
    // A small remote screen: the page's toolbar fits in the view.
    static RdvScenario Small() {
        RdvScenario s;
        s.width = 64;
        s.height = 48;
        return s;
    }
    // The first submit button whose form's action is the URL, or null.
    static ControlElement* Button(const std::string& url, Frame* f = g_TopFrame) {
        for (ControlElement* c : Controls(f))
            if (c->form && c->form->action && url == c->form->action) return c;
        return nullptr;
    }
    // Dispatches what the loop hands out until it has nothing left; the
    // status texts the page posts to the main window are freed first, as
    // the main window frees them (the test's stand-in does not).
    void Drain() {
        MessageRec m;
        for (int n = 0; n < 1000; ++n) {
            while (VuPeekMessage(v.s.anchor, &m, v.client, VM_BRSTATUSTEXT, VM_BRSTATUSTEXT, 1))
                VuFree((void*)(uintptr_t)m.p1);
            if (!VuPeekMessage(v.s.anchor, &m, 0, 0, 0, 1)) break;
            VuDispatchMessage(v.s.anchor, &m);
        }
    }
    // The pointer at a desktop point (y upward) with the buttons (bit 0 the
    // left one), as the PC's mouse reports it.
    void Pointer(int32_t x, int32_t y, unsigned buttons) {
        int w = 0, h = 0;
        static std::vector<uint32_t> rgb(1280 * 1024);
        ASSERT_TRUE(PcTestScreen(rgb.data(), &w, &h));
        PcTestMouse(x, h - 1 - y, w, h, buttons);
        PcPoll();
        Drain();
    }
    // A press and release of the PC's left button at a point of a window.
    // A click on the strip above the page first, so that two presses at
    // one place are never taken for a double click.
    void ClickAt(VuHandle w, Point p) {
        VuMapWindowPoints(w, VU_HWND_DESKTOP, &p, 1);
        Pointer(639, 479, 1);
        Pointer(639, 479, 0);
        Pointer(p.x, p.y, 0);
        Pointer(p.x, p.y, 1);
        Pointer(p.x, p.y, 0);
    }
    // The button pressed with the PC's mouse.
    void Press(const std::string& url, Frame* f = g_TopFrame) {
        ControlElement* c = Button(url, f);
        ASSERT_NE(c, nullptr) << url;
        const VuHandle w = c->window;  // a packed field: copied before it is compared
        ASSERT_NE(w, 0u) << url;
        DocScrollToElement(c, nullptr, f, 0);
        Drain();
        Rect r;
        ASSERT_TRUE(VuQueryWindowRect(w, &r));
        ClickAt(w, Point{(r.left + r.right) / 2, (r.bottom + r.top) / 2});
    }
    // A page element clicked in the middle of its box.
    void ClickElement(LayoutElement* e, Frame* f = g_TopFrame) {
        ASSERT_NE(e, nullptr);
        DocScrollToElement(e, nullptr, f, 0);
        Drain();
        const Rect r = LayoutElementRect(e, f);
        ClickAt(f->pageWindow, Point{(r.left + r.right) / 2, (r.bottom + r.top) / 2});
    }
    // The events of viewer connection n but the update requests and the
    // handshake's, once there are at least count of them.
    static std::vector<std::string> WaitInput(int n, size_t count) {
        RdvRecord r = Record(n);
        while (Input(r).size() < count) {
            r = WaitEvents(n, (int)r.events.size() + 1);
            if (!r.ok) break;
        }
        return Input(r);
    }
    static int Connections() { return Record(1).count; }
    // A viewer page on the host with the parameters, connected.
    void Open(const std::vector<std::pair<std::string, std::string>>& params,
              const std::string& before = "", const std::string& name = "keyCoral.html",
              const RdvScenario& scenario = Small()) {
        Scenario(scenario);
        Navigate(ViewerPage(before + Applet(params), name));
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
    }
};
