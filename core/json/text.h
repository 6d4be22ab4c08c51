#pragma once
// File text as the editor reads it: UTF-8, a leading byte order mark dropped, invalid byte
// sequences replaced by U+FFFD. The buffer is padded for the parser and shared with the values
// that borrow their strings from it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quild::json {

class TextBuffer {
public:
    // Bytes the parser may read past the end of the text.
    static constexpr std::size_t kPadding = 64;

    static std::shared_ptr<const TextBuffer> copyOf(std::string_view text);
    // Takes raw bytes, drops a leading byte order mark and repairs invalid UTF-8.
    static std::shared_ptr<const TextBuffer> decodeUtf8(std::string_view bytes);

    std::string_view text() const noexcept { return {data(), size_}; }
    const char* data() const noexcept { return data_.get() + offset_; }
    std::size_t size() const noexcept { return size_; }

    explicit TextBuffer(std::size_t size);
    char* mutableData() noexcept { return data_.get(); }
    void shrinkTo(std::size_t size) noexcept { size_ = size; }
    void dropPrefix(std::size_t n) noexcept { offset_ += n, size_ -= n; }

private:
    // Storage of a large text in pages the system can hand over whole (see text.cpp).
    struct Release {
        std::size_t alignment = 0;  // 0: an ordinary array
        void operator()(char* p) const noexcept;
    };
    std::unique_ptr<char[], Release> data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes) noexcept;
// The bytes with every ill-formed sequence replaced by U+FFFD (maximal subparts, as browsers do).
std::string repairUtf8(std::string_view bytes);

// Reads a whole document file (io::readDocumentFile: a regular file within the size limit, not in a
// wide encoding) as decoded text. The error text is the reader's reason.
Result<std::shared_ptr<const TextBuffer>> readTextFile(const std::string& path);

}  // namespace quild::json
