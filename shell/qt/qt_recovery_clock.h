#pragma once
// The recovery writer's clock in the running program: the system time and one single-shot timer
// of the interface thread.
#include <QTimer>

#include "shell/recovery_writer.h"

namespace quild::shell {

class QtRecoveryClock : public RecoveryClock {
public:
    QtRecoveryClock();

    std::int64_t nowMs() override;
    void wakeAfter(std::int64_t delayMs, std::function<void()> wake) override;
    void cancelWake() override;

private:
    QTimer timer_;
    std::function<void()> wake_;
};

}  // namespace quild::shell
