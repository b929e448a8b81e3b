/*
 * Checks that CArray2D stores width times height elements row by row, so get(x, y) is flat index y
 * * width + x: get(0, 1) on a 3-wide grid is index 3. A zero dimension gives no storage, and a
 * size whose element count overflows unsigned ends the process with FatalExitStatus.
 */
#include "container/array2d.h"

#include <gtest/gtest.h>

namespace {

TEST(Array2D, RowMajorIndexAndSize) {
    CArray2D<unsigned char> grid(3, 2);
    EXPECT_EQ(grid.width(), 3u);
    EXPECT_EQ(grid.height(), 2u);
    ASSERT_EQ(grid.length(), 6u);
    for (unsigned int i = 0; i < grid.length(); ++i)
        grid[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(grid.get(0, 0), 0);
    EXPECT_EQ(grid.get(2, 0), 2);
    EXPECT_EQ(grid.get(0, 1), 3);
    EXPECT_EQ(grid.get(2, 1), 5);
    grid.get(1, 1) = 40;
    EXPECT_EQ(grid[4], 40);

    CArray2D<float> empty(0, 7);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.pointer(), nullptr);
}

TEST(Array2DDeathTest, SizeThatDoesNotFitIsFatal) {
    EXPECT_EXIT(CArray2D<unsigned char>(0x10000u, 0x10000u), testing::ExitedWithCode(FatalExitStatus), "");
}

} // namespace
