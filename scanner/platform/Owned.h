// The one owned-handle type of the platform layer: a POSIX descriptor, a Win32
// HANDLE or a Win32 find handle, each with its own way back to the system.
// Declared without the system's headers, so that the neutral classes of
// Platform.h and Removal.h can hold one by value and keep their moves and
// destructors the compiler's.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "scanner/platform/ is private to the scanner library; include the scanner's public headers instead"
#endif

#include <cstdint>
#include <utility>

namespace fernwick::platform {

// Owns one handle of the kind `Traits` describes: Traits::Value, the value that
// owns nothing (Traits::None()), and Traits::Close, which gives a handle back:
// 0 or the system's error number. Closing is never retried: the handle is gone
// either way, and a second try could close one that another thread just got.
template <typename Traits>
class Owned {
public:
    using Value = typename Traits::Value;

    Owned() = default;
    explicit Owned(Value value) noexcept : value_(value) {}
    ~Owned() { Reset(); }
    Owned(Owned&& other) noexcept : value_(other.Release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Value Get() const { return value_; }
    bool Valid() const { return value_ != Traits::None(); }
    // Hands the handle over to the caller, who closes it.
    Value Release() noexcept { return std::exchange(value_, Traits::None()); }
    // Closes the handle held, if any, and holds `value` instead.
    void Reset(Value value = Traits::None()) noexcept {
        const Value old = std::exchange(value_, value);
        if (old != Traits::None())
            Traits::Close(old);
    }
    // Closes the handle held now: 0, or the system's error number for a close
    // that failed (a write that a network file system reports only then).
    int Close() noexcept {
        const Value old = Release();
        return old != Traits::None() ? Traits::Close(old) : 0;
    }

private:
    Value value_ = Traits::None();
};

#ifdef _WIN32
// HANDLE is void* in <windows.h>; INVALID_HANDLE_VALUE is -1 as a pointer.
struct HandleTraits {
    using Value = void*;
    static Value None() noexcept { return reinterpret_cast<void*>(intptr_t{-1}); }
    static int Close(Value handle) noexcept; // CloseHandle
};
// A handle of FindFirstFileExW: the same values, given back by FindClose.
struct FindTraits {
    using Value = void*;
    static Value None() noexcept { return HandleTraits::None(); }
    static int Close(Value handle) noexcept; // FindClose
};
using OwnedHandle = Owned<HandleTraits>;
using FindHandle = Owned<FindTraits>;
#else
struct DescriptorTraits {
    using Value = int;
    static constexpr Value None() noexcept { return -1; }
    static int Close(Value fd) noexcept; // close
};
using Fd = Owned<DescriptorTraits>;
#endif

} // namespace fernwick::platform
