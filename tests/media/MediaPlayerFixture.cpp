/*
 * Builds the form, panel and media control shared by the player tests, and feeds the control
 * scripted devices looked up by file name. Each notice is recorded with the mode seen at that
 * moment, and tests pump the posted events themselves, so they decide when a notice arrives.
 */
#include "MediaPlayerFixture.h"

#include <QCoreApplication>

namespace tarnview::media::test {

MediaPlayerFixture::MediaPlayerFixture()
{
    panel = new TPanel(&form);
    panel->SetBounds(0, 0, 400, 300);
    player = new TMediaPlayer(&form);
    player->setDeviceFactory(DeviceFactory({{
        "scripted",
        [](DeviceFactory::Header) { return true; },
        [this](const std::filesystem::path& path,
               DeviceListener& listener) -> Result<std::unique_ptr<MediaDevice>> {
            // Looked up at each open, so a test may add entries to media before opening them.
            const auto found = media.find(path.string());
            if (found == media.end())
                return MediaError{MediaErrorKind::MissingFile, path, "the file does not exist"};
            auto opened = std::make_unique<ScriptedDevice>(found->second, listener);
            // Taken before the move empties the owner. A failed open leaves this pointer at the
            // previous device.
            device = opened.get();
            return std::unique_ptr<MediaDevice>(std::move(opened));
        },
    }}));
    player->OnNotify = [this](TObject*) {
        notices.push_back(player->NotifyValue());
        modesAtNotice.push_back(player->Mode());
    };
}

void MediaPlayerFixture::open(const std::string& fileName)
{
    player->SetFileName(fileName);
    player->Open();
}

void MediaPlayerFixture::deliverPostedEvents()
{
    // A device report, once delivered, posts the notice it completes; Qt
    // delivers events posted during a delivery in the next round.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace tarnview::media::test
