/*
 * Builds Qt resource paths: the fixed app icon, and ":/icons/<name>.svg".
 */
#include "resources/resources.h"

#include "appearance/qt_text.h"

namespace quild::resources {

QString appIconPath() { return QStringLiteral(":/quild-icon.svg"); }

QString iconPath(std::string_view name) {
    return QStringLiteral(":/icons/") + qs(name) + QStringLiteral(".svg");
}

}  // namespace quild::resources
