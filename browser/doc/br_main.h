// The browser program's main window: its private messages, the state the
// rest of the browser reads, the status line and the progress callback.
#pragma once
#include <stdint.h>

#include "vu_types.h"

struct PresSpace;
struct AnchorBlock;

enum : uint32_t {
    VM_BRSTARTUP = 0x9001,
    VM_BRACTIVATEFOCUS = 0x9014,
    VM_BROPENURL = 0x9018,
    VM_BRFIELDUPDATE = 0x912B,
    VM_BRSTATUSTEXT = 0x91F4,
    VM_BRCLEARURL = 0x91F5,
    VM_BRLOCK = 0x91F6,
    VM_BRUNLOCK = 0x91F7,
};

enum : uint32_t { BR_URL_BUFFER = 1024, BR_FIND_BUFFER = 64 };

struct BrMainState {
    AnchorBlock* anchor;
    VuHandle queue;
    VuHandle frame;   // id 500
    VuHandle client;  // class "NimbroDos"
    uint32_t codePage;
    int32_t charWidth, charHeight;
    VuHandle urlField, titleField, timeField, progField, animeField;
    Rect view;  // the page area handed to the document
    int dialup;
    int busy;
    int insideCallback;
    int goOn;
    int linkLost;
    int lastCode;
    int viewSource, viewSourceOnce;  // the tokenizer reads the one-shot copy
    int keyOnly;                     // the pump takes only keys (a script runs)
    char urlText[BR_URL_BUFFER];
    char findText[BR_FIND_BUFFER];
    char* scriptStatus;  // heap texts owned by the document engine
    char* defaultStatus;
    int scriptStatusFlag;
};
extern BrMainState g_BrMain;

int BrProgressCallback(int code);
void BrOpenTypedUrl(VuHandle window, const char* text);
void BrShowStatusText(VuHandle client, PresSpace* ps, const char* text);
void BrShowStatusTextWnd(VuHandle window, const char* text);
void BrShowLinkInStatus(VuHandle window);
void BrInvalidateStatusBars(VuHandle window);
void BrSetUrlFieldIfEmpty(VuHandle window, PresSpace* ps, const char* text);
void BrSetTitleField(VuHandle window, PresSpace* ps, const char* text);
void BrAdvanceAnimation(VuHandle window);
bool BrIsGeneratedPage(void);
void BrResetViewFlags(VuHandle window);
int32_t BrMainWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
