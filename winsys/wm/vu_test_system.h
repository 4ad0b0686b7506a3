// Test support: the whole window system started on a test PC as a program
// starts it, from the build's drive tree (NIMBRO_DRIVE_C, seen as drive D:
// with its modules and fonts in D:\NIMBRO) and the shipped profile, its
// paths moved to that drive and a few keys changed by the test.
#pragma once
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>

#include <memory>
#include <string>

#include "vu_types.h"
#include "vu_msgs.h"
#include "vu_rect.h"
#include "vu_anchor.h"
#include "vu_window.h"
#include "vu_queue.h"
#include "vu_focus.h"
#include "vu_mouse.h"
#include "vu_keyboard.h"
#include "vu_words.h"
#include "vu_cursor.h"
#include "vu_services.h"
#include "vu_clipboard.h"
#include "vu_frame.h"
#include "vu_dialog.h"
#include "vu_dos.h"
#include "vu_profile.h"
#include "vu_resource.h"
#include "vu_codepage.h"
#include "vu_menu.h"
#include "vu_core_internal.h"
#include "vu_dos.h"

struct VuSystemPc {
    PcTestConfig cfg{};
    std::unique_ptr<PcTestMachine> pc;
    AnchorBlock* anchor = nullptr;
    QueueRec* queue = nullptr;

    // The shipped profile as the drive holds it; empty when it cannot be read.
    static std::string ShippedProfile() {
        uint32_t f = 0, action = 0, got = 0;
        if (VuOpenFile("D:\\NIMBRO\\MICROVU.INI", &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ,
                       0))
            return "";
        std::string text;
        char buf[512];
        while (VuReadFile(f, buf, sizeof buf, &got) == 0 && got) text.append(buf, got);
        VuCloseFile(f);
        return text;
    }
    // Replaces the value of a key of the window system's section.
    static void SetKey(std::string& ini, const std::string& key, const std::string& value) {
        size_t at = ini.find("\r\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        at += 2 + key.size() + 1;
        ini.replace(at, ini.find("\r\n", at) - at, value);
    }

    // Boots the machine and starts the window system with the shipped
    // profile after edit(profile); a queue of the program's own.
    template <class F>
    void Start(F edit) {
        cfg.drives[3] = NIMBRO_DRIVE_C;
        pc = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(pc->ok);
        std::string ini = ShippedProfile();
        ASSERT_FALSE(ini.empty());
        for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
        edit(ini);
        uint32_t f = 0, action = 0, written = 0;
        ASSERT_EQ(VuOpenFile("C:\\MICROVU.INI", &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE,
                             VU_MODE_WRITE, 0),
                  0u);
        VuWriteFile(f, ini.data(), (uint32_t)ini.size(), &written);
        VuCloseFile(f);
        anchor = VuInitialize(0);
        ASSERT_NE(anchor, nullptr);
        queue = VuCreateQueue(anchor, 40);
        ASSERT_NE(queue, nullptr);
    }
    void Start() {
        Start([](std::string&) {});
    }
    void Stop() {
        if (queue) VuDestroyQueue(queue);
        queue = nullptr;
        if (anchor) VuTerminate(anchor);
        anchor = nullptr;
        pc.reset();
    }
    ~VuSystemPc() { Stop(); }

    // Dispatches what the loop hands out until it has nothing left.
    void Drain() {
        MessageRec m;
        for (int n = 0; n < 1000 && VuPeekMessage(anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(anchor, &m);
    }
};
