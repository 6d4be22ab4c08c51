/*
 * Reads a path's size, modification time, identity and whether it is a plain file, with one
 * implementation for Windows and one for POSIX, both following symbolic links. A path with nothing
 * at its end gives an empty optional rather than an error. Any other failure becomes an I/O error
 * built from the system's code by systemError.
 */
#include "core/io/file_info.h"

#include <cerrno>
#include <system_error>

#include "core/io/native_path.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace quild {

namespace {

// Joins the category's message for the code with the raw number, as "<message> (os error 5)".
Error systemError(int code, const std::error_category& category) {
    return Error::io(std::error_code(code, category).message() + " (os error " + std::to_string(code) + ")");
}

}  // namespace

#ifdef _WIN32

Result<std::optional<FileInfo>> fileInfo(const std::string& utf8Path) {
    // Opening with no access rights reads the attributes of any file, even one another program
    // holds open; FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well.
    HANDLE handle = ::CreateFileW(pathFromUtf8(utf8Path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::optional<FileInfo>();
        return systemError(static_cast<int>(code), std::system_category());
    }
    BY_HANDLE_FILE_INFORMATION data{};
    BOOL got = ::GetFileInformationByHandle(handle, &data);
    // Read before GetFileType and CloseHandle, which may overwrite the last error.
    DWORD code = ::GetLastError();
    DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    if (!got) return systemError(static_cast<int>(code), std::system_category());

    FileInfo info;
    // High and low halves joined: high 1 and low 0 give 4294967296 bytes.
    info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // FILETIME counts 100 ns steps since 1601; only differences matter here.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    info.modifiedNs = static_cast<std::int64_t>(ticks) * 100;
    info.identity = {data.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow};
    // A disk handle that is not a folder counts as plain, since backup semantics lets folders open
    // too.
    info.regular = type == FILE_TYPE_DISK && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    return std::optional<FileInfo>(info);
}

#else

Result<std::optional<FileInfo>> fileInfo(const std::string& utf8Path) {
    struct stat st {};
    // stat follows links, so a dangling link fails with ENOENT and yields nullopt.
    if (::stat(pathFromUtf8(utf8Path).c_str(), &st) != 0) {
        // A file where a folder of the path should be: nothing can be below it.
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<FileInfo>();
        return systemError(errno, std::generic_category());
    }
    FileInfo info;
    info.size = static_cast<std::uint64_t>(st.st_size);
#if defined(__APPLE__)
    // Seconds and nanoseconds are folded into one count, so 2 s plus 5 ns gives 2000000005.
    info.modifiedNs = static_cast<std::int64_t>(st.st_mtimespec.tv_sec) * 1'000'000'000 + st.st_mtimespec.tv_nsec;
#else
    info.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
#endif
    info.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    info.regular = S_ISREG(st.st_mode);
    return std::optional<FileInfo>(info);
}

#endif

}  // namespace quild
