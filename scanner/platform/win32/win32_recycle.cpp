// The Recycle Bin through the Shell. IFileOperation with FOFX_RECYCLEONDELETE
// is the way on Windows: its progress sink is asked before each deletion and
// learns the item it made in the Recycle Bin. SHFileOperationW is the way where
// IFileOperation cannot recycle (Wine answers E_NOTIMPL to all of it).
#include "win32_recycle.h"

#include "win32_support.h"

#include <windows.h>

#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <atomic>

namespace fernwick::platform::win32 {
namespace {

// An error for the caller: the Win32 error inside an HRESULT, or the HRESULT.
DWORD ErrorOf(HRESULT hr) {
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32)
        return HRESULT_CODE(hr);
    return static_cast<DWORD>(hr);
}

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_)
            p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return p_; }
    T* Get() const { return p_; }
    T** Out() { return &p_; }
    void** OutVoid() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// Listens to one deletion. A deletion the Shell means to do without the
// Recycle Bin (TSF_DELETE_RECYCLE_IF_POSSIBLE not set: no Recycle Bin on the
// drive, a file too large for it) is refused before it happens: the operation
// ends there, and the file stays.
class RecycleSink final : public IFileOperationProgressSink {
public:
    bool outright = false;
    bool deleted = false; // PostDeleteItem came
    HRESULT result = S_OK;
    std::wstring created;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IFileOperationProgressSink) {
            *out = static_cast<IFileOperationProgressSink*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the caller's stack, past the operation that holds it.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
        if (!(flags & TSF_DELETE_RECYCLE_IF_POSSIBLE)) {
            outright = true;
            return E_ABORT;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT hr, IShellItem* newlyCreated) override {
        deleted = true;
        result = hr;
        if (newlyCreated) {
            PWSTR path = nullptr;
            if (SUCCEEDED(newlyCreated->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path)
                created = path;
            ::CoTaskMemFree(path);
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

private:
    std::atomic<ULONG> references_{1};
};

Recycling Unusable(HRESULT hr) { return Recycling{Recycling::Result::Unusable, ErrorOf(hr)}; }

std::wstring Variable(const wchar_t* name) {
    const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring value(needed, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(n < needed ? n : 0);
    return value;
}

// Where Wine keeps its Recycle Bin: the files folder of the freedesktop.org
// Trash in $XDG_DATA_HOME (else ~/.local/share) on the Unix side.
std::wstring WineTrashFiles() {
    std::wstring data;
    if (const std::wstring xdg = Variable(L"XDG_DATA_HOME"); !xdg.empty() && xdg.front() == L'/')
        data = WineDosPath(Narrow(xdg));
    if (data.empty()) {
        // WINEHOMEDIR is the Unix home as an NT path: \??\Z:\home\user.
        std::wstring home = Variable(L"WINEHOMEDIR");
        if (home.rfind(L"\\??\\", 0) == 0)
            home.erase(0, 4);
        if (!home.empty())
            data = home + L"\\.local\\share";
    }
    if (data.empty())
        return {};
    if (data.back() != L'\\')
        data += L'\\';
    return data + L"Trash\\files";
}

// The user's SID as text (S-1-5-21-...), which names their folder in each
// volume's Recycle Bin.
std::wstring UserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    OwnedHandle held(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::wstring text;
    if (size > 0) {
        std::string buffer(size, '\0');
        if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            LPWSTR sid = nullptr;
            if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid) && sid)
                text = sid;
            if (sid)
                ::LocalFree(sid);
        }
    }
    held.Reset();
    return text;
}

bool EndsWith(std::wstring_view text, std::wstring_view suffix) {
    if (text.size() < suffix.size())
        return false;
    return ::CompareStringOrdinal(text.data() + text.size() - suffix.size(), static_cast<int>(suffix.size()),
                                  suffix.data(), static_cast<int>(suffix.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

ShellApartment::ShellApartment() {
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    initialised_ = SUCCEEDED(hr); // S_FALSE too: it must be balanced all the same
    usable_ = initialised_;       // RPC_E_CHANGED_MODE: the thread is multithreaded already
}

ShellApartment::~ShellApartment() {
    if (initialised_)
        ::CoUninitialize();
}

Recycling RecycleWithFileOperation(const std::wstring& path) {
    ComPtr<IFileOperation> operation;
    HRESULT hr =
        ::CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOperation, operation.OutVoid());
    if (FAILED(hr))
        return Unusable(hr);
    // No window, no question; FOFX_EARLYFAILURE ends the operation at the first
    // failure instead of going on. FOFX_RECYCLEONDELETE with FOF_ALLOWUNDO asks
    // for the Recycle Bin, and the sink refuses any deletion that would not
    // use it.
    hr = operation->SetOperationFlags(FOF_ALLOWUNDO | FOF_NO_UI | FOFX_RECYCLEONDELETE | FOFX_EARLYFAILURE);
    if (FAILED(hr))
        return Unusable(hr);
    RecycleSink sink;
    DWORD cookie = 0;
    hr = operation->Advise(&sink, &cookie);
    if (FAILED(hr))
        return Unusable(hr);
    ComPtr<IShellItem> item;
    hr = ::SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, item.OutVoid());
    if (FAILED(hr)) {
        operation->Unadvise(cookie);
        return Recycling{Recycling::Result::Refused, ErrorOf(hr)};
    }
    hr = operation->DeleteItem(item.Get(), nullptr);
    if (FAILED(hr)) {
        operation->Unadvise(cookie);
        return Unusable(hr);
    }
    hr = operation->PerformOperations();
    BOOL aborted = FALSE;
    operation->GetAnyOperationsAborted(&aborted);
    operation->Unadvise(cookie);
    if (sink.outright)
        return Recycling{Recycling::Result::Outright};
    if (sink.deleted && SUCCEEDED(sink.result)) {
        // No item in the Recycle Bin: the Shell deleted it outright after all.
        if (sink.created.empty())
            return Recycling{Recycling::Result::Deleted};
        return Recycling{Recycling::Result::Recycled, ERROR_SUCCESS, sink.created};
    }
    if (sink.deleted && FAILED(sink.result))
        return Recycling{Recycling::Result::Refused, ErrorOf(sink.result)};
    if (FAILED(hr))
        return Recycling{Recycling::Result::Refused, ErrorOf(hr)};
    return Recycling{Recycling::Result::Refused,
                     static_cast<DWORD>(aborted ? ERROR_CANCELLED : ERROR_CAN_NOT_COMPLETE)};
}

Recycling RecycleWithFileOperationW(const std::wstring& path) {
    // A list of paths, each ended by a NUL, the list by another.
    std::wstring from = path;
    from += L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NO_UI;
    const int result = ::SHFileOperationW(&operation);
    if (result != 0)
        return Recycling{Recycling::Result::Refused, static_cast<DWORD>(result)};
    if (operation.fAnyOperationsAborted)
        return Recycling{Recycling::Result::Refused, ERROR_CANCELLED};
    return Recycling{Recycling::Result::Recycled};
}

std::vector<RecycleBinFolder> RecycleBinFolders(const std::wstring& volumeRoot, const std::wstring& name) {
    std::vector<RecycleBinFolder> folders;
    std::wstring root = volumeRoot;
    if (!root.empty() && root.back() != L'\\')
        root += L'\\';
    // Wine has no $Recycle.Bin of its own: its Recycle Bin is the Unix side's
    // Trash, whatever the drive.
    if (UnderWine()) {
        if (const std::wstring files = WineTrashFiles(); !files.empty())
            folders.push_back({LongPath(Narrow(files)), name});
    } else if (const std::wstring sid = UserSid(); !sid.empty() && !root.empty()) {
        folders.push_back({LongPath(Narrow(root + L"$Recycle.Bin\\" + sid)), L"$R"});
    }
    return folders;
}

std::wstring RecycleInfoFile(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty())
        return {};
    const std::wstring slash = folder.back() == L'\\' ? L"" : L"\\";
    if (name.size() > 2 && name[0] == L'$' && (name[1] == L'R' || name[1] == L'r'))
        return folder + slash + L"$I" + name.substr(2);
    if (EndsWith(folder, L"\\files"))
        return folder.substr(0, folder.size() - 5) + L"info\\" + name + L".trashinfo";
    return {};
}

} // namespace fernwick::platform::win32
