#pragma once
// The product's name, version and maker as the help dialog shows them.
#include <string_view>

namespace quild::shell::views {

inline constexpr std::string_view kVersionText = "v3.7.0";
inline constexpr std::string_view kProductName = "ORVIK Quild 手順書エディター";

// Setting: the maker's web address, shown as "公式サイト" in the help dialog and opened in the
// system browser. Change it here for a build that ships under another address.
inline constexpr std::string_view kMakerSiteUrl = "https://orvik.example/quild";

}  // namespace quild::shell::views
