// The look every Fernwick window is drawn in. The program's main and the tests
// both call this right after creating the application object.
#pragma once

namespace fernwick {

// The window is laid out to the pixel; Fusion draws its controls the same on
// every desktop, so what fits here fits there.
void UseWindowStyle();

} // namespace fernwick
