#pragma once
// The editor's own requests to the host: a command name and one JSON object of named arguments,
// answered with one JSON result or an error string. One function dispatches them all.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/result.h"
#include "host/export_word.h"

namespace quild::host {

// The document path named on the command line, handed out exactly once.
class StartupPath {
public:
    explicit StartupPath(std::optional<std::string> path) : path_(std::move(path)) {}
    // The path on the first call (or none), none on every later call.
    std::optional<std::string> take();

private:
    std::optional<std::string> path_;
    std::atomic<bool> taken_{false};
};

struct HostContext {
    StartupPath& startup;
    ExporterSearch exporter;
};

// nullopt: the name is none of the host's commands.
std::optional<Result<json::Value>> dispatchHostCommand(std::string_view name, const json::Value& arguments,
                                                       HostContext& context);

// The commands themselves.
json::Value takeStartupOpenPath(StartupPath& startup);
Result<std::string> readOpenableTextFile(const std::string& path);

}  // namespace quild::host
