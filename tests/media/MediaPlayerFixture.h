#pragma once

#include "ScriptedDevice.h"
#include "media/TMediaPlayer.h"
#include "ui/TForm.h"
#include "ui/TPanel.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarnview::media::test {

// A form with a media control and a panel to draw into, whose device factory opens
// scripted devices by file name: "video.avi" (10 s, 320x240) and "sound.wav"
// (10 s, no video); other names do not exist.
class MediaPlayerFixture : public ::testing::Test {
protected:
    MediaPlayerFixture();

    void open(const std::string& fileName);
    // Delivers everything posted to the GUI thread so far.
    void deliverPostedEvents();

    TForm form;
    TPanel* panel = nullptr;
    TMediaPlayer* player = nullptr;
    ScriptedDevice* device = nullptr; // the device opened last
    std::vector<TMPNotifyValues> notices;
    std::vector<TMPModes> modesAtNotice;
    std::map<std::string, ScriptedMedia> media{
        {"video.avi", {.length = Milliseconds{10'000}, .video = {320, 240}}},
        {"sound.wav", {.length = Milliseconds{12'345}, .video = {}}},
    };
};

} // namespace tarnview::media::test
