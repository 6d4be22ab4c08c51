#include "export/docx/column_widths.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quild::docx {

std::vector<long> fitWidths(const std::vector<double>& weights, long total, long minimum) {
    std::vector<long> out(weights.size(), 0);
    if (weights.empty() || total <= 0) return out;
    double sum = 0;
    for (double w : weights) sum += w;
    if (sum <= 0) sum = 1;
    if (minimum * static_cast<long>(weights.size()) > total) minimum = 0;
    // Columns below the minimum get it; the rest share what remains in proportion.
    std::vector<bool> pinned(weights.size(), false);
    for (int round = 0; round < 4; ++round) {
        double free = static_cast<double>(total);
        double freeWeight = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (pinned[i]) free -= static_cast<double>(minimum);
            else freeWeight += weights[i];
        }
        bool changed = false;
        for (std::size_t i = 0; i < weights.size(); ++i)
            if (!pinned[i] && freeWeight > 0 && weights[i] / freeWeight * free < minimum)
                pinned[i] = changed = true;
        if (!changed) break;
    }
    double free = static_cast<double>(total);
    double freeWeight = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (pinned[i]) free -= static_cast<double>(minimum);
        else freeWeight += weights[i];
    }
    std::vector<std::pair<double, std::size_t>> remainders;
    long used = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        double exact = pinned[i] ? minimum : (freeWeight > 0 ? weights[i] / freeWeight * free : 0);
        out[i] = static_cast<long>(std::floor(exact));
        used += out[i];
        remainders.push_back({exact - std::floor(exact), i});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t k = 0; used < total && k < remainders.size(); ++k, ++used)
        ++out[remainders[k].second];
    return out;
}

}  // namespace quild::docx
