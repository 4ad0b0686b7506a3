// What the mail pages share among their files: a growing page text, the
// boxes they ask and report with, and the lookups of slots and records.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "mail.h"

// A heap text (VuAlloc) that grows as pieces are appended; once memory ran
// out it stays failed and holds nothing.
struct MailText {
    char* text = nullptr;
    size_t length = 0, room = 0;
    bool failed = false;
};
void MailAppend(MailText* t, const char* piece);
void MailAppendFormat(MailText* t, const char* format, ...);
// The text handed over (null after a failure); t is empty afterwards.
char* MailTakeText(MailText* t);
void MailDropText(MailText* t);
// A new heap text formatted, or null.
char* MailFormat(const char* format, ...);

// Text n of the message table, never null.
const char* MailMessage(uint32_t n);
// A message box with text and title of the message table, owned by the main
// window; the answer (VU_MBID_).
uint32_t MailBox(uint32_t text, uint32_t title, uint32_t style);
// Questions ask with OK and Cancel; reports have OK alone.
uint32_t MailAsk(uint32_t text, uint32_t title);
// A question whose text is made by the caller.
uint32_t MailAskText(const char* text, uint32_t title);
void MailReport(uint32_t text, uint32_t title);

// A slot number of four decimal digits at the start of text, or -1.
int32_t MailSlotOf(const char* text);
// The index position of the record of slot, or -1.
int32_t MailPositionOf(int32_t slot);
// The slots of the present records just before and after position in the
// index's order, each -1 when that record is missing or not present.
void MailNeighbours(int32_t position, int32_t* previous, int32_t* next);

// The view handler of the page table: the view page, or in the outbox the
// compose page editing the slot.
ResponseRec* MailViewHandler(Frame* frame, const char* url, const char* argument);

// True under code page 932.
bool MailJapanese(void);
