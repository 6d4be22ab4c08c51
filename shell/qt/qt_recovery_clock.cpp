/*
 * Gives the recovery writer wall-clock milliseconds and one pending wake-up on a single-shot
 * timer. A new wakeAfter replaces both callback and due time, and cancelWake drops both.
 */
#include "shell/qt/qt_recovery_clock.h"

#include <QDateTime>
#include <utility>

namespace quild::shell {

QtRecoveryClock::QtRecoveryClock() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Taken first: the wake-up may ask for the next one.
        if (std::function<void()> wake = std::exchange(wake_, nullptr)) wake();
    });
}

std::int64_t QtRecoveryClock::nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

void QtRecoveryClock::wakeAfter(std::int64_t delayMs, std::function<void()> wake) {
    wake_ = std::move(wake);
    // start restarts a running timer.
    timer_.start(static_cast<int>(delayMs));
}

void QtRecoveryClock::cancelWake() {
    timer_.stop();
    wake_ = nullptr;
}

}  // namespace quild::shell
