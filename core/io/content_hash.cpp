/*
 * Fingerprints a byte range with one call to the library's 64-bit XXH3.
 */
#include "core/io/content_hash.h"

#include <xxhash.h>

namespace quild {

std::uint64_t contentHash(std::string_view bytes) noexcept {
    return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace quild
