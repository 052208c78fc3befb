// Where the window's scan stands, and the four things a user can do to it:
// start, pause, resume, stop. The state comes from the scanner itself and from
// whether a walk is still on the stack, never from a button's caption.
//
// A scan runs on the window's thread: Run returns only when the walk is over,
// and the clicks that pause, resume or stop it arrive while Run is still on the
// stack, through the scanner's message pump.
#pragma once

#include "ScanSettings.h"
#include "cScanDirectories.h"

namespace fernwick {

class cScanControl {
public:
    enum class State {
        Idle,     // no walk on the stack
        Scanning, // a walk runs
        Paused,   // a walk waits for Resume or Stop
        Stopping, // Stop was pressed; the walk unwinds at its next entry
    };

    // How a scan ended.
    enum class Outcome {
        Done,        // the walk ran and the scanner said it was done (also after Stop)
        NotFound,    // no root could be walked: the search path does not exist
        NoDriveList, // the drives could not be listed
        Busy,        // a walk was still on the stack; nothing was started
    };

    explicit cScanControl(cScanDirectories& scanner) : scanner_(scanner) {}

    State Current() const;

    // Hands `settings` to the scanner and walks. Returns when the walk is over.
    Outcome Run(const ScanSettings& settings);
    void Pause();
    void Resume();
    void Stop();

    // The scanner's listener calls this when the scanner says the scan is done.
    void NoteDone() { done_ = true; }

private:
    cScanDirectories& scanner_;
    bool running_ = false;
    bool stopping_ = false;
    bool done_ = false;
};

} // namespace fernwick
