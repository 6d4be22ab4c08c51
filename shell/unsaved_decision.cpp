#include "shell/unsaved_decision.h"

#include <utility>

namespace quild::shell {

std::string_view unsavedChoiceName(UnsavedChoice choice) {
    switch (choice) {
        case UnsavedChoice::Save: return "save";
        case UnsavedChoice::SaveAs: return "saveAs";
        case UnsavedChoice::Discard: return "discard";
        case UnsavedChoice::Cancel: return "cancel";
    }
    return "cancel";
}

void UnsavedDecision::ask(Receiver receiver) {
    if (isOpen()) {
        if (receiver) receiver(UnsavedChoice::Cancel);
        return;
    }
    // The receiver is in place before the observers hear of it, so one that answers at once
    // reaches it.
    receiver_ = std::move(receiver);
    install(true);
}

void UnsavedDecision::answer(UnsavedChoice choice) {
    if (!isOpen()) return;
    Receiver receiver = std::exchange(receiver_, nullptr);
    install(false);
    // Last, so the receiver may ask again.
    if (receiver) receiver(choice);
}

}  // namespace quild::shell
