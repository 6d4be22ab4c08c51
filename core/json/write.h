#pragma once
// The two text forms whose bytes are fixed: the two-space file form of documents and projects, and
// the compact, byte-sorted form of the export request. Both stream through a small buffer.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/json/value.h"

namespace quild::json {

// Receives the written bytes; answers false to stop the writer (a failed write).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(std::string_view bytes) = 0;
};

class StringSink : public ByteSink {
public:
    bool write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
};

// Two-space indentation, one member or element per line, "key": value, [] and {} when empty,
// insertion order, one final line feed. Answers false when the sink failed.
bool writeFileForm(const Value& value, ByteSink& sink);
std::string fileFormText(const Value& value);
// The file form of a value that stands `depth` levels deep in a larger text written piece by
// piece: its inner lines indented for that depth, no final line feed.
bool writeFileFormAt(const Value& value, std::size_t depth, ByteSink& sink);

// No white space, members sorted by key bytes at every depth, no final line feed.
bool writeCompactSorted(const Value& value, ByteSink& sink);
std::string compactSortedText(const Value& value);

// The shortest decimal text that reads back as the same number; integers without fraction or
// exponent (a JavaScript reader's own number text).
std::string numberText(const Value& number);

}  // namespace quild::json
