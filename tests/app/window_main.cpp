// The window tests share one QApplication, on the offscreen platform unless the
// caller chose another.
#include "WindowStyle.h"
#include "window_support.h"

#include <QApplication>
#include <QFile>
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
    // removal, are the tests' own: on Windows the journal each window is given,
    // and under Wine its Recycle Bin (else in the XDG_DATA_HOME that ctest
    // gives its Unix side, on the prefix's drive C:).
    QTemporaryDir data;
    // Nor do the user's own catalogues of leftover kinds count: the tests'
    // configuration folder is theirs too.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    fernwick::testing::MakeWineDataHome();
    const fernwick::testing::DataHomeAt home(data.path());
    fernwick::testing::RunJournal() = home.JournalFile();
    QApplication app(argc, argv);
    fernwick::UseWindowStyle();
    return RUN_ALL_TESTS();
}
