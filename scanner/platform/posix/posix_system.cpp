// Drives, special folders, the current directory, the arguments, the system's
// error texts and local time on POSIX.
#include "Platform.h"
#include "PlatformRemoval.h"
#include "posix_support.h"

#include "Account.h"
#include "Drives.h"
#include "ProgramArguments.h"
#include "SpecialFolder.h"
#include "StopSignals.h"
#include "SystemError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fernwick::platform {

SystemCalls systemCalls;

int DescriptorTraits::Close(int fd) noexcept { return ::close(fd) == 0 ? 0 : errno; }

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolderOfAccount() {
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// A folder from ~/.config/user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop"), or
// `fallback` below the home folder when the file does not name it.
std::string XdgUserFolder(const std::string& key, const char* fallback) {
    const std::string home = HomeFolder();
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return home + "/" + fallback;
}

bool OneOf(const std::string& s, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (s == item)
            return true;
    return false;
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A block device counts as removable when the kernel says so for the disk (or the
// disk a partition belongs to), or when it hangs off USB.
bool IsRemovable(const std::string& deviceRoot, unsigned major, unsigned minor) {
    const std::string link = deviceRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    char resolved[PATH_MAX];
    if (!::realpath(link.c_str(), resolved))
        return false;
    std::string dev = resolved;
    if (dev.find("/usb") != std::string::npos)
        return true;
    if (ReadFirstLine(dev + "/removable") == "1")
        return true;
    const auto slash = dev.rfind('/');
    return slash != std::string::npos && ReadFirstLine(dev.substr(0, slash) + "/removable") == "1";
}

bool IsBlockDevice(const std::string& deviceRoot, unsigned major, unsigned minor) {
    struct stat st;
    const std::string link = deviceRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    return ::stat(link.c_str(), &st) == 0;
}

int32_t KindBit(const std::string& fsType, const std::string& source, unsigned major, unsigned minor,
                const std::string& deviceRoot) {
    if (OneOf(fsType, {"iso9660", "udf"}))
        return kCdRomDrive;
    if (OneOf(fsType, {"tmpfs", "ramfs"}))
        return kRamDiskDrive;
    if (OneOf(fsType, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "ceph", "glusterfs", "davfs"}))
        return kNetworkDrive;
    if (OneOf(fsType, {"squashfs", "overlay", "autofs", "proc", "sysfs", "devtmpfs", "devpts"}))
        return 0;
    // btrfs and a few others report an anonymous device number; the source names the
    // block device then.
    if (major == 0 && source.rfind("/dev/", 0) == 0) {
        struct stat st;
        if (::stat(source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            major = ::major(st.st_rdev);
            minor = ::minor(st.st_rdev);
        }
    }
    if (major == 0)
        return 0;
    if (IsBlockDevice(deviceRoot, major, minor))
        return IsRemovable(deviceRoot, major, minor) ? kRemovableDrive : kHardDiskDrive;
    return source.rfind("/dev/", 0) == 0 ? kHardDiskDrive : 0;
}

std::string WithoutTrailingSeparators(std::string path) {
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string EnvironmentValue(const std::string& name) { return Env(name.c_str()); }

std::string HomeFolder() { return HomeFolderOfAccount(); }

std::string CurrentDirectory() {
    std::string buf(4096, '\0');
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

namespace {

// A character's other case by the locale's rules; the character itself where a
// wchar_t cannot hold it or the locale knows no other case for it.
template <typename Change>
char32_t OtherCase(char32_t c, Change change) {
    if constexpr (sizeof(wchar_t) < 4) {
        if (c > 0xFFFF)
            return c;
    }
    const auto changed = static_cast<char32_t>(change(static_cast<wint_t>(c)));
    return changed ? changed : c;
}

} // namespace

std::string ResolvedPath(const std::string& path) {
    char* resolved = ::realpath(path.empty() ? "/" : path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool FolderIdentityOf(const std::string& path, uint64_t& device, uint64_t& inode) {
    struct stat st;
    if (::stat(path.empty() ? "/" : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

std::vector<std::string> SystemFolders() {
    std::vector<std::string> folders = {"/usr", "/etc", "/boot", "/opt", "/var", "!/var/tmp", "/bin", "/sbin"};
    // Which /lib folders there are depends on the system's architectures.
    for (const char* lib : {"/lib", "/lib32", "/lib64", "/libx32"}) {
        struct stat st;
        if (::lstat(lib, &st) == 0)
            folders.emplace_back(lib);
    }
    for (const char* folder : {"/snap", "/proc", "/sys", "/dev"})
        folders.emplace_back(folder);
    return folders;
}

char32_t UpperCase(char32_t c) {
    return OtherCase(c, [](wint_t w) { return std::towupper(w); });
}

char32_t LowerCase(char32_t c) {
    return OtherCase(c, [](wint_t w) { return std::towlower(w); });
}

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

int HandleLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

int DefaultThreads(const std::string& root) {
    // A process held to some cores (taskset, a container's share) has those.
    const int n = UsableCores();
    // Beyond the cores, threads only help while they wait for the device: a
    // disk that seeks orders a few reads at once to its advantage, a solid
    // state disk serves many (on two cores, 12 threads read a cold tree of a
    // million entries in 0.85 of the time 8 take).
    const int solid = std::clamp(6 * n, 4, 12), seeking = 4;
    struct stat st;
    if (::stat(root.empty() ? "/" : root.c_str(), &st) != 0 || major(st.st_dev) == 0) {
        // Memory, the network or a layered file system: threads beyond the
        // cores only share them.
        return std::clamp(2 * n, 2, 8);
    }
    // A partition's queue lies with its disk's. Virtual disks say they seek
    // whatever lies behind them.
    const std::string block =
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    for (const char* disk : {"", "/.."}) {
        std::ifstream in(block + disk + "/queue/rotational");
        int rotational = 0;
        if (!(in >> rotational))
            continue;
        std::error_code ec;
        const std::string driver =
            std::filesystem::read_symlink(block + disk + "/device/driver", ec).filename().string();
        const bool virtualDisk = driver == "virtio_blk" || driver == "vbd" || driver == "xen_vbd";
        return rotational && !virtualDisk ? seeking : solid;
    }
    return solid;
}

std::string SpecialFolderPath(int32_t code) {
    switch (code) {
    case kDesktopFolder: return XdgUserFolder("XDG_DESKTOP_DIR", "Desktop");
    case kDocumentsFolder: return XdgUserFolder("XDG_DOCUMENTS_DIR", "Documents");
    case kStartupFolder: return HomeFolder() + "/.config/autostart";
    case kStartMenuFolder: return HomeFolder() + "/.local/share/applications";
    case kFontsFolder: return "/usr/share/fonts";
    case kAllUsersStartMenuFolder: return "/usr/share/applications";
    case kAllUsersStartupFolder: return "/etc/xdg/autostart";
    case kProgramFilesFolder: {
        std::string pf = Env("ProgramFiles");
        return pf.empty() ? "/opt" : pf;
    }
    case kTemporaryFolder: {
        std::string tmp = Env("TMPDIR");
        if (tmp.empty())
            tmp = "/tmp";
        if (tmp.size() > 1 && tmp.back() == '/')
            tmp.pop_back();
        return tmp;
    }
    default: return {};
    }
}

std::optional<std::vector<Drive>> ListDrives(const std::string& mountTable, const std::string& deviceRoot) {
    std::ifstream in(mountTable);
    if (!in)
        return std::nullopt;
    std::vector<Drive> drives;
    std::string line;
    while (std::getline(in, line)) {
        MountLine mount;
        if (!ParseMountLine(line, mount))
            continue;
        Drive d;
        d.name = mount.mountPoint;
        d.root = WithoutTrailingSeparators(d.name);
        d.kindBit = KindBit(mount.type, mount.source, mount.major, mount.minor, deviceRoot);
        // A mount point mounted over again shows only the last mount: that one is
        // what a walk of the path sees.
        std::erase_if(drives, [&](const Drive& other) { return other.name == d.name; });
        drives.push_back(std::move(d));
    }
    if (in.bad())
        return std::nullopt;
    return drives;
}

std::vector<Drive> DrivesFromLetters(const std::string& letters) {
    std::vector<Drive> drives;
    std::size_t start = 0;
    while (start <= letters.size()) {
        std::size_t bar = letters.find('|', start);
        if (bar == std::string::npos)
            bar = letters.size();
        std::string name = letters.substr(start, bar - start);
        if (!name.empty())
            drives.push_back(Drive{name, WithoutTrailingSeparators(name), 0});
        start = bar + 1;
    }
    return drives;
}

bool CLocalTime(int64_t seconds, std::tm& local, long& offset) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    if (!::localtime_r(&t, &local))
        return false;
    offset = local.tm_gmtoff;
    return true;
}

bool ToLocalTime(const TimeStamp& stamp, LocalTime& out) {
    if (!stamp.valid)
        return false;
    const time_t t = static_cast<time_t>(stamp.seconds);
    struct tm tm;
    if (!::localtime_r(&t, &tm))
        return false;
    out = LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

} // namespace fernwick::platform

namespace fernwick {

std::string AccountName() {
    passwd entry;
    passwd* found = nullptr;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_name ? std::string(found->pw_name) : std::string();
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string ProgramFolder() {
    // The kernel's link to the file the process runs, links on the way
    // resolved: argv[0] may be a bare name found on the PATH, or a link.
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !program.is_absolute())
        return {};
    return program.parent_path().string();
}

namespace {

// Set by the handler, read by the run: a lock-free atomic is safe to store to
// from a signal handler.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void NoteStopSignal(int number) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, number);
}

} // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so that a signal in the middle of a write or a rename does
    // not make it fail: the file in hand finishes. Caught once: a second one
    // ends the program at once, for a run that seems stuck.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // A reader of standard output that went away sends one with every write
    // that follows, the run's last words on standard error's behalf included:
    // it stays caught, and each such write fails with EPIPE instead.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

int StopSignal() { return stopSignal.load(); }

void NoteStop(int number) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, number);
}

int BrokenPipeSignal() { return SIGPIPE; }

std::string SystemErrorText(int error) {
    const char* text = std::strerror(error);
    return text && *text ? std::string(text) : "error " + std::to_string(error);
}

} // namespace fernwick

namespace fernwick::platform {

std::string UserDataHome() {
    // Only an absolute $XDG_DATA_HOME counts: a relative one would name
    // another folder from each current folder. Otherwise ~/.local/share.
    if (const std::string data = Env("XDG_DATA_HOME"); !data.empty() && data.front() == '/')
        return data;
    const std::string home = HomeFolder();
    return home.empty() ? home : home + "/.local/share";
}

std::string UserConfigHome() {
    if (const std::string config = Env("XDG_CONFIG_HOME"); !config.empty() && config.front() == '/')
        return config;
    const std::string home = HomeFolder();
    return home.empty() ? home : home + "/.config";
}

std::string LocalDateTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    if (!::localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0)
        return "1970-01-01T00:00:00";
    return text;
}

} // namespace fernwick::platform
