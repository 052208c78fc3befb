#pragma once

#include <stdexcept>
#include <string>

namespace fernwick {

// The two ways BeginScanning fails: 17 (no list of drives) and 76 (a root folder
// does not exist while ErrorOnFail is set).
class cScanError : public std::runtime_error {
public:
    static constexpr int kNoDriveList = 17;
    static constexpr int kPathNotFound = 76;

    cScanError(int number, const std::string& path)
        : std::runtime_error(Describe(number, path)), number_(number), path_(path) {}

    int Number() const noexcept { return number_; }
    const std::string& Path() const noexcept { return path_; }

private:
    static std::string Describe(int number, const std::string& path) {
        if (number == kNoDriveList)
            return "the list of drives could not be read from " + path;
        return "path not found: " + path;
    }

    int number_;
    std::string path_;
};

} // namespace fernwick
