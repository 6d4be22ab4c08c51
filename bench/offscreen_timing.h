#pragma once
// What the offscreen view benchmarks share: preferences that stay in memory, the wait until a
// widget has painted, and the median / 99th percentile / worst summary of the runs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appearance/appearance_store.h"

namespace quild::bench {

class MemoryPreferences : public appearance::PreferenceStorage {
public:
    std::optional<std::string> read(std::string_view) override { return std::nullopt; }
    void write(std::string_view, std::string_view) override {}
};

struct Timing {
    double median, p99, worst;
};

inline Timing summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back()};
}

// A single slow frame on a shared machine says little; the 99th percentile tells whether they recur.
inline void report(const char* name, const char* target, Timing t, std::size_t runs) {
    std::printf("%-28s median %7.3f ms   p99 %7.3f ms   worst %7.3f ms   (%zu runs, target %s)\n", name, t.median,
                t.p99, t.worst, runs, target);
}

// Notes when a widget has painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Runs the event loop until the watched widget has painted once more.
inline void untilPainted(PaintWatch& watch) {
    watch.painted = false;
    for (int spins = 0; !watch.painted && spins < 1000; ++spins) QCoreApplication::processEvents();
}

// Scrolling timed per frame: `step` px a frame from the top to the end (at most `limit` frames),
// and jumps across the whole range, as when dragging the scroll bar. Both are reported.
inline void reportScrolling(QScrollBar* bar, PaintWatch& watch, int step, std::size_t limit) {
    auto frame = [&](int value) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(value);
        untilPainted(watch);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    std::vector<double> frames;
    for (int value = 0; value <= bar->maximum() && frames.size() < limit; value += step) frames.push_back(frame(value));
    report("scroll one step per frame", "< 16 ms", summarise(frames), frames.size());
    std::vector<double> jumps;
    for (int i = 0; i < 100; ++i) jumps.push_back(frame(int(qint64(bar->maximum()) * ((i * 37) % 100) / 100)));
    report("scroll bar jump per frame", "< 16 ms", summarise(jumps), jumps.size());
}

}  // namespace quild::bench
