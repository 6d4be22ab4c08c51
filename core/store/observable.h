#pragma once
// One immutable state and the observers told of every change. An action computes the next state
// and installs it; observers hear the old and the new state once per action.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace quild {

// Unsubscribes when destroyed (or when reset()).
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (cancel_) std::exchange(cancel_, nullptr)();
    }

private:
    std::function<void()> cancel_;
};

template <class State>
class Observable {
public:
    using Observer = std::function<void(const State& before, const State& after)>;

    const State& state() const noexcept { return state_; }

    [[nodiscard]] Subscription subscribe(Observer observer) {
        std::size_t id = nextId_++;
        observers_->emplace(id, std::move(observer));
        std::weak_ptr<Observers> list = observers_;
        return Subscription([list, id] {
            if (auto alive = list.lock()) alive->erase(id);
        });
    }

protected:
    void install(State next) { notify(replace(std::move(next))); }

    // The two halves of install, for a change that spans two stores: both states are replaced
    // first, then the observers of each are told.
    [[nodiscard]] State replace(State next) { return std::exchange(state_, std::move(next)); }
    void notify(const State& before) {
        // A copy, so an observer may unsubscribe (itself or others) while being told.
        Observers current = *observers_;
        for (auto& [id, observer] : current)
            if (observers_->count(id)) observer(before, state_);
    }

private:
    using Observers = std::map<std::size_t, Observer>;
    State state_{};
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    std::size_t nextId_ = 0;
};

}  // namespace quild
