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
        ASSERT_EQ(mkdir("closed/shut", 0700), 0);
        std::ofstream("closed/file") << "kept away";
        std::ofstream("closed/shut/file") << "kept further away";
        ASSERT_EQ(chmod("closed/shut", 0), 0);
        ASSERT_EQ(chmod("closed", 0), 0);
    }
    EXPECT_EQ(folderEntries(root()), std::vector<std::string>{});
}

// A folder that must stay short is made under TMPDIR where it fits and in
// the system's temporary folder otherwise, and is removed from either.
TEST_F(TestFolderTest, AShortFolderFitsWhereverTmpdirIs) {
    const std::string deep = root() + "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    std::string madeInSystemFolder;
    {
        ScopedVariable deepTemporaryFolder("TMPDIR", deep);
        TestFolder roomy(deep.size() + 40);
        EXPECT_EQ(roomy.path().rfind(deep + "/", 0), 0u);
        TestFolder tight(40);
        madeInSystemFolder = tight.path();
        EXPECT_EQ(madeInSystemFolder.rfind("/tmp/", 0), 0u);
        EXPECT_LE(madeInSystemFolder.size(), 40u);
    }
    EXPECT_EQ(access(madeInSystemFolder.c_str(), F_OK), -1);
    EXPECT_EQ(folderEntries(deep), std::vector<std::string>{});
}
