// The settings dialogs (general 610, mail 620, dial-up 630) and the dial-up
// connection dialog (203) the main window's commands run.
#pragma once
#include <stdint.h>

#include "vu_types.h"

// Dialog procedures of 610, 620 and 630; they change only the settings in
// memory (the Save-settings command writes them).
int32_t BrGeneralSettingsDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrMailSettingsDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrDialSettingsDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
// The cache-size fields of 610: digits, cursor and editing keys only.
int32_t BrNumericFieldProc(VuHandle field, uint32_t msg, uint32_t p1, uint32_t p2);

// Dial-up: 1 connected, 0 not, 0xFFFF without the dialog module.
uint32_t BrConnectDialup(void);
void BrDisconnectDialup(void);
// The dialer's answer to a dial with the settings (46 connected).
uint16_t BrDialStub(void);
void BrHangUpModem(void);
// Procedures of dialog 203: create data the row (0 dial, 1 hang up).
int32_t BrDialDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrConnectedDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);

enum : uint16_t { BR_DIAL_CONNECTED = 46 };
