// Navigation entry, frame targets and page timers, and the page commands the
// main window hands to the document.
#pragma once
#include <stdint.h>

#include "doc_frame.h"

// The frame the next DocNavigate loads into; every caller sets it first.
extern Frame* g_DocTargetFrame;
// Post marker for the next load (forms set it; other callers 0).
extern int16_t g_DocNextPostMarker;
// History mode for the next navigation and for the running one: 0 a new
// page, 1 a frameset rebuilt from the history, 2 one page from the history.
extern int g_DocNextHistoryMode, g_DocHistoryMode;

// Set by callers that follow what a page asks for (its links, forms,
// refresh, scripts) when that page came over the network
// (BrIsNetworkUrl); taken and cleared by DocNavigate. Such a navigation,
// and the running one while g_DocFromNetwork is set, opens no file: URL.
extern int g_DocNextFromNetwork, g_DocFromNetwork;
// Set likewise by every caller that follows what a page asks for, unless
// that page is one of the mail client's own: such a navigation, and the
// running one while g_DocFromPage is set, opens no mail: page (only the
// mail pages and the user's own commands reach the mail client's actions).
extern int g_DocNextFromPage, g_DocFromPage;

Frame* DocTargetFrame(const char* name);
int DocNavigate(const char* url);
int DocReload(int historyMode);
void DocFinishLoad(Frame* frame);
void DocGoToAnchor(Frame* frame);
void DocStartTimers(Frame* frame);
void DocStopTimers(Frame* frame);
int DocGetLinkUrl(char* buffer, int hovered, int32_t size);
int DocGetCurrentUrl(char* buffer, int32_t size);

// Page commands: 4 back, 5 forward, 6 reload, 12 next item, 13 previous
// item, 15 up, 16 down, 17 right, 18 left.
int DocKeyCommand(int command);
int DocActivateFocus(Frame* frame, int hovered, int submit, int onclick);
int DocFocusNextFrame(void);
int DocFocusPrevFrame(void);
void DocFocusVisibleLink(Frame* frame, int focus);
int DocScrollLineUp(Frame* frame);
int DocScrollLineDown(Frame* frame);
int DocScrollLineLeft(Frame* frame);
int DocScrollLineRight(Frame* frame);
int DocScrollPageUp(Frame* frame);
int DocScrollPageDown(Frame* frame);
int DocScrollToTop(Frame* frame);
int DocScrollToEnd(Frame* frame);
// Steps of the keys: pixels per line horizontally and vertically.
extern int32_t g_DocLineStepX, g_DocLineStepY;
// Find in the focused frame: 1 new text, 2 next, 3 again, 4 clear the hits.
int DocFind(int mode, const char* text);
