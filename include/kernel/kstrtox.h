// Reading numbers from text.
//
// The lenient parsers (simple_strto*) never fail: they convert the leading
// digits, report where they stopped, accept no blank and no "+", and wrap
// silently on overflow.  The strict parsers (kstrto*) take the whole text
// (one trailing line end allowed) and return 0, -22 for a malformed text or
// -34 when the value does not fit.
#pragma once

#include "include/kernel/types.h"

namespace orv {

unsigned long long simple_strtoull(const char* cp, char** endp, unsigned int base);
unsigned long simple_strtoul(const char* cp, char** endp, unsigned int base);  // 32-bit value
long simple_strtol(const char* cp, char** endp, unsigned int base);            // 32-bit value
long long simple_strtoll(const char* cp, char** endp, unsigned int base);

[[nodiscard]] int kstrtoull(const char* s, unsigned int base, unsigned long long* res);
[[nodiscard]] int kstrtoll(const char* s, unsigned int base, long long* res);
[[nodiscard]] int kstrtoul(const char* s, unsigned int base, unsigned long* res);
[[nodiscard]] int kstrtol(const char* s, unsigned int base, long* res);
[[nodiscard]] int kstrtouint(const char* s, unsigned int base, unsigned int* res);
[[nodiscard]] int kstrtoint(const char* s, unsigned int base, int* res);
[[nodiscard]] int kstrtou16(const char* s, unsigned int base, u16* res);
[[nodiscard]] int kstrtos16(const char* s, unsigned int base, s16* res);
[[nodiscard]] int kstrtou8(const char* s, unsigned int base, u8* res);
[[nodiscard]] int kstrtos8(const char* s, unsigned int base, s8* res);
[[nodiscard]] inline int kstrtou64(const char* s, unsigned int base, u64* res) {
  return kstrtoull(s, base, reinterpret_cast<unsigned long long*>(res));
}
[[nodiscard]] inline int kstrtos64(const char* s, unsigned int base, s64* res) {
  return kstrtoll(s, base, reinterpret_cast<long long*>(res));
}
[[nodiscard]] inline int kstrtou32(const char* s, unsigned int base, u32* res) { return kstrtouint(s, base, res); }
[[nodiscard]] inline int kstrtos32(const char* s, unsigned int base, s32* res) { return kstrtoint(s, base, res); }

// scanf-style reading of fixed text layouts; returns the conversions assigned.
[[gnu::format(scanf, 2, 3)]] int sscanf(const char* buf, const char* fmt, ...);
int vsscanf(const char* buf, const char* fmt, va_list args);

// num right-aligned with blanks to `width`, in decimal, without NUL; the
// characters written, or 0 when the number or the width does not fit.
int num_to_str(char* buf, int size, unsigned long long num, unsigned int width);

}  // namespace orv
