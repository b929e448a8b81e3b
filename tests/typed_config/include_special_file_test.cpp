#include "io/typed_config/config_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using Config::CConfigFile;

namespace {

class TypedIncludeTest : public TempDirTest {};

} // namespace

// An include that is no regular file fails as a missing one does, instead of
// reading as empty or never ending.
TEST_F(TypedIncludeTest, IncludeOfADirectoryOrDeviceFailsLikeAMissingFile) {
    ASSERT_EQ(mkdir("folder", 0700), 0);
    for (const char* target : {"folder", "/dev/null"}) {
        SCOPED_TRACE(target);
        writeFile("a", std::string("[EXTERNAL]\nfile = \"") + target + "\"\n[s]\nx = 1");
        CConfigFile file;
        EXPECT_FALSE(file.import("a"));
        ASSERT_EQ(unsigned(file.errors), 1u);
        EXPECT_EQ(std::string(file.errors.get(0).c_str()),
                  std::string("Unable to open file \"") + target + "\" in line 2 of 'a' (included from 'a')");
    }
}
