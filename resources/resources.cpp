#include "resources/resources.h"

namespace quild::resources {

QString appIconPath() { return QStringLiteral(":/quild-icon.svg"); }

QString iconPath(std::string_view name) {
    return QStringLiteral(":/icons/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".svg");
}

}  // namespace quild::resources
