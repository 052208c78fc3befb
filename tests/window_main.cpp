// The window tests share one QApplication, on the offscreen platform unless the
// caller chose another.
#include "WindowStyle.h"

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
    // The offscreen platform of Windows reads its fonts from one folder of font
    // files, which ctest names (Wine hands no QT_ variable on to the program).
    if (qEnvironmentVariableIsSet("FERNWICK_TEST_FONTS") && !qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", qgetenv("FERNWICK_TEST_FONTS"));
    // The user's data folder, and with it the Trash and the journal of the last
    // removal, are the tests' own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QApplication app(argc, argv);
    fernwick::UseWindowStyle();
    return RUN_ALL_TESTS();
}
