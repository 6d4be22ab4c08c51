#include "shell/native_ops.h"

namespace quild::shell {

const FileFilters& openFilters() {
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
