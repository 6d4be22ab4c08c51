#pragma once
// Reading a document file whole, the one way every part of the program does it.
//
// Only a regular file is read: a folder, a named pipe, a device or a socket is refused by its kind
// before anything is read, and opening never waits for a writer. The size is checked against a
// limit before any memory is taken for the content. Failures are short Japanese reasons (or the
// system's text with its error number) that the callers show behind their own prefix.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quild::io {

// The largest file the program reads: far above any real document, far below what would exhaust
// the memory of an office machine.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;  // 1 GiB

// Where the bytes go. room() answers storage for `capacity` bytes that holds, at its start, the
// first `kept` bytes of the storage it answered before; it is asked once with the file's size and
// again only when the file grows while it is read.
class ReadTarget {
public:
    virtual ~ReadTarget() = default;
    virtual char* room(std::size_t capacity, std::size_t kept) = 0;
};

// Reads a regular file into `target` and answers the number of bytes read. `path` is UTF-8.
Result<std::size_t> readRegularFile(const std::string& path, ReadTarget& target,
                                    std::uint64_t limit = kMaxReadBytes);
Result<std::string> readRegularFile(const std::string& path, std::uint64_t limit = kMaxReadBytes);

// A document file: readRegularFile, then refused as a whole when its bytes are plainly UTF-16 or
// UTF-32 text, which no reader of UTF-8 could make sense of. Everything else is the caller's to
// decode.
Result<std::size_t> readDocumentFile(const std::string& path, ReadTarget& target,
                                     std::uint64_t limit = kMaxReadBytes);
Result<std::string> readDocumentFile(const std::string& path, std::uint64_t limit = kMaxReadBytes);

// "UTF-16 LE", "UTF-16 BE", "UTF-32 LE" or "UTF-32 BE" when the bytes start with that encoding's
// byte order mark or show its pattern of zero bytes; nothing for anything else (UTF-8 with or
// without its mark included).
std::optional<std::string_view> wideTextEncoding(std::string_view bytes) noexcept;

// The refusal of a text in a wide encoding, naming it.
std::string notUtf8TextReason(std::string_view encoding);

// A byte count as people read it: "512 バイト", "3.5 MiB", "1 GiB".
std::string sizeText(std::uint64_t bytes);

}  // namespace quild::io
