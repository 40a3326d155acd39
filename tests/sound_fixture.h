// A clean slate for the sound tests: a fresh current folder, the headless platform, the device
// records as built in and no seams. Each test's start makes its own kit; whatever a test started
// is released afterwards.
#pragma once

#include "gfx/frame.h"
#include "gfx/frame_testing.h"
#include "platform/headless/controls.h"
#include "show_files.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/kit.h"
#include "sound/kit_testing.h"
#include "sound/music.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::filesystem::current_path();
        folder = testfiles::enterFreshFolder();
        platform::headless::reset();
        sound::resetSoundDevices();
        sound::clearKitSeams();
        gfx::setBackBufferAllocator(nullptr);
    }

    void TearDown() override {
        sound::clearKitSeams();
        sound::releaseSoundKit();
        if (gfx::BackBuffer) gfx::freeBackBuffer();
        std::error_code ignored;
        std::filesystem::current_path(home, ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path home;
    std::filesystem::path folder;
};
