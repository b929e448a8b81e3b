#include "app/octree_drawing.h"

#include "support/gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace Viewer;

namespace {

const int Side = 64;

CEntityTree::Volume box(float x0, float y0, float x1, float y1) {
    return {{x0, y0, -1}, {x1, y1, 1}};
}

// One unit per pixel, looking down z at a black window, white boxes.
class OctreeDrawingTest : public GLContextTest {
protected:
    void SetUp() override {
        GLContextTest::SetUp();
        if (HasFatalFailure())
            return;
        glViewport(0, 0, Side, Side);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, Side, 0, Side, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 1);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override { glDisable(GL_BLEND); }

    // Clears, draws and reads back the red channel, row by row from the bottom.
    static std::vector<int> drawn(const std::function<void()>& draw) {
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        std::vector<unsigned char> rgba(Side * Side * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Side, Side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<int> red(Side * Side);
        for (int i = 0; i < Side * Side; ++i)
            red[i] = rgba[i * 4];
        return red;
    }
    static int at(const std::vector<int>& red, int x, int y) { return red[y * Side + x]; }

    // Columns lit along row y and rows lit along column x.
    static std::set<int> litColumns(const std::vector<int>& red, int y) {
        std::set<int> lit;
        for (int x = 0; x < Side; ++x)
            if (at(red, x, y) > 127)
                lit.insert(x);
        return lit;
    }
    static std::set<int> litRows(const std::vector<int>& red, int x) {
        std::set<int> lit;
        for (int y = 0; y < Side; ++y)
            if (at(red, x, y) > 127)
                lit.insert(y);
        return lit;
    }
};

TEST_F(OctreeDrawingTest, SolidVolumeFillsItsBoxScaledAboutTheCentre) {
    // Centre (24, 16), half extents 16 by 8.
    const CEntityTree::Volume volume = box(8, 8, 40, 24);
    const struct {
        float factor;
        int x0, y0, x1, y1; // lit pixels, inclusive; x1 < x0 for none
    } cases[] = {
        {1, 8, 8, 39, 23},
        {0.5f, 16, 12, 31, 19},
        {1.5f, 0, 4, 47, 27},
        {0, 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        const auto red = drawn([&] { renderSolidVolume(volume, c.factor); });
        int wrong = 0;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                wrong += (at(red, x, y) == 255) != inside || (at(red, x, y) == 0) == inside;
            }
        EXPECT_EQ(wrong, 0) << "factor " << c.factor;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(OctreeDrawingTest, WireVolumeColoursItsEdgesNotItsInterior) {
    // Corners on pixel centres: centre (24.5, 16.5), half extents 16 by 8.
    const CEntityTree::Volume volume = box(8.5f, 8.5f, 40.5f, 24.5f);
    const struct {
        float factor;
        int x0, y0, x1, y1; // the edges' pixel columns and rows
    } cases[] = {
        {1, 8, 8, 40, 24},
        {0.5f, 16, 12, 32, 20},
    };
    for (const auto& c : cases) {
        const auto red = drawn([&] { renderWireVolume(volume, c.factor); });
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const bool onEdge = ((x == c.x0 || x == c.x1) && y >= c.y0 && y <= c.y1) ||
                                    ((y == c.y0 || y == c.y1) && x >= c.x0 && x <= c.x1);
                const bool corner = (x == c.x0 || x == c.x1) && (y == c.y0 || y == c.y1);
                if (!onEdge) {
                    ASSERT_EQ(at(red, x, y), 0) << x << ", " << y << " factor " << c.factor;
                } else if (!corner) { // line ends are the rasteriser's choice
                    ASSERT_EQ(at(red, x, y), 255) << x << ", " << y << " factor " << c.factor;
                }
            }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Every node has the same volume, 600 wide with its lower corner at
// (10.5, 10.5): drawn at factor 1 its left and bottom edges lie on pixel 10,
// at 0.99 on pixel 13 and at 0.99 x 0.99 on pixel 16; the rest is off
// screen.
const CEntityTree::Volume nodeVolume = box(10.5f, 10.5f, 610.5f, 610.5f);

CEntityTree* addChild(CEntityTree& parent, unsigned char index, unsigned int level) {
    parent.children[index] = new CEntityTree(nodeVolume, level);
    parent.subdivided = true;
    return parent.children[index];
}

TEST_F(OctreeDrawingTest, WireTreeDrawsEachLevelInsideItsParent) {
    const auto outlines = [&](const CEntityTree& tree) {
        const auto red = drawn([&] { renderWireTree(tree, 1); });
        EXPECT_EQ(litRows(red, 40), litColumns(red, 40));
        return litColumns(red, 40);
    };

    CEntityTree leaf(nodeVolume, 3);
    EXPECT_EQ(outlines(leaf), (std::set<int>{10}));

    // Every one of the eight slots is visited; empty slots are skipped.
    for (unsigned char i = 0; i < 8; ++i) {
        CEntityTree root(nodeVolume, 1);
        addChild(root, i, 0);
        EXPECT_EQ(outlines(root), (std::set<int>{10, 13})) << "child " << int(i);
    }

    CEntityTree twoLevels(nodeVolume, 2);
    addChild(*addChild(twoLevels, 2, 1), 5, 0);
    EXPECT_EQ(outlines(twoLevels), (std::set<int>{10, 13, 16}));

    // A child that claims more divisions than the root allows is not
    // followed below the root's level.
    CEntityTree oneLevel(nodeVolume, 1);
    addChild(*addChild(oneLevel, 0, 5), 7, 4);
    EXPECT_EQ(outlines(oneLevel), (std::set<int>{10, 13}));
    CEntityTree flat(nodeVolume, 0);
    addChild(flat, 4, 3);
    EXPECT_EQ(outlines(flat), (std::set<int>{10}));

    // A node linked back to its own ancestor is drawn level times, no more.
    CEntityTree looped(nodeVolume, 2);
    looped.children[1] = &looped;
    looped.subdivided = true;
    EXPECT_EQ(outlines(looped), (std::set<int>{10, 13, 16}));
    looped.children[1] = nullptr;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(OctreeDrawingTest, SolidTreeStacksItsLevels) {
    // Added up, each solid box brightens what it covers by the same amount.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(0.125f, 0.125f, 0.125f, 1);
    const struct {
        unsigned int rootLevel;
        int layers[4]; // boxes covering columns 5, 11, 14 and 40 of row 40
    } cases[] = {
        {2, {0, 1, 2, 3}},
        {1, {0, 1, 2, 2}},
        {0, {0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        CEntityTree root(nodeVolume, c.rootLevel);
        addChild(*addChild(root, 6, 1), 1, 0);
        const auto red = drawn([&] { renderSolidTree(root, 1); });
        const int oneBox = at(red, 11, 40);
        EXPECT_NEAR(oneBox, 64, 4); // the near and the far face
        const int columns[4] = {5, 11, 14, 40};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(at(red, columns[k], 40), c.layers[k] * oneBox, 2)
                << "column " << columns[k] << " level " << c.rootLevel;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
