/*
 * Runs waiting Qt events during long work, at most once per kInterval.
 */
#include "WindowMessagePump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace fernwick {

cWindowMessagePump::cWindowMessagePump(Clock clock) : clock_(std::move(clock)) {}

void cWindowMessagePump::RunPending() {
    const auto now = clock_();
    // A zero time point means no pass yet, so the first call is never held back.
    if (lastPass_ != std::chrono::steady_clock::time_point{} && now - lastPass_ < kInterval)
        return;
    lastPass_ = now;
    QCoreApplication::processEvents();
}

void cWindowMessagePump::WaitForMore() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    lastPass_ = clock_();
}

} // namespace fernwick
