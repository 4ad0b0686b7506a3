// Host operations on a drive check the real location themselves: given the
// host paths a faulty name mapping would make (through a link out, a link to
// nothing, ".."), nothing outside the root is made, opened or removed.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dos_impl.h"

namespace {

struct Tree {
    std::string base, root, out;
    Tree() {
        char t[] = "/tmp/doshostXXXXXX";
        base = mkdtemp(t);
        char* r = realpath(base.c_str(), nullptr);
        base = r;
        free(r);
        root = base + "/drive";
        out = base + "/outside";
        mkdir(root.c_str(), 0777);
        mkdir(out.c_str(), 0777);
        mkdir((out + "/EMPTY").c_str(), 0777);
        std::ofstream(out + "/SECRET.TXT") << "secret";
        mkdir((root + "/IN").c_str(), 0777);
        std::ofstream(root + "/IN/F.TXT") << "inside";
        Link(out, "OUT");
        Link(out + "/SECRET.TXT", "LEAK.TXT");
        Link(out + "/EMPTY", "EMPTYOUT");
        Link(base + "/outside/NEW.TXT", "DANGLE");
        Link("IN", "INLINK");
        Link("IN/F.TXT", "FLINK.TXT");
    }
    ~Tree() {
        std::string cmd = "rm -rf '" + base + "'";
        (void)system(cmd.c_str());
    }
    void Link(const std::string& to, const std::string& name) {
        EXPECT_EQ(symlink(to.c_str(), (root + "/" + name).c_str()), 0);
    }
    std::string R(const std::string& rel) const { return root + "/" + rel; }
    // Everything outside the drive, names and contents.
    std::string Outside() const {
        std::string cmd =
            "cd '" + out + "' && find . -printf '%p %y %s\\n' | sort && cat SECRET.TXT";
        FILE* p = popen(cmd.c_str(), "r");
        std::string s;
        char buf[256];
        while (p && fgets(buf, sizeof buf, p)) s += buf;
        if (p) pclose(p);
        return s;
    }
};

std::string Slurp(int fd) {
    std::string s;
    char buf[64];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, (size_t)n);
    return s;
}

TEST(DosHost, NothingOutsideTheRootIsTouched) {
    Tree t;
    const std::string before = t.Outside();
    const char* root = t.root.c_str();
    // Paths through a link out or "..", and final links out or to nothing.
    const std::string through[] = {t.R("OUT/SECRET.TXT"), t.R("OUT/NEW.TXT"),
                                   t.R("../outside/SECRET.TXT"), t.R("IN/../../outside/NEW.TXT")};
    const std::string final_links[] = {t.R("LEAK.TXT"), t.R("DANGLE")};
    const int opens[] = {O_RDONLY, O_WRONLY | O_TRUNC, O_RDWR | O_CREAT | O_TRUNC,
                         O_WRONLY | O_CREAT | O_EXCL, O_WRONLY | O_APPEND | O_CREAT};
    auto refused = [&](const std::string& h) {
        for (int fl : opens) {
            int fd = DosHostOpen(root, h.c_str(), fl | O_CLOEXEC);
            EXPECT_LT(fd, 0) << h << " flags " << fl;
            if (fd >= 0) close(fd);
        }
        EXPECT_NE(DosHostMkdir(root, h.c_str(), 0), 0) << h;
        EXPECT_NE(DosHostRename(root, t.R("IN/F.TXT").c_str(), h.c_str()), 0) << h;
        EXPECT_LT(DosHostPin(root, h.c_str(), nullptr), 0) << h;
    };
    for (const std::string& h : through) {
        refused(h);
        EXPECT_NE(DosHostUnlink(root, h.c_str()), 0) << h;
        EXPECT_NE(DosHostRename(root, h.c_str(), t.R("IN/G.TXT").c_str()), 0) << h;
    }
    for (const std::string& h : final_links) refused(h);
    EXPECT_NE(DosHostRmdir(root, t.R("OUT/EMPTY").c_str()), 0);
    EXPECT_NE(DosHostRmdir(root, t.R("../outside/EMPTY").c_str()), 0);
    EXPECT_NE(DosHostMkdir(root, t.R("OUT/D").c_str(), 0), 0);
    EXPECT_LT(DosHostOpenDir(root, t.R("OUT").c_str()), 0);
    EXPECT_LT(DosHostOpenDir(root, t.R("EMPTYOUT").c_str()), 0);
    // A path that is not under the root at all.
    EXPECT_LT(DosHostOpen(root, (t.out + "/SECRET.TXT").c_str(), O_RDONLY), 0);
    EXPECT_EQ(t.Outside(), before);
    // The file inside was never moved out.
    struct stat st;
    EXPECT_EQ(stat(t.R("IN/F.TXT").c_str(), &st), 0);
}

TEST(DosHost, InsideTheRootEverythingWorks) {
    Tree t;
    const char* root = t.root.c_str();
    // Links that stay inside are followed, at the end and on the way.
    for (const char* rel : {"IN/F.TXT", "INLINK/F.TXT", "FLINK.TXT"}) {
        int fd = DosHostOpen(root, t.R(rel).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << rel;
        EXPECT_EQ(Slurp(fd), "inside") << rel;
        close(fd);
    }
    int fd = DosHostOpen(root, t.R("INLINK/NEW.TXT").c_str(), O_RDWR | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "new", 3), 3);
    close(fd);
    // O_TRUNC through an inside link truncates the file it names.
    fd = DosHostOpen(root, t.R("FLINK.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0);
    close(fd);
    struct stat st;
    ASSERT_EQ(stat(t.R("IN/F.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(lstat(t.R("FLINK.TXT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Making new where a name exists fails as the host says.
    errno = 0;
    EXPECT_LT(DosHostOpen(root, t.R("IN/NEW.TXT").c_str(), O_WRONLY | O_CREAT | O_EXCL), 0);
    EXPECT_EQ(errno, EEXIST);
    ASSERT_EQ(DosHostMkdir(root, t.R("IN/D").c_str(), 0), 0);
    EXPECT_EQ(DosHostRename(root, t.R("IN/NEW.TXT").c_str(), t.R("IN/D/MOVED.TXT").c_str()), 0);
    // Never onto an existing name.
    EXPECT_NE(DosHostRename(root, t.R("IN/F.TXT").c_str(), t.R("IN/D/MOVED.TXT").c_str()), 0);
    EXPECT_EQ(DosHostUnlink(root, t.R("IN/D/MOVED.TXT").c_str()), 0);
    EXPECT_EQ(DosHostRmdir(root, t.R("IN/D").c_str()), 0);
    EXPECT_EQ(stat(t.R("IN/D").c_str(), &st), -1);
    // Removing a link inside removes the link, never what it names.
    EXPECT_EQ(DosHostUnlink(root, t.R("LEAK.TXT").c_str()), 0);
    EXPECT_EQ(stat((t.out + "/SECRET.TXT").c_str(), &st), 0);
    fd = DosHostOpenDir(root, root);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    fd = DosHostPin(root, root, &st);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    if (fd >= 0) close(fd);
}

// Pipes, sockets and devices are refused at once, whatever the open mode;
// a directory is no file either.
TEST(DosHost, OnlyRegularFilesOpen) {
    Tree t;
    const char* root = t.root.c_str();
    ASSERT_EQ(mkfifo(t.R("PIPE").c_str(), 0666), 0);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", t.R("SOCK").c_str());
    ASSERT_EQ(bind(s, (sockaddr*)&a, sizeof a), 0);
    t.Link("/dev/null", "NULLDEV");
    t.Link("PIPE", "PIPELINK");
    for (const char* rel : {"PIPE", "SOCK", "NULLDEV", "PIPELINK", "IN"}) {
        for (int fl : {O_RDONLY, O_WRONLY, O_RDWR | O_CREAT | O_TRUNC}) {
            errno = 0;
            int fd = DosHostOpen(root, t.R(rel).c_str(), fl | O_CLOEXEC);
            EXPECT_LT(fd, 0) << rel << " flags " << fl;
            if (fd >= 0) close(fd);
            EXPECT_TRUE(errno == EACCES || errno == EISDIR) << rel << ": " << strerror(errno);
        }
    }
    close(s);
}

}  // namespace
