#pragma once

#include "media/MediaPlayerTypes.h"
#include "shell/MprisPlayerControl.h"

#include <functional>

// The main window's handlers as the desktop's media controls reach them: each
// command is what the user's click would be (the Pause menu item, a button
// of the control bar, a move of the seek bar), so the window shows it.
class PlayerRemote : public tarnview::shell::MprisPlayerControl {
public:
    bool hasMedia() const override;
    Status status() const override;
    std::chrono::milliseconds position() const override;
    std::chrono::milliseconds length() const override;
    std::string filePath() const override;
    std::vector<std::string> uriSchemes() const override;
    Tags tags() const override;
    double rate() const override;
    void setRate(double rate) override;
    bool loopsTrack() const override;
    void setLoopsTrack(bool on) override;
    double volume() const override;
    void setVolume(double volume) override;

    void playPause() override;
    void play() override;
    void pause() override;
    void stop() override;
    void seekTo(std::chrono::milliseconds position) override;
    void openFile(const std::string& path) override;
    bool canGoNext() const override;
    bool canGoPrevious() const override;
    void next() override;
    void previous() override;
    void raise() override;
    void quit() override;

    // Whether a picture is moving on screen: the screen must stay awake.
    bool playingVideo() const;

private:
    bool slowMotion() const;
    static void pressButton(TMPBtnType button);
    // Runs a handler; its failure shows in the error box, as after a click,
    // once the caller has had its answer, and passes on to the caller; the
    // quiet EAbort does neither.
    static void reported(const std::function<void()>& handler);
};
