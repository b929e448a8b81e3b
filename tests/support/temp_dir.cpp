/*
 * Each test gets a fresh TestFolder in SetUp and loses it in TearDown; the static helpers work on
 * plain paths, so relative names resolve inside that folder.
 */
#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>

void TempDirTest::SetUp() {
    folder_.emplace();
    ASSERT_FALSE(folder_->path().empty());
}

void TempDirTest::TearDown() {
    // Resetting here restores the working folder and removes the directory before the next test's
    // SetUp makes its own.
    folder_.reset();
}

std::string TempDirTest::readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void TempDirTest::writeFile(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
}

bool TempDirTest::fileExists(const std::string& name) {
    return std::filesystem::exists(name);
}
