// int 21h directories and drives: make, remove and change directory, the
// current directory and drive, directory searches through the DTA, free
// space, the canonical name.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos_impl.h"
#include "machine.h"

namespace {

// The disk transfer area: a pointer argument as given to 1Ah.
struct Dta {
    // Nonzero when the address came from a real mode call, zero otherwise. It is kept with the
    // address because find first and next may be called long after 1Ah, and DtaPtr resolves the
    // area by the mode that set it, not by the mode of the search call.
    int real;
    uint16_t seg;
    uint32_t off;
};
Dta g_dta;
uint8_t g_local_dta[128];  // a program without PSP
// Set at process start when there is no PSP to hold the default area. Function 1Ah clears it, and
// it stays clear until the next process start.
bool g_local;

// The 43 bytes find first and next use, or null when they do not fit in RAM.
constexpr uint32_t kDtaBytes = 0x2B;
// The address is resolved anew on each search call, so an area that was set at a bad place fails
// at find first or next, not at 1Ah. DosEnsureProcess comes before the globals are read, not
// after.
uint8_t* DtaPtr() {
    DosEnsureProcess();
    if (g_local) return g_local_dta;
    return (uint8_t*)PcArgBuf(g_dta.real, g_dta.seg, g_dta.off, kDtaBytes);
}

// An open search. The DTA's reserved bytes name the slot (15), a cookie
// (16-19) and the position (13-14); the entries are listed once at find first.
struct Entry {
    // Eight characters, a dot, three characters and the NUL make 13, the same room Fill clears at
    // 1Eh.
    char name[13];
    uint8_t attr;
    uint16_t time, date;
    uint32_t size;
};
struct Search {
    // Zero marks the slot as free. Otherwise it must equal the cookie in the DTA for a find next
    // to be served.
    uint32_t cookie;
    uint32_t used;  // for reuse of the oldest slot
    std::vector<Entry> entries;
};
constexpr int kSlots = 64;
// DOS has no call that ends a search early, so abandoned ones stay here until FindFirst takes
// their slot over. That bounds the table at 64 listings.
Search g_search[kSlots];
// g_cookie is the last cookie given out. g_clock ticks on each successful find and orders the
// slots by last use.
uint32_t g_cookie, g_clock;

// The DOS date and time of a host object.
void Stamp(const struct stat& st, uint16_t* d, uint16_t* t) {
    DosStampOf((int64_t)st.st_mtime, d, t);
}

// Looks at the current directory of the one drive passed in. The drive keeps it without its
// leading backslash, which is put back here to match the form of dos. With cwd "A\B", the
// directory "\A" matches because a backslash follows it; with cwd "AB" the next character is "B"
// and it does not.
int IsCurrentDirOfAnyDrive(int drive, const char* dos) {
    const PcDosDrive& d = PcM()->dos.drives[drive];
    std::string cur = std::string("\\") + d.cwd;
    size_t n = strlen(dos);
    // The directory itself or one of its parents is current.
    return cur.compare(0, n, dos) == 0 && (cur.size() == n || cur[n] == '\\');
}

// Takes a snapshot of the directory, filtered by pattern and attributes, so that later changes on
// the host do not shift the positions of a running search. A directory that cannot be opened
// leaves the list empty, which FindNext reports as no more files.
void ListDirectory(const std::string& hostdir, const char* root, bool at_root, const char fcb[11],
                   uint8_t mask, std::vector<Entry>* out) {
    out->clear();
    int fd = DosHostOpenDir(root, hostdir.c_str());
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        // fdopendir takes the descriptor over only on success, so after a failure it still has to
        // be closed here.
        if (fd >= 0) close(fd);
        return;
    }
    std::vector<Entry> list;
    auto add = [&](const char* name, const struct stat& st, uint8_t attr) {
        char f[11];
        DosToFcb(name, f);
        if (!DosFcbMatch(fcb, f)) return;
        if (mask == DOSATTR_VOLUME) return;  // no volume labels here
        // Hidden, system and directory entries appear only if the mask asks for those bits;
        // read-only and archive do not keep an entry out. A hidden directory (12h) under mask 10h
        // leaves 02h and is skipped.
        if (attr & (DOSATTR_HIDDEN | DOSATTR_SYSTEM | DOSATTR_DIRECTORY) & ~mask) return;
        // Two host names can share one DOS form. The first one added stays, so the order of the
        // calls decides which file the program sees.
        for (auto& e : list)
            if (!strcmp(e.name, name)) return;
        Entry e{};
        snprintf(e.name, sizeof e.name, "%s", name);
        e.attr = attr;
        Stamp(st, &e.date, &e.time);
        // The DTA has 32 bits for the size, so larger files show as FFFFFFFFh rather than wrapping
        // to a small number.
        e.size = (attr & DOSATTR_DIRECTORY)  ? 0
                 : st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu
                                             : (uint32_t)st.st_size;
        list.push_back(e);
    };
    std::vector<std::pair<std::string, std::string>> names;  // dos form, host name
    while (struct dirent* e = readdir(d)) {
        char form[16];
        if (!DosHostNameVisible(e->d_name, form)) continue;
        // Copied into strings, since the next readdir may overwrite the entry.
        names.push_back({form, e->d_name});
    }
    closedir(d);
    // Entries spelt exactly in upper case win over other spellings.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        // True sorts before false here: of "readme" and "README", both with the form README, the
        // second spelling comes first, and add then drops the other as a duplicate.
        return (a.second == a.first) > (b.second == b.first);
    });
    // As in DOS, the root has no dot entries. In a subdirectory both take the stamp of the
    // directory itself.
    if (!at_root) {
        struct stat st;
        if (stat(hostdir.c_str(), &st) == 0) {
            add(".", st, DOSATTR_DIRECTORY);
            add("..", st, DOSATTR_DIRECTORY);
        }
    }
    size_t rootlen = strlen(root);
    for (auto& n : names) {
        std::string host = hostdir + "/" + n.second;
        struct stat st;
        // lstat shows the link itself, which the test below needs. A name that vanished since
        // readdir is passed over.
        if (lstat(host.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // Links that lead out of the drive are not there for DOS.
            char* real = realpath(host.c_str(), nullptr);
            // realpath fails for a link to nothing, so such links are not listed.
            if (!real) continue;
            // The character after the prefix must end the component: with root /d/C the target
            // /d/C2/x shares the prefix but goes on with "2" and counts as outside.
            bool in =
                strncmp(real, root, rootlen) == 0 && (real[rootlen] == 0 || real[rootlen] == '/');
            free(real);
            // Now stat follows the link, so size, time and type are those of its target.
            if (!in || stat(host.c_str(), &st) != 0) continue;
        }
        // Pipes, sockets and devices of the host are left out.
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        add(n.first.c_str(), st, DosHostAttr(host.c_str(), S_ISDIR(st.st_mode), st.st_mode));
    }
    *out = std::move(list);
}

// Writes the half of the DTA the program reads, low byte first, and leaves the reserved bytes
// below 15h alone. Clearing the name field first removes the tail of a longer earlier name and
// supplies the NUL that memcpy leaves out.
void Fill(uint8_t* dta, const Entry& e) {
    dta[0x15] = e.attr;
    dta[0x16] = (uint8_t)e.time;
    dta[0x17] = (uint8_t)(e.time >> 8);
    dta[0x18] = (uint8_t)e.date;
    dta[0x19] = (uint8_t)(e.date >> 8);
    for (int i = 0; i < 4; ++i) dta[0x1A + i] = (uint8_t)(e.size >> (8 * i));
    memset(dta + 0x1E, 0, 13);
    memcpy(dta + 0x1E, e.name, strlen(e.name));
}

// The whole state of the search comes from the DTA, so a program may run several searches with an
// area for each, or copy the area and carry on from the copy.
uint16_t FindNext(uint8_t* dta) {
    uint8_t slot = dta[0x0F];
    uint32_t cookie = (uint32_t)dta[0x10] | (uint32_t)dta[0x11] << 8 | (uint32_t)dta[0x12] << 16 |
                      (uint32_t)dta[0x13] << 24;
    uint16_t pos = (uint16_t)(dta[0x0D] | dta[0x0E] << 8);
    // A slot given to a newer search has another cookie, so an old DTA gets the end of its search
    // instead of entries from someone else's listing.
    if (slot >= kSlots || cookie == 0 || g_search[slot].cookie != cookie)
        return DOSERR_NO_MORE_FILES;
    Search& s = g_search[slot];
    // Reaching the end frees the slot. A further call then fails the cookie test above and gets
    // the same answer.
    if (pos >= s.entries.size()) {
        s.cookie = 0;
        s.entries.clear();
        return DOSERR_NO_MORE_FILES;
    }
    Fill(dta, s.entries[pos]);
    ++pos;
    dta[0x0D] = (uint8_t)pos;
    dta[0x0E] = (uint8_t)(pos >> 8);
    s.used = ++g_clock;
    return 0;
}

// Lists the directory into a slot, writes the reserved bytes that name it, then lets FindNext
// deliver entry 0, so both functions fill the DTA in the same way.
uint16_t FindFirst(const char* pattern, uint8_t mask, uint8_t* dta) {
    DosPath p;
    uint16_t e = DosResolve(pattern, &p, 1);
    if (e) return e;
    if (p.device || !p.m.last[0]) return DOSERR_NO_MORE_FILES;
    std::string host = p.m.host;
    std::string dir = host.substr(0, host.rfind('/'));
    const char* root = PcM()->dos.drives[p.drive].root;
    // True when the last separator is also the first character: "\*.TXT" is in the root,
    // "\SUB\*.TXT" is not.
    bool at_root = DosLastSeparator(p.m.dos) == p.m.dos;
    char fcb[11];
    DosToFcb(p.m.last, fcb);
    int slot = 0;
    // The first free slot ends the loop; if there is none, the slot used longest ago remains and
    // its search is lost.
    for (int i = 0; i < kSlots; ++i) {
        if (g_search[i].cookie == 0) {
            slot = i;
            break;
        }
        if (g_search[i].used < g_search[slot].used) slot = i;
    }
    Search& s = g_search[slot];
    ListDirectory(dir, root, at_root, fcb, mask, &s.entries);
    // Zero means a free slot, so the counter steps over it when it wraps.
    if (++g_cookie == 0) ++g_cookie;
    s.cookie = g_cookie;
    s.used = ++g_clock;
    // This also zeroes the position at 0Dh, where FindNext starts reading.
    memset(dta, 0, 0x15);
    dta[0] = (uint8_t)(p.drive + 1);
    memcpy(dta + 1, fcb, 11);
    dta[0x0C] = mask;
    dta[0x0F] = (uint8_t)slot;
    for (int i = 0; i < 4; ++i) dta[0x10 + i] = (uint8_t)(s.cookie >> (8 * i));
    e = FindNext(dta);
    // An exact name that matches nothing is a missing file, while a pattern has merely run out of
    // matches. The empty listing has already freed its slot in FindNext.
    if (e) return strpbrk(p.m.last, "?*") ? DOSERR_NO_MORE_FILES : DOSERR_FILE_NOT_FOUND;
    return 0;
}

// Fits the host's sizes into 16-bit counts by doubling the sectors per cluster up to 64. For 1 GB,
// 32 sectors still give 65536 clusters, so it takes 64 and reports 32768. Larger disks are cut to
// 65524 clusters, just under 2 GB. If statvfs fails, the size is zero unless the profile sets one.
void FreeSpace(int drive, PcRegs* r) {
    struct statvfs v;
    uint64_t total = 0, avail = 0;
    if (statvfs(PcM()->dos.drives[drive].root, &v) == 0) {
        total = (uint64_t)v.f_blocks * v.f_frsize;
        avail = (uint64_t)v.f_bavail * v.f_frsize;
    }
    // [drives] C.FreeKB=n: the free space the drive reports (a full disk, say).
    if (const char* kb = PcProfileDriveValue(drive, "FreeKB")) {
        char* end = nullptr;
        const unsigned long long n = strtoull(kb, &end, 10);
        // The whole value must be a number. The minus sign is tested separately because strtoull
        // accepts it and would return a huge value.
        if (end != kb && !*end && kb[0] != '-') {
            avail = n * 1024;
            // Keeps the free space from exceeding the size of the disk.
            if (total < avail) total = avail;
        } else {
            PcTrace("dos: ignoring [drives] %c.FreeKB=%s\n", 'A' + drive, kb);
        }
    }
    uint32_t spc = 1;
    while (spc < 64 && total / (512ull * spc) > 65524) spc *= 2;
    uint64_t clusters = total / (512ull * spc), freec = avail / (512ull * spc);
    if (clusters > 65524) clusters = 65524;
    if (freec > clusters) freec = clusters;
    r->ax = (uint16_t)spc;
    r->bx = (uint16_t)freec;
    r->cx = 512;
    r->dx = (uint16_t)clusters;
}

// Counts every host name except the dot entries, even those DOS cannot see. A directory that
// cannot be read counts as not empty, so it is not removed.
bool DirEmpty(const char* host) {
    DIR* d = opendir(host);
    if (!d) return false;
    bool empty = true;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) empty = false;
    closedir(d);
    return empty;
}

// At least 5, higher if a valid drive lies beyond E: with H:, index 7, it gives 8.
int LastDrive() {
    int last = 5;
    for (int i = 0; i < PC_DOS_DRIVES; ++i)
        if (DosDriveValid(i) && i + 1 > last) last = i + 1;
    return last;
}

}  // namespace

// Ends the searches of the program before and puts the DTA at its default place, offset 80h of the
// PSP. Cookies keep counting, so an old DTA does not match a new search.
void DosDirProcessStart(void) {
    for (auto& s : g_search) {
        s.cookie = 0;
        s.used = 0;
        s.entries.clear();
    }
    uint16_t psp = DosOwnPsp();
    g_local = psp == 0;
    memset(g_local_dta, 0, sizeof g_local_dta);
    g_dta = Dta{1, psp, 0x80};
}

// Answers 1 when the function belongs here, even if it failed with an error in the registers, and
// 0 with the registers untouched when it does not.
int DosDirInt21(PcRegs* r, int real) {
    PcDosShared& s = PcM()->dos;
    char name[260];
    switch (r->ah) {
        case 0x0E: {
            // An invalid drive is ignored without an error; the caller gets the drive count either
            // way.
            if (DosDriveValid(r->dl)) s.current_drive = r->dl;
            r->al = (uint8_t)LastDrive();
            return 1;
        }
        case 0x19: r->al = s.current_drive; return 1;
        case 0x1A:
            g_local = false;
            g_dta = Dta{real, r->ds, real ? r->dx : r->edx};
            return 1;
        case 0x2F:
            if (g_local) {
                r->es = 0;
                r->ebx = 0;
            } else {
                r->es = g_dta.seg;
                r->ebx = g_dta.off;
            }
            return 1;
        case 0x36: {
            // Zero is the current drive and 1 is A:, one more than the index used inside.
            int drive = r->dl == 0 ? s.current_drive : r->dl - 1;
            if (!DosDriveValid(drive)) {
                r->ax = 0xFFFF;
                return 1;
            }
            FreeSpace(drive, r);
            return 1;
        }
        case 0x39:
        case 0x3A:
        case 0x3B: {
            // The first error stays in e and each later step runs only while e is zero, so p is
            // read only after it was resolved.
            uint16_t e = DosGetName(real, r->ds, r->edx, name, sizeof name);
            DosPath p;
            if (!e) e = DosResolve(name, &p, 0);
            if (!e && p.device) e = r->ah == 0x39 ? DOSERR_ACCESS : DOSERR_PATH_NOT_FOUND;
            if (!e && r->ah == 0x39) {
                // Dated by the DOS clock, as the files made in it.
                if (p.m.exists || !p.m.last[0])
                    e = DOSERR_ACCESS;
                else if (DosHostMkdir(s.drives[p.drive].root, p.m.host, DosNowUnix()) != 0)
                    e = errno == ENOENT ? DOSERR_PATH_NOT_FOUND : DOSERR_ACCESS;
            } else if (!e && r->ah == 0x3A) {
                if (!p.m.exists || !p.m.isdir)
                    e = DOSERR_PATH_NOT_FOUND;
                else if (!p.m.last[0])
                    e = DOSERR_ACCESS;
                else if (IsCurrentDirOfAnyDrive(p.drive, p.m.dos))
                    e = DOSERR_CURRENT_DIR;
                else if (!DirEmpty(p.m.host))
                    e = DOSERR_ACCESS;
                else {
                    DosHostForgetAttr(p.m.host);
                    if (DosHostRmdir(s.drives[p.drive].root, p.m.host) != 0) e = DOSERR_ACCESS;
                }
            } else if (!e) {
                // Changes the directory of the drive named, not the current drive. At most 64
                // characters with the leading backslash leave 63 and the NUL, what 47h can hand
                // back. For "\SUB" the four bytes copied are S, U, B and NUL.
                if (!p.m.exists || !p.m.isdir)
                    e = DOSERR_PATH_NOT_FOUND;
                else if (strlen(p.m.dos) > 64)
                    e = DOSERR_PATH_NOT_FOUND;
                else
                    memcpy(s.drives[p.drive].cwd, p.m.dos + 1, strlen(p.m.dos));  // with its NUL
            }
            if (e) return DosFail(r, e), 1;
            DosOk(r);
            return 1;
        }
        case 0x47: {
            int drive = r->dl == 0 ? s.current_drive : r->dl - 1;
            if (!DosDriveValid(drive)) return DosFail(r, DOSERR_DRIVE), 1;
            // Room for the longest directory, 64 bytes with its NUL.
            char* out = (char*)PcArgBuf(real, r->ds, r->esi, 64);
            if (!out) return DosFail(r, DOSERR_ACCESS), 1;
            size_t n = strnlen(s.drives[drive].cwd, 63);
            memcpy(out, s.drives[drive].cwd, n);
            out[n] = 0;
            r->ax = 0x0100;
            DosOk(r);
            return 1;
        }
        case 0x4E:
        case 0x4F: {
            uint8_t* dta = DtaPtr();
            if (!dta) return DosFail(r, DOSERR_ACCESS), 1;
            uint16_t e;
            if (r->ah == 0x4E) {
                e = DosGetName(real, r->ds, r->edx, name, sizeof name);
                if (!e) e = FindFirst(name, r->cl, dta);
            } else {
                e = FindNext(dta);
            }
            if (e) return DosFail(r, e), 1;
            r->ax = 0;
            DosOk(r);
            return 1;
        }
        case 0x60: {
            uint16_t e = DosGetName(real, r->ds, r->esi, name, sizeof name);
            char full[160];
            if (!e) e = PcDosFullPath(name, full, sizeof full);
            char* out = (char*)PcArgBuf(real, r->es, r->edi, 128);
            if (!e && !out) e = DOSERR_ACCESS;
            if (!e && strlen(full) >= 128) e = DOSERR_PATH_NOT_FOUND;
            if (e) return DosFail(r, e), 1;
            memcpy(out, full, strlen(full) + 1);
            DosOk(r);
            return 1;
        }
        case 0x56: {
            char to[260];
            uint16_t e = DosGetName(real, r->ds, r->edx, name, sizeof name);
            if (!e) e = DosGetName(real, r->es, r->edi, to, sizeof to);
            DosPath a, b;
            if (!e) e = DosResolve(name, &a, 0);
            if (!e && a.device) e = DOSERR_ACCESS;
            if (!e && !a.m.exists) e = DOSERR_FILE_NOT_FOUND;
            if (!e && !a.m.last[0]) e = DOSERR_ACCESS;
            if (!e) e = DosResolve(to, &b, 0);
            // A rename cannot move data between drives, and the next test refuses a target that
            // exists, so nothing is overwritten.
            if (!e && b.drive != a.drive) e = DOSERR_NOT_SAME_DEVICE;
            if (!e && (b.device || b.m.exists || !b.m.last[0])) e = DOSERR_ACCESS;
            // Renaming the current directory or a parent of it would leave the drive's cwd naming
            // a path that is gone.
            if (!e && a.m.isdir && IsCurrentDirOfAnyDrive(a.drive, a.m.dos)) e = DOSERR_ACCESS;
            if (!e && DosHostRename(s.drives[a.drive].root, a.m.host, b.m.host) != 0)
                e = DOSERR_ACCESS;
            if (e) return DosFail(r, e), 1;
            DosOk(r);
            return 1;
        }
    }
    return 0;
}
