#include "cli/project_input.h"

#include "cli/output.h"
#include "core/json/parse.h"

namespace quild::cli {

std::optional<ReadProject> readProjectInput(const std::string& path, Streams io) {
    auto parsed = json::readJsonFile(path);
    if (!parsed) {
        line(io.err, "ファイルを開けませんでした: " + parsed.error().message);
        return std::nullopt;
    }
    if (!isProjectValue(parsed.value())) {
        line(io.err, "ファイルを開けませんでした: プロジェクトファイルではありません（schema が \"" +
                         std::string(kProjectSchema) + "\" ではありません）。");
        return std::nullopt;
    }
    // Without its table of documents nothing of the project can be read: taking it for a project
    // without documents would pass a broken file.
    if (!hasDocumentTable(parsed.value())) {
        line(io.err, "ファイルを開けませんでした: プロジェクトファイルではありません（documents がオブジェクトではありません）。");
        return std::nullopt;
    }
    ReadProject read = readProject(parsed.value());
    for (const std::string& warning : read.warnings) line(io.err, warning);
    return read;
}

}  // namespace quild::cli
