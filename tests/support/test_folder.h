#pragma once
// A folder of a test's own under the temporary folder (TMPDIR), the working
// folder while the object lives, removed with all it holds when it dies.
//
// A death test's child runs the test's set-up again and then ends without
// its tear-down. There the folder is made inside the one its parent test is
// working in (named by the environment, which the child inherits), so that
// the parent's removal takes the child's folder along and nothing is left.
// Objects nest: each restores the working folder and the parent's name that
// were in force when it was made, so they must end in reverse order.
//
// A folder whose path must stay short (a socket's path holds 107 bytes) is
// made in the system's temporary folder when it would not fit under TMPDIR.
// Only a death test's child that falls back there leaves its folder behind.

#include <cstddef>
#include <string>

class TestFolder {
public:
    // Makes the folder and enters it; on failure the test fails and path()
    // is empty.
    TestFolder();
    // The same, with a path of at most maximumLength bytes: under TMPDIR (or
    // the parent's folder) where that fits, else in /tmp.
    explicit TestFolder(std::size_t maximumLength);
    // Leaves the folder and removes it. Folders inside that the test left
    // without write or search permission are opened first; what still
    // cannot be removed fails the test, naming it.
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previousWorkingFolder_;
    std::string previousParent_;
    bool hadParent_ = false;
};
