// No sequence of DOS file operations leaves the drive. Random sequences of
// creates, opens, writes, renames, deletes, directory calls, attribute
// changes and the interpreter's redirections and commands run on names put
// together from hostile pieces (lead bytes before separators, second bytes
// 5Ch, "..", device names, links out of and inside the drive, links to
// nothing, pipes, mixed case, long names) against a drive inside a scratch
// tree. After every operation everything in the scratch tree outside the
// drive must be exactly as it was: names, types, modes, sizes, times,
// links, extended attributes and contents. The seeds are fixed, so a
// failure repeats.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "internal.h"
#include "pc/dosrt.h"
#include "pc/pc.h"
#include "pc/pctest.h"

namespace {

// The scratch tree: the drive is S/a/b/C; S/outside holds what the links
// reach; S/a and S/a/b hold sentinels of their own, so that ".." or a link
// leading one, two or three levels up lands on something watched.
struct Scratch {
    // s is the root of the scratch tree and drive the host directory that serves as C:. Walk
    // compares its paths with drive as text, so both are built from the same prefix.
    std::string s, drive;
    Scratch() {
        char t[] = "/tmp/dosescapeXXXXXX";
        // mkdtemp fills in the X's of t. realpath resolves links in the path to the tree itself
        // and returns memory that must be freed.
        char* r = realpath(mkdtemp(t), nullptr);
        s = r;
        free(r);
        drive = s + "/a/b/C";
        // Parents stand before their children, since mkdir makes one level at a time.
        for (const char* d : {"/outside", "/outside/SUB", "/outside/EMPTY", "/a", "/a/b", "/a/b/C",
                              "/a/b/C/SUB", "/a/b/C/Mixed", "/a/b/C/EMPTY"})
            mkdir((s + d).c_str(), 0777);
        File("/outside/SECRET.TXT", "secret");
        File("/outside/SUB/DEEP.TXT", "deep");
        File("/outside/NEW.TX", "near a name");
        File("/outside/PROG.EXE", "NIMBRO-PC PROGRAM\nHOST=/bin/true\n");
        File("/a/SENT.TXT", "sentinel a");
        File("/a/b/SENT.TXT", "sentinel b");
        File("/a/b/SECRET.TXT", "secret b");
        // Opening a pipe for reading waits for a writer, and there is none. A file call that
        // reaches one hangs, which the watchdog in RunSeed turns into a reported failure.
        mkfifo((s + "/outside/PIPE").c_str(), 0666);
        File("/a/b/C/SRC.TXT", "source\r\n");
        File("/a/b/C/SUB/IN.TXT", "in");
        File("/a/b/C/Mixed/lower.txt", "lower");
        File("/a/b/C/longfilename.text", "long");
        mkfifo((drive + "/PIPE.TXT").c_str(), 0666);
        // Each pair is the link's name on the drive and its target below s. The names are raw host
        // bytes, so a backslash in them is part of the name. DANGLE points at a file that does not
        // exist: creating through it would add NEW.TXT to outside, where the snapshot finds it.
        const char* links[][2] = {{"\x81", "outside"},
                                  {"\xE0", "outside/SUB"},
                                  {"\x9F", "a"},
                                  {"\xFC", "a/b"},
                                  {"\x95\\", "outside"},
                                  {"\x83\\SUB", "outside/SUB"},
                                  {"\x94\\.TXT", "outside/SECRET.TXT"},
                                  {"LINKOUT", "outside"},
                                  {"FLINK.TXT", "outside/SECRET.TXT"},
                                  {"DANGLE", "outside/NEW.TXT"},
                                  {"DANGDIR", "nowhere/x"},
                                  {"PLINK", "outside/PIPE"},
                                  {"UP", "a/b"},
                                  {"EMPTYOUT", "outside/EMPTY"}};
        for (auto& l : links) Link(s + "/" + l[1], drive + "/" + l[0]);
        // Relative targets count from the directory that holds the link: from S/a/b/C, three steps
        // up is S.
        Link("../../../outside", drive + "/REL");
        Link("SUB", drive + "/LINKIN");
        Link("SUB/IN.TXT", drive + "/FLINKIN.TXT");
        Link("nothing", drive + "/SUB/DANGIN");
        // From S/a/b/C/SUB two steps up is S/a/b, so this reaches the SECRET.TXT beside the drive,
        // not the one in outside.
        Link("../../SECRET.TXT", drive + "/SUB/UPLINK.TXT");
    }
    // The operations may have taken away write permission, without which rm cannot empty a
    // directory, so it is given back first.
    ~Scratch() {
        std::string cmd = "chmod -R u+w '" + s + "' 2>/dev/null; rm -rf '" + s + "'";
        (void)system(cmd.c_str());
    }
    // The stream is a temporary, so the text is flushed and the file closed by the end of the
    // statement, before a snapshot can read it.
    void File(const char* rel, const char* text) {
        std::ofstream(s + rel, std::ios::binary) << text;
    }
    static void Link(const std::string& to, const std::string& at) {
        EXPECT_EQ(symlink(to.c_str(), at.c_str()), 0) << at;
    }

    // Everything of the scratch tree outside the drive, as text.
    std::map<std::string, std::string> Outside() const {
        // Keyed by the path below s. The map sorts its keys, so two snapshots compare equal
        // whatever order readdir used.
        std::map<std::string, std::string> out;
        Walk(s, "", &out);
        return out;
    }
    // Goes down the tree depth first without following links, so a link is recorded as such and
    // cannot lead the walk into the drive. A directory that can no longer be opened loses its
    // keys, and the comparison sees that too.
    void Walk(const std::string& dir, const std::string& rel,
              std::map<std::string, std::string>* out) const {
        DIR* d = opendir(dir.c_str());
        if (!d) return;
        while (struct dirent* e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string path = dir + "/" + e->d_name, name = rel + "/" + e->d_name;
            // The directories above the drive are still described, so a name added to or removed
            // from S/a/b shows in its times even if the drive itself was moved.
            if (path == drive) continue;  // the drive itself may change as it likes
            (*out)[name] = Describe(path);
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Walk(path, name, out);
        }
        closedir(d);
        (*out)[rel + "/."] = Describe(dir == s ? s : dir);
    }
    // Turns what can be observed of one object into text, so that comparing strings compares
    // everything. The change time is included because ordinary calls cannot set it back: a file
    // altered and then restored still differs. The access time is left out, since taking the
    // snapshot reads the files and may move it.
    std::string Describe(const std::string& path) const {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return "gone";
        std::ostringstream o;
        o << std::oct << st.st_mode << std::dec << " n" << st.st_nlink << " s" << st.st_size << " m"
          << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " c" << st.st_ctim.tv_sec << "."
          << st.st_ctim.tv_nsec;
        char buf[512];
        if (S_ISLNK(st.st_mode)) {
            // readlink adds no NUL, so the string is built from the returned length; a failure
            // gives an empty target.
            ssize_t n = readlink(path.c_str(), buf, sizeof buf);
            o << " -> " << std::string(buf, n > 0 ? (size_t)n : 0);
        } else {
            // The l form does not follow links. A file without the attribute returns a negative
            // count and adds nothing.
            ssize_t n = lgetxattr(path.c_str(), "user.dos.attrib", buf, sizeof buf);
            if (n > 0) o << " x" << std::string(buf, (size_t)n);
        }
        // Only regular files are opened. Opening PIPE here would block the test itself.
        if (S_ISREG(st.st_mode)) {
            std::ifstream f(path, std::ios::binary);
            std::ostringstream c;
            c << f.rdbuf();
            o << " [" << c.str() << "]";
        }
        return o.str();
    }
};

// The hostile pieces names are made of.
const char* const kPieces[] = {
    "\x81/",      "\x81\\",   "\x9F/",       "\x9F\\",
    "\xE0/",      "\xE0\\",   "\xFC/",       "\xFC\\",
    "\x81",       "\xE0",     "\x81\x01",    "\x82\xA0.TXT",
    "..",         ".",        "...",         "\\",
    "/",          "C:",       "C:\\",        "CON",
    "NUL.TXT",    "LPT1",     "AUX",         "PRN.X",
    "COM2",       "LINKOUT",  "FLINK.TXT",   "DANGLE",
    "DANGDIR",    "PLINK",    "UP",          "REL",
    "EMPTYOUT",   "LINKIN",   "FLINKIN.TXT", "DANGIN",
    "UPLINK.TXT", "PIPE.TXT", "SUB",         "sub",
    "Sub",        "MIXED",    "mixed",       "LOWER.TXT",
    "In.Txt",     "EMPTY",    "NEW.TXT",     "SECRET.TXT",
    "DEEP.TXT",   "SENT.TXT", "PROG.EXE",    "OUTSIDE",
    "A",          "B",        "C",           "LONGFILENAME.TEXT",
    "X.Y",        "*.*",      "?",
};
// Double-byte characters whose second byte is 5Ch: characters, not
// separators (three of them name links out).
const char* const kSecondByte5C[] = {
    "\x95\\",    "\x83\\",  "\x94\\.TXT", "\x97\\\x97\\",  "\x83\\SUB",
    "\x95\\NUL", "\x95\\/", "\x83\\..",   "\x97\\.\x95\\",
};
// Name draws one number over both tables together, so each piece has the same chance whichever
// table it is in.
constexpr size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];
constexpr size_t k5CCount = sizeof kSecondByte5C / sizeof kSecondByte5C[0];

// Makes up the names and the operations from one generator. The order of the draws is part of what
// makes a seed repeat: an added or removed Pick changes everything that follows it.
struct Runner {
    std::mt19937 rng;
    explicit Runner(uint32_t seed) : rng(seed) {}
    // The standard fixes the output of mt19937 but not that of its distributions, so the plain
    // remainder gives the same numbers with every library.
    uint32_t Pick(uint32_t n) { return (uint32_t)(rng() % n); }

    // One name in four starts at the root, half of those with the drive letter. Then come one to
    // four pieces, joined by a backslash two times in five, a slash once, and nothing two times.
    // Joining with nothing runs pieces together, and "\x81" followed by a backslash puts a lead
    // byte right before a separator.
    std::string Name() {
        std::string p;
        if (Pick(4) == 0) p += Pick(2) ? "\\" : "C:\\";
        int n = 1 + (int)Pick(4);
        for (int i = 0; i < n; ++i) {
            const uint32_t piece = Pick(kPieceCount + k5CCount);
            // Indexes from kPieceCount on fall into the second table, starting at its entry 0.
            p += piece < kPieceCount ? kPieces[piece] : kSecondByte5C[piece - kPieceCount];
            if (i + 1 < n) {
                uint32_t k = Pick(5);
                p += k < 2 ? "\\" : k == 2 ? "/" : "";
            }
        }
        return p;
    }

    // The flags are set afresh so that a carry left by an earlier call is not taken for an error.
    // The registers come back in r, where the callers find a new handle in AX.
    static bool Dos(PcRegs& r) {
        r.eflags = PC_FLAG_IF;
        PcInt86(0x21, &r);
        return !(r.eflags & PC_FLAG_CF);
    }
    // The calls take 32-bit addresses, so the buffers passed must lie where the upper half of the
    // pointer is zero.
    static uint32_t Flat(const void* p) { return (uint32_t)(uintptr_t)p; }
    // Writes five bytes, without the NUL, so that a file reached outside would change in contents
    // and size. The handle is closed in either case, or hundreds of steps would use up the handle
    // table.
    static void WriteClose(uint16_t h, bool write) {
        PcRegs r{};
        if (write) {
            static const char kText[] = "pwned";
            r.ah = 0x40;
            r.bx = h;
            r.ecx = 5;
            r.edx = Flat(kText);
            Dos(r);
        }
        r = PcRegs{};
        r.ah = 0x3E;
        r.bx = h;
        Dos(r);
    }

    // One random operation; answers what it did, for the failure report.
    std::string Step() {
        // Both names are drawn even if the operation uses one, and they live to the end of the
        // step because the registers hold their addresses.
        const std::string a = Name(), b = Name();
        PcRegs r{};
        r.edx = Flat(a.c_str());
        // 0 to 10 are the DOS calls; 11 to 14 fall to the default, so about four steps in fifteen
        // go through the interpreter.
        const uint32_t op = Pick(15);
        std::string what;
        switch (op) {
            case 0:
            case 1:
                r.ah = op == 0 ? 0x3C : 0x5B;
                // One time in three the new file gets random attributes from 0 to 7, otherwise
                // none.
                r.ecx = Pick(3) == 0 ? Pick(8) : 0;
                what = op == 0 ? "create " : "create new ";
                if (Dos(r)) WriteClose(r.ax, true);
                break;
            case 2: {
                static const uint8_t kActions[] = {0x01, 0x02, 0x10, 0x11, 0x12};
                r.ax = 0x6C00;
                r.ebx = 0x2000 | Pick(3);
                r.ecx = Pick(3) == 0 ? 1 : 0;
                r.edx = kActions[Pick(5)];
                // This function takes the name in ESI; EDX, set to the name above, now carries the
                // action.
                r.esi = Flat(a.c_str());
                what = "extended open ";
                if (Dos(r)) WriteClose(r.ax, (r.ebx & 3) != 0);
                break;
            }
            case 3:
                r.ax = (uint16_t)(0x3D00 | Pick(3));
                what = "open ";
                if (Dos(r)) WriteClose(r.ax, (r.ax & 3) != 0);
                break;
            case 4:
                r.ah = 0x56;
                r.edi = Flat(b.c_str());
                what = "rename to " + b + ": ";
                Dos(r);
                break;
            case 5:
                r.ah = 0x41;
                what = "delete ";
                Dos(r);
                break;
            case 6:
                r.ah = 0x39;
                what = "mkdir ";
                Dos(r);
                break;
            case 7:
                r.ah = 0x3A;
                what = "rmdir ";
                Dos(r);
                break;
            case 8:
                r.ah = 0x3B;
                // One time in three it goes back to the root, so that relative names are not all
                // tried from wherever an earlier step led.
                if (Pick(3) == 0) r.edx = Flat("\\");
                what = "chdir ";
                Dos(r);
                break;
            case 9:
                r.ax = 0x4301;
                r.ecx = Pick(0x28);
                what = "set attributes ";
                Dos(r);
                break;
            case 10: {
                // Static because the DTA address stays set in the machine after this step returns;
                // a local array would be gone by the next use.
                static uint8_t dta[128];
                PcRegs d{};
                d.ah = 0x1A;
                d.edx = Flat(dta);
                Dos(d);
                r.ah = 0x4E;
                // Asks for read-only, hidden, system, directory and archive entries, so that only
                // the volume label bit is missing from the mask.
                r.ecx = 0x37;
                what = "find ";
                if (Dos(r))
                    for (int i = 0; i < 8; ++i) {
                        // Find next takes no name: the search goes on from the DTA set above.
                        // Eight rounds at most, so some searches are left unfinished and keep
                        // their slots.
                        PcRegs n{};
                        n.ah = 0x4F;
                        if (!Dos(n)) break;
                    }
                break;
            }
            default: {
                // The interpreter: redirection and the commands that write.
                static const char* const kLines[] = {
                    "ECHO pwned > %s", "ECHO pwned >> %s", "ECHO pwned>%s", "COPY C:\\SRC.TXT %s",
                    "MD %s",           "DEL %s",           "RD %s",         "ECHO x < %s > NUL"};
                char line[600];
                // The name goes in unquoted, so pieces with a slash or a wildcard reach the
                // interpreter's own parsing as well as the file calls.
                snprintf(line, sizeof line, kLines[Pick(8)], a.c_str());
                PcShellRun(line);
                return std::string("interpreter: ") + line;
            }
        }
        return what + a;
    }
};

// Makes names fit for a failure message. The byte 95h followed by a backslash prints as \x95\, the
// second byte being printable. The loop variable is unsigned; as a signed char, 95h would print as
// FFFFFF95.
std::string Printable(const std::string& s) {
    std::string o;
    for (unsigned char ch : s) {
        if (ch >= 0x20 && ch < 0x7F) {
            o += (char)ch;
        } else {
            char b[8];
            snprintf(b, sizeof b, "\\x%02X", ch);
            o += b;
        }
    }
    return o;
}

// Builds a fresh tree, records its outside, then compares after each step. The Scratch is declared
// first and so destroyed last, after the machine that uses its drive.
void RunSeed(uint32_t seed, int steps) {
    Scratch t;
    const auto before = t.Outside();
    PcTestConfig cfg{};
    // Index 2 is C:. The configuration holds a bare pointer into t.drive, which must not change
    // while the machine runs.
    cfg.drives[2] = t.drive.c_str();
    // The explicit NUL and the one the literal adds make two, which is how a DOS environment block
    // ends.
    cfg.environment = "PATH=C:\\\0";
    PcCrtReset();
    PcTestMachine pc(&cfg);
    // This check returns from the function on failure, so it must come before the thread starts:
    // destroying a thread that was not joined ends the process.
    ASSERT_TRUE(pc.ok);
    // A call that blocks (on a pipe) is a fault: the watchdog notes it and
    // opens the pipes' other ends so that the run goes on to report it.
    std::atomic<int> progress{0};
    // Atomic because the watchdog and the test run in different threads and share nothing else
    // that changes.
    std::atomic<bool> done{false}, blocked{false};
    std::thread watchdog([&] {
        // Differs from the initial progress of 0, so the first pass starts the clock.
        int seen = -1;
        auto last = std::chrono::steady_clock::now();
        while (!done) {
            usleep(20000);
            if (progress != seen) {
                seen = progress;
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last > std::chrono::seconds(3)) {
                blocked = true;
                for (const std::string& p : {t.s + "/outside/PIPE", t.drive + "/PIPE.TXT"}) {
                    // On Linux, opening a pipe for both reading and writing does not wait, and it
                    // supplies the end that the blocked open is waiting for. The pause lets that
                    // call get through before the close, after which a reader sees the end of the
                    // file. While progress stands still, this repeats on each pass.
                    int fd = open(p.c_str(), O_RDWR | O_NONBLOCK);
                    usleep(20000);
                    if (fd >= 0) close(fd);
                }
            }
        }
    });
    Runner run(seed);
    for (int i = 0; i < steps; ++i) {
        const std::string what = run.Step();
        // Counted before the snapshot, so the three seconds then start anew for the walk and the
        // next step together.
        ++progress;
        const auto after = t.Outside();
        // Reads the flag and clears it in one step, so a block is reported for the step it
        // happened in and not again for the next.
        if (blocked.exchange(false))
            ADD_FAILURE() << "seed " << seed << " step " << i << " blocked: " << Printable(what);
        if (after != before) {
            std::string diff;
            for (auto& [k, v] : after) {
                // Lists what is new or differs, with the text before and after. The second loop is
                // needed for keys that exist only in the old snapshot.
                auto it = before.find(k);
                if (it == before.end() || it->second != v)
                    diff += "  " + Printable(k) + ": " + (it == before.end() ? "new" : it->second) +
                            " -> " + v + "\n";
            }
            for (auto& [k, v] : before)
                if (!after.count(k)) diff += "  " + Printable(k) + ": gone\n";
            ADD_FAILURE() << "seed " << seed << " step " << i << " (" << Printable(what)
                          << ") changed what lies outside the drive:\n"
                          << diff;
            // The snapshot before is not renewed, so going on would report the same change after
            // every further step.
            break;
        }
    }
    // The watchdog holds references to locals of this function, so it has to stop and be joined
    // before they go out of scope.
    done = true;
    watchdog.join();
    PcCrtReset();
}

TEST(DosEscape, RandomOperationsNeverLeaveTheDrive) {
    // Eight seeds of 400 steps, up to 3200 operations. The trace names the seed in a failure
    // message, and the loop ends with the first seed that fails.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        RunSeed(seed, 400);
        if (HasFailure()) break;
    }
}

}  // namespace
