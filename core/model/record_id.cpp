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

}  // namespace

std::string newRecordId() {
    unsigned char b[16];
    if (!systemRandom(b, sizeof b)) {
        // No system source: the standard library's device, which is non-deterministic here too.
        std::random_device device;
        for (unsigned char& byte : b) byte = static_cast<unsigned char>(device() & 0xFF);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 10xx: 8, 9, a or b
    static const char* const hex = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) id.push_back('-');
        id.push_back(hex[b[i] >> 4]);
        id.push_back(hex[b[i] & 15]);
    }
    return id;
}

}  // namespace quild
