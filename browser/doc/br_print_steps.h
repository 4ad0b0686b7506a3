// The steps of a print between the document's start and its end, apart
// from the pages: the frame and the painters set for the printer (its page
// size, resolution and fonts in the print state, the layout scaled and done
// again at the printable width), and the screen's layout put back. A page
// can so be drawn on another printer-compatible surface the same way.
#pragma once

#include "doc_frame.h"

struct PresSpace;

// What the user entered in the frame's forms, kept in the frame so that the
// printed controls show it (the texts of an earlier keep are freed).
void BrKeepFormValues(Frame* frame);
void BrBeginPrintLayout(PresSpace* ps, Frame* frame);
void BrEndPrintLayout(Frame* frame);
