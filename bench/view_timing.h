#pragma once
// What the benchmarks of the Qt views share: preferences that keep nothing, waiting until a widget
// has painted, and the median / 99th percentile / worst summary of a series of timings.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QScrollBar>
#include <algorithm>
#include <ctime>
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
    std::printf("%-32s median %7.3f ms   p99 %7.3f ms   worst %7.3f ms   (%zu runs, target %s)\n", name, t.median,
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

// The processor time this thread has used, in ms: on a machine busy with other work the wall
// time of a frame says more about the others than about the view, this says what the view cost.
inline double threadCpuMs() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
#else
    return double(std::clock()) * 1e3 / CLOCKS_PER_SEC;
#endif
}

// Wall and processor time of each run of a step.
struct Series {
    std::vector<double> wall, cpu;
    template <class Step>
    void time(Step&& step) {
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        step();
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    void report(const char* name, const char* target) const {
        bench::report(name, target, summarise(wall), wall.size());
        bench::report("  (processor time)", target, summarise(cpu), cpu.size());
    }
};

// Jumps across a scrolled view as when dragging its scroll bar: the time of each until painted.
inline Series timeScrollBarJumps(QScrollBar* bar, PaintWatch& watch, int runs = 100) {
    Series jumps;
    for (int i = 0; i < runs; ++i)
        jumps.time([&] {
            bar->setValue(int(qint64(bar->maximum()) * ((i * 37) % 100) / 100));
            untilPainted(watch);
        });
    return jumps;
}

// Scrolling timed per frame: `step` px a frame from the top to the end (at most `limit` frames),
// and jumps across the whole range, as when dragging the scroll bar. Both are reported.
inline void reportScrolling(QScrollBar* bar, PaintWatch& watch, int step, std::size_t limit) {
    Series frames;
    for (int value = 0; value <= bar->maximum() && frames.wall.size() < limit; value += step)
        frames.time([&] {
            bar->setValue(value);
            untilPainted(watch);
        });
    report("scroll one step per frame", "< 16 ms", summarise(frames.wall), frames.wall.size());
    const Series jumps = timeScrollBarJumps(bar, watch);
    report("scroll bar jump per frame", "< 16 ms", summarise(jumps.wall), jumps.wall.size());
}

}  // namespace quild::bench
