// The formatter's conversion record and the output routines that the engine
// (vsprintf.cpp) and the pointer extensions (vsprintf_ptr.cpp) share.
//
// Output goes through an `out` sink: it stores what fits into the buffer and
// keeps counting beyond it, so the caller learns the full length while nothing
// is stored past `size`.  Positions are counts, not pointers, so a buffer that
// ends at the top of the address space never wraps around.
#pragma once

#include "include/kernel/types.h"

namespace orv::fmt {

// Conversion types, in the order the engine numbers them.  Each signed
// integer type directly follows its unsigned twin.
enum format_type : u8 {
  FORMAT_TYPE_NONE,       // a run of literal text
  FORMAT_TYPE_WIDTH,      // "*" width from the arguments
  FORMAT_TYPE_PRECISION,  // ".*" precision from the arguments
  FORMAT_TYPE_CHAR,
  FORMAT_TYPE_STR,
  FORMAT_TYPE_PTR,
  FORMAT_TYPE_PERCENT_CHAR,
  FORMAT_TYPE_INVALID,
  FORMAT_TYPE_LONG_LONG,
  FORMAT_TYPE_ULONG,
  FORMAT_TYPE_LONG,
  FORMAT_TYPE_UBYTE,
  FORMAT_TYPE_BYTE,
  FORMAT_TYPE_USHORT,
  FORMAT_TYPE_SHORT,
  FORMAT_TYPE_UINT,
  FORMAT_TYPE_INT,
  FORMAT_TYPE_SIZE_T,
  FORMAT_TYPE_PTRDIFF,
};

// Flag bits.
enum : u8 {
  SIGN = 1,      // signed conversion
  LEFT = 2,      // "-"
  PLUS = 4,      // "+"
  SPACE = 8,     // " "
  ZEROPAD = 16,  // "0"
  SMALL = 32,    // lower-case digits and prefix
  SPECIAL = 64,  // "#"
};

inline constexpr int FIELD_WIDTH_MAX = (1 << 23) - 1;
inline constexpr int PRECISION_MAX = (1 << 15) - 1;

// One decoded conversion, eight bytes, passed by value.
struct printf_spec {
  unsigned int type : 8;
  signed int field_width : 24;  // -1: none given
  unsigned int flags : 8;
  unsigned int base : 8;
  signed int precision : 16;    // -1: none given
};
static_assert(sizeof(printf_spec) == 8);

constexpr printf_spec make_spec(int width, unsigned flags, unsigned base, int precision = -1) {
  printf_spec s{};
  s.type = FORMAT_TYPE_NONE;
  s.field_width = width;
  s.flags = flags;
  s.base = base;
  s.precision = precision;
  return s;
}

// The constant records the library's own conversions use.
inline constexpr printf_spec default_str_spec = make_spec(-1, 0, 10);
inline constexpr printf_spec default_dec_spec = make_spec(-1, 0, 10);
// The calendar fields are signed: a year before 0 prints "-001", as "%04d" would.
inline constexpr printf_spec default_dec02_spec = make_spec(2, ZEROPAD | SIGN, 10);
inline constexpr printf_spec default_dec04_spec = make_spec(4, ZEROPAD | SIGN, 10);
inline constexpr printf_spec default_flag_spec = make_spec(-1, SPECIAL | SMALL, 16);

// The output sink.
struct out {
  char* buf;    // may be NULL when size is 0
  size_t size;  // bytes that may be stored
  size_t pos;   // characters produced so far, stored or not

  void put(char c) {
    if (pos < size) buf[pos] = c;
    ++pos;
  }
  void fill(char c, long n) {
    if (n <= 0) return;
    if (pos < size) {
      size_t k = size - pos < static_cast<size_t>(n) ? size - pos : static_cast<size_t>(n);
      __builtin_memset(buf + pos, c, k);
    }
    pos += static_cast<size_t>(n);
  }
  void write(const char* s, size_t n) {
    if (pos < size) {
      size_t k = size - pos < n ? size - pos : n;
      __builtin_memcpy(buf + pos, s, k);
    }
    pos += n;
  }
  size_t room() const { return pos < size ? size - pos : 0; }
  char* here() const { return pos < size ? buf + pos : nullptr; }
};

void number(out& o, u64 num, printf_spec spec);
// A string under the string rule: at most `precision` characters, padded to
// the width with spaces.  The pointer must be valid.
void string_nocheck(out& o, const char* s, printf_spec spec);
// The string conversion: NULL and bad pointers print their error text.
void string(out& o, const char* s, printf_spec spec);
// An error text: the conversion's precision, else 8, and its width.
void error_string(out& o, const char* s, printf_spec spec);
// The last `n` characters produced are moved right so that they fill the field
// width with spaces in front (or the spaces are appended when left-justified).
void widen_string(out& o, int n, printf_spec spec);
// "0x" and 2 x bytes hexadecimal digits, zero padded.
void special_hex_number(out& o, u64 num, int bytes);
// True (and the error text written) when `ptr` is NULL, below 4096 or an
// error pointer.
bool check_pointer(out& o, const void* ptr, printf_spec spec);

// The pointer conversion: `fmt` points at the letter after "p".
void pointer(out& o, const char* fmt, void* ptr, printf_spec spec);
// Plain "%p": the keyed hash, or the pointer itself for NULL and error
// pointers, or "(ptrval)" while the key is not ready.
void ptr_to_id(out& o, const void* ptr, printf_spec spec);
// The pointer's own value in hexadecimal (8 digits, zero padded, without width).
void pointer_string(out& o, const void* ptr, printf_spec spec);

// Decimal digits of n into buf (at most 20), least significant first; returns
// the number of digits.  Uses no division instruction.
int put_dec(char* buf, u64 n);

inline bool is_bad_ptr(const void* p) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  return v < 4096 || v >= static_cast<uintptr_t>(-MAX_ERRNO);
}

inline constexpr char hex_asc[] = "0123456789abcdef";
inline constexpr char hex_asc_upper[] = "0123456789ABCDEF";

}  // namespace orv::fmt
