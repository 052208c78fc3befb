// The window's handlers carry out each step on its own: a step that fails is
// skipped without a word and the next one runs.
#pragma once

namespace fernwick {

template <typename Step>
void RunStep(Step&& step) {
    try {
        step();
    } catch (...) {
    }
}

} // namespace fernwick
