#pragma once
// Texts between the documents (UTF-8) and Qt, for every view and dialog.
#include <QString>
#include <string_view>

namespace quild {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace quild
