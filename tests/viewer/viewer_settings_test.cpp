/*
 * Tests the viewer's configuration path. loadViewerConfiguration reads an ini file into a
 * Config::CContainer and reports problems through captured platform messages. readViewerSettings
 * turns the container into a TViewerSettings, using the passed size as the default width and
 * height and falling back to defaults for any value out of range. applyViewerSettings then copies
 * settings into globals such as shadows, node_size and layout_parameters. The fixture writes
 * config.ini into a temporary folder for each case.
 */
#include "app/viewer_globals.h"
#include "app/viewer_settings.h"

#include "platform/message_box.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

using namespace Viewer;

namespace {

class ViewerSettingsTest : public TempDirTest {
protected:
    // Settings from a config.ini holding the given text.
    TViewerSettings settingsOf(const std::string& text) {
        // The result of loading is ignored, so settings come from whatever lines were read even
        // when the file has faults.
        writeFile("config.ini", text);
        Config::CContainer config;
        loadViewerConfiguration(config, "config.ini");
        return readViewerSettings(config, 1600, 900);
    }
};

} // namespace

TEST_F(ViewerSettingsTest, ShippedFileLoadsCleanlyWithTheDefaults) {
    // Clearing first makes the empty check cover only this load.
    Platform::clearCapturedMessages();
    Config::CContainer config;
    EXPECT_TRUE(loadViewerConfiguration(config, QUILL_APP_DATA_DIR "/config.ini")) << config.report().c_str();
    EXPECT_TRUE(Platform::capturedMessages().empty());
    const TViewerSettings settings = readViewerSettings(config, 1600, 900);
    // A default-constructed TViewerSettings holds the defaults compared against below.
    const TViewerSettings defaults;
    EXPECT_EQ(settings.width, 1600u);
    EXPECT_EQ(settings.height, 900u);
    EXPECT_EQ(settings.bpp, 24);
    EXPECT_TRUE(settings.shadows);
    EXPECT_EQ(settings.node_size, defaults.node_size);
    EXPECT_EQ(settings.line_width, defaults.line_width);
    EXPECT_EQ(settings.layout.node_max_speed, 5);
    EXPECT_EQ(settings.layout.simulation_factor, 5);
    EXPECT_EQ(settings.layout.related_ideal_distance, 4);
    EXPECT_EQ(settings.layout.unrelated_min_distance, 20);
    EXPECT_EQ(settings.layout.group_max_distance, 25);
}

TEST_F(ViewerSettingsTest, ValuesThatApply) {
    const TViewerSettings settings = settingsOf("[display]\n"
                                                "    width = 800\n"
                                                "    height = 600\n"
                                                "    bpp = 32\n"
                                                "    node_size = 1.5\n"
                                                "    shadows = Off\n"
                                                "    line_width = 2\n"
                                                "[builder]\n"
                                                "    node_max_speed = 2.5\n"
                                                "    simulation_factor = 0.5\n"
                                                "    related_ideal_distance = 6\n"
                                                "    unrelated_min_distance = 30\n");
    EXPECT_EQ(settings.width, 800u);
    EXPECT_EQ(settings.height, 600u);
    EXPECT_EQ(settings.bpp, 32);
    EXPECT_EQ(settings.node_size, 1.5f);
    // "Off" reads as false.
    EXPECT_FALSE(settings.shadows);
    EXPECT_EQ(settings.line_width, 2);
    EXPECT_EQ(settings.layout.node_max_speed, 2.5f);
    EXPECT_EQ(settings.layout.simulation_factor, 0.5f);
    EXPECT_EQ(settings.layout.related_ideal_distance, 6);
    EXPECT_EQ(settings.layout.unrelated_min_distance, 30);

    // group_max_distance is absent from the file, so the global keeps its default of 25.
    applyViewerSettings(settings);
    EXPECT_FALSE(shadows);
    EXPECT_EQ(node_size, 1.5f);
    EXPECT_EQ(layout_parameters.simulation_factor, 0.5f);
    EXPECT_EQ(layout_parameters.group_max_distance, 25);
    // Restores the default globals so that this test's values do not reach later tests.
    applyViewerSettings(TViewerSettings());
}

TEST_F(ViewerSettingsTest, ValuesOutsideTheirRangeTakeTheDefault) {
    // Each value goes to every float key; none may reach the layout.
    for (const char* value : {"0", "-1", "inf", "-inf", "nan", "abc", ""}) {
        std::string text = "[display]\n";
        for (const char* key : {"node_size", "line_width"})
            text += std::string("    ") + key + " = " + value + "\n";
        text += "[builder]\n";
        for (const char* key :
             {"node_max_speed", "simulation_factor", "related_ideal_distance", "unrelated_min_distance"})
            text += std::string("    ") + key + " = " + value + "\n";
        const TViewerSettings settings = settingsOf(text);
        EXPECT_EQ(settings.node_size, 1) << value;
        EXPECT_EQ(settings.line_width, 1) << value;
        EXPECT_EQ(settings.layout.node_max_speed, 5) << value;
        EXPECT_EQ(settings.layout.simulation_factor, 5) << value;
        EXPECT_EQ(settings.layout.related_ideal_distance, 4) << value;
        EXPECT_EQ(settings.layout.unrelated_min_distance, 20) << value;
    }
    // The layout's values have an upper bound (its arithmetic overflows
    // beyond); sizes have none.
    const std::string huge = "[display]\n    node_size = 1e30\n[builder]\n"
                             "    node_max_speed = 10001\n    simulation_factor = 1e30\n"
                             "    related_ideal_distance = 1e6\n    unrelated_min_distance = 2e4\n";
    // node_size 1e30 is kept because sizes have no upper bound, but every layout value above the
    // bound falls back: 10001 and 2e4 both give the default.
    const TViewerSettings beyond = settingsOf(huge);
    EXPECT_EQ(beyond.node_size, 1e30f);
    EXPECT_EQ(beyond.layout.node_max_speed, 5);
    EXPECT_EQ(beyond.layout.simulation_factor, 5);
    EXPECT_EQ(beyond.layout.related_ideal_distance, 4);
    EXPECT_EQ(beyond.layout.unrelated_min_distance, 20);
    const TViewerSettings atBound = settingsOf("[builder]\n    node_max_speed = 10000\n");
    // 10000 is kept, so the bound is inclusive and equals layout_parameter_max.
    EXPECT_EQ(atBound.layout.node_max_speed, layout_parameter_max);

    struct Case {
        const char* line;
        unsigned width;
        unsigned bpp;
        bool shadows;
    };
    // Of the bpp values tried only 16 is taken; 256, 280, 0 and -8 keep 24. Width 0 falls back to
    // the passed 1600. NO, disabled and 0 turn shadows off, while an unknown word like maybe keeps
    // the default on.
    const Case cases[] = {
        {"bpp = 280", 1600, 24, true},     {"bpp = 256", 1600, 24, true},
        {"bpp = 0", 1600, 24, true},       {"bpp = 16", 1600, 16, true},
        {"bpp = -8", 1600, 24, true},      {"width = 0", 1600, 24, true},
        {"shadows = NO", 1600, 24, false}, {"shadows = disabled", 1600, 24, false},
        {"shadows = 0", 1600, 24, false},  {"shadows = maybe", 1600, 24, true},
    };
    for (const Case& c : cases) {
        const TViewerSettings settings = settingsOf(std::string("[display]\n    ") + c.line + "\n");
        EXPECT_EQ(settings.width, c.width) << c.line;
        EXPECT_EQ(settings.bpp, c.bpp) << c.line;
        EXPECT_EQ(settings.shadows, c.shadows) << c.line;
    }
}

TEST_F(ViewerSettingsTest, FaultyOrMissingFileIsReportedOnceAndCorrectLinesApply) {
    Platform::clearCapturedMessages();
    const TViewerSettings settings = settingsOf("[display]\n"
                                                "    node_size = 3\n"
                                                "    this line has no operator\n");
    EXPECT_EQ(settings.node_size, 3);
    auto messages = Platform::capturedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "error");
    EXPECT_EQ(messages[0].text.rfind("Configuration error:\n", 0), 0u) << messages[0].text;
    EXPECT_NE(messages[0].text.find("line 3"), std::string::npos) << messages[0].text;

    Platform::clearCapturedMessages();
    Config::CContainer config;
    // A missing file returns false with one message. Reading the empty container gives the
    // defaults and the passed width 640.
    EXPECT_FALSE(loadViewerConfiguration(config, "config-missing.ini"));
    messages = Platform::capturedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration error:\nFile not found: config-missing.ini");
    const TViewerSettings defaults = readViewerSettings(config, 640, 480);
    EXPECT_EQ(defaults.width, 640u);
    EXPECT_EQ(defaults.layout.node_max_speed, 5);
}

TEST_F(ViewerSettingsTest, ConfigurationThatIsAFolderIsReportedAsMissing) {
    // A folder named config.ini is reported the same way as a missing file.
    ASSERT_EQ(mkdir("config.ini", 0700), 0);
    Platform::clearCapturedMessages();
    Config::CContainer config;
    EXPECT_FALSE(loadViewerConfiguration(config, "config.ini"));
    const auto messages = Platform::capturedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "error");
    EXPECT_EQ(messages[0].text, "Configuration error:\nFile not found: config.ini");
}
