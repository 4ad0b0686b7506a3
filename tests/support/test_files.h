// Files of the host the tests read and write: every file under a folder whose name
// ends in one of some suffixes (as outside input to a reader), and a
// file's bytes.
#pragma once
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
