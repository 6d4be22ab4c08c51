#pragma once
// Importing images as figures of the open item: from a file chosen in the open dialog, from the
// clipboard, or from files dropped on the item page. The image is decoded at the size it is
// stored at (so a huge image never needs its full pixels in memory), scaled smoothly, encoded as
// JPEG or PNG and appended through the store, one step per figure. Every failure is shown in a
// message box and leaves the document as it was.
#include <QByteArray>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/figure/figure_import.h"
#include "core/model/address.h"
#include "core/result.h"
#include "core/store/document_store.h"
#include "shell/native_ops.h"

namespace quild::views {

// The largest image the import decodes at full size when its reader cannot decode it scaled
// (width × height); beyond it the image is refused as too large, with its size, rather than filling
// the memory.
inline constexpr qint64 kMaxFullDecodePixels = qint64(64) * 1024 * 1024;

// The image bytes of media type `mime` decoded, scaled to at most 1600 px on the longer side and
// encoded in the stored type. Fails with the message of the failure.
Result<EncodedFigure> prepareFigureImage(const QByteArray& bytes, std::string_view mime);

// The figure of an image file, its caption from the file name.
Result<json::Value> figureFromFile(shell::NativeOps& native, const std::string& path);
// The figure of the file chosen in the open dialog; nullopt when the dialog is cancelled.
Result<std::optional<json::Value>> pickFigureFromFile(shell::NativeOps& native);
// The figure of the clipboard's image; nullopt when it offers none that qualifies.
Result<std::optional<json::Value>> readClipboardFigure(shell::NativeOps& native);

// The item page's " 図を追加" and " 図を貼付", and the drop of files on the page (in drop order;
// each file that fails is reported and the others still go in).
void addFigureFromFile(DocumentStore& store, shell::NativeOps& native, const Address& item);
void addFigureFromClipboard(DocumentStore& store, shell::NativeOps& native, const Address& item);
void addDroppedFigures(DocumentStore& store, shell::NativeOps& native, const Address& item,
                       const std::vector<std::string>& paths);

}  // namespace quild::views
