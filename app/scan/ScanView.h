// cScanView: what the window shows of a running scan. The counters on the Scan
// page (folders entered, files found), the byte total, the folder being walked,
// and the found rows of both lists.
//
// The walk finds files far faster than anyone can read them: it tells this view
// of each file and folder, and the view brings the lists and labels up to date
// at a pace a person can follow, not once per event (Flush).
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QTableView;

namespace fernwick {

class FoundFilesModel;

class cScanView {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The controls the view writes; the window owns them.
    struct Controls {
        QTableView* scanList = nullptr; // ListView2, on the Scan page
        FoundFilesModel* scanRows = nullptr;
        QTableView* results = nullptr; // ListView1, on the Result page
        FoundFilesModel* resultRows = nullptr;
        QLabel* folder = nullptr;  // FindPath
        QLabel* folders = nullptr; // NUMFOLDERS
        QLabel* files = nullptr;   // NUMFILES
    };

    // At most this often are the lists and labels brought up to date while a
    // scan runs.
    static constexpr std::chrono::milliseconds kInterval{100};

    // The clock paces the flushes; tests step it by hand.
    cScanView(const Controls& controls, Clock clock);

    // A new scan: the counters at zero and shown so at once (a scan that finds
    // nothing would otherwise show the last one's), the time from now.
    void Begin();
    // A found file of `size` bytes, and a folder entered (the scanner's count
    // of them so far).
    void AddFile(int64_t size);
    void EnterFolder(const std::string& path, int32_t foldersSoFar);
    // A removal or an undo changed what the found files hold.
    void AddBytes(double bytes) { bytes_ += bytes; }

    // Says `text` in the line that shows the folder being walked, in place of
    // a folder still waiting to be shown.
    void SayInFolderLine(const QString& text);

    // Hands what the walk found since the last flush to the lists and counters:
    // at most once per kInterval unless `now`.
    void Flush(bool now);

    double Bytes() const { return bytes_; }
    int32_t Files() const { return files_; }
    // The time since Begin, on a clock that never goes back.
    std::chrono::duration<float> Elapsed() const;

private:
    Controls c_;
    Clock clock_;
    double bytes_ = 0;
    int32_t files_ = 0;
    int32_t folders_ = 0;
    std::string folderShown_;
    bool countersDirty_ = false;
    bool folderDirty_ = false;
    std::chrono::steady_clock::time_point lastFlush_{};
    std::chrono::steady_clock::time_point started_{};
};

} // namespace fernwick
