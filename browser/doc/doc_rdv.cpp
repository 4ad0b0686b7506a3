// The table of the remote-desktop viewer's calls: empty until the viewer
// fills it.
#include "doc_rdv.h"

#include "br_build.h"
#include "doc_frame.h"

DocRdvCalls g_DocRdv;

bool DocViewerActive(const Frame* frame) {
    return !BR_REDUCED && frame && frame->viewerActive && frame->viewerElement && g_DocRdv.connect;
}
