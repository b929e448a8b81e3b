#pragma once
// Templates for data cell tests, parsed against a configuration with a few
// definitions and owned by the fixture.

#include "typed_support.h"

#include <gtest/gtest.h>

namespace TypedTest {

class CellTest : public testing::Test {
protected:
    void SetUp() override {
        Platform::clearCapturedMessages();
        feed(root, {"[DEFINITIONS]", "(FIVE) = {10, 11, 12, 13, 14}", "(EMPTY) = { }",
                    "(WORDS) = {\"red\", \"green\"}"});
        ASSERT_EQ(root.getError(), 0) << root.listErrors().c_str();
    }

    // A template parsed from text; faults are allowed (see isFaulty).
    Config::CDataNode* node(const char* text) {
        int code = 0;
        templates.emplace_back(new Config::CDataNode("value", text, code, errors, &root));
        return templates.back().get();
    }

    static std::string str(const CString& text) { return std::string(text.c_str(), text.Length()); }

    Config::CConfigFile root;
    Lists::CStringList errors;
    std::vector<std::unique_ptr<Config::CDataNode>> templates;
};

} // namespace TypedTest
