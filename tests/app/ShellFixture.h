// Shared set-up for the shell tests: a fresh headless platform, the shell's globals at their
// start values and no window handles left from an earlier test.
#pragma once

#include "base/Globals.h"
#include "app/Shell.h"
#include "app/headless/Headless.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

class ShellTest : public ::testing::Test {
protected:
    // A start-up that loads nothing, so the shell's own steps need none of the show's data.
    static int startNothing() { return 1; }
    // What the shell is run with: the stand-in start-up, the options' defaults otherwise.
    ShellOptions options = [] {
        ShellOptions o;
        o.startup = startNothing;
        return o;
    }();

    void SetUp() override {
        headless::reset();
        resetShellGlobals();
        showState = ShowState();
        instanceHandle = windowHandle = deviceContext = renderingContext = nullptr;
        // Keep the test's own sound layer silent: no music call is made with noSound.
        launchSettings.noSound = true;
    }
    void TearDown() override {
        instanceHandle = windowHandle = deviceContext = renderingContext = nullptr;
        headless::reset();
        resetShellGlobals();
        showState = ShowState();
    }

    static std::vector<std::string> boxTexts(const char* caption) {
        std::vector<std::string> texts;
        for (const auto& box : headless::messageBoxes())
            if (box.caption == caption) texts.push_back(box.text);
        return texts;
    }

    static bool called(const std::string& prefix) {
        const auto& calls = headless::calls();
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; });
    }

    // The calls whose names start with one of the prefixes, in order.
    static std::vector<std::string> callsAmong(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> picked;
        for (const std::string& c : headless::calls())
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    picked.push_back(c);
                    break;
                }
        return picked;
    }
};
