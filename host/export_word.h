#pragma once
// The host side of the Word export: find the exporter, write the request file, run the exporter
// without a shell, remove the request file, and turn the outcome into the output path or a
// message for the user.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "core/result.h"

namespace quild::host {

// How the exporter is found: the environment and the folder of the running program. Tests give
// their own.
struct ExporterSearch {
    std::function<std::optional<std::string>(const char* name)> environment;
    std::optional<std::filesystem::path> exeFolder;
};

// The running process's environment and executable folder.
ExporterSearch systemExporterSearch();

// A program and the arguments that come before the request file and the output path (the script,
// when an interpreter runs it).
struct ExporterCommand {
    std::filesystem::path program;
    std::vector<std::string> leadingArguments;
};

std::optional<ExporterCommand> locateExporter(const ExporterSearch& search);

// An exit status read as the signed 32-bit number the system reports (3221225477 → -1073741819).
std::int32_t signedExitCode(std::uint32_t code);

// The message for an exporter that failed without a word on standard error. `crashed` is what
// the process layer reports. Windows has no signals: a program that dies of an access violation
// ends with the exception code as its exit code, which the process layer calls a crash, and it is
// reported as that exit code; elsewhere a crash is the signal that ended the program.
std::string silentFailureMessage(bool crashed, std::uint32_t exitCode, bool windows);

// Why the system refuses to start `program`, as its error number: missing, not a file the user
// may run, or not a program the system can load. 0 when none of these explains it.
int startFailureCode(const std::filesystem::path& program);

// "procedure_export_{pid}_{nanoseconds}.json"
std::string exportRequestFileName(long long processId, long long nanosecondsSinceEpoch);

// The request the exporter reads: {"data": document, "template": template}, and, when the
// document carries work information of several entries, "work_info_order", its keys in the
// author's order. The request is written with its keys sorted, which would otherwise put those
// entries in character-code order in the Word file; an exporter that does not know the member
// passes over it.
json::Value exportRequest(const json::Value& document, const json::Value& templ);

// Runs one export; the result is the output path as given, the error the user's message.
Result<std::string> exportWord(const json::Value& document, const json::Value& templ,
                               const std::string& outputPath, const ExporterSearch& search);

}  // namespace quild::host
