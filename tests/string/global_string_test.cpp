// Strings built during static construction, in a translation unit linked
// before or after the string module, must be usable.
#include "string/str_class.h"

#include <gtest/gtest.h>

namespace {
CString globalEmpty;
CString globalText("global");
CString globalJoined = CString("a") + "b";
} // namespace

TEST(CStringStatics, GlobalStringsAreBuilt) {
    EXPECT_EQ(globalEmpty.c_str(), &zc);
    EXPECT_STREQ(globalText.c_str(), "global");
    EXPECT_STREQ(globalJoined.c_str(), "ab");
}
