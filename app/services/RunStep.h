// The window's handlers carry out each step on its own: a step that fails is
// skipped and the next one runs. What went wrong is written to the program's
// warning output, so that it reaches someone who can act on it.
//
// A step is a call that can fail by throwing: a read or a write of the
// settings store (cSettingsStore, whose failures come as std::exception), or
// std::filesystem converting a name (std::filesystem::filesystem_error). What is not a
// std::exception is no failure a step expects, and goes on to the caller.
#pragma once

#include <QtGlobal>

#include <exception>

namespace fernwick {

template <typename Step>
void RunStep(Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        qWarning("fernwick: a step was skipped: %s", e.what());
    }
}

} // namespace fernwick
