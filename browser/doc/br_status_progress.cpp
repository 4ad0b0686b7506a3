// The progress callback every network step and long job calls: the status
// texts of the codes, busy greying, the byte counts, and the message pump
// that keeps the program answering while a load runs.
#include <stdio.h>
#include <string.h>

#include "br_build.h"
#include "br_main.h"
#include "br_main_internal.h"
#include "br_msg.h"
#include "br_settings.h"
#include "br_stub.h"
#include "doc_load.h"
#include "vu.h"
#include "vu_paint.h"

namespace {

// The menu items greyed while a load runs.
const uint32_t kBusyItems[] = {1063, 1064, 1066, 1067, 1068, 1069, 1118,
                               1114, 1115, 1116, 1117, 1101, 1106, 1105};

// Byte count last shown. No real count is -1, so the first one, even 0, counts as moved.
int32_t s_shownCurrent = -1;

// Runs at both the start and the end of a job, so each begins and leaves with zero counts.
void SetBusy(int busy) {
    g_BrMain.busy = busy;
    for (uint32_t id : kBusyItems)
        if (!(BR_REDUCED && id == 1118)) BrSetItemDisabled(id, busy);
    if (g_BrMain.dialup) {
        BrSetItemDisabled(1091, busy);
        BrSetItemDisabled(1092, busy);
    }
    // Cleared before the strips are invalidated, so the repaint finds an empty progress bar.
    g_LoadCurrentBytes = g_LoadTotalBytes = 0;
    s_shownCurrent = -1;
    BrInvalidateStatusBars(g_BrMain.client);
}

// A code without a text gives an empty string, for which BrShowStatusText shows the script's or
// the default text.
const char* TextOfCode(int code) {
    switch (code) {
        case PC_CONNECTING: return BrGetMessageText(150);
        case PC_REQUEST_SENT: return BrGetMessageText(151);
        case PC_FILE_SAVED: return BrGetMessageText(152);
        case PC_HOST_NOT_FOUND:
            // A failed lookup gets a different message when the dial-up link itself is down.
            return BrGetMessageText(StubCarrierUp() && StubLinkOnline() ? 153 : 154);
        case PC_SOCKET_ERROR: return BrGetMessageText(155);
        case PC_CONNECT_ERROR: return BrGetMessageText(156);
        case PC_SEND_ERROR: return BrGetMessageText(157);
        case PC_RECV_ERROR: return BrGetMessageText(158);
        case 110: return BrGetMessageText(159);
        case 111: return BrGetMessageText(160);
        case PC_RESOLVING: return BrGetMessageText(149);
        case PC_DECODING_IMAGE: return BrGetMessageText(197);
        default: return "";
    }
}

// Codes during which waiting messages are dispatched; for the others the callback leaves the queue
// untouched.
bool Pumps(int code) {
    return code == PC_CONNECTING || code == PC_REQUEST_SENT || code == PC_RECEIVING ||
           code == PC_POLL || code == PC_READING_FILE;
}

}  // namespace

// changed says that the progress code differs from the previous call's. Without it and without a
// new byte count nothing is redrawn, which avoids flicker and needless work.
void BrShowByteProgress(PresSpace* ps, int changed) {
    VuHandle client = g_BrMain.client;
    const int32_t current = g_LoadCurrentBytes, total = g_LoadTotalBytes;
    const bool moved = current != s_shownCurrent;
    char text[300];
    switch (g_LoadStatus) {
        case LS_LOADING:
            if (!changed && !moved) return;
            if (current)
                snprintf(text, sizeof text, "%s(%ld %s)", BrGetMessageText(162), (long)current,
                         BrGetMessageText(164));
            else
                snprintf(text, sizeof text, "%s", BrGetMessageText(162));
            BrShowStatusText(client, ps, text);
            // The bar needs a known total; without one the count in the text is the sole sign of
            // progress.
            if (current && total && moved && g_BrMain.progField)
                VuSendMessage(g_BrMain.progField, VM_BRFIELDUPDATE, 0, 0);
            break;
        case LS_MAIL_RECEIVING:
        case LS_MAIL_SENDING:
            // Messages 165 and 167 are themselves the format strings and must take two long
            // values, current before total.
            if (current && total && moved) {
                snprintf(text, sizeof text,
                         BrGetMessageText(g_LoadStatus == LS_MAIL_RECEIVING ? 165 : 167),
                         (long)current, (long)total);
                BrShowStatusText(client, ps, text);
                if (g_BrMain.progField) VuSendMessage(g_BrMain.progField, VM_BRFIELDUPDATE, 0, 0);
            } else if (g_LoadStatus == LS_MAIL_SENDING && changed) {
                BrShowStatusText(client, ps, BrGetMessageText(166));
            }
            break;
        default: return;
    }
    // Reached just for the loading and mail states; any other state leaves the remembered count as
    // it was.
    s_shownCurrent = current;
}

// Returns 1 to carry on and 0 to stop the job. With no client window or presentation space the job
// simply carries on.
int BrProgressCallback(int code) {
    VuHandle client = g_BrMain.client;
    PresSpace* ps = client ? VuGetPresSpace(client) : nullptr;
    if (!ps) return 1;
    if (g_SettingFlags1 & SF1_ANIMATEDINDICATOR) BrAdvanceAnimation(client);
    const bool changed = code != g_BrMain.lastCode;
    // Receiving is handled on every call because its byte count moves while the code stays the
    // same. Other codes act once, when they first appear.
    if (code == PC_RECEIVING || changed) {
        switch (code) {
            case PC_CLEAR:
            case PC_READING_FILE:
                // Emptied first, or the empty text drawn next would bring the old script text
                // back.
                if (!BR_REDUCED && g_BrMain.scriptStatus) g_BrMain.scriptStatus[0] = 0;
                BrShowStatusText(client, ps, "");
                break;
            case PC_RECEIVING: BrShowByteProgress(ps, changed); break;
            case PC_POLL: break;
            case PC_BUSY_BEGIN:
            case PC_BUSY_END:
                SetBusy(code == PC_BUSY_BEGIN);
                BrShowStatusText(client, ps, "");
                break;
            default: BrShowStatusText(client, ps, TextOfCode(code)); break;
        }
    }
    g_BrMain.lastCode = code;
    // Released before the message loop, so it is not held while window procedures run.
    VuReleasePresSpace(ps);
    // Set before the loop, so a handler that clears it during dispatch ends both the loop and the
    // job.
    g_BrMain.goOn = 1;
    g_BrMain.insideCallback = 1;
    if (Pumps(code)) {
        MessageRec m;
        // With keyOnly the filter runs from VM_CHAR to VM_CHAR, leaving other messages queued; 0
        // to 0 lets every message through.
        const bool keysOnly = !BR_REDUCED && g_BrMain.keyOnly;
        while (g_BrMain.goOn &&
               VuPeekMessage(g_BrMain.anchor, &m, 0, keysOnly ? (uint32_t)VM_CHAR : 0u,
                             keysOnly ? (uint32_t)VM_CHAR : 0u, 1)) {
            if (m.msg == VM_QUIT) {
                g_BrMain.goOn = 0;
                // This inner loop has removed the quit message, so it is posted again for the
                // outer loop. Leaving at once keeps the loop from fetching it a second time.
                VuPostMessage(client, VM_QUIT, 0, 0);
                break;
            }
            VuDispatchMessage(g_BrMain.anchor, &m);
        }
    }
    g_BrMain.insideCallback = 0;
    // BrClockTick may set this during the dispatch above. Clearing it keeps the loss from ending
    // the next job too.
    if (g_BrMain.linkLost) {
        g_BrMain.linkLost = 0;
        g_BrMain.goOn = 0;
    }
    return g_BrMain.goOn;
}
