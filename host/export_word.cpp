#include "host/export_word.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "core/json/text.h"
#include "core/json/write.h"
#include "host/paths.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>  // GetModuleFileNameW, GetFileAttributesW
#include <process.h>
#include <cstdio>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quild::host {

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr const char* kExporterName = "olvenpress_v3.exe";
const fs::path kVenvPython = fs::path(".venv") / "Scripts" / "python.exe";
#else
constexpr const char* kExporterName = "olvenpress_v3";
const fs::path kVenvPython = fs::path(".venv") / "bin" / "python";
#endif

std::string systemMessage(int code) {
    return std::error_code(code, std::generic_category()).message() + " (os error " +
           std::to_string(code) + ")";
}

// Something that can be queried after following links: a file or a folder.
bool pathExists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// An environment variable that is set, valid UTF-8 and not empty.
std::optional<fs::path> variablePath(const ExporterSearch& search, const char* name) {
    std::optional<std::string> value = search.environment(name);
    if (!value || value->empty() || !json::isValidUtf8(*value)) return std::nullopt;
    return pathFromUtf8(*value);
}

QString qtPath(const fs::path& path) { return QString::fromStdString(utf8FromPath(path)); }

long long processId() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<long long>(::getpid());
#endif
}

long long nanosecondsNow() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return ns < 0 ? 0 : ns;
}

// Writes the request in the compact, byte-sorted form. The file is created exclusively and
// readable by its owner only, so a file or link planted under the predictable name is never
// followed or overwritten.
Result<std::string> writeRequestFile(const fs::path& path, const json::Value& request) {
#if defined(_WIN32)
    std::FILE* file = _wfopen(path.c_str(), L"wbx");
    if (!file) return Error{systemMessage(errno)};
    struct Sink : json::ByteSink {
        std::FILE* f;
        bool write(std::string_view b) override { return std::fwrite(b.data(), 1, b.size(), f) == b.size(); }
    } sink;
    sink.f = file;
    bool ok = json::writeCompactSorted(request, sink);
    int code = errno;
    if (std::fclose(file) != 0 && ok) ok = false, code = errno;
    if (!ok) return Error{systemMessage(code ? code : EIO)};
    return std::string();
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) return Error{systemMessage(errno)};
    struct Sink : json::ByteSink {
        int fd;
        int error = 0;
        bool write(std::string_view bytes) override {
            while (!bytes.empty()) {
                ssize_t n = ::write(fd, bytes.data(), bytes.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    error = errno;
                    return false;
                }
                bytes.remove_prefix(static_cast<std::size_t>(n));
            }
            return true;
        }
    } sink;
    sink.fd = fd;
    bool ok = json::writeCompactSorted(request, sink);
    if (::close(fd) != 0 && ok) sink.error = errno, ok = false;
    if (!ok) return Error{systemMessage(sink.error ? sink.error : EIO)};
    return std::string();
#endif
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(pathFromUtf8(path), ec);
}

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The system's description of a start failure: Windows error numbers on Windows, errno elsewhere.
std::string startFailureText(int code) {
    return std::error_code(code, std::system_category()).message() + " (os error " + std::to_string(code) + ")";
}

}  // namespace

ExporterSearch systemExporterSearch() {
    ExporterSearch search;
#if defined(_WIN32)
    // Read wide: the narrow environment is in the ANSI code page, which mangles a Japanese
    // folder in the value. A value that is not valid UTF-16 counts as not set.
    search.environment = [](const char* name) -> std::optional<std::string> {
        const std::wstring wideName(name, name + std::strlen(name));  // the names are ASCII
        const wchar_t* value = _wgetenv(wideName.c_str());
        if (!value) return std::nullopt;
        try {
            return utf8FromPath(fs::path(value));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
#else
    search.environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
#endif
#if defined(_WIN32)
    wchar_t buffer[32768];
    DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
    if (n > 0 && n < 32768) search.exeFolder = fs::path(buffer).parent_path();
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) search.exeFolder = exe.parent_path();
#endif
    return search;
}

std::optional<ExporterCommand> locateExporter(const ExporterSearch& search) {
    // 1. A program named in the environment.
    if (auto exe = variablePath(search, "PROCEDURE_EXPORTER_EXE"); exe && pathExists(*exe))
        return ExporterCommand{*exe, {}};
    // 2. An interpreter and a script named in the environment.
    auto python = variablePath(search, "PROCEDURE_PYTHON_EXE");
    auto script = variablePath(search, "PROCEDURE_EXPORT_SCRIPT");
    if (python && script && pathExists(*python) && pathExists(*script))
        return ExporterCommand{*python, {utf8FromPath(*script)}};
    // 3. The development layout: a python folder three levels above the program.
    fs::path base = search.exeFolder ? *search.exeFolder : fs::path(".");
    fs::path root = base / ".." / ".." / ".." / "python";
    fs::path devPython = root / kVenvPython;
    fs::path devScript = root / "olvenpress_v3.py";
    if (pathExists(devPython) && pathExists(devScript))
        return ExporterCommand{devPython, {utf8FromPath(devScript)}};
    // 4. The distribution layout: the exporter in its own folder beside the program.
    if (search.exeFolder) {
        fs::path bundled = *search.exeFolder / "olvenpress_v3" / kExporterName;
        if (pathExists(bundled)) return ExporterCommand{bundled, {}};
    }
    return std::nullopt;
}

std::int32_t signedExitCode(std::uint32_t code) { return static_cast<std::int32_t>(code); }

std::string silentFailureMessage(bool crashed, std::uint32_t exitCode, bool windows) {
    if (crashed && !windows)
        return "Word 出力に失敗しました（シグナル " + std::to_string(exitCode) + " で終了）。";
    return "Word 出力に失敗しました（終了コード " + std::to_string(signedExitCode(exitCode)) + "）。";
}

int startFailureCode(const fs::path& program) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
    // A Windows program begins with "MZ".
    std::ifstream in(program, std::ios::binary);
    if (!in) return 0;
    char magic[2] = {};
    in.read(magic, 2);
    return in.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z' ? 0 : ERROR_BAD_EXE_FORMAT;
#else
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EACCES;
    if (::access(program.c_str(), X_OK) != 0) return errno;
    // The system loads ELF programs and scripts that name their interpreter ("#!"). A program
    // that may be run but not read tells no more.
    std::ifstream in(program, std::ios::binary);
    if (!in) return 0;
    char magic[4] = {};
    in.read(magic, 4);
    const std::streamsize n = in.gcount();
    const bool elf = n == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
    const bool script = n >= 2 && magic[0] == '#' && magic[1] == '!';
    return elf || script ? 0 : ENOEXEC;
#endif
}

std::string exportRequestFileName(long long processId, long long nanoseconds) {
    return "procedure_export_" + std::to_string(processId) + "_" +
           std::to_string(nanoseconds < 0 ? 0 : nanoseconds) + ".json";
}

json::Value exportRequest(const json::Value& document, const json::Value& templ) {
    std::vector<json::Member> members = {{json::Value("data"), document}, {json::Value("template"), templ}};
    const json::Value& workInfo = document["work_info"];
    if (workInfo.isObject() && workInfo.size() > 1) {
        std::vector<json::Value> keys;
        for (const json::Member& m : workInfo.members()) keys.push_back(m.key);
        members.push_back({json::Value("work_info_order"), json::Value::array(std::move(keys))});
    }
    return json::Value::object(std::move(members));
}

Result<std::string> exportWord(const json::Value& document, const json::Value& templ,
                               const std::string& outputPath, const ExporterSearch& search) {
    if (!isAbsolutePath(outputPath)) return Error{"出力先パスが絶対パスではありません。"};
    std::optional<ExporterCommand> exporter = locateExporter(search);
    if (!exporter) {
        return Error{"Word 出力エンジンが見つかりません（配布版: 同梱 olvenpress_v3 / 開発版: python/.venv）。"};
    }
    const json::Value request = exportRequest(document, templ);
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec) return Error{"一時 JSON 書込失敗: " + systemMessage(ec.value())};
    fs::path requestPath = folder / exportRequestFileName(processId(), nanosecondsNow());
    if (auto written = writeRequestFile(requestPath, request); !written)
        return Error{"一時 JSON 書込失敗: " + written.error().message};

    QStringList arguments;
    for (const std::string& a : exporter->leadingArguments) arguments << QString::fromStdString(a);
    arguments << qtPath(requestPath) << QString::fromStdString(outputPath);
    QProcess process;
    process.setProgram(qtPath(exporter->program));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    bool started = process.waitForStarted(-1);
    if (started) process.waitForFinished(-1);
    QByteArray errors = process.readAllStandardError();
    (void)process.readAllStandardOutput();  // ignored by contract
    fs::remove(requestPath, ec);            // in every case; a failure to remove is ignored

    if (!started) {
        // The process layer words the failure in its own way and keeps the error number to
        // itself; the number comes from asking the system about the program.
        const int code = startFailureCode(exporter->program);
        return Error{"Word 出力エンジン起動失敗: " +
                     (code != 0 ? startFailureText(code) : process.errorString().toStdString())};
    }
    bool clean = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (clean && isRegularFile(outputPath)) return outputPath;
    std::string message = json::repairUtf8(std::string_view(errors.constData(), errors.size()));
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!message.empty() && space(message.back())) message.pop_back();
    std::size_t start = 0;
    while (start < message.size() && space(message[start])) ++start;
    message.erase(0, start);
    if (!message.empty()) return Error{message};
    return Error{silentFailureMessage(process.exitStatus() == QProcess::CrashExit,
                                      static_cast<std::uint32_t>(process.exitCode()), kWindows)};
}

}  // namespace quild::host
