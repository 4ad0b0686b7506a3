// Test support for the forms: the page view on a test PC of a chosen code
// page, control sizes measured as the main window measures them, the
// control elements of a page in document order, and keys and clicks posted
// to the controls' windows as the keyboard and the pointer send them.
#pragma once
#include <string>
#include <vector>

#include "ctl.h"
#include "doc_form.h"
#include "doc_display_fixture.h"
#include "vu_focus.h"
#include "vu_keyboard.h"
#include "vu_msgs.h"
#include "vu_words.h"

struct FormView : DisplayView {
    void StartOn(int codePage, const char* driver = "VESA") {
        DisplaySetup d;
        d.codePage = codePage;
        d.driver = driver;
        StartDisplay(d);
    }

    // The form-control elements (LEK_CONTROL) of the top frame in order.
    static std::vector<ControlElement*> Controls(Frame* f = g_TopFrame) {
        std::vector<ControlElement*> out;
        for (LayoutElement* e = f ? f->elements : nullptr; e; e = e->next)
            if (LeKind(e) == LEK_CONTROL) out.push_back((ControlElement*)e);
        return out;
    }
    static FormElement* Form(int n = 0, Frame* f = g_TopFrame) {
        FormElement* form = f->firstForm;
        while (form && n-- > 0) form = form->nextForm;
        return form;
    }
    static std::string Text(VuHandle w) {
        char b[1024] = {0};
        VuQueryWindowText(w, sizeof b, b);
        return b;
    }

    // Characters typed into a window that has the focus: single bytes, and
    // a Shift-JIS pair as one double-byte character.
    void Type(VuHandle w, const std::string& text, bool dbcs = false) {
        VuSetFocus(VU_HWND_DESKTOP, w);
        s.Drain();
        for (size_t i = 0; i < text.size(); i++) {
            uint32_t ch = (uint8_t)text[i];
            if (dbcs && ch >= 0x81 && (ch <= 0x9F || ch >= 0xE0) && i + 1 < text.size())
                ch |= (uint32_t)(uint8_t)text[++i] << 8;
            VuPostMessage(w, VM_CHAR, VU_KC_CHAR | (1u << 16), ch);
            s.Drain();
        }
    }
    // A virtual key pressed in a window.
    void Key(VuHandle w, uint32_t vk, uint32_t flags = 0) {
        VuPostMessage(w, VM_CHAR, VU_KC_VIRTUALKEY | flags | (1u << 16), vk << 16);
        s.Drain();
    }
    // Button 1 pressed and released at a point of a window.
    void Click(VuHandle w, int32_t x, int32_t y) {
        const uint32_t p = ((uint32_t)y << 16) | ((uint32_t)x & 0xFFFF);
        VuPostMessage(w, VM_MOUSE1DOWN, p, 0);
        s.Drain();
        VuPostMessage(w, VM_MOUSE1UP, p, 0);
        s.Drain();
    }
};
