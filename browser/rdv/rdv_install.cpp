// The viewer's place in the browser: the "qrra:" scheme row and the
// document engine's calls.
#include <string.h>

#include "doc_rdv.h"
#include "doc_scheme.h"
#include "rdv.h"

void RdvInstall(void) {
    for (UrlSchemeRow* row = g_UrlSchemeTable; row->prefix[0]; ++row)
        if (!strcmp(row->prefix, "qrra:")) row->handler = RdvCommandHandler;
    g_DocRdv.connect = RdvConnect;
    g_DocRdv.disconnect = RdvDisconnect;
    g_DocRdv.endSession = RdvEndSession;
    g_DocRdv.paintScreen = RdvPaintScreen;
    g_DocRdv.requestRefresh = RdvRequestRefresh;
    g_DocRdv.receiveUpdates = RdvReceiveUpdates;
    g_DocRdv.fileTimerTick = RdvFileTimerTick;
    g_DocRdv.sendMouse = RdvSendMouse;
    g_DocRdv.sendKey = RdvSendKey;
    g_DocRdv.closeFileTransfer = RdvCloseFileTransfer;
}
