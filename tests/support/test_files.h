// Files of the host the tests read and write: every file under a folder whose name
// ends in one of some suffixes (as outside input to a reader), and a
// file's bytes.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Regular files only, symbolic links not followed; sorted by path.
std::vector<std::string> TestFindFiles(const std::string& dir,
                                       const std::vector<std::string>& suffixes);
// Empty when the file cannot be read.
std::string TestReadFile(const std::string& path);
// False when the file cannot be written whole.
bool TestWriteFile(const std::string& path, const std::string& text);
// A new empty folder under /tmp whose name begins with the prefix; empty
// when none can be made.
std::string TestMakeDir(const std::string& prefix);
// Removes a folder with everything it holds.
void TestRemoveDir(const std::string& dir);
// Makes one folder (its parent must be there); false when it cannot.
bool TestMakeOneDir(const std::string& path);
// Removes everything a folder holds, keeping the folder.
void TestEmptyDir(const std::string& dir);
// Runs fn in a child process of the test (a writer that may be stopped
// half way); answers the child's exit code (0 when fn returned), -1 when it
// did not exit.
int TestRunInChild(const std::function<void()>& fn);
