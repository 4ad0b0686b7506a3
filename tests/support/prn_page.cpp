// prn-page LANGUAGE WIDTHxHEIGHT PRINTFILE OUT.png [REF.png]: the first
// page of a print file, decoded by the printing tests' decoders, as an 8-bit
// RGB PNG (ink black on white) of WIDTH x HEIGHT pixels, so that a whole-PC
// run can compare what the browser printed with a stored picture; with
// REF.png, the picture must hold REF.png's pixels (the first differences are
// named). Exit status 0 when decoded (and equal), 1 when the file does not
// parse or the pictures differ, 2 for a bad command line.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "prn_decode.h"
#include "test_png.h"

namespace {

struct LanguageName {
    const char* name;
    PrnLanguage lang;
};
const LanguageName kLanguages[] = {
    {"pcl", PrnLanguage::Pcl},           {"lips", PrnLanguage::Lips},
    {"escpage", PrnLanguage::EscPage},   {"escp24", PrnLanguage::EscP24},
    {"escp9", PrnLanguage::EscP9},       {"makerpage", PrnLanguage::MakerPage},
    {"makerdot", PrnLanguage::MakerDot}, {"makerkanji", PrnLanguage::MakerKanji},
};

bool ReadFile(const char* path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool WritePicture(const char* path, const PrnPicture& pic) {
    std::vector<uint32_t> px((size_t)pic.w * pic.h);
    for (int32_t y = 0; y < pic.h; y++)
        for (int32_t x = 0; x < pic.w; x++)
            px[(size_t)y * pic.w + x] = pic.At(x, y) ? 0x000000 : 0xFFFFFF;
    return TestWritePng(path, px, pic.w, pic.h);
}

// The pixels of got against those of the picture in ref; the first few
// differences on stderr.
bool SameAs(const PrnPicture& got, const char* ref) {
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    if (!TestReadPng(ref, &want, &w, &h)) {
        fprintf(stderr, "prn-page: cannot read %s\n", ref);
        return false;
    }
    if (w != got.w || h != got.h) {
        fprintf(stderr, "prn-page: %dx%d against %s's %dx%d\n", (int)got.w, (int)got.h, ref, w, h);
        return false;
    }
    size_t differ = 0;
    for (int32_t y = 0; y < got.h; y++)
        for (int32_t x = 0; x < got.w; x++) {
            const uint32_t g = got.At(x, y) ? 0x000000 : 0xFFFFFF;
            const uint32_t r = want[(size_t)y * w + x] & 0xFFFFFF;
            if (g != r && differ++ < 10)
                fprintf(stderr, "  (%d,%d) got %06x want %06x\n", (int)x, (int)y, g, r);
        }
    if (differ) fprintf(stderr, "prn-page: %zu pixels differ from %s\n", differ, ref);
    return differ == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t w = 0, h = 0;
    const LanguageName* lang = nullptr;
    if (argc == 5 || argc == 6) {
        for (const LanguageName& l : kLanguages)
            if (strcmp(argv[1], l.name) == 0) lang = &l;
        if (sscanf(argv[2], "%dx%d", &w, &h) != 2) w = 0;
    }
    if (!lang || w <= 0 || h <= 0 || w > 20000 || h > 20000) {
        fprintf(stderr,
                "usage: prn-page pcl|lips|escpage|escp24|escp9|makerpage|makerdot|makerkanji "
                "WIDTHxHEIGHT PRINTFILE OUT.png [REF.png]\n");
        return 2;
    }
    std::vector<uint8_t> data;
    if (!ReadFile(argv[3], &data)) {
        fprintf(stderr, "prn-page: cannot read %s\n", argv[3]);
        return 1;
    }
    PrnPicture pic;
    pic.Make(w, h);
    std::string err;
    if (!PrnDecode(lang->lang, data, &pic, &err)) {
        fprintf(stderr, "prn-page: %s does not decode: %s\n", argv[3], err.c_str());
        return 1;
    }
    if (!WritePicture(argv[4], pic)) {
        fprintf(stderr, "prn-page: cannot write %s\n", argv[4]);
        return 1;
    }
    return argc == 6 && !SameAs(pic, argv[5]) ? 1 : 0;
}
