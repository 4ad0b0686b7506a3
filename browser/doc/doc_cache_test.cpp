// The disk cache on a PC's drive: stores, finds and loads across runs, the
// index byte for byte, damaged index lines, entry numbers that must stay
// unique, pointers that callers hold, the size limits, and an index rewrite
// killed at each step.
#include "doc_cache.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "br_settings.h"
#include "pc/dosrt.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "pc/pctest_dos.h"
#include "pc/pctest_files.h"
#include "vu_dos.h"
#include "vu_heap.h"

namespace {

char* HeapText(const std::string& s) {
    char* t = (char*)VuAlloc((uint32_t)s.size() + 1);
    memcpy(t, s.data(), s.size());
    t[s.size()] = 0;
    return t;
}

void Store(const char* url, const std::string& data, int32_t header = 0, uint8_t kind = CK_HTML) {
    ResponseRec* r = BrMakePageBuffer(HeapText(data), url);
    r->size = (int32_t)data.size();
    r->body = r->data + header;
    r->kind = kind;
    CacheStore(r);
    BrFreePageBuffer(r);
}

// The stored response of a URL, or "(none)".
std::string Loaded(const char* url) {
    CacheEntry* e = CacheFind(url);
    if (!e) return "(none)";
    ResponseRec* r = CacheLoad(e);
    if (!r) return "(unreadable)";
    std::string s(r->data, (size_t)r->size);
    EXPECT_EQ(r->data[r->size], 0);
    EXPECT_STREQ(r->url, url);
    BrFreePageBuffer(r);
    return s;
}

bool Has(const char* url) { return CacheFind(url) != nullptr; }

struct Machine {
    std::string dir;
    PcTestMachine* pc = nullptr;

    void Boot() {
        PcTestConfig c{};
        c.drives[2] = dir.c_str();
        pc = new PcTestMachine(&c);
        ASSERT_TRUE(pc->ok);
        ASSERT_NE(VuAllocTransferBuffer(), 0u);
        memset(&g_Settings, 0, sizeof g_Settings);
        g_Settings.diskcachesize = 200;
        g_Settings.diskcachefolder = HeapText("C:\\CACHE");
    }
    void Shutdown() {
        if (!pc) return;
        CacheCloseIndex();
        VuFree(g_Settings.diskcachefolder);
        g_Settings.diskcachefolder = nullptr;
        VuFreeTransferBuffer();
        delete pc;
        pc = nullptr;
    }
    std::string Host(const std::string& leaf) const { return dir + "/CACHE/" + leaf; }
    void Put(const std::string& leaf, const std::string& bytes) const {
        PcTestWriteFile(Host(leaf), bytes);
    }
    std::string Get(const std::string& leaf) const { return PcTestReadFile(Host(leaf)); }
    bool Exists(const std::string& leaf) const { return access(Host(leaf).c_str(), F_OK) == 0; }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        std::string cmd = "ls '" + dir + "/CACHE'";
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char line[512];
            while (fgets(line, sizeof line, p)) {
                line[strcspn(line, "\n")] = 0;
                names.insert(line);
            }
            pclose(p);
        }
        return names;
    }
};

struct DiskCache : ::testing::Test, Machine {
    void SetUp() override {
        dir = PcTestTempDir("brcache");
        ASSERT_FALSE(dir.empty());
        mkdir((dir + "/CACHE").c_str(), 0755);
        Boot();
    }
    void TearDown() override {
        Shutdown();
        system(("rm -rf '" + dir + "'").c_str());
    }
    // Closes the index and opens it again, as the next run does.
    void NextRun() {
        CacheCloseIndex();
        CacheOpenIndex();
    }
};

// The index file and entry file names as the PC's drive keeps them.
const char kIndex[] = "NQCACHE.LST";
std::string EntryFile(int n) {
    char b[16];
    snprintf(b, sizeof b, "NQ%04d.CCH", n);
    return b;
}

TEST_F(DiskCache, StoresFindsAndLoadsAcrossRuns) {
    CacheOpenIndex();
    const int32_t before = (int32_t)dos_time(nullptr);
    const std::string page = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>page";
    Store("http://h/page.html", page, 44, CK_HTML);
    Store("http://h/i.gif", std::string("GIF89a\0\1", 8), 0, CK_GIF);
    const int32_t after = (int32_t)dos_time(nullptr);
    NextRun();
    CacheEntry* e = CacheFind("http://h/page.html");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->number, 0);
    EXPECT_GE(CacheEntryTime(e), before);
    EXPECT_LE(CacheEntryTime(e), after);
    ResponseRec* r = CacheLoad(e);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->data, (size_t)r->size), page);
    EXPECT_EQ((char*)r->body, (char*)r->data + 44);
    EXPECT_EQ(r->kind, CK_HTML);
    BrFreePageBuffer(r);
    EXPECT_EQ(Loaded("http://h/i.gif"), std::string("GIF89a\0\1", 8));
    EXPECT_EQ(CacheFind("http://h/i.gif")->kind, CK_GIF);
    // Exact comparison: case and fragment count.
    EXPECT_FALSE(Has("http://h/PAGE.html"));
    EXPECT_FALSE(Has("http://h/page.html#x"));
    EXPECT_EQ(Get(EntryFile(0)), page);
    EXPECT_EQ(Files(), (std::set<std::string>{kIndex, EntryFile(0), EntryFile(1)}));
}

// The index as another run left it (CR LF line ends, lines in any order, a
// URL with commas, one line ended by LF alone) is written back sorted by
// entry number, each line ended by CR LF.
TEST_F(DiskCache, TheIndexIsWrittenByNumberByteForByte) {
    Put(kIndex,
        "7,1700000300,5,2,2,http://h/seven\r\n"
        "2,1700000100,4,3,0,http://h/a,b,c?x=1,2\r\n"
        "5,1700000200,3,1,1,http://h/five\n"
        "0,1700000400,1,4,1,file:///C:/X.JPG\r\n");
    Put(EntryFile(2), "two!");
    NextRun();
    // Every URL reads without its line end.
    EXPECT_TRUE(Has("http://h/seven"));
    EXPECT_TRUE(Has("http://h/five"));
    EXPECT_TRUE(Has("file:///C:/X.JPG"));
    EXPECT_TRUE(Has("http://h/a,b,c?x=1,2"));
    CacheSaveIndex();
    EXPECT_EQ(Get(kIndex),
              "0,1700000400,1,4,1,file:///C:/X.JPG\r\n"
              "2,1700000100,4,3,0,http://h/a,b,c?x=1,2\r\n"
              "5,1700000200,3,1,1,http://h/five\r\n"
              "7,1700000300,5,2,2,http://h/seven\r\n");
    // The URL with commas names its own file.
    EXPECT_EQ(Loaded("http://h/a,b,c?x=1,2"), "two!");
}

// Each line names an entry that cannot be trusted; it is dropped, the good
// lines around it are kept.
TEST_F(DiskCache, DamagedLinesAreDropped) {
    // A line of 1023 characters is kept.
    const std::string exact1023 = "8,100,3,2,0,http://h/" + std::string(1023 - 21, 'e');
    ASSERT_EQ(exact1023.size(), 1023u);
    // A line over 1023 characters whose tail would read as a line of its own.
    const std::string tail = "3,100,3,2,0,http://tail/";
    const std::string longLine = "4,100,3,2,0,http://long/" + std::string(1023 - 24, 'x') + tail;
    struct Bad {
        const char* what;
        std::string line;
        const char* url;
    };
    const Bad bad[] = {
        {"duplicate number", "1,100,3,2,0,http://dup/", "http://dup/"},
        {"number 1000", "1000,100,3,2,0,http://k/", "http://k/"},
        {"negative number", "-1,100,3,2,0,http://m/", "http://m/"},
        {"negative size", "2,100,-5,2,0,http://neg/", "http://neg/"},
        {"header past size", "2,100,3,2,4,http://hdr/", "http://hdr/"},
        {"negative header", "2,100,3,2,-1,http://nh/", "http://nh/"},
        {"kind past a byte", "2,100,3,256,0,http://kind/", "http://kind/"},
        {"not a number", "x,100,3,2,0,http://nan/", "http://nan/"},
        {"a number with more", "2,1e3,3,2,0,http://exp/", "http://exp/"},
        {"blank before a number", "2, 100,3,2,0,http://sp/", "http://sp/"},
        {"four numbers", "2,100,3,2,http://few/", "http://few/"},
        {"no URL", "2,100,3,2,0,", ""},
        {"number past 32 bits", "2,99999999999,3,2,0,http://big/", "http://big/"},
        {"size past 32 bits", "2,100,4294967299,2,0,http://big2/", "http://big2/"},
        {"free mark as last use", "2,2147483647,3,2,0,http://free/", "http://free/"},
        {"zero byte", std::string("2,100,3,2,0,http://z\0ero/", 25), "http://z"},
        {"too long", longLine, "http://tail/"},
        {"empty line", "", ""},
        {"binary", std::string("\xff\xfe\x00\x01,,,,,", 10), ""},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        CacheCloseIndex();
        Put(kIndex, "1,100,3,2,0,http://good/\r\n" + b.line + "\r\n" + exact1023 + "\r\n");
        CacheOpenIndex();
        EXPECT_TRUE(Has("http://good/"));
        EXPECT_TRUE(Has(exact1023.c_str() + 12));
        if (*b.url) {
            EXPECT_FALSE(Has(b.url));
        }
        CacheSaveIndex();
        EXPECT_EQ(Get(kIndex), "1,100,3,2,0,http://good/\r\n" + exact1023 + "\r\n");
    }
}

// Free slots never take the number of an entry read from the index: two
// entries would share one file.
TEST_F(DiskCache, FreeSlotsTakeNumbersNoEntryUses) {
    Put(kIndex, "2,100,3,2,0,http://h/two\r\n3,100,5,2,0,http://h/three\r\n");
    Put(EntryFile(2), "two");
    Put(EntryFile(3), "three");
    NextRun();
    Store("http://h/new", "new!");
    CacheEntry* e = CacheFind("http://h/new");
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->number, 2);
    EXPECT_NE(e->number, 3);
    Store("http://h/newer", "newer");
    EXPECT_EQ(Loaded("http://h/two"), "two");
    EXPECT_EQ(Loaded("http://h/three"), "three");
    NextRun();
    EXPECT_EQ(Loaded("http://h/two"), "two");
    EXPECT_EQ(Loaded("http://h/three"), "three");
    EXPECT_EQ(Loaded("http://h/new"), "new!");
    EXPECT_EQ(Loaded("http://h/newer"), "newer");
}

// The HTTP client holds a CacheEntry while it revalidates; saving the index
// and evicting the oldest must leave it naming the same entry.
TEST_F(DiskCache, AHeldEntryKeepsNamingItsUrl) {
    Put(kIndex,
        "5,300,1,2,0,http://h/a\r\n"
        "2,100,1,2,0,http://h/b\r\n"
        "9,200,1,2,0,http://h/c\r\n");
    Put(EntryFile(5), "a");
    NextRun();
    CacheEntry* a = CacheFind("http://h/a");
    CacheEntry* c = CacheFind("http://h/c");
    ASSERT_TRUE(a && c);
    CacheSaveIndex();
    EXPECT_STREQ(a->url, "http://h/a");
    EXPECT_EQ(a->number, 5);
    EXPECT_STREQ(c->url, "http://h/c");
    CacheEntry* gone = CacheEvictOldest();
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(Has("http://h/b"));
    EXPECT_STREQ(a->url, "http://h/a");
    EXPECT_EQ(a->number, 5);
    EXPECT_STREQ(c->url, "http://h/c");
    EXPECT_EQ(c->number, 9);
    EXPECT_EQ(CacheFind("http://h/a"), a);
    ResponseRec* r = CacheLoad(a);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->data, "a");
    BrFreePageBuffer(r);
    // The next oldest is c, then a (just used).
    EXPECT_EQ(CacheEvictOldest(), c);
    EXPECT_EQ(CacheEvictOldest(), a);
    EXPECT_EQ(CacheEvictOldest(), nullptr);
}

TEST_F(DiskCache, TheFolderIsBoundedAndSeparatedOnce) {
    // With its own backslash the folder gives the same files.
    VuFree(g_Settings.diskcachefolder);
    g_Settings.diskcachefolder = HeapText("C:\\CACHE\\");
    CacheOpenIndex();
    Store("http://h/x", "x");
    CacheCloseIndex();
    EXPECT_EQ(Files(), (std::set<std::string>{kIndex, EntryFile(0)}));
    // A folder too long for a DOS path (79 characters) turns the cache off.
    std::string folder = "C:\\CACHE", host = dir + "/CACHE";
    for (int i = 0; i < 6; ++i) {
        folder += "\\DDDDDDDD";
        host += "/DDDDDDDD";
        mkdir(host.c_str(), 0755);
    }
    mkdir((host + "/DDDDDDDD").c_str(), 0755);  // the folder exists: only its length stops it
    for (const std::string& f : {folder + "\\DDDDDDDD", folder + "\\" + std::string(5000, 'D')}) {
        VuFree(g_Settings.diskcachefolder);
        g_Settings.diskcachefolder = HeapText(f);
        CacheOpenIndex();
        Store("http://h/y", "y");
        EXPECT_FALSE(Has("http://h/y")) << f.size();
        CacheSaveIndex();
        CacheCloseIndex();
    }
    // The longest that fits: the index path is 74 characters.
    VuFree(g_Settings.diskcachefolder);
    g_Settings.diskcachefolder = HeapText(folder);
    CacheOpenIndex();
    Store("http://h/z", "z");
    EXPECT_EQ(Loaded("http://h/z"), "z");
    CacheCloseIndex();
    EXPECT_EQ(PcTestReadFile(host + "/" + kIndex).substr(0, 2), "0,");
    EXPECT_EQ(PcTestReadFile(host + "/" + EntryFile(0)), "z");
}

TEST_F(DiskCache, SizeLimits) {
    g_Settings.diskcachesize = 99;
    CacheOpenIndex();
    Store("http://h/a", "a");
    EXPECT_FALSE(Has("http://h/a"));
    CacheCloseIndex();
    EXPECT_EQ(Files(), std::set<std::string>{});
    g_Settings.diskcachesize = 100;
    CacheOpenIndex();
    Store("http://h/half", std::string(51200, 'h'));
    Store("http://h/more", std::string(51201, 'm'));
    EXPECT_TRUE(Has("http://h/half"));
    EXPECT_FALSE(Has("http://h/more"));
    // Room is made by dropping the oldest: 51200 + 51200 fit, a third does not.
    Store("http://h/second", std::string(51200, 's'));
    EXPECT_TRUE(Has("http://h/half") && Has("http://h/second"));
    Store("http://h/third", std::string(1, 't'));
    EXPECT_FALSE(Has("http://h/half"));
    EXPECT_TRUE(Has("http://h/second") && Has("http://h/third"));
}

TEST_F(DiskCache, StoringAgainReplacesTheEntry) {
    CacheOpenIndex();
    Store("http://h/a", "old");
    Store("http://h/b", "b");
    CacheSaveIndex();
    ASSERT_TRUE(Exists(kIndex));
    Store("http://h/a", "new");
    CacheEntry* e = CacheFind("http://h/a");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->number, 0);  // the freed slot is the first free one again
    EXPECT_EQ(Loaded("http://h/a"), "new");
    // An eviction removes the index until it is written again.
    EXPECT_FALSE(Exists(kIndex));
    CacheEvict(CacheFind("http://h/b"));
    EXPECT_FALSE(Exists(EntryFile(1)));
    NextRun();
    EXPECT_EQ(Loaded("http://h/a"), "new");
    EXPECT_FALSE(Has("http://h/b"));
}

// With every slot in use a store evicts the oldest entry first, even when
// the response then turns out too large to keep.
TEST_F(DiskCache, AFullIndexEvictsTheOldestFirst) {
    std::string index;
    for (int i = 0; i < CACHE_SLOTS; ++i)
        index += std::to_string(i) + "," + std::to_string(i == 500 ? 5 : 1000 + i) +
                 ",1,2,0,http://h/" + std::to_string(i) + "\r\n";
    index += "1000,1,1,2,0,http://h/past\r\n";  // beyond 1000 slots: not read
    Put(kIndex, index);
    NextRun();
    ASSERT_TRUE(Has("http://h/500"));
    EXPECT_FALSE(Has("http://h/past"));
    Store("http://h/huge", std::string(200 * 1024 / 2 + 1, 'x'));
    EXPECT_FALSE(Has("http://h/huge"));
    EXPECT_FALSE(Has("http://h/500"));
    EXPECT_TRUE(Has("http://h/0") && Has("http://h/999"));
    Store("http://h/small", "s");
    ASSERT_TRUE(Has("http://h/small"));
    EXPECT_EQ(CacheFind("http://h/small")->number, 500);
    EXPECT_TRUE(Has("http://h/0"));
    Store("http://h/next", "n");  // full again: the next oldest goes
    ASSERT_TRUE(Has("http://h/next"));
    EXPECT_EQ(CacheFind("http://h/next")->number, 0);
    EXPECT_FALSE(Has("http://h/0"));
    EXPECT_TRUE(Has("http://h/small"));
}

TEST_F(DiskCache, WritesOffReadsOnAndUnreadableEntries) {
    Put(kIndex,
        "0,100,5,2,0,http://h/a\r\n1,100,5,2,0,http://h/short\r\n2,100,5,2,0,http://h/gone\r\n");
    Put(EntryFile(0), "aaaaa");
    Put(EntryFile(1), "sho");
    g_Settings.disablediskcachewrite = 1;
    NextRun();
    Store("http://h/new", "n");
    EXPECT_FALSE(Has("http://h/new"));
    EXPECT_EQ(Loaded("http://h/a"), "aaaaa");
    EXPECT_EQ(Loaded("http://h/short"), "(unreadable)");
    EXPECT_EQ(Loaded("http://h/gone"), "(unreadable)");
    // Responses the index could not hold are not stored.
    g_Settings.disablediskcachewrite = 0;
    Store("http://h/line\r\n3,1,1,2,0,http://h/forged", "f");
    EXPECT_FALSE(Has("http://h/line\r\n3,1,1,2,0,http://h/forged"));
    NextRun();
    EXPECT_FALSE(Has("http://h/forged"));
    // A closed cache does nothing.
    CacheCloseIndex();
    EXPECT_EQ(CacheFind("http://h/a"), nullptr);
    EXPECT_EQ(CacheEvictOldest(), nullptr);
    Store("http://h/closed", "c");
    CacheSaveIndex();
    CacheEvict(nullptr);
    EXPECT_EQ(CacheEntryTime(nullptr), 0);
}

// An index whose reading breaks off halfway (the disk answers a read with
// an error) is not trusted at all: the cache starts empty, and its 1000
// free slots take the numbers 0..999, each once.
PcHandlerFn g_dos;
int g_reads, g_indexHandle;
void FailingSecondRead(PcRegs* r) {
    if (r->ah == 0x3F && r->bx == g_indexHandle && ++g_reads == 2) {
        r->ax = 0x1E;  // read fault
        r->eflags |= PC_FLAG_CF;
        return;
    }
    const bool openIndex = r->ah == 0x3D && strstr((const char*)(uintptr_t)r->edx, "nqcache.lst");
    g_dos(r);
    if (openIndex && !(r->eflags & PC_FLAG_CF)) g_indexHandle = r->ax;
}

TEST_F(DiskCache, AnIndexThatCannotBeReadWholeStartsEmpty) {
    std::string index;
    for (int i = 0; i < 60; ++i)  // well beyond one block of the file buffer
        index += std::to_string(i) + ",100,1,2,0,http://h/" + std::to_string(i) + "\r\n";
    Put(kIndex, index);
    g_reads = 0;
    g_indexHandle = -1;
    g_dos = PcTestHookDos(FailingSecondRead);
    CacheOpenIndex();
    PcTestHookDos(g_dos);
    ASSERT_GE(g_reads, 2);
    EXPECT_FALSE(Has("http://h/0"));
    EXPECT_FALSE(Has("http://h/59"));
    std::set<int32_t> numbers;
    for (int i = 0; i < CACHE_SLOTS; ++i) {
        const std::string url = "http://n/" + std::to_string(i);
        Store(url.c_str(), "n");
        CacheEntry* e = CacheFind(url.c_str());
        ASSERT_NE(e, nullptr) << i;
        EXPECT_TRUE(e->number >= 0 && e->number < CACHE_SLOTS) << i << " " << e->number;
        numbers.insert(e->number);
    }
    EXPECT_EQ(numbers.size(), (size_t)CACHE_SLOTS);
    NextRun();
    for (int i = 0; i < CACHE_SLOTS; i += 111) {
        const std::string url = "http://n/" + std::to_string(i);
        EXPECT_EQ(Loaded(url.c_str()), "n") << i;
    }
    EXPECT_TRUE(Has("http://n/999"));
}

struct KilledCache : ::testing::Test, Machine {
    const std::string oldIndex = "0,100,3,2,0,http://h/a\r\n1,200,4,2,0,http://h/b\r\n";
    void SetUp() override {
        dir = PcTestTempDir("brcachekill");
        ASSERT_FALSE(dir.empty());
        Reset();
    }
    void TearDown() override {
        Shutdown();
        system(("rm -rf '" + dir + "'").c_str());
    }
    void Reset() {
        system(("rm -rf '" + dir + "/CACHE'").c_str());
        mkdir((dir + "/CACHE").c_str(), 0755);
        Put(kIndex, oldIndex);
        Put(EntryFile(0), "aaa");
        Put(EntryFile(1), "bbbb");
    }
};

TEST_F(KilledCache, AKillAtEachStepLosesNoEntry) {
    bool sawNew = false;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100);
        const pid_t child = fork();
        if (child == 0) {
            Boot();
            CacheOpenIndex();
            if (!Has("http://h/a")) _exit(3);
            PcTestKillAtDosStep(step);  // killed at the step-th change of a file
            Store("http://h/c", "ccccc");
            CacheSaveIndex();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        // What opens now: the old index or the new one.
        Boot();
        CacheOpenIndex();
        EXPECT_EQ(Loaded("http://h/a"), "aaa") << step;
        EXPECT_EQ(Loaded("http://h/b"), "bbbb") << step;
        if (Has("http://h/c")) {
            sawNew = true;
            EXPECT_EQ(Loaded("http://h/c"), "ccccc") << step;
        }
        // Nothing but the entries and the index is left beside them.
        std::set<std::string> files = Files();
        files.erase(EntryFile(2));
        EXPECT_EQ(files, (std::set<std::string>{kIndex, EntryFile(0), EntryFile(1)})) << step;
        Shutdown();
        if (rc == 0) {
            EXPECT_GT(step, 6);  // the entry file's steps and the index's
            break;
        }
        Reset();
    }
    EXPECT_TRUE(sawNew);
}

}  // namespace
