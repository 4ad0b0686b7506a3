// The document builder's entry points as the load manager calls them:
// beginning, feeding and ending a frame's document.
#pragma once
#include <stdint.h>

#include "doc_element.h"
#include "doc_frame.h"
#include "doc_layout.h"

// 1 ready, 0 failure.
int HtmlBeginDocument(Frame* frame, int plainText);
// 0 ok, 1 out of memory; *rest is null when everything was consumed, else
// where the caller resumes with more data appended.
int HtmlParse(Frame* frame, const char* data, int32_t length, const char** rest, int last);
// 1 when the document was finished, 0 when it had failed.
int HtmlEndDocument(Frame* frame, int failed);
