// The GIF decoder's state for one file and its reading steps, shared by the
// block reader, the LZW expander and the frame builder.
#pragma once
#include <stdint.h>

// Result codes of the reading steps.
enum : int32_t {
    GIF_OK = 0,
    GIF_NO_MEMORY = 1,
    GIF_NOT_GIF = 5,
    GIF_DATA_ENDED = 7,
    GIF_LOOP_BLOCK = 9,  // a "NETSCAPE2.0" block was read
    GIF_BAD_COLOUR_BITS = 1100,
    GIF_TRAILER = 1101,
    GIF_BAD_CODE_SIZE = 1102,
};

enum : int32_t {
    GIF_TABLE_CODES = 4096,
    GIF_BLOCK_BUFFER = 280,
};

struct GifDecoder {
    const uint8_t* at;   // read position
    const uint8_t* end;  // first byte past the data

    // Logical screen.
    int32_t globalBits;  // colour bits of the global table, 0 without one
    uint8_t globalTable[256 * 3];

    // Current picture.
    uint16_t left, top, width, height;
    uint8_t interlace;
    uint8_t localFlag;
    uint8_t localTable[256 * 3];
    int32_t colourBits;  // of the table the picture uses
    int32_t outBits;     // 1, 4 or 8

    // Graphic control.
    int32_t delay;  // hundredths of a second
    int32_t disposal;
    int32_t transparent;  // colour index, -1 none

    int32_t loopCount;
    uint8_t animated;

    // LZW state.
    int32_t minCodeSize;
    int32_t clearCode, endCode;
    int32_t nextFree;
    int32_t codeSize, codeLimit;
    uint8_t firstCode;   // the next code follows a clear (or starts the data)
    uint8_t endOfData;   // the sub-blocks are done (terminator or end of the file)
    uint8_t terminator;  // the zero-length sub-block was read
    uint8_t finished;    // the codes ended (end code, error or no more data)
    int32_t previous;    // the code before, for the next table entry
    int32_t firstChar;   // first pixel of the previous code's expansion
    uint16_t* stack;     // GIF_TABLE_CODES pixels still to hand out
    uint16_t* prefix;
    uint16_t* suffix;
    int32_t stackTop;
    uint8_t block[GIF_BLOCK_BUFFER];
    int32_t blockBytes;
    int32_t bitPos;
};

int32_t GifReadHeader(GifDecoder* d);
// Extensions up to and including one image descriptor (GIF_OK), or a
// "NETSCAPE2.0" block (GIF_LOOP_BLOCK), the trailer or an error.
int32_t GifReadBlocks(GifDecoder* d);
// The picture's pixels into bottom-up rows of `stride` bytes at the output
// depth (4 bits two to a byte, else a byte a pixel).
int32_t GifDecodeImage(GifDecoder* d, uint8_t* rows, uint32_t stride);
// The next pixel of the picture, -1 when the codes have ended.
int32_t GifNextCode(GifDecoder* d);
// The next code of the data, -1 when none is left.
int32_t GifReadCode(GifDecoder* d);
// The next data sub-block behind what is left of the block buffer; false
// when the data has ended.
bool GifReadSubBlock(GifDecoder* d);
// After a picture: GIF_OK when an extension or a descriptor follows,
// GIF_TRAILER, or GIF_DATA_ENDED.
int32_t GifMorePictures(GifDecoder* d);
// Skips data sub-blocks up to and including the zero-length one.
int32_t GifSkipSubBlocks(GifDecoder* d);
