// DOS paths against the machine's drives: drive letters, the current drive
// and directory, devices by name.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "dos_impl.h"
#include "machine.h"

// ---- the drive table ----

int PcDosSetDrive(int drive, const char* hostdir) {
    if (drive < 0 || drive >= PC_DOS_DRIVES || !PcM()) return 0;
    PcDosDrive& d = PcM()->dos.drives[drive];
    if (!hostdir) {
        d.root[0] = 0;
        d.cwd[0] = 0;
        return 1;
    }
    char* real = realpath(hostdir, nullptr);
    if (!real) return 0;
    struct stat st;
    int ok = stat(real, &st) == 0 && S_ISDIR(st.st_mode) && strlen(real) < sizeof d.root;
    if (ok) {
        snprintf(d.root, sizeof d.root, "%s", real);
        d.cwd[0] = 0;
    }
    free(real);
    return ok;
}

void PcDosSetCurrentDrive(int drive) {
    if (drive < 0 || drive >= PC_DOS_DRIVES || !PcM()) return;
    PcM()->dos.current_drive = (uint8_t)drive;
    PcM()->dos.current_set = 1;
}

const char* PcDosDrivePath(int drive) {
    if (!DosDriveValid(drive)) return nullptr;
    return PcM()->dos.drives[drive].root;
}

int DosDriveValid(int drive) {
    return drive >= 0 && drive < PC_DOS_DRIVES && PcM() && PcM()->dos.drives[drive].root[0];
}

// ---- installed character devices (registered in each process) ----

static PcDosDevice g_devices[16];
static int g_ndevices;

void PcDosRegisterDevice(const PcDosDevice* dev) {
    for (int i = 0; i < g_ndevices; ++i)
        if (!strcmp(g_devices[i].name, dev->name)) {
            g_devices[i] = *dev;
            return;
        }
    if (g_ndevices < 16) g_devices[g_ndevices++] = *dev;
}

void PcDosForgetDevices(void) { g_ndevices = 0; }

const PcDosDevice* DosFindInstalled(const char* name83) {
    char base[9];
    size_t i = 0;
    while (name83[i] && name83[i] != '.' && i < 8) {
        base[i] = name83[i];
        ++i;
    }
    base[i] = 0;
    for (int k = 0; k < g_ndevices; ++k)
        if (!strcmp(g_devices[k].name, base)) return &g_devices[k];
    return nullptr;
}

// ---- resolving ----

// The last component of a raw DOS path, with one trailing colon dropped
// ("CON:"), in DOS form; "" when it is no plain name.
static void LastName(const char* p, char* out) {
    const char* sep = DosLastSeparator(p);
    const char* last = sep ? sep + 1 : p;
    size_t n = strlen(last);
    if (n && last[n - 1] == ':') --n;
    out[0] = 0;
    if (n == 0 || n > 12) return;
    if (DosNormName(last, n, out, 0)) out[0] = 0;
}

uint16_t DosResolve(const char* dospath, DosPath* out, int allow_wild_last) {
    memset(out, 0, sizeof *out);
    PcDosShared& s = PcM()->dos;
    const char* rest = dospath;
    int drive = s.current_drive;
    if (((dospath[0] >= 'A' && dospath[0] <= 'Z') || (dospath[0] >= 'a' && dospath[0] <= 'z')) &&
        dospath[1] == ':') {
        drive = (dospath[0] & ~0x20) - 'A';
        rest = dospath + 2;
    }
    if (!DosDriveValid(drive)) return DOSERR_DRIVE;
    out->drive = drive;
    char last[16];
    LastName(rest, last);
    if (last[0]) {
        int unit = 0;
        int dev = DosBuiltinDevice(last, &unit);
        if (dev) {
            out->device = dev;
            out->device_unit = unit;
        } else if (const PcDosDevice* d = DosFindInstalled(last)) {
            out->device = PC_DEV_INSTALLED;
            out->installed = d;
        }
        if (out->device) {
            memcpy(out->m.last, last, strnlen(last, 12));
            snprintf(out->m.dos, sizeof out->m.dos, "\\%s", last);
            return 0;
        }
    }
    const PcDosDrive& d = s.drives[drive];
    return DosMapPath(d.root, d.cwd, rest, &out->m, allow_wild_last);
}

uint16_t PcDosHostPath(const char* dospath, char* host, uint32_t hostsize) {
    DosPath p;
    uint16_t e = DosResolve(dospath, &p, 0);
    if (e) return e;
    if (p.device) return DOSERR_ACCESS;
    if (strlen(p.m.host) + 1 > hostsize) return DOSERR_PATH_NOT_FOUND;
    memcpy(host, p.m.host, strlen(p.m.host) + 1);
    return 0;
}

int PcDosOpenFile(const char* dospath, int flags, uint16_t* err) {
    DosPath p;
    uint16_t e = DosResolve(dospath, &p, 0);
    if (!e && p.device) e = DOSERR_ACCESS;
    if (!e && (!p.m.exists || p.m.isdir || !p.m.last[0])) e = DOSERR_FILE_NOT_FOUND;
    int fd = -1;
    if (!e) {
        fd = DosHostOpen(PcM()->dos.drives[p.drive].root, p.m.host, flags & ~O_CREAT);
        if (fd < 0) e = errno == ENOENT ? DOSERR_FILE_NOT_FOUND : DOSERR_ACCESS;
    }
    *err = e;
    return fd;
}

uint16_t PcDosFullPath(const char* dospath, char* out, uint32_t outsize) {
    DosPath p;
    uint16_t e = DosResolve(dospath, &p, 1);
    if (e) return e;
    char buf[160];
    snprintf(buf, sizeof buf, "%c:%s", 'A' + p.drive, p.m.dos);
    if (strlen(buf) + 1 > outsize) return DOSERR_PATH_NOT_FOUND;
    memcpy(out, buf, strlen(buf) + 1);
    return 0;
}

// ---- attributes of host objects ----
// Read-only is the owner's missing write permission. Hidden, system and
// archive are an extended attribute; where the file system has none they are
// noted in the machine block for the life of the PC.

static const char kAttrName[] = "user.dos.attrib";

static bool NoXattr(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

static PcDosAttrNote* Note(const char* host, bool make) {
    struct stat st;
    if (!PcM() || stat(host, &st) != 0) return nullptr;
    PcDosShared& s = PcM()->dos;
    PcDosAttrNote* free_note = nullptr;
    for (auto& n : s.attr_notes) {
        if (n.used && n.dev == (uint64_t)st.st_dev && n.ino == (uint64_t)st.st_ino) return &n;
        if (!n.used && !free_note) free_note = &n;
    }
    if (!make || !free_note) return nullptr;
    free_note->used = 1;
    free_note->dev = (uint64_t)st.st_dev;
    free_note->ino = (uint64_t)st.st_ino;
    return free_note;
}

uint8_t DosHostAttr(const char* host, int isdir, unsigned mode) {
    uint8_t extra = 0;
    ssize_t n = getxattr(host, kAttrName, &extra, 1);
    if (n != 1 && n < 0 && NoXattr(errno)) {
        if (PcDosAttrNote* note = Note(host, false)) {
            extra = note->attr;
            n = 1;
        }
    }
    const uint8_t keep = DOSATTR_HIDDEN | DOSATTR_SYSTEM | DOSATTR_ARCHIVE;
    uint8_t a;
    if (isdir) {
        a = DOSATTR_DIRECTORY;
        if (n == 1) a |= extra & keep;
    } else {
        a = n == 1 ? (uint8_t)(extra & keep) : (uint8_t)DOSATTR_ARCHIVE;
        if (!(mode & S_IWUSR)) a |= DOSATTR_READONLY;
    }
    return a;
}

int DosHostSetAttr(const char* host, uint8_t attr) {
    struct stat st;
    if (stat(host, &st) != 0) return DOSERR_FILE_NOT_FOUND;
    if (!S_ISDIR(st.st_mode)) {
        mode_t m = st.st_mode & 07777;
        m = (attr & DOSATTR_READONLY) ? (m & ~(mode_t)0222) : (m | S_IWUSR);
        if (chmod(host, m) != 0) return DOSERR_ACCESS;
    }
    uint8_t extra = attr & (DOSATTR_HIDDEN | DOSATTR_SYSTEM | DOSATTR_ARCHIVE);
    if (setxattr(host, kAttrName, &extra, 1, 0) == 0) return 0;
    if (!NoXattr(errno)) return DOSERR_ACCESS;
    PcDosAttrNote* note = Note(host, true);
    if (!note) return (extra & (DOSATTR_HIDDEN | DOSATTR_SYSTEM)) ? DOSERR_ACCESS : 0;
    note->attr = extra;
    return 0;
}

void DosHostForgetAttr(const char* host) {
    if (PcDosAttrNote* note = Note(host, false)) note->used = 0;
}
