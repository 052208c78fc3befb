// The window tests share one QApplication, on the offscreen platform unless the
// caller chose another.
#include "WindowStyle.h"
#include "window_support.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery at build time) needs no window system.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    fernwick::testing::UseTestFonts(argv[0]);
    // The user's data folder, and with it the Trash and the journal of the last
    // removal, are the tests' own (on Windows the journal's: Wine keeps the
    // Recycle Bin in the XDG_DATA_HOME that ctest gives its Unix side).
    QTemporaryDir data;
    fernwick::testing::MakeWineDataHome();
    if (!fernwick::testing::OnWindows())
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    else
        qputenv("LOCALAPPDATA", data.path().toLocal8Bit());
    QApplication app(argc, argv);
    fernwick::UseWindowStyle();
    return RUN_ALL_TESTS();
}
