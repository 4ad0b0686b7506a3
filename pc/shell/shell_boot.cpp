// Start of the PC: CONFIG.SYS, AUTOEXEC.BAT, then the command line.
#include <string>
#include <vector>

#include "crt_local.h"
#include "internal.h"
#include "shell_parse.h"

int PcShellRunBatch(const char* path);

namespace {

// DEVICE=file args, DEVICEHIGH [/L:...] =file args, SET NAME=value; other
// lines (FILES=, BUFFERS=, SHELL=, menu sections) mean nothing here.
// The drive DOS started from (int 21h 3305h), as "X:".
std::string BootDrive() {
    PcRegs r{};
    r.ax = 0x3305;
    CrtDos(r);
    const char d[3] = {(char)('A' + (r.dl >= 1 && r.dl <= 26 ? r.dl - 1 : 2)), ':', 0};
    return d;
}

void ReadConfigSys() {
    DOS_FILE* f = dos_fopen((BootDrive() + "\\CONFIG.SYS").c_str(), "r");
    if (!f) return;
    char buf[400];
    while (dos_fgets(buf, sizeof buf, f)) {
        std::string line = ShellTrim(buf);
        if (line.empty() || line[0] == ';' || line[0] == '[') continue;
        size_t eq = line.find('=');
        std::string key = ShellUpper(ShellTrim(line.substr(0, eq)));
        std::string value = eq == std::string::npos ? "" : ShellTrim(line.substr(eq + 1));
        size_t sp = key.find_first_of(" \t");
        std::string word = key.substr(0, sp);
        if (word == "SET" && eq != std::string::npos) {
            std::string name = ShellTrim(line.substr(3, eq - 3));
            if (!name.empty()) dos_setenv(ShellUpper(name).c_str(), value.c_str(), 1);
            continue;
        }
        if ((word != "DEVICE" && word != "DEVICEHIGH") || eq == std::string::npos) continue;
        // DEVICEHIGH=/L:1,12048 C:\DRV.SYS: options come before the file.
        std::vector<std::string> words = ShellWords(value);
        size_t w = 0;
        while (w < words.size() && words[w][0] == '/') w++;
        if (w == words.size()) continue;
        std::string file = words[w];
        size_t at = value.find(file);
        std::string args = ShellTrim(value.substr(at + file.size()));
        if (file.empty()) continue;
        const int loaded = PcDeviceLoad(file.c_str(), args.c_str());
        if (loaded < 0) dos_fprintf(dos_stderr, "Error loading device driver %s\n", file.c_str());
        // The PC has no code for real drivers: say that the line did nothing.
        if (loaded == 0)
            PcTrace("config: DEVICE=%s: no stand-in driver of that name, ignored\n", file.c_str());
    }
    dos_fclose(f);
}

}  // namespace

int PcShellBoot(const char* command_line) {
    const std::string boot = BootDrive();
    dos_setenv("COMSPEC", (boot + "\\COMMAND.COM").c_str(), 0);
    ReadConfigSys();
    int rc = 0;
    const std::string autoexec = boot + "\\AUTOEXEC.BAT";
    if (dos_getattr(autoexec.c_str()) >= 0) rc = PcShellRunBatch(autoexec.c_str());
    if (command_line && *command_line) rc = PcShellRun(command_line);
    return rc;
}
