// A clean slate for the sound tests: a fresh current folder, the headless platform and every
// piece of the kit's state as at program start. Whatever a test started is closed afterwards.
#pragma once

#include "gfx/frame.h"
#include "platform/headless/controls.h"
#include "show_files.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/kit.h"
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
        sound::resetSoundConfig();
        sound::resetSoundDevices();
        sound::resetKitSettings();
        sound::resetMusic();
        sound::setRowStartObserver(nullptr);
        sound::setStageListener(nullptr);
        gfx::setBackBufferAllocator(nullptr);
    }

    void TearDown() override {
        sound::setRowStartObserver(nullptr);
        sound::setStageListener(nullptr);
        sound::releaseSoundKit();
        if (gfx::BackBuffer) gfx::freeBackBuffer();
        std::error_code ignored;
        std::filesystem::current_path(home, ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path home;
    std::filesystem::path folder;
};
