// Memory-checker hints of the allocators.  In the AddressSanitizer build they
// poison blocks that are free and the unused tails of blocks that are handed
// out; elsewhere they compile to nothing, so the hot paths pay no call.
#pragma once

#include "runtime/os/cpu.h"

namespace orv {

#ifdef ORV_ASAN
inline void hint_poison(const volatile void* p, size_t n) { cpu::mem_poison(p, n); }
inline void hint_unpoison(const volatile void* p, size_t n) { cpu::mem_unpoison(p, n); }
// A handed-out object has at least its first byte unpoisoned; a free one none.
inline void hint_check_not_free(const volatile void* p, const char* what) { cpu::mem_check_not_free(p, what); }
#else
inline void hint_poison(const volatile void*, size_t) {}
inline void hint_unpoison(const volatile void*, size_t) {}
inline void hint_check_not_free(const volatile void*, const char*) {}
#endif

}  // namespace orv
