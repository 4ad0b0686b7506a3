// The table of the script engine's calls: empty until an engine fills it.
#include "doc_script.h"

#include "br_build.h"
#include "br_settings.h"

DocScriptCalls g_DocScript;

bool DocScriptingOn(void) {
    return !BR_REDUCED && (g_SettingFlags2 & SF2_JAVASCRIPT) != 0 && g_DocScript.runScriptBlock;
}
