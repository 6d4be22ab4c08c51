#pragma once
// Which words of a text changed from one version to the next, for showing the two versions side
// by side with the changed words marked. Japanese has no spaces between words: every character
// that is not a Latin letter or digit counts as a word of its own, a run of Latin letters and
// digits (or of white space) as one.
#include <string>
#include <string_view>
#include <vector>

namespace quild {

struct TextSpan {
    std::string text;
    bool changed = false;
    bool operator==(const TextSpan&) const = default;
};

struct WordDiff {
    std::vector<TextSpan> before;  // the old text in spans, neighbours of one kind joined
    std::vector<TextSpan> after;
};

// The words kept are those of one longest common subsequence. Texts too long to compare word by
// word (more than a few million pairs of words once the common start and end are set aside) have
// their whole middle marked.
WordDiff wordDiff(std::string_view before, std::string_view after);

// The words of a text as wordDiff counts them.
std::vector<std::string_view> diffWords(std::string_view text);

}  // namespace quild
