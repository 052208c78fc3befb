// "Scan All Drives by Type" on Windows: the window walks every drive of the
// kinds ticked and no other, the drives as Windows names their kinds. Wine's
// mount manager makes a drive of each kind, each one a folder of the test's.
#include "window_support.h"

#include "WineSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>

#include <fstream>
#include <map>

namespace fernwick::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(WindowTest, ScanAllDrivesWalksTheDrivesOfTheTickedKindsAndNoOther) {
    if (!test::UnixPath(L"C:\\"))
        GTEST_SKIP() << "drives of every kind are made through Wine's mount manager";
    // Hard disks stay unticked: Wine's Z: is the whole Unix file system.
    const std::pair<UINT, const char*> kinds[] = {
        {DRIVE_REMOVABLE, "removable"}, {DRIVE_CDROM, "cdrom"}, {DRIVE_RAMDISK, "ram"}, {DRIVE_REMOTE, "remote"}};
    const auto letters = test::FreeLetters(std::size(kinds), L'S'); // the scanner's tests take M on
    ASSERT_EQ(letters.size(), std::size(kinds));
    QTemporaryDir dir;
    test::WineDrives wine;
    std::map<QString, QString> kindOfDrive;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const fs::path folder = fs::path(dir.path().toStdU16String()) / kinds[i].second;
        fs::create_directories(folder / "sub");
        std::ofstream(folder / (std::string("fernwick-") + kinds[i].second + ".tmp")) << "x";
        std::ofstream(folder / "sub" / (std::string("fernwick-") + kinds[i].second + "-deep.tmp")) << "x";
        ASSERT_TRUE(wine.Add(letters[i], kinds[i].first, folder)) << kinds[i].second;
        kindOfDrive[QString(QChar(letters[i])) + QLatin1Char(':')] = QLatin1String(kinds[i].second);
    }
    // Removable and RAM disks ticked; CD-ROMs, network and hard disks not.
    Find<QCheckBox>("Check3")->setChecked(true);
    Find<QCheckBox>("Check4")->setChecked(false);
    Find<QCheckBox>("Check5")->setChecked(true);
    Find<QCheckBox>("Check6")->setChecked(false);
    Find<QCheckBox>("Check7")->setChecked(false);
    Find<QCheckBox>("Check8")->setChecked(true);
    Find<QPushButton>("Command8")->click();
    ASSERT_TRUE(WaitUntil([&] { return Find<QPushButton>("Command8")->isEnabled(); }));

    std::map<QString, QStringList> found; // kind -> names
    QAbstractItemModel* results = Find<QTableView>("ListView1")->model();
    for (int r = 0; r < results->rowCount(); ++r) {
        const QString folder = results->index(r, 2).data().toString();
        const QString name = results->index(r, 1).data().toString();
        if (!name.startsWith(QLatin1String("fernwick-")))
            continue;
        const auto kind = kindOfDrive.find(folder.left(2));
        ASSERT_NE(kind, kindOfDrive.end()) << folder.toStdString();
        found[kind->second] << name;
    }
    for (auto& [kind, names] : found)
        names.sort();
    const std::map<QString, QStringList> expected = {
        {"ram", {"fernwick-ram-deep.tmp", "fernwick-ram.tmp"}},
        {"removable", {"fernwick-removable-deep.tmp", "fernwick-removable.tmp"}}};
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace fernwick::testing
