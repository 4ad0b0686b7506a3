// The MIME reader over an arbitrary message file, under code page 850 or
// 932, with or without the header shown and with pictures on or off. The
// rendered page, converted to Shift-JIS as a Japanese page is, holds no
// markup but the renderer's own (rules, links whose address holds no
// quote, bracket or blank) and no run left open; every picture it listed is served once and then no
// more; every part of the file split lies inside the file, its body after
// its header, and decodes piece by piece to no more bytes than it has,
// the running offset moving on to the body's end. The codecs on the file's
// text: encoded words read in place never lengthen it, words written are
// at most 75 characters. The heap is as it was once the pictures are
// freed.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "br_kanji.h"
#include "fuzz_heap.h"
#include "fuzz_mail.h"
#include "fuzz_util.h"
#include "vu_heap.h"

namespace {

std::string g_dir;
FuzzCodePages g_pages;

// Every "<" of the page as the document engine reads it begins markup of
// the renderer: under code page 932 the page is first converted to
// Shift-JIS as a Japanese page is (a run left open fails the check), so
// that pairs the conversion turns into other bytes are seen as such.
void CheckMarkup(const char* page, bool dbcs) {
    static const char* const kTags[] = {"</pre>", "<HR>", "<pre>", "</a>"};
    std::vector<char> copy(page, page + strlen(page) + 1);
    if (dbcs) {
        const int encoding = KanjiDetectEncoding(copy.data(), strlen(page));
        if (encoding == KANJI_JIS)
            FUZZ_CHECK(KanjiJisToSjis(copy.data()));
        else if (encoding == KANJI_EUC)
            KanjiEucToSjis(copy.data());
    }
    for (const char* p = copy.data(); *p; p++) {
        if (*p != '<') continue;
        bool known = false;
        for (const char* t : kTags)
            if (!strncmp(p, t, strlen(t))) known = true;
        if (!strncmp(p, "<a href=\"http://", 16)) {
            // The address runs to a quote and comes again as the content.
            const char* a = p + 9;
            const char* end = strchr(a, '"');
            FUZZ_CHECK(end && end[1] == '>');
            for (const char* c = a; c < end; c++) FUZZ_CHECK(*c != '<' && *c != '>' && *c != ' ');
            FUZZ_CHECK(!strncmp(end + 2, a, (size_t)(end - a)));
            known = true;
        }
        FUZZ_CHECK(known);
    }
}

void CheckParts(DOS_FILE* file, int32_t length) {
    MimePart* top = (MimePart*)VuAlloc(sizeof(MimePart));
    FUZZ_CHECK(top);
    memset(top, 0, sizeof *top);
    top->file = file;
    dos_fseek(file, 0, 0);
    if (MimeReadPart(top)) {
        uint8_t out[64];
        for (MimePart* p = top; p; p = p->next) {
            FUZZ_CHECK(p->headerStart >= 0 && p->headerStart <= p->bodyStart);
            FUZZ_CHECK(p->bodyStart <= length && p->end <= length);
            FUZZ_CHECK(p->type <= MPT_APPLICATION && p->subtype <= MPS_OTHER);
            FUZZ_CHECK(p->encoding <= MPE_OTHER && p->disposition <= MPD_NONE);
            if (p->end < p->bodyStart) continue;
            int32_t offset = 0, total = 0;
            const int32_t body = p->end - p->bodyStart;
            for (int steps = 0; offset < body; steps++) {
                const int32_t before = offset;
                const int32_t n = MimeDecodePart(p, out, sizeof out, &offset);
                FUZZ_CHECK(n >= 0 && n <= (int32_t)sizeof out);
                FUZZ_CHECK(offset >= before && offset <= body);
                if (offset == before) break;
                total += n;
                FUZZ_CHECK(total <= offset);
            }
        }
    }
    MimeFreeParts(top);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = FuzzMailBoot("mime");
    g_pages.Make();
    HeapWatch::Install();
    return 0;
}

// Byte 0: bit 0 code page 932, bit 1 the header shown, bit 2 pictures
// off; then the message file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string file((const char*)data + 1, size - 1);
    const bool dbcs = mode & 1;
    g_pages.Use(dbcs);
    if (mode & 4)
        g_SettingFlags1 |= SF1_IMAGEINHIBIT;
    else
        g_SettingFlags1 &= (uint8_t)~SF1_IMAGEINHIBIT;
    const std::string path = g_dir + "/MAIL/mail0000.txt";
    if (!FuzzWriteFile(path, file.data(), file.size())) abort();

    HeapWatch::Start();
    {
        DOS_FILE* in = dos_fopen("C:\\MAIL\\mail0000.txt", "rb");
        FUZZ_CHECK(in);
        char* page = MimeRenderMessage(in, 0, mode & 2, 0);
        if (page) {
            CheckMarkup(page, dbcs);
            VuFree(page);
        }
        // Each picture listed is served once.
        for (int n = 1; n <= 40; n++)
            for (const char* ext : {"gif", "jpg"}) {
                char url[48];
                snprintf(url, sizeof url, "mail://image/0000/%04d.%s", n, ext);
                ResponseRec* r = MimeServeImage(url);
                if (!r) continue;
                FUZZ_CHECK(!(mode & 4));
                FUZZ_CHECK(r->size >= 0 && r->size <= (int32_t)file.size());
                FUZZ_CHECK(!strcmp(r->url, url));
                BrFreePageBuffer(r);
                FUZZ_CHECK(!MimeServeImage(url));
            }
        MimeFreeImages();
        CheckParts(in, (int32_t)file.size());
        dos_fclose(in);

        // The codecs over the file's text.
        const std::string text = file.substr(0, strlen(file.c_str())).substr(0, 4096);
        std::vector<char> words(text.begin(), text.end());
        words.push_back(0);
        MimeDecodeWords(words.data());
        FUZZ_CHECK(strlen(words.data()) <= text.size());
        char* encoded = MimeEncodeWords(text.c_str());
        if (encoded && !strstr(text.c_str(), "=?")) {
            for (const char* w = strstr(encoded, "=?ISO-2022-JP?B?"); w;
                 w = strstr(w + 1, "=?ISO-2022-JP?B?")) {
                const char* end = strstr(w + 16, "?=");
                FUZZ_CHECK(end && end + 2 - w <= 75);
            }
        }
        VuFree(encoded);
        char* linked = MimeLinkUrls(text.c_str());
        if (linked) {
            CheckMarkup(linked, dbcs);
            VuFree(linked);
        }
    }
    FUZZ_CHECK(HeapWatch::Stop() == 0);
    return 0;
}
