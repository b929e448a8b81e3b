#pragma once
// Runs a test in its own temporary working directory, removed afterwards.

#include <gtest/gtest.h>

#include <string>

class TempDirTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of the temporary directory (also the working directory).
    const std::string& dir() const { return dir_; }
    // Whole content of a file, or "" when it cannot be read.
    static std::string readFile(const std::string& name);
    static void writeFile(const std::string& name, const std::string& content);
    static bool fileExists(const std::string& name);

private:
    std::string dir_;
    std::string previous_;
};
