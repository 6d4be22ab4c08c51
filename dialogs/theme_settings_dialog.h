#pragma once
// The appearance settings dialog: four rows of choices (theme, surface, paper page, document
// width), each applied and stored the moment it is pressed. Nothing to confirm: the frame has only
// the close button.
#include <array>
#include <functional>

#include "core/store/observable.h"
#include "dialogs/modal_frame.h"
#include "appearance/appearance_store.h"

namespace quild::dialogs {

class SegmentedControl;

class ThemeSettingsDialog : public ModalFrame {
    Q_OBJECT
public:
    enum Row { ThemeRow, SurfaceRow, PaperRow, DocWidthRow, kRows };

    // `onClose` runs for the close button, Escape and a press on the overlay (the shell closes the
    // dialog there). The store must outlive the dialog.
    ThemeSettingsDialog(QWidget* host, appearance::AppearanceStore& store, std::function<void()> onClose);

    SegmentedControl* row(Row row) const { return rows_[row]; }

private:
    void showState(const appearance::AppearanceState& state);

    appearance::AppearanceStore& store_;
    std::array<SegmentedControl*, kRows> rows_{};
    Subscription subscription_;
};

}  // namespace quild::dialogs
