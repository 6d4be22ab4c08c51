#pragma once
// The help dialog ("help"): the mark, name and version, a short description, and the maker's web
// address and the product name in a small table.
#include <QUrl>
#include <functional>

#include "appearance/appearance_store.h"
#include "dialogs/modal_frame.h"

namespace quild::dialogs {

// Opens a link in the system browser.
using LinkOpener = std::function<void(const QUrl&)>;
LinkOpener systemBrowser();

// A frame over `host`, not yet shown; closing it is the caller's (the frame signals it).
ModalFrame* makeHelpDialog(QWidget* host, const appearance::AppearanceState& look,
                           LinkOpener openLink = systemBrowser());

}  // namespace quild::dialogs
