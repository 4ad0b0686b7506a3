// The document builder's entry points as the load manager and the page
// window call them: beginning, feeding and ending a frame's document, the
// laid-out lines, and painting.
#pragma once
#include <stdint.h>

#include "doc_frame.h"

// Kept per frame while a document is parsed; the frameset texts are what a
// FRAMESET tag collected for FrameExpandFrameset.
struct ParserState {
    uint8_t plainText;  // the document shows inside an implicit "pre"
    char* cols;
    char* rows;
    int16_t border;
    void* engine;  // the builder's own state
};

int HtmlBeginDocument(Frame* frame, int plainText);
// 0 ok, 1 out of memory; *rest is null when everything was consumed, else
// where the caller resumes with more data appended.
int HtmlParse(Frame* frame, const char* data, int32_t length, const char** rest, int last);
int HtmlEndDocument(Frame* frame, int failed);
// Drops the frame's document: lines, elements, colours, strings, sizes and
// scroll position.
void HtmlResetDocument(Frame* frame);
void FormFreeSavedValues(Frame* frame);
// Lays the frame's elements out into a new line list (not stored).
LineRecord* LayoutDocument(Frame* frame);
void LayoutFreeLineList(LineRecord* first);
// Paints the frame's document inside the update rectangle (page-window
// coordinates).
void PaintDocument(Frame* frame, PresSpace* ps, const Rect* update);
