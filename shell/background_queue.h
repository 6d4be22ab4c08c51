#pragma once
// One thread of its own that runs the jobs handed to it one at a time, in order: the recovery
// writer's files are written there so that typing never waits for the disk. The jobs still
// waiting when it is destroyed are run before it ends, so a removal asked for last is done.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "shell/recovery_writer.h"

namespace quild::shell {

class BackgroundQueue {
public:
    BackgroundQueue();
    ~BackgroundQueue();
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    void run(std::function<void()> job);
    // run() as the recovery writer takes it; valid while this queue lives.
    OffThread runner() {
        return [this](std::function<void()> job) { run(std::move(job)); };
    }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    std::thread thread_;  // last: started once the rest is in place
};

}  // namespace quild::shell
