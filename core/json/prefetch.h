#pragma once

namespace quild::json {

// Asks the processor to start loading the cache line at `p`; nothing where the compiler has no
// way to ask.
inline void prefetchLine(const void* p) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

}  // namespace quild::json
