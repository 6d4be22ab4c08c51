#pragma once
// The recovery writer's clock and thread, driven by hand: time moves only when the test says so,
// and the jobs for the writing thread wait until the test runs them, on its own thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "shell/recovery_writer.h"

namespace quild::shell::testing {

class FakeRecoveryClock : public RecoveryClock {
public:
    std::int64_t now = 1'700'000'000'000;  // a moment in November 2023

    std::int64_t nowMs() override { return now; }
    void wakeAfter(std::int64_t delayMs, std::function<void()> wake) override {
        due_ = now + delayMs;
        wake_ = std::move(wake);
    }
    void cancelWake() override {
        due_.reset();
        wake_ = nullptr;
    }
    // Moves the time on, running the wake-up when its moment comes.
    void advance(std::int64_t ms) {
        const std::int64_t until = now + ms;
        while (due_ && *due_ <= until) {
            now = *due_;
            due_.reset();
            if (std::function<void()> wake = std::exchange(wake_, nullptr)) wake();
        }
        now = until;
    }
    bool waiting() const { return due_.has_value(); }

private:
    std::optional<std::int64_t> due_;
    std::function<void()> wake_;
};

class HandThread {
public:
    std::deque<std::function<void()>> jobs;
    OffThread runner() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void runAll() {
        while (!jobs.empty()) {
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
};

}  // namespace quild::shell::testing
