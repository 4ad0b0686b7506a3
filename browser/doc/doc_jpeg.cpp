// JPEG pictures through the JPEG library: the fetched body as its data
// source, an error exit that returns to the decoder, colour quantization
// to the display's palette (or a grey ramp) or 24-bit pixels in blue,
// green, red order, rows stored bottom-up as bitmaps hold them.
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>
// The library's message codes, raised and emitted by the data source.
#include <jerror.h>

#include "br_frame.h"
#include "br_settings.h"
#include "br_url.h"
#include "doc_image_internal.h"
#include "doc_page.h"
#include "vu_heap.h"

namespace {

// Bitmaps beyond this many bytes of pixels are refused: no display shows
// them and the size arithmetic of the bitmap calls stays within 32 bits.
constexpr uint64_t kMaxPixelBytes = 64u << 20;
constexpr size_t kSourceBuffer = 4096;

struct ErrorManager {
    jpeg_error_mgr standard;
    jmp_buf jump;
};

// The page has no console: a message is formatted as the library does and
// then dropped.
void outputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
}

void errorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(((ErrorManager*)cinfo->err)->jump, 1);
}

struct MemorySource {
    jpeg_source_mgr manager;
    const JOCTET* next;
    size_t remaining;
    boolean atStart;
    JOCTET* buffer;
};

void initSource(j_decompress_ptr cinfo) { ((MemorySource*)cinfo->src)->atStart = TRUE; }

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    MemorySource* s = (MemorySource*)cinfo->src;
    size_t n = s->remaining < kSourceBuffer ? s->remaining : kSourceBuffer;
    if (n) {
        memcpy(s->buffer, s->next, n);
        s->next += n;
        s->remaining -= n;
    } else {
        if (s->atStart) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // A fake end of image: what was decoded so far is shown.
        s->buffer[0] = (JOCTET)0xFF;
        s->buffer[1] = (JOCTET)JPEG_EOI;
        n = 2;
    }
    s->atStart = FALSE;
    s->manager.next_input_byte = s->buffer;
    s->manager.bytes_in_buffer = n;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    MemorySource* s = (MemorySource*)cinfo->src;
    while ((size_t)count > s->manager.bytes_in_buffer) {
        count -= (long)s->manager.bytes_in_buffer;
        fillInputBuffer(cinfo);
    }
    s->manager.next_input_byte += count;
    s->manager.bytes_in_buffer -= (size_t)count;
}

void termSource(j_decompress_ptr) {}

void useMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size) {
    MemorySource* s =
        (MemorySource*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof *s);
    s->buffer =
        (JOCTET*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT, kSourceBuffer);
    s->next = data;
    s->remaining = size;
    s->atStart = TRUE;
    s->manager.init_source = initSource;
    s->manager.fill_input_buffer = fillInputBuffer;
    s->manager.skip_input_data = skipInputData;
    s->manager.resync_to_restart = jpeg_resync_to_restart;
    s->manager.term_source = termSource;
    s->manager.bytes_in_buffer = 0;
    s->manager.next_input_byte = nullptr;
    cinfo->src = &s->manager;
}

// The application colour map: a grey ramp with the mono setting, else the
// display's palette; rows in the library's component order (red, green,
// blue); the same colours go into the bitmap's table.
int setColourMap(j_decompress_ptr cinfo, ImgHeader* table) {
    int32_t n = g_PageView.colours;
    if (n > 256 || n <= 1) n = 256;
    JSAMPARRAY map =
        (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE, (JDIMENSION)n, 3);
    const bool mono = (g_SettingFlags1 & SF1_MONO) != 0;
    for (int32_t i = 0; i < n; i++) {
        ImgRgb c;
        if (mono) {
            const uint8_t level = (uint8_t)(i * (255 / (n - 1)));
            c = ImgRgb{level, level, level};
        } else {
            c = n == 16 ? g_ImgPalette16[i] : g_ImgPalette256[i];
        }
        map[0][i] = c.red;
        map[1][i] = c.green;
        map[2][i] = c.blue;
        table->colours[i][0] = c.blue;
        table->colours[i][1] = c.green;
        table->colours[i][2] = c.red;
    }
    cinfo->quantize_colors = TRUE;
    cinfo->colormap = map;
    cinfo->actual_number_of_colors = n;
    cinfo->desired_number_of_colors = n;
    return n;
}

// One picture into bottom-up bits; false on an error of the library (its
// memory is freed) or a picture too large to hold.
bool decode(const uint8_t* data, size_t size, ImgBits* out) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // Touched between the jump's save and a return through it.
    ImgBits* volatile bits = out;
    memset(out, 0, sizeof *out);
    cinfo.err = jpeg_std_error(&err.standard);
    err.standard.error_exit = errorExit;
    err.standard.output_message = outputMessage;
    if (setjmp(err.jump)) {
        ImgFreeBits(bits);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    useMemorySource(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    const bool grey = cinfo.num_components == 1;
    const bool quantize = grey || g_PageView.colours <= 256;
    if (quantize)
        setColourMap(&cinfo, &out->header);
    else
        cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&cinfo);
    const uint64_t rowBytes = (uint64_t)cinfo.output_width * (uint64_t)cinfo.output_components;
    const uint64_t stride = (rowBytes + 3) & ~(uint64_t)3;
    if (!cinfo.output_width || !cinfo.output_height || cinfo.output_width > 32767 ||
        cinfo.output_height > 32767 || stride * cinfo.output_height > kMaxPixelBytes ||
        (cinfo.output_components != 1 && cinfo.output_components != 3)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    if (!ImgAllocBits(out, (int32_t)cinfo.output_width, (int32_t)cinfo.output_height,
                      cinfo.output_components == 1 ? 8 : 24))
        ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    if (quantize) {
        // A greyscale picture gets the library's own ramp: its one map row
        // for all three components; entries beyond the map are black.
        memset(out->header.colours, 0, sizeof out->header.colours);
        const int n = cinfo.actual_number_of_colors;
        for (int i = 0; i < n && i < 256; i++)
            for (int k = 0; k < 3; k++)
                out->header.colours[i][2 - k] = grey ? cinfo.colormap[0][i] : cinfo.colormap[k][i];
    }
    JSAMPARRAY line =
        (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, (JDIMENSION)rowBytes, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION row = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1) break;
        memcpy(out->bits + (size_t)(cinfo.output_height - 1 - row) * out->stride, line[0],
               (size_t)rowBytes);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool ImgDecodeJpegBits(const uint8_t* data, size_t size, ImgBits* out) {
    return decode(data, size, out);
}

ImageFrame* ImgDecodeJpeg(PresSpace* ps, ImageRef* image, Frame* frame, int background) {
    if (!image || !image->response || !image->response->data || !frame) return nullptr;
    const ResponseRec* r = image->response;
    const char* start = r->body && r->body >= r->data ? r->body : r->data;
    const char* end = r->data + (r->size > 0 ? r->size : 0);
    if (start > end) return nullptr;
    ImgBits bits;
    if (!decode((const uint8_t*)start, (size_t)(end - start), &bits)) return nullptr;
    ImageFrame* f = (ImageFrame*)VuAlloc(sizeof(ImageFrame));
    if (!f) {
        ImgFreeBits(&bits);
        return nullptr;
    }
    const bool device =
        !ImgSixteenColours() && !background && !image->sizeGiven && !ImgScriptingOn() && ps;
    f->bitmap = ImgMakeBitmap(ps, !device, &bits);
    if (!f->bitmap) {
        VuFree(f);
        ImgFreeBits(&bits);
        return nullptr;
    }
    if (device) image->deviceBitmap = 1;
    if (background) {
        if (bits.width == 1 && bits.height == 1) {
            const uint8_t* p = bits.bitCount == 24 ? bits.bits : bits.header.colours[bits.bits[0]];
            frame->backgroundColour = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
        } else if (ps) {
            GfxDeleteBitmap(frame->backgroundBitmap);
            frame->backgroundBitmap = ImgMakeBitmap(ps, false, &bits);
        }
    }
    f->next = nullptr;
    f->left = f->top = 0;
    f->width = bits.width;
    f->height = bits.height;
    f->delay = 0;
    f->disposal = IMG_DISPOSE_NONE;
    f->transparent = -1;
    ImgFreeBits(&bits);
    return f;
}
