#include "shell/recovery_decision.h"

#include <utility>

namespace quild::shell {

void RecoveryDecision::ask(std::string text, Receiver receiver) {
    if (isOpen()) {
        if (receiver) receiver(RecoveryChoice::Later);
        return;
    }
    receiver_ = std::move(receiver);
    install({true, std::move(text)});
}

void RecoveryDecision::answer(RecoveryChoice choice) {
    if (!isOpen()) return;
    Receiver receiver = std::exchange(receiver_, nullptr);
    install({false, state().text});
    // Last, so the receiver may ask the next question.
    if (receiver) receiver(choice);
}

}  // namespace quild::shell
