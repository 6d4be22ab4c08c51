#pragma once
// What the benchmarks of the Qt views share: preferences that keep nothing, waiting until a widget
// has painted, and the median / 99th percentile / worst summary of a series of timings.
#include <QCoreApplication>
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

}  // namespace quild::bench
