/*
 * Drives one scan at a time and reports where it stands. Run stays inside BeginScanning for the
 * whole walk, while the other calls arrive nested within it and talk to it through the scanner and
 * the flags; done_, set by NoteDone, decides the outcome.
 */
#include "ScanControl.h"

namespace fernwick {

cScanControl::State cScanControl::Current() const {
    if (!running_)
        return State::Idle;
    // Tested before Paused, so a paused scan that was stopped counts as stopping.
    if (stopping_)
        return State::Stopping;
    if (scanner_.Paused())
        return State::Paused;
    return State::Scanning;
}

cScanControl::Outcome cScanControl::Run(const ScanSettings& settings) {
    if (running_)
        return Outcome::Busy;
    settings.ApplyTo(scanner_);
    // Resets the flags on every way out, including exceptions not caught below.
    struct Running {
        cScanControl& c;
        explicit Running(cScanControl& control) : c(control) {
            c.running_ = true;
            c.stopping_ = false;
            c.done_ = false;
        }
        ~Running() {
            c.running_ = false;
            c.stopping_ = false;
        }
    } running(*this);
    try {
        scanner_.BeginScanning();
    } catch (const cScanError& e) {
        // An error after the scan was reported done does not change the outcome.
        if (!done_)
            return e.Number() == cScanError::kNoDriveList ? Outcome::NoDriveList : Outcome::NotFound;
    }
    return done_ ? Outcome::Done : Outcome::NotFound;
}

void cScanControl::Pause() {
    if (Current() == State::Scanning)
        scanner_.PauseScanning();
}

void cScanControl::Resume() { scanner_.ResumeScanning(); }

void cScanControl::Stop() {
    // Harmless when nothing runs: the scanner forgets a stop when a scan begins.
    scanner_.CancelScanning();
    if (running_)
        stopping_ = true;
}

} // namespace fernwick
