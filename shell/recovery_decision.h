#pragma once
// The question at start-up about work an editor left unsaved when it ended: restore it, throw it
// away, or ask again at the next start. Drawn inside the window like the unsaved-changes question,
// so the asker leaves a receiver; one question is open at a time.
#include <functional>
#include <string>

#include "core/store/observable.h"

namespace quild::shell {

enum class RecoveryChoice { Restore, Discard, Later };

struct RecoveryQuestion {
    bool open = false;
    std::string text;  // "前回、保存されていない変更が残っています（…）。復元しますか？"
};

// Observers (the question's view) hear every opening and closing as (before, after).
class RecoveryDecision : private Observable<RecoveryQuestion> {
public:
    using Receiver = std::function<void(RecoveryChoice)>;
    using Observable<RecoveryQuestion>::Observer;
    using Observable<RecoveryQuestion>::subscribe;

    bool isOpen() const noexcept { return state().open; }
    const std::string& text() const noexcept { return state().text; }

    // Opens the question. While one is open, a new one is answered "later" at once.
    void ask(std::string text, Receiver receiver);
    // Closes the question and hands the choice to its receiver; ignored when nothing is open.
    void answer(RecoveryChoice choice);

private:
    Receiver receiver_;
};

}  // namespace quild::shell
