// The wording of the two message modules the build compiles: every text the
// browser asks for is there in both languages, formats take the arguments
// their callers pass, the Japanese module is sound Shift-JIS, and the mail
// page templates build the links and forms the mail pages rely on.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "br_msg.h"
#include "br_settings.h"
#include "pc/pctest.h"
#include "vu_profile.h"
#include "vu_resource.h"

namespace {

struct Texts {
    bool loaded = false;
    std::vector<std::string> slot;          // 0..298 as BrGetMessageText gives them
    std::map<uint32_t, std::string> piece;  // 401..424 read straight from the module
};

// Boots a PC whose window-system profile names the country, loads the
// message table through the browser's own loader and keeps a copy.
Texts LoadTexts(const char* country, const char* module) {
    Texts t;
    char tmpl[] = "/tmp/brmsgtext-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    FILE* f = fopen((dir + "/MVU.INI").c_str(), "wb");
    fprintf(f, "[VU_ControlPanel]\r\nCountry=%s\r\n", country);
    fclose(f);
    PcTestConfig c{};
    c.drives[2] = dir.c_str();
    c.drives[3] = NIMBRO_MODULE_DIR;
    std::string env = std::string("MVU_INI=C:\\MVU.INI") + '\0' + '\0';
    c.environment = env.data();
    {
        PcTestMachine pc(&c);
        if (pc.ok && VuOpenUserProfile()) {
            memset(&g_Settings, 0, sizeof g_Settings);
            char moduleDir[] = "D:\\";
            g_Settings.nimbrodir = moduleDir;
            if (BrLoadMessageTable() == 1) {
                t.loaded = true;
                for (uint32_t id = 0; id < BR_MESSAGE_SLOTS; ++id) {
                    const char* s = BrGetMessageText(id);
                    t.slot.push_back(s ? s : "");
                }
            }
            BrFreeMessageTable();
            ResourceModule* m = nullptr;
            char err[64];
            if (!VuLoadResourceModule(err, sizeof err, module, &m) && m) {
                for (uint32_t id = 401; id <= 424; ++id) {
                    char buf[512] = {0};
                    VuLoadString(nullptr, m, id, sizeof buf, buf);
                    t.piece[id] = buf;
                }
                VuFreeResourceModule(m);
            }
            g_Settings.nimbrodir = nullptr;
            VuCloseUserProfile();
        }
    }
    system(("rm -rf '" + dir + "'").c_str());
    return t;
}

const Texts& English() {
    static const Texts t = LoadTexts("US", "D:\\NQRESUS");
    return t;
}
const Texts& Japanese() {
    static const Texts t = LoadTexts("JPN", "D:\\NQRESJP");
    return t;
}

bool Lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool Trail(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The printf conversions of a text, each as its length modifier and
// conversion letter ("s", "d", "ld"), blank-separated; "%%" is no conversion.
// The second byte of a double-byte character is never read as a "%".
// A conversion the checker does not know comes out as "?".
std::string Conversions(const std::string& text, bool dbcs) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = (uint8_t)text[i];
        if (dbcs && Lead(c)) {
            ++i;
            continue;
        }
        if (c != '%') continue;
        ++i;
        if (i < text.size() && text[i] == '%') continue;
        while (i < text.size() && strchr("-+ #0", text[i])) ++i;
        std::string conv;
        while (i < text.size() && (isdigit((uint8_t)text[i]) || text[i] == '.')) ++i;
        if (i < text.size() && text[i] == '*') conv = "?";
        while (i < text.size() && strchr("hlLqjzt", text[i])) conv += text[i++];
        if (i >= text.size() || !strchr("diouxXcseEfgGp", text[i])) conv = "?";
        if (i < text.size() && conv != "?") conv += text[i];
        if (!out.empty()) out += ' ';
        out += conv;
    }
    return out;
}

// Every text a part of the browser takes from the table, by number.
const std::vector<uint32_t>& UsedIds() {
    static const std::vector<uint32_t> ids = [] {
        const uint32_t ranges[][2] = {
            {1, 3},     {5, 31},    {34, 70},   {72, 72},   {74, 86},   {89, 89},   {95, 96},
            {100, 100}, {106, 110}, {112, 113}, {115, 115}, {117, 117}, {119, 127}, {130, 136},
            {138, 141}, {143, 160}, {162, 162}, {164, 170}, {172, 175}, {177, 191}, {193, 212},
            {215, 222}, {227, 246}, {255, 271}, {273, 275}, {279, 298},
        };
        std::vector<uint32_t> v;
        for (const auto& r : ranges)
            for (uint32_t id = r[0]; id <= r[1]; ++id) v.push_back(id);
        return v;
    }();
    return ids;
}

// Texts used as formats and the arguments their callers pass, in order.
const std::map<uint32_t, std::string>& FormatTexts() {
    static const std::map<uint32_t, std::string> formats = {
        {31, "ld"},  // connect rate
        {81, "s"},   // the mail server's reply
        {85, "s"},   // the recipients of a page's form
        {165, "ld ld"},
        {167, "ld ld"},  // current and total count
        {199, "s"},      // image file name
        {201, "s d"},
        {202, "s d"},  // box, neighbour's slot
        {203, "s"},    // page identifier
        {204, "d s s"},
        {205, "d s s"},  // width, attachment list, box
        {206, "s s d d s d d"},
        {207, "s s d d"},
        {295, "s s s s s s"},
        {296, "s s s s s s"},
        {297, "s s s s d s d s d s s d s s d s d d d d d s d s s s"},
        {298, "s s d s s d s s d s d d s s s s s s s s s s s"},
    };
    return formats;
}

std::string Fmt(const std::string& format, ...) {
    char buf[8192];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format.c_str(), ap);
    va_end(ap);
    return buf;
}

struct Language {
    const char* name;
    const Texts& (*texts)();
    bool dbcs;
    const char* neighbourCell;  // the cell a view page shows for a missing neighbour
};
const Language kLanguages[] = {
    {"US", English, false, "<td width=28>"},
    {"JP", Japanese, true, "<td width=36>"},
};

TEST(MessageTexts, BothModulesLoadAndHoldEveryUsedText) {
    for (const auto& lang : kLanguages) {
        const Texts& t = lang.texts();
        ASSERT_TRUE(t.loaded) << lang.name;
        ASSERT_EQ(t.slot.size(), BR_MESSAGE_SLOTS);
        for (uint32_t id : UsedIds()) {
            EXPECT_FALSE(t.slot[id].empty()) << lang.name << " text " << id;
            // A string is read with 512 bytes; a joined slot holds six pieces.
            EXPECT_LE(t.slot[id].size(), id < 295 ? 511u : 6 * 255u) << lang.name << " text " << id;
        }
        // The table's own fixed words.
        EXPECT_EQ(t.slot[208], "OK") << lang.name;
        EXPECT_EQ(t.slot[121], "Nimbro") << lang.name;
    }
    // Neither language has a text the other lacks.
    for (uint32_t id = 0; id < BR_MESSAGE_SLOTS; ++id)
        EXPECT_EQ(English().slot[id].empty(), Japanese().slot[id].empty()) << "text " << id;
}

TEST(MessageTexts, LengthsFitTheirBuffers) {
    for (const auto& lang : kLanguages) {
        const Texts& t = lang.texts();
        ASSERT_TRUE(t.loaded);
        ASSERT_EQ(t.piece.size(), 24u) << lang.name;
        for (const auto& p : t.piece) EXPECT_LE(p.second.size(), 255u) << lang.name << p.first;
        // Each long slot is its six pieces joined.
        for (uint32_t slot = 295; slot < BR_MESSAGE_SLOTS; ++slot) {
            std::string joined;
            for (uint32_t i = 0; i < 6; ++i) joined += t.piece.at(401 + (slot - 295) * 6 + i);
            EXPECT_EQ(t.slot[slot], joined) << lang.name << slot;
        }
        // The dial-up dialog keeps its two row texts in 20-byte areas.
        EXPECT_LE(t.slot[21].size(), 19u) << lang.name;
        EXPECT_LE(t.slot[22].size(), 19u) << lang.name;
        // Status-line texts are drawn from a 255-byte line.
        for (uint32_t id = 149; id <= 197; ++id) EXPECT_LE(t.slot[id].size(), 255u);
    }
}

TEST(MessageTexts, FormatsTakeTheirCallersArgumentsInBothLanguages) {
    const auto& formats = FormatTexts();
    for (const auto& lang : kLanguages) {
        const Texts& t = lang.texts();
        ASSERT_TRUE(t.loaded);
        for (uint32_t id = 0; id < BR_MESSAGE_SLOTS; ++id) {
            const auto it = formats.find(id);
            const std::string want = it == formats.end() ? "" : it->second;
            EXPECT_EQ(Conversions(t.slot[id], lang.dbcs), want) << lang.name << " text " << id;
        }
    }
    // The checker itself.
    EXPECT_EQ(Conversions("%s of %04d: 100%% %-3ld", false), "s d ld");
    EXPECT_EQ(Conversions("%*d %y", false), "? ?");
    // "\x95\x25" is no character, but a "%" read as a second byte is skipped.
    EXPECT_EQ(Conversions("\x95%d", true), "");
}

TEST(MessageTexts, JapaneseModuleIsShiftJis) {
    const Texts& t = Japanese();
    ASSERT_TRUE(t.loaded);
    std::string all;
    for (const std::string& s : t.slot) all += s + '\n';
    for (const auto& p : t.piece) all += p.second + '\n';
    bool sawDoubleByte = false;
    for (size_t i = 0; i < all.size(); ++i) {
        const uint8_t c = (uint8_t)all[i];
        if (Lead(c)) {
            ASSERT_LT(i + 1, all.size());
            EXPECT_TRUE(Trail((uint8_t)all[i + 1])) << "at " << i;
            sawDoubleByte = true;
            ++i;
        } else {
            // No half-width katakana, no bytes that are neither.
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << (int)c << " at " << i;
        }
    }
    EXPECT_TRUE(sawDoubleByte);

    // iconv decodes every text as code page 932 and gives the same bytes back.
    if (system("command -v iconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no iconv";
    char tmpl[] = "/tmp/brmsgjp-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    FILE* f = fopen((dir + "/in").c_str(), "wb");
    fwrite(all.data(), 1, all.size(), f);
    fclose(f);
    const std::string cmd = "iconv -f CP932 -t UTF-8 '" + dir + "/in' > '" + dir +
                            "/utf8' && iconv -f UTF-8 -t CP932 '" + dir + "/utf8' > '" + dir +
                            "/back'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    std::string back;
    if (FILE* b = fopen((dir + "/back").c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, b)) > 0) back.append(buf, n);
        fclose(b);
    }
    EXPECT_EQ(back, all);
    system(("rm -rf '" + dir + "'").c_str());
}

TEST(MessageTexts, EnglishModuleIsPlainText) {
    const Texts& t = English();
    ASSERT_TRUE(t.loaded);
    for (uint32_t id = 0; id < BR_MESSAGE_SLOTS; ++id)
        for (char ch : t.slot[id])
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "text " << id;
}

bool Has(const std::string& page, const std::string& part) {
    return page.find(part) != std::string::npos;
}

TEST(MessageTexts, ListPagesLinkTheBoxCommandsAndCanMakeThemInert) {
    for (const auto& lang : kLanguages) {
        const Texts& t = lang.texts();
        ASSERT_TRUE(t.loaded);
        ASSERT_EQ(Conversions(t.slot[295], lang.dbcs), FormatTexts().at(295));
        ASSERT_EQ(Conversions(t.slot[296], lang.dbcs), FormatTexts().at(296));
        struct {
            uint32_t slot;
            const char* box;
            const char* always;  // a link that does not depend on the box's messages
            const char* gated[2];
        } cases[] = {
            {295,
             "send",
             "<a href=\"mail://new/send/\">",
             {"a href=\"mail://sendall/send/\">", "a href=\"mail://archive/send/\">"}},
            {296,
             "mail",
             "<a href=\"mail://get/mail/\">",
             {"a href=\"mail://archive/mail/\">", "a href=\"mail://list/mail/\">"}},
        };
        for (const auto& c : cases) {
            const std::string& f = t.slot[c.slot];
            const std::string full = Fmt(f, c.box, "", c.box, "", "", c.box);
            const std::string empty = Fmt(f, c.box, "!", c.box, "!", "!", c.box);
            for (const std::string& page : {full, empty}) {
                EXPECT_TRUE(Has(page, c.always)) << lang.name << c.slot;
                // The rows follow inside the table the page ends by closing.
                EXPECT_TRUE(Has(page, "<table")) << lang.name << c.slot;
                EXPECT_FALSE(Has(page, "</table>")) << lang.name << c.slot;
                EXPECT_FALSE(Has(page, "</body>")) << lang.name << c.slot;
            }
            for (const char* g : c.gated) {
                EXPECT_TRUE(Has(full, std::string("<") + g)) << lang.name << g;
                EXPECT_FALSE(Has(empty, std::string("<") + g)) << lang.name << g;
                EXPECT_TRUE(Has(empty, std::string("<!") + g)) << lang.name << g;
            }
            EXPECT_FALSE(Has(full, "<!")) << lang.name << c.slot;
        }
    }
}

TEST(MessageTexts, ViewPageAndNeighbourLinks) {
    for (const auto& lang : kLanguages) {
        const Texts& t = lang.texts();
        ASSERT_TRUE(t.loaded);
        for (uint32_t id : {201u, 202u, 297u})
            ASSERT_EQ(Conversions(t.slot[id], lang.dbcs), FormatTexts().at(id)) << id;
        for (uint32_t id : {201u, 202u}) {
            const std::string cell = Fmt(t.slot[id], "mail", 4);
            EXPECT_EQ(cell.rfind(lang.neighbourCell, 0), 0u) << lang.name << id;
            EXPECT_EQ(cell.substr(cell.size() - 6), "</td>\n") << lang.name << id;
            EXPECT_TRUE(Has(cell, "<a href=\"mail://view/mail/0004\">")) << lang.name << id;
        }
        const std::string page =
            Fmt(t.slot[297], "Hello", "<td>prev</td>", "<td>next</td>", "mail", 3, "mail", 3,
                "mail", 3, "header", "mail", 3, t.slot[96].c_str(), "mail", 3, "mail", 1997, 1, 2,
                13, 30, "mail", 3, "Taro", "Hello", "BODY</pre><HR><pre>PART");
        for (const char* part :
             {"<title>Hello</title>", "<td>prev</td><td>next</td>", "mail://reply/mail/0003\"",
              "mail://forward/mail/0003\"", "mail://delete/mail/0003\"",
              "mail://viewheader/mail/0003\"", "mail://addaddress/mail/0003\"",
              "mail://list/mail/\"", "1997/01/02 13:30", "mail://export/mail/0003\"", "Taro",
              "<pre>BODY</pre><HR><pre>PART</pre>"})
            EXPECT_TRUE(Has(page, part)) << lang.name << " " << part;
        EXPECT_TRUE(Has(page, ">" + t.slot[96] + "</a>")) << lang.name;
        // The view page's link to the other variant.
        const std::string header =
            Fmt(t.slot[297], "", "", "", "mail", 3, "mail", 3, "mail", 3, "", "mail", 3,
                t.slot[95].c_str(), "mail", 3, "mail", 1997, 1, 2, 13, 30, "mail", 3, "", "", "");
        EXPECT_TRUE(Has(header, "\"mail://view/mail/0003\">" + t.slot[95] + "</a>")) << lang.name;
    }
}

TEST(MessageTexts, ComposePageHoldsTheFormTheActionsRead) {
    for (const auto& lang : kLanguages) {
        const Texts& t = lang.texts();
        ASSERT_TRUE(t.loaded);
        for (uint32_t id : {203u, 204u, 205u, 298u})
            ASSERT_EQ(Conversions(t.slot[id], lang.dbcs), FormatTexts().at(id)) << id;
        const std::string attach = Fmt(t.slot[204], 40, "C:\\A.TXT", "mail");
        for (const std::string& part :
             {std::string("name=attachment"), std::string("size=40"),
              std::string("value=\"C:\\A.TXT\""), std::string("\"mail://addattachment/mail/\""),
              t.slot[113], t.slot[115]})
            EXPECT_TRUE(Has(attach, part)) << lang.name << " " << part;
        const std::string forwardAttach = Fmt(t.slot[205], 40, "", "mail");
        EXPECT_TRUE(Has(forwardAttach, "name=attachment")) << lang.name;
        const std::string extra = Fmt(t.slot[203], "edit0002");
        EXPECT_TRUE(Has(extra, "type=submit name=\"deleteedit0002\"")) << lang.name;

        // A reply: sent from the view page of slot 3.
        const std::string page =
            Fmt(t.slot[298], "", "mail", 50, "a@b.c", "mail", 50, "", "mail", 60, "Re: Hi", 12, 70,
                "&gt; text", "send", "", "view0003", "save", "", "view0003", "view0003", "view0003",
                "", attach.c_str());
        for (const std::string& part :
             {std::string("<form action=\"mail://send/mail/\">"),
              std::string("<input name=to maxlength=255 size=50 value=\"a@b.c\">"),
              std::string("<input name=cc maxlength=255 size=50 value=\"\">"),
              std::string("<input name=subject maxlength=255 size=60 value=\"Re: Hi\">"),
              std::string("<textarea name=body rows=12 cols=70>&gt; text</textarea>"),
              std::string("type=submit name=\"sendview0003\""),
              std::string("type=submit name=\"saveview0003\""),
              std::string("type=submit name=\"cancelview0003\""),
              std::string("type=submit name=\"importview0003\""),
              std::string("\"mail://address/mail/to\""), std::string("\"mail://address/mail/cc\""),
              std::string("</form>"), attach, t.slot[110], t.slot[107], t.slot[100]})
            EXPECT_TRUE(Has(page, part)) << lang.name << " " << part;
        // The text fields stand before the buttons, so a button's name always
        // follows an "&" in the submitted query.
        EXPECT_LT(page.find("name=body"), page.find("type=submit")) << lang.name;
        EXPECT_LT(page.find(attach), page.find("</form>")) << lang.name;

        const std::string forward =
            Fmt(t.slot[298], t.slot[58].c_str(), "mail", 50, "", "mail", 50, "", "mail", 60, "Hi",
                12, 70, "", "forward", "0012", "view0012", "fwsave", "0012", "view0012", "view0012",
                "view0012", "", forwardAttach.c_str());
        EXPECT_TRUE(Has(forward, "name=\"forward0012view0012\"")) << lang.name;
        EXPECT_TRUE(Has(forward, "name=\"fwsave0012view0012\"")) << lang.name;
        EXPECT_LT(forward.find(t.slot[58]), forward.find("<form")) << lang.name;
    }
}

TEST(MessageTexts, MessagePartsLinkImagesAndAttachments) {
    for (const auto& lang : kLanguages) {
        const Texts& t = lang.texts();
        ASSERT_TRUE(t.loaded);
        for (uint32_t id : {206u, 207u})
            ASSERT_EQ(Conversions(t.slot[id], lang.dbcs), FormatTexts().at(id)) << id;
        const std::string image = Fmt(t.slot[206], "", "pic.gif", 3, 2, "gif", 3, 2);
        EXPECT_TRUE(Has(image, "<img src=\"mail://image/0003/0002.gif\">")) << lang.name;
        EXPECT_TRUE(Has(image, "\"mail://attachment/mail/0003/0002\"")) << lang.name;
        EXPECT_TRUE(Has(image, "pic.gif")) << lang.name;
        const std::string file = Fmt(t.slot[207], "HDR", t.slot[119].c_str(), 3, 5);
        EXPECT_EQ(file.rfind("HDR", 0), 0u) << lang.name;
        EXPECT_TRUE(Has(file, "\"mail://attachment/mail/0003/0005\"")) << lang.name;
        EXPECT_TRUE(Has(file, t.slot[119])) << lang.name;
        // Parts stand inside the view page's preformatted body: no line ends.
        EXPECT_FALSE(Has(image, "\n")) << lang.name;
        EXPECT_FALSE(Has(file, "\n")) << lang.name;
        // The parameter put after "text/plain;" of a sent body.
        EXPECT_EQ(t.slot[112].rfind(" charset=", 0), 0u) << lang.name;
    }
    EXPECT_EQ(Japanese().slot[112], " charset=ISO-2022-JP");
}

}  // namespace
