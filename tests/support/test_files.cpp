// Host-side test support: walking folders and reading files.
#include "test_files.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

// Finds, reads and writes host files, makes and clears folders, and runs a function in a forked
// child. The search goes down depth first, all levels appending to one vector that the public
// entry sorts once at the end. A folder that cannot be opened adds nothing, so an empty list does
// not tell a missing folder from one without matches.
static void findFiles(const std::string& dir, const std::vector<std::string>& suffixes,
                      std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        // lstat sees a link itself, not its target, so a link to a parent folder cannot make the
        // recursion endless.
        if (lstat(path.c_str(), &st)) continue;
        if (S_ISDIR(st.st_mode)) {
            findFiles(path, suffixes, out);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        for (const std::string& tail : suffixes)
            if (name.size() > tail.size() &&
                name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
                out.push_back(path);
                // One match is enough: a name ending in two of the suffixes is listed once.
                break;
            }
    }
    closedir(d);
}

std::vector<std::string> TestFindFiles(const std::string& dir,
                                       const std::vector<std::string>& suffixes) {
    std::vector<std::string> out;
    findFiles(dir, suffixes, out);
    // readdir gives no fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

std::string TestReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::string();
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool TestWriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    // Closing flushes the buffer, so a full disk shows in fail() below.
    f.close();
    return !f.fail();
}

std::string TestMakeDir(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so tmpl then holds the real name.
    return mkdtemp(&tmpl[0]) ? tmpl : std::string();
}

void TestRemoveDir(const std::string& dir) {
    if (!dir.empty()) system(("rm -rf '" + dir + "'").c_str());
}

bool TestMakeOneDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

void TestEmptyDir(const std::string& dir) {
    if (!dir.empty()) system(("rm -rf '" + dir + "'/*").c_str());
}

int TestRunInChild(const std::function<void()>& fn) {
    const pid_t child = fork();
    if (child == 0) {
        fn();
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
