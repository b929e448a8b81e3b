#pragma once
// Runs a test in its own temporary working directory, removed afterwards.

#include "test_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

class TempDirTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of the temporary directory (also the working directory).
    const std::string& dir() const { return folder_->path(); }
    // Whole content of a file, or "" when it cannot be read.
    static std::string readFile(const std::string& name);
    static void writeFile(const std::string& name, const std::string& content);
    static bool fileExists(const std::string& name);

private:
    std::optional<TestFolder> folder_;
};
