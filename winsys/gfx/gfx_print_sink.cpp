// The printer output sink: every byte of the printer-language drivers goes
// to the parallel port (through the resident printer extender) or into a
// print file, in blocks of 32 KB.
#include <pc/pc.h>
#include <stdio.h>
#include <string.h>

#include "gfx_internal.h"
#include "gfx_print.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_profile.h"

namespace {

enum : uint32_t { kBlock = 0x8000, kReady = 0x90 };
enum : int32_t { kRetry = 4, kCancel = 2, kOk = 1 };

// The transfer buffer in conventional memory (selector and segment 0 when
// it could not be allocated).
uint16_t g_port_selector, g_port_segment;
uint32_t g_port_fill;

uint8_t* g_file_buffer;
uint32_t g_file_fill;
// The print file is written under a temporary name beside the chosen one
// and takes the chosen name only when complete; the note names the side
// files for a recovery after an interruption.
char g_temp_name[260];
char g_backup_name[260];
char g_note_name[260];
uint32_t g_file = 0;
bool g_file_open;
bool g_output_open;

bool ToFile(const PrintJob* job) { return job->settings.port == 0; }
int32_t Port(const PrintJob* job) { return job->settings.port; }

void Fail(PrintJob* job) { job->flags |= PJF_OUTPUT_FAILED; }

int32_t ShowText(uint32_t text, uint32_t style) { return PrnShowText(text, style); }

// Waits for the status to read ready; 0, or -1 when the user cancels.
int32_t WaitReady(int32_t port, bool show_status) {
    for (;;) {
        uint8_t st = 0;
        PrnPortStatus(port, &st);
        if (st == kReady) return 0;
        if (PrnPrinterErrorBox(show_status ? st : 1) == kCancel) return -1;
    }
}

// Sends the transfer buffer's bytes, retrying as long as the user asks.
int32_t FlushPort(PrintJob* job) {
    uint32_t off = 0, left = g_port_fill;
    while (left) {
        uint32_t unsent = PrnPortSend(Port(job), off, left);
        if (unsent > left) unsent = left;
        off += left - unsent;
        left = unsent;
        if (!left) break;
        if (PrnPrinterErrorBox(1) == kCancel || WaitReady(Port(job), false)) {
            Fail(job);
            g_port_fill = 0;
            return -1;
        }
    }
    g_port_fill = 0;
    return 0;
}

void Step(int step) {
    if (g_prn_file_save_step) g_prn_file_save_step(step);
}

// Gives the finished temporary file the print file's name, the old file
// moved aside meanwhile, so the old or the new print file is on disk at every
// moment (PrnRecoverPrintFile puts it back under its name after an
// interruption).
bool CommitPrintFile(const char* name, const char* temp, const char* backup) {
    if (VuCommitReplacement(name, temp, backup, Step)) return false;
    Step(7);
    return true;
}

// The note: a signature line, then the print file's, the temporary and the
// backup names, each ended by a line feed. Only a whole note proves that
// the files it names are the sink's own.
const char kNoteSignature[] = "Print file replacement note 1\n";

bool SameName(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = (char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (char)(y - 32);
        if (x != y) return false;
    }
    return *a == *b;
}

bool Exists(const char* name) {
    uint32_t f = 0, action = 0;
    if (VuOpenFile(name, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0) != 0) return false;
    VuCloseFile(f);
    return true;
}

// Length of name without its extension (from the last component's dot).
// The second byte of a double-byte character may be 5Ch: it splits nothing.
size_t BaseLength(const char* name) {
    static const uint8_t kSeparators[] = {'\\', '/', ':'};
    const char* last = name;
    for (uint8_t sep : kSeparators) {
        const char* p = VuFindLastByte(name, sep);
        if (p && p + 1 > last) last = p + 1;
    }
    const char* dot = VuFindLastByte(last, '.');
    return dot ? (size_t)(dot - name) : strlen(name);
}

// Whether side is one of name's side names: its base, its own extension.
bool IsSideOf(const char* side, const char* name) {
    const size_t base = BaseLength(name);
    return BaseLength(side) == base && memcmp(side, name, base) == 0 && side[base] == '.' &&
           side[base + 1] == '$' && strlen(side + base) == 4;
}

// Side name number k (0 to 9) of a kind ('T', 'B', 'R') into out.
bool SideName(const char* name, char kind, int k, char* out) {
    const size_t base = BaseLength(name);
    if (base + 5 > 260) return false;
    memcpy(out, name, base);
    char ext[6] = {'.', '$', 'P', kind, 0, 0};
    if (k) {
        ext[2] = kind;
        ext[3] = (char)('0' + k);
    }
    memcpy(out + base, ext, 5);
    return true;
}

// The note's names (print file, temporary, backup), when path holds a whole
// note whose side files are its print file's own.
bool ReadNote(const char* path, char* name, char* temp, char* backup) {
    uint32_t f = 0, action = 0, got = 0;
    if (VuOpenFile(path, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0) != 0) return false;
    char buf[900];
    const bool read = VuReadFile(f, buf, sizeof buf - 1, &got) == 0;
    VuCloseFile(f);
    if (!read || got == sizeof buf - 1) return false;
    buf[got] = 0;
    const size_t sig = sizeof kNoteSignature - 1;
    if (got < sig || memcmp(buf, kNoteSignature, sig) != 0) return false;
    char* lines[3];
    char* p = buf + sig;
    for (char*& l : lines) {
        char* end = strchr(p, '\n');
        if (!end || end - p >= 260) return false;
        *end = 0;
        l = p;
        p = end + 1;
    }
    if (*p || !IsSideOf(lines[1], lines[0]) || !IsSideOf(lines[2], lines[0])) return false;
    strcpy(name, lines[0]);
    strcpy(temp, lines[1]);
    strcpy(backup, lines[2]);
    return true;
}

bool WriteNote(const char* path, const char* name, const char* temp, const char* backup) {
    char text[sizeof kNoteSignature + 3 * 261];
    const int n = snprintf(text, sizeof text, "%s%s\n%s\n%s\n", kNoteSignature, name, temp, backup);
    if (n < 0 || (size_t)n >= sizeof text) return false;
    uint32_t f = 0, action = 0, wrote = 0;
    if (VuOpenFile(path, &f, &action, 0, 0, VU_CREATE_NEW, VU_MODE_WRITE, 0) != 0) return false;
    const bool ok = VuWriteFile(f, text, (uint32_t)n, &wrote) == 0 && wrote == (uint32_t)n;
    if (VuCloseFile(f) != 0 || !ok) {
        VuDeleteFile(path);
        return false;
    }
    return true;
}

// Whether a chosen name can be printed to: it fits the job whole (a cut
// name would be another file) and so do its temporary and backup names.
bool NameFits(const char* name) {
    char side[260];
    return strlen(name) < sizeof(PrintJob::output_file) && SideName(name, 'R', 9, side);
}

int32_t OpenFile(PrintJob* job) {
    char initial[96];
    char path[80];
    VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", "PrnDataPath", ".", path, sizeof path);
    size_t n = strlen(path);
    snprintf(initial, sizeof initial, "%s%s*.PRN", path, (n && path[n - 1] == '\\') ? "" : "\\");
    const char* title = PrnFileDialogTitle();
    for (;;) {
        char chosen[260];
        memset(chosen, 0, sizeof chosen);
        if (g_prn_ui.file_dialog(initial, title, chosen, sizeof chosen) != 1) return -1;
        // The name must fit the job's field whole: a cut name would be
        // another file.
        if (strlen(chosen) >= sizeof job->output_file) {
            ShowText(5702, 0);
            continue;
        }
        if (!NameFits(chosen)) {
            ShowText(5702, 0);
            continue;
        }
        // An earlier print to this file that was cut off is put right first,
        // so the replace question sees the file as it stands.
        PrnRecoverPrintFile(chosen);
        // A name the dialog's check accepted is not asked about twice.
        bool checked = g_prn_dialog_accepted[0] && strcmp(chosen, g_prn_dialog_accepted) == 0;
        g_prn_dialog_accepted[0] = 0;
        if (!checked && !PrnFileDlgHook(chosen)) continue;
        // Side files are new files of names nobody uses: neither the
        // chosen name nor any file already there is ever written over.
        if (!PrnPrintFileSideNames(chosen, g_temp_name, g_backup_name, g_note_name) ||
            !WriteNote(g_note_name, chosen, g_temp_name, g_backup_name)) {
            ShowText(5702, 0);
            continue;
        }
        uint32_t action;
        Step(0);
        if (VuOpenFile(g_temp_name, &g_file, &action, 0, 0, VU_CREATE_NEW, VU_MODE_WRITE, 0) != 0) {
            VuDeleteFile(g_note_name);
            ShowText(5702, 0);
            continue;
        }
        Step(1);
        strcpy(job->output_file, chosen);
        g_file_open = true;
        g_file_fill = 0;
        g_file_buffer = (uint8_t*)GfxAlloc(kBlock);
        return 0;
    }
}

}  // namespace

int PrnPrintFileNameFits(const char* name) { return NameFits(name); }

int PrnFileDlgHook(const char* name) {
    if (PrnIsDeviceName(name)) {
        ShowText(5715, 0);
        return 0;
    }
    uint32_t f, action;
    if (VuOpenFile(name, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0) == 0) {
        VuCloseFile(f);
        return ShowText(5713, 1) != kCancel;
    }
    return 1;
}

int PrnIsDeviceName(const char* path) {
    if (!path) return 0;
    int32_t cp = VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 932);
    const char* last = path;
    for (const char* p = path; *p; p++) {
        uint8_t c = (uint8_t)*p;
        if (cp == 932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && p[1]) {
            p++;
            continue;
        }
        // A ":" after the drive letter ends the drive; one behind a name
        // belongs to the device ("LPT1:").
        if (c == '\\' || c == '/' || (c == ':' && p == path + 1)) last = p + 1;
    }
    return VuIsDeviceComponent(last);
}

int PrnAllocPortBuffer(void) {
    PcRegs r = {};
    r.ax = 0x0100;
    r.bx = kBlock / 16;
    PcInt86(0x31, &r);
    if (r.eflags & PC_FLAG_CF) {
        g_port_selector = g_port_segment = 0;
        return 0;
    }
    g_port_segment = r.ax;
    g_port_selector = r.dx;
    return 1;
}

void PrnFreePortBuffer(void) {
    if (!g_port_selector) return;
    PcRegs r = {};
    r.ax = 0x0101;
    r.dx = g_port_selector;
    PcInt86(0x31, &r);
    g_port_selector = g_port_segment = 0;
}

int PrnPortStatus(int32_t port, uint8_t* status) {
    PcRegs r = {};
    r.ah = 2;
    r.dx = (uint16_t)(port - 1);
    PcInt86(0x17, &r);
    *status = r.ah;
    return 0;
}

uint32_t PrnPortSend(int32_t port, uint32_t offset, uint32_t count) {
    if (!count) return 0;
    if (!g_port_segment) return count;
    PcRmcs c = {};
    c.eax = 0x500B;
    c.ebx = 1;
    c.ecx = count;
    c.edx = (uint32_t)(port - 1);
    c.edi = g_port_segment;
    c.esi = offset;
    PcRegs r = {};
    r.ax = 0x0300;
    r.bl = 0x15;
    r.edi = (uint32_t)(uintptr_t)&c;
    PcInt86(0x31, &r);
    if (r.eflags & PC_FLAG_CF) return count;
    // An extender that is not there leaves CX as it was: nothing went out.
    return c.ecx & 0xFFFF;
}

int32_t PrnPortClose(int32_t) { return 0; }

void PrnPortPutByte(uint32_t offset, uint8_t b) {
    if (g_port_segment && offset < kBlock) PcPoke8((uint32_t)g_port_segment * 16 + offset, b);
}

int32_t PrnPrinterErrorBox(uint32_t status) {
    char fmt[128], text[160];
    PrnLoadMessageText(5700, sizeof fmt, fmt);
    snprintf(text, sizeof text, "%s(%02x)", fmt, (unsigned)(status & 0xFF));
    return g_prn_ui.message_box(5700, text, 2);
}

int32_t PrnOpenOutput(PrintJob* job) {
    if (ToFile(job)) {
        if (OpenFile(job)) return -1;
    } else {
        // No transfer buffer: nothing can reach the printer, and the
        // extender must not be pointed at segment 0.
        if (!g_port_segment) {
            Fail(job);
            return -1;
        }
        g_port_fill = 0;
        if (WaitReady(Port(job), true)) return -1;
    }
    g_output_open = true;
    if (g_prn_ui.open_progress && !g_prn_ui.open_progress(job)) {
        Fail(job);  // an unopened output leaves no print file behind
        PrnCloseOutput(job);
        return -1;
    }
    return 0;
}

int PrnOutputIsOpen(void) { return g_output_open ? 1 : 0; }

int32_t PrnWriteOutput(PrintJob* job, const void* bytes, uint32_t count) {
    if (job->flags & PJF_OUTPUT_FAILED) return -1;
    const uint8_t* p = (const uint8_t*)bytes;
    if (ToFile(job)) {
        if (!g_file_open) {
            Fail(job);
            return -1;
        }
        if (!g_file_buffer) return PrnWriteFile(job, p, count) ? 0 : -1;
        while (count) {
            uint32_t n = kBlock - g_file_fill < count ? kBlock - g_file_fill : count;
            memcpy(g_file_buffer + g_file_fill, p, n);
            g_file_fill += n;
            p += n;
            count -= n;
            if (g_file_fill == kBlock) {
                g_file_fill = 0;
                if (!PrnWriteFile(job, g_file_buffer, kBlock)) return -1;
            }
        }
        return 0;
    }
    if (!g_port_segment) {
        Fail(job);
        return -1;
    }
    uint8_t* buf = PcConvPtr((uint32_t)g_port_segment * 16);
    while (count) {
        uint32_t n = kBlock - g_port_fill < count ? kBlock - g_port_fill : count;
        if (buf)
            memcpy(buf + g_port_fill, p, n);
        else
            for (uint32_t i = 0; i < n; i++) PrnPortPutByte(g_port_fill + i, p[i]);
        g_port_fill += n;
        p += n;
        count -= n;
        if (g_port_fill == kBlock && FlushPort(job)) return -1;
    }
    return 0;
}

int PrnWriteFile(PrintJob* job, const void* bytes, uint32_t count) {
    uint32_t written = 0;
    if (VuWriteFile(g_file, bytes, count, &written) != 0 || written != count) {
        ShowText(5704, 0);
        Fail(job);
        return 0;
    }
    Step(2);
    return 1;
}

void (*g_prn_file_save_step)(int step);

int PrnPrintFileSideNames(const char* name, char* temp, char* backup, char* note) {
    char* out[3] = {temp, backup, note};
    const char kinds[3] = {'T', 'B', 'R'};
    for (int i = 0; i < 3; i++) {
        bool found = false;
        for (int k = 0; k <= 9 && !found; k++) {
            if (!SideName(name, kinds[i], k, out[i])) return 0;
            found = !SameName(out[i], name) && !Exists(out[i]);
        }
        if (!found) return 0;
    }
    return 1;
}

// By the commit's order the temporary file is complete once the old file
// has been moved aside. With the name missing: both there, the temporary
// file is the new print file; the moved-aside copy alone is the old one; a
// temporary file alone may be cut short and is dropped. With the name in
// place whatever lies beside it is stale. Only files a whole note of the
// sink names are touched.
// Every cut-off print whose side files share name's base is put right, not
// only one to name itself: those notes lie at name's own note names, and
// one of them may name this very file (or be it) as a side file. Once they
// are gone no note names a file the coming print chooses or writes, so the
// user's file never turns into another print's side file.
void PrnRecoverPrintFile(const char* name) {
    if (!name) return;
    for (int k = 0; k <= 9; k++) {
        char note[260], of[260], temp[260], backup[260];
        if (!SideName(name, 'R', k, note)) continue;
        if (!ReadNote(note, of, temp, backup)) continue;
        VuRecoverReplacedFile(of, temp, backup);
        VuDeleteFile(note);
    }
}

int32_t PrnCloseOutput(PrintJob* job) {
    if (!g_output_open) return 0;
    g_output_open = false;
    if (ToFile(job)) {
        if (g_file_open) {
            if (!(job->flags & PJF_OUTPUT_FAILED) && g_file_buffer && g_file_fill)
                PrnWriteFile(job, g_file_buffer, g_file_fill);
            bool closed = VuCloseFile(g_file) == 0;
            g_file_open = false;
            Step(3);
            // A cancelled or failed print leaves the old print file as it
            // was; a finished one replaces it.
            if (job->flags & (PJF_OUTPUT_FAILED | PJF_CANCELLED)) {
                VuDeleteFile(g_temp_name);
            } else if (!closed || !CommitPrintFile(job->output_file, g_temp_name, g_backup_name)) {
                VuDeleteFile(g_temp_name);
                ShowText(5704, 0);
                Fail(job);
            }
            VuDeleteFile(g_note_name);
        }
        GfxFree(g_file_buffer);
        g_file_buffer = nullptr;
        g_file_fill = 0;
    } else {
        if (!(job->flags & PJF_OUTPUT_FAILED) && g_port_fill) FlushPort(job);
        g_port_fill = 0;
        PrnPortClose(Port(job));
    }
    if (g_prn_ui.close_progress) g_prn_ui.close_progress(job);
    return 0;
}
