#pragma once
// Where the carried resources sit in the program's resource tree.
#include <QString>
#include <string_view>

namespace quild::resources {

// The application icon (the brand mark in its dark palette).
QString appIconPath();
// One interface icon by its name ("save", "folder-open", ...); it strokes with currentColor.
QString iconPath(std::string_view name);

}  // namespace quild::resources
