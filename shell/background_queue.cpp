/*
 * Runs jobs on one worker thread in the order they come. run() and the destructor change the queue
 * under the mutex and then wake the loop.
 */
#include "shell/background_queue.h"

#include <utility>

namespace quild::shell {

BackgroundQueue::BackgroundQueue() : thread_([this] { loop(); }) {}

BackgroundQueue::~BackgroundQueue() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void BackgroundQueue::run(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void BackgroundQueue::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            wake_.wait(hold, [this] { return ending_ || !jobs_.empty(); });
            // The wait ends only when ending_ is set or a job is waiting, so every job already
            // queued runs before the thread leaves.
            if (jobs_.empty()) return;  // ending, and nothing left to do
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock, so other threads, or the job itself, can call run() without
        // blocking.
        job();
    }
}

}  // namespace quild::shell
