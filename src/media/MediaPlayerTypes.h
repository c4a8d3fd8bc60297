#pragma once

// The enumerations and sets of the media control, with the platform's names
// and value order (Mode is read as a number 0 to 6 by the player).

#include "ui/TSet.h"

#include <functional>

class TObject;

enum TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
using TButtonSet = TSet<TMPBtnType>;
inline constexpr int kButtonCount = btEject + 1;

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

enum TMPDevCaps { mpCanStep, mpCanEject, mpCanPlay, mpCanRecord, mpUsesWindows };
using TMPDevCapsSet = TSet<TMPDevCaps>;

// How a command that asked for a completion notice ended.
enum TMPNotifyValues {
    nvSuccessful, // it completed
    nvSuperseded, // a later command of the same kind (a seek, another play) took over
    nvAborted,    // a stop, a pause or closing the device ended it
    nvFailure,    // the device failed while carrying it out
};

// Media time is counted in milliseconds; the player sets nothing else.
enum TMPTimeFormats { tfMilliseconds };

// The device is chosen from the file's content when it is opened.
enum TMPDeviceTypes { dtAutoSelect };

using TMPBtnClick = std::function<void(TObject* Sender, TMPBtnType Button, bool& DoDefault)>;
// Percent: how full the read-ahead is while playing waits for media from a
// web server (0 to 99); 100 once it goes on or stops waiting.
using TMPBufferingEvent = std::function<void(TObject* Sender, int Percent)>;

inline const TButtonSet kAllButtons{btPlay, btPause, btStop,   btNext, btPrev,
                                    btStep, btBack,  btRecord, btEject};
