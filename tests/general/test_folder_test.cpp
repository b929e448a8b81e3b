// The tests' own folders: whatever a test, or a death test's child, makes
// in one is gone with it.
#include "support/file_size_limit.h"
#include "support/scoped_variable.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// Points TMPDIR at a folder of the test's own for its life.
class TestFolderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(root_.path().empty()); }
    const std::string& root() const { return root_.path(); }

private:
    TestFolder root_;
    ScopedVariable temporaryFolder_{"TMPDIR", root_.path()};
};

} // namespace

TEST_F(TestFolderTest, DeathTestChildLeavesNothingBehind) {
    {
        TestFolder parent;
        ASSERT_EQ(parent.path().rfind(root() + "/", 0), 0u);
        EXPECT_EXIT(
            {
                TestFolder child;
                std::ofstream("left") << "by the child";
                _exit(child.path().rfind(parent.path() + "/", 0) == 0 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(folderEntries(parent.path()).size(), 1u);
    }
    EXPECT_EQ(folderEntries(root()), std::vector<std::string>{});
}

TEST_F(TestFolderTest, FoldersTheTestClosedAreRemoved) {
    {
        TestFolder folder;
        ASSERT_EQ(mkdir("closed", 0700), 0);
        std::ofstream("closed/file") << "kept away";
        ASSERT_EQ(chmod("closed", 0555), 0);
    }
    EXPECT_EQ(folderEntries(root()), std::vector<std::string>{});
}
