// The input script of --script FILE: parsed lines and the runner that plays
// them against the PC from the front end's pump.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

enum class ScriptKind { Wait, WaitIdle, Type, Key, Mouse, Click, Drag, Screenshot, Quit, Bad };

struct ScriptCmd {
    ScriptKind kind = ScriptKind::Bad;
    int line = 0;
    std::string text;                // type: the text; screenshot: the file; bad: the message
    int a = 0, b = 0, c = 0, d = 0;  // milliseconds, coordinates
    uint16_t key = 0;                // key: the BIOS key word
    uint32_t mods = 0;               // key: modifiers held with it (PC_KMOD_*)
    unsigned button = 1;             // click: 1 left, 2 right
};

// One line: 1 a command, 0 nothing (blank or # comment), -1 not understood
// (cmd->kind Bad with the message in cmd->text).
int ScriptParseLine(const std::string& line, int lineno, ScriptCmd* cmd);
// The whole file; answers 0 when it cannot be read. Lines that are not
// understood stay in the list as Bad commands: the runner stops there.
int ScriptLoad(const char* path, std::vector<ScriptCmd>* out);

// The runner. Step() is called at each pump of the front end.
enum class ScriptState { Running, Done, Quit, Failed };
struct ScriptRunner;
ScriptRunner* ScriptStart(std::vector<ScriptCmd> cmds, const char* name);
ScriptState ScriptStep(ScriptRunner* r);
void ScriptFree(ScriptRunner* r);
// The script line of the next step not yet done, or 0 when all are done.
int ScriptNextLine(const ScriptRunner* r);
const char* ScriptName(const ScriptRunner* r);
