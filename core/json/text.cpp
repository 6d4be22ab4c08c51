#include "core/json/text.h"

#include <simdjson.h>

#include <cstring>
#include <new>

#include "core/io/read_file.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quild::json {

namespace {

// A large file's text is touched page by page, first by the read and then by every pass over it;
// with the usual small pages each first touch is a fault of its own, which costs more than reading
// the bytes. Texts from this size on are placed on huge-page boundaries and the system is asked to
// back them with huge pages where it can.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeText = 2 * kHugePage;

char* allocateText(std::size_t bytes, std::size_t& alignment) {
    alignment = 0;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kLargeText) {
        alignment = kHugePage;
        auto* p = static_cast<char*>(::operator new(bytes, std::align_val_t{kHugePage}));
        // Only advice: when the system declines, the text lies in small pages as any other.
        ::madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
        return p;
    }
#endif
    return new char[bytes];
}

}  // namespace

void TextBuffer::Release::operator()(char* p) const noexcept {
    if (alignment) ::operator delete(p, std::align_val_t{alignment});
    else delete[] p;
}

TextBuffer::TextBuffer(std::size_t size) : data_(nullptr, Release{0}), size_(size) {
    std::size_t alignment = 0;
    char* storage = allocateText(size + kPadding, alignment);
    data_ = std::unique_ptr<char[], Release>(storage, Release{alignment});
    std::memset(data_.get() + size, 0, kPadding);
}

std::shared_ptr<const TextBuffer> TextBuffer::copyOf(std::string_view text) {
    auto buffer = std::make_shared<TextBuffer>(text.size());
    if (!text.empty()) std::memcpy(buffer->mutableData(), text.data(), text.size());
    return buffer;
}

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view dropBom(std::string_view bytes) {
    if (bytes.substr(0, 3) == kBom) bytes.remove_prefix(3);
    return bytes;
}

}  // namespace

std::shared_ptr<const TextBuffer> TextBuffer::decodeUtf8(std::string_view bytes) {
    bytes = dropBom(bytes);
    if (isValidUtf8(bytes)) return copyOf(bytes);
    return copyOf(repairUtf8(bytes));
}

bool isValidUtf8(std::string_view bytes) noexcept {
    return simdjson::validate_utf8(bytes.data(), bytes.size());
}

std::string repairUtf8(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size() + 16);
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Expected length and the allowed range of the second byte (excludes overlongs and
        // surrogates), per the well-formed byte sequences of Unicode.
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) need = 1;
        else if (c == 0xE0) need = 2, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) need = 2;
        else if (c == 0xED) need = 2, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF) need = 2;
        else if (c == 0xF0) need = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) need = 3;
        else if (c == 0xF4) need = 3, hi = 0x8F;
        if (need == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j <= need && i + j < n; ++j) {
            unsigned char t = s[i + j];
            bool ok = j == 1 ? (t >= lo && t <= hi) : (t >= 0x80 && t <= 0xBF);
            if (!ok) break;
        }
        if (j == need + 1) {
            out.append(bytes.substr(i, need + 1));
            i += need + 1;
        } else {
            // The maximal subpart read so far becomes one replacement character.
            out += kReplacement;
            i += j;
        }
    }
    return out;
}

Result<std::shared_ptr<const TextBuffer>> readTextFile(const std::string& path) {
    // Straight into the padded buffer: a large file is touched once, not copied around.
    class Target : public io::ReadTarget {
    public:
        char* room(std::size_t capacity, std::size_t kept) override {
            auto bigger = std::make_shared<TextBuffer>(capacity);
            if (kept) std::memcpy(bigger->mutableData(), buffer->data(), kept);
            buffer = std::move(bigger);
            return buffer->mutableData();
        }
        std::shared_ptr<TextBuffer> buffer;
    } target;
    auto size = io::readDocumentFile(path, target);
    if (!size) return size.error();
    std::shared_ptr<TextBuffer> buffer = std::move(target.buffer);
    std::memset(buffer->mutableData() + size.value(), 0, TextBuffer::kPadding);
    buffer->shrinkTo(size.value());
    if (buffer->text().substr(0, 3) == kBom) buffer->dropPrefix(3);
    if (!isValidUtf8(buffer->text())) return TextBuffer::copyOf(repairUtf8(buffer->text()));
    return std::shared_ptr<const TextBuffer>(std::move(buffer));
}

}  // namespace quild::json
