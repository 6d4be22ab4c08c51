#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "core/model/document_model.h"

#if defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace quild {

namespace {

// Fills the bytes from the operating system's cryptographically strong source.
bool systemRandom(unsigned char* bytes, std::size_t n) {
#if defined(_WIN32)
    return BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
#else
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(bytes + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
#endif
}

// The bytes of one id in its text form (36 characters at `out`), with the version and variant
// bits set.
void formatRecordId(unsigned char* b, char* out) {
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 10xx: 8, 9, a or b
    static const char* const hex = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        *out++ = hex[b[i] >> 4];
        *out++ = hex[b[i] & 15];
    }
}

// Random bytes for ids: the system's strong source, else the standard library's device, which is
// non-deterministic here too.
void randomBytes(unsigned char* bytes, std::size_t n) {
    if (systemRandom(bytes, n)) return;
    std::random_device device;
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(device() & 0xFF);
}

}  // namespace

std::string newRecordId() {
    unsigned char b[16];
    randomBytes(b, sizeof b);
    std::string id(kRecordIdLength, '\0');
    formatRecordId(b, id.data());
    return id;
}

Value RecordIdBatch::next() {
    if (used_ == kIds) {
        // A new block: one draw from the system and one allocation for the text of kIds ids.
        unsigned char random[16 * kIds];
        randomBytes(random, sizeof random);
        block_ = std::shared_ptr<char[]>(new char[kRecordIdLength * kIds]);
        for (std::size_t i = 0; i < kIds; ++i) formatRecordId(random + 16 * i, block_.get() + kRecordIdLength * i);
        used_ = 0;
    }
    std::string_view text(block_.get() + kRecordIdLength * used_++, kRecordIdLength);
    return Value::borrowedString(text, block_);
}

}  // namespace quild
