/*
 * Gives Qt's events a turn during a long walk on the window's thread, paced by kInterval in
 * RunPending and blocking in WaitForMore, while depth_ counts the passes still on the stack.
 */
#include "WindowMessagePump.h"

#include <QCoreApplication>

namespace fernwick {

cWindowMessagePump::cWindowMessagePump(Clock clock) : clock_(std::move(clock)) {}

void cWindowMessagePump::RunPending() {
    const auto now = clock_();
    if (lastPass_ != std::chrono::steady_clock::time_point{} && now - lastPass_ < kInterval)
        return;
    lastPass_ = now;
    Dispatch(QEventLoop::AllEvents);
}

void cWindowMessagePump::WaitForMore() {
    Dispatch(QEventLoop::WaitForMoreEvents);
    lastPass_ = clock_();
}

void cWindowMessagePump::Dispatch(QEventLoop::ProcessEventsFlags flags) {
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        // Runs on an exception too, so depth_ is balanced however the pass ends.
        ~Nesting() { --depth; }
    } nesting(depth_);
    if (beforePass_)
        beforePass_();
    QCoreApplication::processEvents(flags);
}

} // namespace fernwick
