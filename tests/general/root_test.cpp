/*
 * Tests the process-wide argument store. Before it is filled, argc is 0 and argv returns "".
 * fillArgumentStore copies all texts into one block, and any index outside 0..argc-1 also gives
 * "".
 */
#include "general/root.h"

#include <gtest/gtest.h>

#include <string>

TEST(ArgumentStore, EmptyBeforeFilledThenHoldsCopies) {
    EXPECT_EQ(argc(), 0);
    EXPECT_STREQ(argv(0), "");

    std::string first = "/usr/bin/quillmere", second = "config.ini";
    const char* arguments[] = {first.c_str(), second.c_str()};
    fillArgumentStore(2, arguments);
    // Changing the source string after filling shows that the store holds its own copies.
    first.assign("changed");
    EXPECT_EQ(argc(), 2);
    EXPECT_STREQ(argv(0), "/usr/bin/quillmere");
    EXPECT_STREQ(argv(1), "config.ini");
    EXPECT_STREQ(argv(2), "");
    EXPECT_STREQ(argv(1000000), "");
    EXPECT_STREQ(argv(-1), "");
    // The texts lie one after another in one block.
    EXPECT_EQ(argv(1), argv(0) + std::string("/usr/bin/quillmere").size() + 1);
}

TEST(ArgumentStore, ProgramWithoutParameters) {
    const char* arguments[] = {"./viewer"};
    fillArgumentStore(1, arguments);
    EXPECT_EQ(argc(), 1);
    EXPECT_STREQ(argv(0), "./viewer");
    EXPECT_STREQ(argv(1), "");
    EXPECT_EQ(rootCallMeToLinkMe(), 0);
}
