// The window's answer to the scanner's cMessagePump: while a scan runs on the
// window's thread, clicks, repaints and timers get their turn between directory
// entries.
#pragma once

#include "cScanDirectories.h"

#include <QEventLoop>

#include <chrono>
#include <functional>

namespace fernwick {

class cWindowMessagePump final : public cMessagePump {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long the walk runs between two passes over the pending events.
    static constexpr std::chrono::milliseconds kInterval{15};

    // The clock is a parameter so that tests can step it.
    explicit cWindowMessagePump(Clock clock = &std::chrono::steady_clock::now);

    // Runs the pending events, but only when at least kInterval has passed since
    // the last pass: asking Qt whether anything waits costs far more than a
    // clock read, and RunPending is called before every directory entry.
    void RunPending() override;
    // Blocks until at least one event has arrived and runs it; a paused walk
    // calls this in a loop, so pausing burns no processor time.
    void WaitForMore() override;

    // True while events run inside RunPending or WaitForMore, that is, below a
    // walk that is still on the stack.
    bool Dispatching() const { return depth_ > 0; }

    // Runs right before each pass over the pending events: the window hands what
    // the walk found since the last pass to its views here, once per pass.
    void SetBeforePass(std::function<void()> hook) { beforePass_ = std::move(hook); }

private:
    void Dispatch(QEventLoop::ProcessEventsFlags flags);

    Clock clock_;
    std::function<void()> beforePass_;
    std::chrono::steady_clock::time_point lastPass_{};
    int depth_ = 0;
};

} // namespace fernwick
