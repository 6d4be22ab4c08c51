/*
 * Reduces a save dialog's answer to its path alone, and builds each of the three dialog type lists
 * on its first call, keeping it for the rest of the program.
 */
#include "shell/native_ops.h"

#include <utility>

namespace quild::shell {

// Drops the chosen type entry, so no extension is added here; a cancelled dialog stays nullopt.
std::optional<std::string> NativeOps::saveFileDialog(const std::string& defaultPath, const FileFilters& filters) {
    std::optional<SaveChoice> choice = chooseSaveFile(defaultPath, filters);
    if (!choice) return std::nullopt;
    return std::move(choice->path);
}

const FileFilters& openFilters() {
    // A function-local static, built once; every call returns the same object, so a kept reference
    // stays valid.
    static const FileFilters filters = {
        {"Marlowen 文書 / プロジェクト", {"mld", "mlproj"}},
        {"旧形式 (JSON / proj.json)", {"json"}},
    };
    return filters;
}

const FileFilters& documentSaveFilters() {
    static const FileFilters filters = {
        {"Marlowen 文書", {"mld"}},
        {"旧形式 (JSON)", {"json"}},
    };
    return filters;
}

const FileFilters& projectSaveFilters() {
    static const FileFilters filters = {
        {"Marlowen プロジェクト", {"mlproj"}},
        {"旧形式 (JSON)", {"json"}},
    };
    return filters;
}

}  // namespace quild::shell
