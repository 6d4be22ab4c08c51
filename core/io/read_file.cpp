#include "core/io/read_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/io/native_path.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min stays a function
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quild::io {

namespace {

// The same wording as every other file error of the program: the system's text and its number.
Error systemError(int code, const std::error_category& category) {
    return Error::io(std::error_code(code, category).message() + " (os error " + std::to_string(code) + ")");
}

Error tooLarge(std::uint64_t size, std::uint64_t limit) {
    return Error{"ファイルが大きすぎます（" + sizeText(size) + "。読み込めるのは " + sizeText(limit) +
                 " までです）"};
}

Error tooLargeAfterGrowing(std::uint64_t limit) {
    return Error{"ファイルが大きすぎます（読み込めるのは " + sizeText(limit) + " までです）"};
}

// Room for the next read: the file's own size first, then doubling when it grows while being read,
// never past one byte over the limit (which is enough to tell that it is over).
std::size_t grownCapacity(std::size_t capacity, std::uint64_t limit) {
    constexpr std::size_t kFirst = 1 << 16;
    std::uint64_t next = capacity < kFirst ? kFirst : std::uint64_t{capacity} * 2;
    return static_cast<std::size_t>(std::min<std::uint64_t>(next, limit + 1));
}

// What `read` put into a string of its own.
template <class Read>
Result<std::string> intoString(Read read) {
    class StringTarget : public ReadTarget {
    public:
        char* room(std::size_t capacity, std::size_t) override {
            bytes.resize(capacity);  // keeps what is there
            return bytes.data();
        }
        std::string bytes;
    } target;
    auto size = read(target);
    if (!size) return size.error();
    target.bytes.resize(size.value());
    return std::move(target.bytes);
}

// Reads to the end through `readSome(into, n)`, starting with room for the size the file told.
template <class ReadSome>
Result<std::size_t> readToEnd(std::uint64_t expected, ReadTarget& target, std::uint64_t limit, ReadSome readSome) {
    std::size_t capacity = static_cast<std::size_t>(expected);
    char* data = target.room(capacity, 0);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            char probe;
            Result<std::size_t> got = readSome(&probe, 1);
            if (!got) return got.error();
            if (got.value() == 0) break;
            // The file grew while it was read (or is one of the system's files that tell no size).
            if (size + 1 > limit) return tooLargeAfterGrowing(limit);
            capacity = grownCapacity(capacity, limit);
            data = target.room(capacity, size);
            data[size++] = probe;
            continue;
        }
        Result<std::size_t> got = readSome(data + size, capacity - size);
        if (!got) return got.error();
        if (got.value() == 0) break;  // the file shrank
        size += got.value();
    }
    return size;
}

#ifdef _WIN32

Error lastError() { return systemError(static_cast<int>(::GetLastError()), std::system_category()); }

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// One read: the bytes read, 0 at the end of the file.
Result<std::size_t> readSome(HANDLE file, char* into, std::size_t n) {
    // ReadFile counts in DWORD: at most 1 GiB a call.
    DWORD got = 0;
    if (!::ReadFile(file, into, static_cast<DWORD>(std::min<std::size_t>(n, std::size_t{1} << 30)), &got, nullptr))
        return lastError();
    return static_cast<std::size_t>(got);
}

Result<std::size_t> readRegular(const std::string& path, ReadTarget& target, std::uint64_t limit) {
    const std::filesystem::path native = pathFromUtf8(path);
    // The kind first, by name: a folder cannot even be opened as a file, and a device or a pipe
    // should not be opened at all.
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Error{"ファイルではなくフォルダーです"};
    if (attributes & FILE_ATTRIBUTE_DEVICE) return Error{"ファイルではなくデバイスです"};
    // Others may go on reading, writing or renaming the file while it is read, as with any editor.
    Handle file(::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return lastError();
    // What was opened is what counts: the name may have been replaced in between.
    switch (::GetFileType(file.get())) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE: return Error{"ファイルではなく名前付きパイプです"};
    case FILE_TYPE_CHAR: return Error{"ファイルではなくデバイスです"};
    default: return Error{"通常のファイルではありません"};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return lastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Error{"ファイルではなくフォルダーです"};
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return lastError();
    const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
    if (bytes > limit) return tooLarge(bytes, limit);
    return readToEnd(bytes, target, limit, [&](char* into, std::size_t n) { return readSome(file.get(), into, n); });
}

#else

Error errnoError(int code) { return systemError(code, std::generic_category()); }

std::optional<Error> refusedKind(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return Error{"ファイルではなくフォルダーです"};
    if (S_ISFIFO(mode)) return Error{"ファイルではなく名前付きパイプです"};
    if (S_ISCHR(mode) || S_ISBLK(mode)) return Error{"ファイルではなくデバイスです"};
    if (S_ISSOCK(mode)) return Error{"ファイルではなくソケットです"};
    return Error{"通常のファイルではありません"};
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// One read, retried when a signal interrupts it: the bytes read, 0 at the end of the file.
Result<std::size_t> readSome(int fd, char* into, std::size_t n) {
    for (;;) {
        ssize_t got = ::read(fd, into, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return errnoError(errno);
    }
}

Result<std::size_t> readRegular(const std::string& path, ReadTarget& target, std::uint64_t limit) {
    const std::filesystem::path native = pathFromUtf8(path);
    // The kind first, by name: opening a device or a pipe can have effects of its own.
    struct stat named {};
    if (::stat(native.c_str(), &named) != 0) return errnoError(errno);
    if (auto refused = refusedKind(named.st_mode)) return *refused;
    if (static_cast<std::uint64_t>(named.st_size) > limit)
        return tooLarge(static_cast<std::uint64_t>(named.st_size), limit);
    // Non-blocking, so that a name swapped for a pipe in the meantime cannot hold the open.
    Descriptor fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return errnoError(errno);
    // What was opened is what counts.
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return errnoError(errno);
    if (auto refused = refusedKind(opened.st_mode)) return *refused;
    const auto bytes = static_cast<std::uint64_t>(opened.st_size);
    if (bytes > limit) return tooLarge(bytes, limit);
    // A regular file reads the same either way; plain reads keep it simple.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return readToEnd(bytes, target, limit, [&](char* into, std::size_t n) { return readSome(fd.get(), into, n); });
}

#endif

}  // namespace

Result<std::size_t> readRegularFile(const std::string& path, ReadTarget& target, std::uint64_t limit) {
    // A name with a NUL in it would be cut short by the system and read another file.
    if (path.find('\0') != std::string::npos) return Error{"ファイル名に使えない文字が含まれています"};
    return readRegular(path, target, limit);
}

Result<std::string> readRegularFile(const std::string& path, std::uint64_t limit) {
    return intoString([&](ReadTarget& target) { return readRegularFile(path, target, limit); });
}

Result<std::size_t> readDocumentFile(const std::string& path, ReadTarget& target, std::uint64_t limit) {
    // Watches where the bytes went, to look at them once they are all there.
    class Watched : public ReadTarget {
    public:
        explicit Watched(ReadTarget& inner) : inner_(inner) {}
        char* room(std::size_t capacity, std::size_t kept) override { return data = inner_.room(capacity, kept); }
        char* data = nullptr;

    private:
        ReadTarget& inner_;
    } watched(target);
    auto size = readRegularFile(path, watched, limit);
    if (!size) return size;
    if (auto wide = wideTextEncoding(std::string_view(watched.data, size.value())))
        return Error{notUtf8TextReason(*wide)};
    return size;
}

Result<std::string> readDocumentFile(const std::string& path, std::uint64_t limit) {
    return intoString([&](ReadTarget& target) { return readDocumentFile(path, target, limit); });
}

std::optional<std::string_view> wideTextEncoding(std::string_view bytes) noexcept {
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    // The marks; UTF-32 LE first, since its mark begins with that of UTF-16 LE.
    if (startsWith("\xFF\xFE\0\0"sv)) return "UTF-32 LE";
    if (startsWith("\0\0\xFE\xFF"sv)) return "UTF-32 BE";
    if (startsWith("\xFF\xFE"sv)) return "UTF-16 LE";
    if (startsWith("\xFE\xFF"sv)) return "UTF-16 BE";

    // Without a mark: a JSON text is mostly ASCII (its brackets, quotes, keys and spaces), and in
    // a wide encoding every ASCII character brings zero bytes at fixed places. UTF-8 text has no
    // zero byte at all.
    const std::string_view head = bytes.substr(0, 4096);
    if (head.find('\0') == std::string_view::npos) return std::nullopt;
    std::size_t zeros[4] = {};
    const std::size_t units = head.size() / 4;
    for (std::size_t i = 0; i < units * 4; ++i)
        if (head[i] == '\0') ++zeros[i % 4];
    // UTF-32: the top byte of every character is zero, and so is the next one for all but the
    // rare characters beyond U+FFFF.
    if (units > 0 && zeros[3] == units && zeros[2] * 4 >= units * 3 && zeros[0] < units) return "UTF-32 LE";
    if (units > 0 && zeros[0] == units && zeros[1] * 4 >= units * 3 && zeros[3] < units) return "UTF-32 BE";
    // UTF-16: the high byte of each ASCII character is zero, the low byte almost never.
    std::size_t even = 0, odd = 0;
    const std::size_t pairs = head.size() / 2;
    for (std::size_t i = 0; i < pairs * 2; ++i)
        if (head[i] == '\0') ++(i % 2 ? odd : even);
    // (A stray zero byte or two in UTF-8 is a broken file, not another encoding.)
    if (odd > 2 && odd * 8 >= pairs && even * 4 < odd) return "UTF-16 LE";
    if (even > 2 && even * 8 >= pairs && odd * 4 < even) return "UTF-16 BE";
    return std::nullopt;
}

std::string notUtf8TextReason(std::string_view encoding) {
    return "UTF-8 のテキストではありません（" + std::string(encoding) +
           " で保存されているようです）。UTF-8 で保存し直してください";
}

std::string sizeText(std::uint64_t bytes) {
    struct Unit {
        std::uint64_t size;
        const char* name;
    };
    for (Unit unit : {Unit{std::uint64_t{1} << 30, "GiB"}, Unit{1 << 20, "MiB"}, Unit{1 << 10, "KiB"}}) {
        if (bytes < unit.size) continue;
        // One decimal, none when it is zero: "1 GiB", "1.5 GiB". Rounded up, so that a file just
        // over the limit never reads as the limit itself.
        std::uint64_t whole = bytes / unit.size;
        std::uint64_t tenth = (bytes % unit.size * 10 + unit.size - 1) / unit.size;
        if (tenth == 10) ++whole, tenth = 0;
        std::string text = std::to_string(whole);
        if (tenth) text += "." + std::to_string(tenth);
        return text + " " + unit.name;
    }
    return std::to_string(bytes) + " バイト";
}

}  // namespace quild::io
