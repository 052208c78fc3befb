// The window's handlers carry out each step on its own: a step that fails is
// skipped and the next one runs. What went wrong is written to the program's
// warning output, so that it reaches someone who can act on it.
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
    } catch (...) {
        qWarning("fernwick: a step was skipped: an unknown exception");
    }
}

} // namespace fernwick
