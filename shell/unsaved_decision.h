#pragma once
// The question "save the unsaved changes?" asked before anything that would throw them away. It is
// drawn inside the window (not a native dialog), so the asker leaves a receiver and goes on when
// the user answers. Only one question is open at a time; there is one of these per process.
#include <functional>
#include <string_view>

#include "core/store/observable.h"

namespace quild::shell {

enum class UnsavedChoice { Save, SaveAs, Discard, Cancel };

std::string_view unsavedChoiceName(UnsavedChoice choice);  // "save", "saveAs", "discard", "cancel"

// Observers (the dialog view) hear every change of the open flag as (before, after).
class UnsavedDecision : private Observable<bool> {
public:
    using Receiver = std::function<void(UnsavedChoice)>;
    using Observable<bool>::Observer;

    bool isOpen() const noexcept { return state(); }
    using Observable<bool>::subscribe;

    // Opens the question and keeps the receiver for its answer. While a question is open, a new
    // request is answered "cancel" at once and the open one is left alone.
    void ask(Receiver receiver);
    // Closes the question and hands the choice to its receiver; ignored when nothing is open.
    void answer(UnsavedChoice choice);

private:
    Receiver receiver_;
};

}  // namespace quild::shell
