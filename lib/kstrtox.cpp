// Number parsing and string scanning: the lenient simple_strto* parsers,
// the strict kstrto* parsers, sscanf and num_to_str.
#include "include/kernel/kstrtox.h"

#include <limits.h>

#include "include/kernel/ctype.h"
#include "include/kernel/string.h"
#include "lib/vsprintf.h"

namespace orv {

namespace {

// Base 0 picks the base from the text: "0x" and a hexadecimal digit means 16,
// any other leading "0" 8, else 10.
unsigned fixup_radix(const char* s, unsigned base) {
  if (base == 0) {
    if (s[0] == '0') {
      // Without a digit after the "x", "0xg" is read as octal: the value is 0 and reading stops at
      // the "x". The tests run left to right, so none looks past the terminator.
      if (_tolower(s[1]) == 'x' && isxdigit(s[2]))
        base = 16;
      else
        base = 8;
    } else {
      base = 10;
    }
  }
  return base;
}

// The digit set ends at "f": a base above 16, or of 1, has no digits to read.
inline bool base_usable(unsigned base) { return base >= 2 && base <= 16; }

// The value of a digit character in any base up to 16, or 16 for none.
inline unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  char lc = _tolower(c);
  if (lc >= 'a' && lc <= 'f') return static_cast<unsigned>(lc - 'a' + 10);
  // 16 is not below any usable base, so the callers' comparison with base also rejects characters
  // that are no digits.
  return 16;
}

// The lenient integer reader with a limit on the characters used.  Digits
// accumulate modulo 2^64; *endp points behind the last character used.
u64 parse_lenient(const char* s, unsigned base, size_t max_chars, const char** endp) {
  const char* start = s;
  base = fixup_radix(s, base);
  if (!base_usable(base)) {
    *endp = start;
    return 0;
  }
  if (base == 16 && s[0] == '0' && _tolower(s[1]) == 'x') s += 2;
  size_t prefix = static_cast<size_t>(s - start);
  // The "0x" counts towards the limit. Reading "0x1f" with a limit of 2 uses up the prefix and
  // gives 0.
  if (prefix >= max_chars) {
    *endp = start + max_chars;
    return 0;
  }
  max_chars -= prefix;
  u64 res = 0;
  for (; max_chars; --max_chars, ++s) {
    unsigned v = digit_value(*s);
    if (v >= base) break;
    res = res * base + v;
  }
  *endp = s;
  return res;
}

s64 parse_lenient_signed(const char* s, unsigned base, size_t max_chars, const char** endp) {
  // The sign uses one character of the limit. Negation is done on the unsigned value, so it wraps
  // instead of overflowing.
  if (*s == '-' && max_chars > 0) return static_cast<s64>(0 - parse_lenient(s + 1, base, max_chars - 1, endp));
  return static_cast<s64>(parse_lenient(s, base, max_chars, endp));
}

// The strict reader: digits to the end of the text or one line end.
int parse_strict(const char* s, unsigned base, u64* res) {
  base = fixup_radix(s, base);
  if (!base_usable(base)) return -EINVAL;
  if (base == 16 && s[0] == '0' && _tolower(s[1]) == 'x') s += 2;
  u64 v = 0;
  bool overflow = false;
  const char* digits = s;
  for (;; ++s) {
    unsigned d = digit_value(*s);
    if (d >= base) break;
    // Tests v * base + d against 2^64 - 1 without computing it. In base 10 with v
    // 1844674407370955161, the digit 5 still fits and 6 does not.
    if (v > (~0ULL - d) / base) overflow = true;
    v = v * base + d;
  }
  // Catches an empty text, a lone "0x", and a second sign after one the caller has skipped.
  if (s == digits) return -EINVAL;
  // Overflow is reported ahead of trailing characters, so a number that is too long and followed
  // by junk gives -ERANGE. *res is written on success alone.
  if (overflow) return -ERANGE;
  // One line end is accepted: "12\n" parses, "12\n\n" gives -EINVAL.
  if (*s == '\n') ++s;
  if (*s) return -EINVAL;
  *res = v;
  return 0;
}

// Adds an optional "+" and the type's limit to parse_strict. A "-" is no digit, so it gives
// -EINVAL. For a u8, "256" gives -ERANGE and leaves *res untouched.
template <typename T>
int strict_unsigned(const char* s, unsigned base, T* res, u64 max) {
  if (s[0] == '+') ++s;
  u64 v;
  int rv = parse_strict(s, base, &v);
  if (rv) return rv;
  if (v > max) return -ERANGE;
  *res = static_cast<T>(v);
  return 0;
}

template <typename T>
int strict_signed(const char* s, unsigned base, T* res, s64 min, s64 max) {
  u64 v;
  s64 sv;
  if (s[0] == '-') {
    int rv = parse_strict(s + 1, base, &v);
    if (rv) return rv;
    // A negative number may be one larger in magnitude than max: for an s8, "-128" passes with 128
    // and "-129" fails. The cast comes before the addition because max + 1 would overflow s64 for
    // the widest type.
    if (v > static_cast<u64>(max) + 1) return -ERANGE;
    sv = static_cast<s64>(0 - v);
  } else {
    if (s[0] == '+') ++s;
    int rv = parse_strict(s, base, &v);
    if (rv) return rv;
    if (v > static_cast<u64>(max)) return -ERANGE;
    sv = static_cast<s64>(v);
  }
  if (sv < min) return -ERANGE;
  *res = static_cast<T>(sv);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lenient parsers
// ---------------------------------------------------------------------------
unsigned long long simple_strtoull(const char* cp, char** endp, unsigned int base) {
  const char* end;
  // The limit of INT_MAX characters stands for no limit given by the caller.
  u64 v = parse_lenient(cp, base, INT_MAX, &end);
  if (endp) *endp = const_cast<char*>(end);
  return v;
}

unsigned long simple_strtoul(const char* cp, char** endp, unsigned int base) {
  // The result is cut to 32 bits whatever the width of unsigned long: "4294967297" gives 1.
  return static_cast<u32>(simple_strtoull(cp, endp, base));
}

long simple_strtol(const char* cp, char** endp, unsigned int base) {
  // The negation stays in 32-bit unsigned arithmetic, so "-1" becomes 0xffffffff and then -1.
  if (*cp == '-') return static_cast<s32>(0u - static_cast<u32>(simple_strtoul(cp + 1, endp, base)));
  return static_cast<s32>(simple_strtoul(cp, endp, base));
}

long long simple_strtoll(const char* cp, char** endp, unsigned int base) {
  if (*cp == '-') return static_cast<long long>(0 - simple_strtoull(cp + 1, endp, base));
  return static_cast<long long>(simple_strtoull(cp, endp, base));
}

// ---------------------------------------------------------------------------
// Strict parsers
// ---------------------------------------------------------------------------
int kstrtoull(const char* s, unsigned int base, unsigned long long* res) {
  return strict_unsigned(s, base, res, ~0ULL);
}
int kstrtoll(const char* s, unsigned int base, long long* res) {
  return strict_signed(s, base, res, LLONG_MIN, LLONG_MAX);
}
int kstrtoul(const char* s, unsigned int base, unsigned long* res) {
  return strict_unsigned(s, base, res, ULONG_MAX);
}
int kstrtol(const char* s, unsigned int base, long* res) { return strict_signed(s, base, res, LONG_MIN, LONG_MAX); }
int kstrtouint(const char* s, unsigned int base, unsigned int* res) {
  return strict_unsigned(s, base, res, UINT_MAX);
}
int kstrtoint(const char* s, unsigned int base, int* res) { return strict_signed(s, base, res, INT_MIN, INT_MAX); }
int kstrtou16(const char* s, unsigned int base, u16* res) { return strict_unsigned(s, base, res, 0xffff); }
int kstrtos16(const char* s, unsigned int base, s16* res) { return strict_signed(s, base, res, -32768, 32767); }
int kstrtou8(const char* s, unsigned int base, u8* res) { return strict_unsigned(s, base, res, 0xff); }
int kstrtos8(const char* s, unsigned int base, s8* res) { return strict_signed(s, base, res, -128, 127); }

// ---------------------------------------------------------------------------
// sscanf
// ---------------------------------------------------------------------------
namespace {

// Decimal digits of a field width, saturating at INT_MAX.
int scan_width(const char** s) {
  long v = 0;
  for (; isdigit(**s); ++*s) {
    v = v * 10 + (**s - '0');
    // Clamped at each digit, so a long run of digits cannot grow the value further.
    if (v > INT_MAX) v = INT_MAX;
  }
  return static_cast<int>(v);
}

bool is_digit_of(char c, unsigned base) {
  switch (base) {
    case 16: return isxdigit(c);
    case 8: return c >= '0' && c <= '7';
    default: return isdigit(c);  // 10, and 0 ("i") takes any decimal digit
  }
}

}  // namespace

// Returns the number of fields assigned. Leaving the loop at a mismatch keeps the fields stored so
// far. Arguments are taken from a copy, so the caller's list is not advanced.
int vsscanf(const char* buf, const char* fmt, va_list args) {
  const char* str = buf;
  int num = 0;
  va_list ap;
  va_copy(ap, args);

  while (*fmt) {
    // White space in the format matches any amount of white space, none too.
    if (isspace(*fmt)) {
      fmt = skip_spaces(++fmt);
      str = skip_spaces(str);
    }
    // Any other character but "%" must match.
    if (*fmt != '%' && *fmt) {
      // At the end of the text the terminator differs from the format character, so str does not
      // run on past it.
      if (*fmt++ != *str++) break;
      continue;
    }
    if (!*fmt) break;
    ++fmt;

    // "%*": skip a field of the text without assigning it.
    if (*fmt == '*') {
      // The skipped field runs to the next white space, and the format is skipped to the next
      // white space or "%". With "%*d %d", the text "12 34" assigns 34. A skipped "[" set ends the
      // scan.
      if (!*str) break;
      while (!isspace(*fmt) && *fmt != '%' && *fmt)
        if (*fmt++ == '[') goto out;
      while (!isspace(*str) && *str) ++str;
      continue;
    }

    int field_width = -1;
    if (isdigit(*fmt)) {
      field_width = scan_width(&fmt);
      if (field_width <= 0) break;
    }

    int qualifier = -1;
    if (*fmt == 'h' || _tolower(*fmt) == 'l' || *fmt == 'z') {
      qualifier = *fmt++;
      // A doubled "h" or "l" is folded into one code, "H" or "L", for the switch that stores the
      // integer.
      if (qualifier == *fmt) {
        if (qualifier == 'h') {
          qualifier = 'H';
          ++fmt;
        } else if (qualifier == 'l') {
          qualifier = 'L';
          ++fmt;
        }
      }
    }

    if (!*fmt) break;
    // Handled before the test for the end of the text, so the offset is available there too. It
    // does not count as an assigned field.
    if (*fmt == 'n') {
      *va_arg(ap, int*) = static_cast<int>(str - buf);
      ++fmt;
      continue;
    }
    if (!*str) break;

    unsigned base = 10;
    bool is_sign = false;
    switch (*fmt++) {
      case 'c': {
        char* s = va_arg(ap, char*);
        // White space is taken like any other character and no terminator is added: the
        // destination needs room for field_width characters.
        if (field_width == -1) field_width = 1;
        do {
          *s++ = *str++;
        } while (--field_width > 0 && *str);
        ++num;
        continue;
      }
      case 's': {
        char* s = va_arg(ap, char*);
        // The destination needs room for the width plus the terminator, and without a width up to
        // SHRT_MAX characters may be copied.
        if (field_width == -1) field_width = SHRT_MAX;
        str = skip_spaces(str);
        while (*str && !isspace(*str) && field_width--) *s++ = *str++;
        *s = '\0';
        ++num;
        continue;
      }
      case '[': {
        char* s = va_arg(ap, char*);
        if (field_width == -1) goto out;  // the width is required
        bool negate = false;
        if (*fmt == '^') {
          negate = true;
          ++fmt;
        }
        bool set[256] = {};
        const char* first = fmt;
        // Characters are taken literally: "a-z" means "a", "-" and "z", not a range. The first "]"
        // closes the set.
        for (; *fmt && *fmt != ']'; ++fmt) set[static_cast<u8>(*fmt)] = true;
        if (!*fmt || fmt == first) goto out;  // unterminated or empty
        ++fmt;
        if (negate) {
          for (bool& b : set) b = !b;
          // The terminator must stay outside a negated set, or the copy loop would run past the
          // end of the text.
          set[0] = false;
        }
        if (!set[static_cast<u8>(*str)]) goto out;
        while (set[static_cast<u8>(*str)] && field_width--) *s++ = *str++;
        *s = '\0';
        ++num;
        continue;
      }
      case 'o': base = 8; break;
      case 'x':
      case 'X': base = 16; break;
      case 'i': base = 0; [[fallthrough]];
      case 'd': is_sign = true; [[fallthrough]];
      case 'u': break;
      case '%':
        if (*str++ != '%') goto out;
        continue;
      default:
        goto out;
    }

    // Integers.
    str = skip_spaces(str);
    // The first digit is checked before an argument is fetched, so a field without a number leaves
    // its destination alone.
    char digit = *str;
    if (is_sign && digit == '-') {
      // A width of 1 is used up by the sign and leaves no room for a digit.
      if (field_width == 1) break;
      digit = str[1];
    }
    if (!digit || !is_digit_of(digit, base)) break;

    size_t max = field_width > 0 ? static_cast<size_t>(field_width) : INT_MAX;
    const char* next;
    // Both kinds travel as u64, and the store below narrows them to the destination. "300" read
    // with "%hhu" stores 44.
    u64 v = is_sign ? static_cast<u64>(parse_lenient_signed(str, base, max, &next)) : parse_lenient(str, base, max, &next);
    switch (qualifier) {
      case 'H':
        if (is_sign) *va_arg(ap, signed char*) = static_cast<signed char>(v);
        else *va_arg(ap, unsigned char*) = static_cast<unsigned char>(v);
        break;
      case 'h':
        if (is_sign) *va_arg(ap, short*) = static_cast<short>(v);
        else *va_arg(ap, unsigned short*) = static_cast<unsigned short>(v);
        break;
      case 'l':
        if (is_sign) *va_arg(ap, long*) = static_cast<long>(v);
        else *va_arg(ap, unsigned long*) = static_cast<unsigned long>(v);
        break;
      case 'L':
        if (is_sign) *va_arg(ap, long long*) = static_cast<long long>(v);
        else *va_arg(ap, unsigned long long*) = v;
        break;
      case 'z':
        *va_arg(ap, size_t*) = static_cast<size_t>(v);
        break;
      default:
        if (is_sign) *va_arg(ap, int*) = static_cast<int>(v);
        else *va_arg(ap, unsigned int*) = static_cast<unsigned int>(v);
        break;
    }
    ++num;
    str = next;
  }
out:
  va_end(ap);
  return num;
}

int sscanf(const char* buf, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int i = vsscanf(buf, fmt, args);
  va_end(args);
  return i;
}

// Writes num in decimal, right-aligned with spaces to width, and returns the length without adding
// a terminator. With num 42 and width 5 it writes three spaces and "42" and returns 5.
int num_to_str(char* buf, int size, unsigned long long num, unsigned int width) {
  char tmp[24];
  int len = fmt::put_dec(tmp, num);
  // A result that does not fit writes nothing and returns 0. The sign of size is tested first
  // because the cast would turn a negative size into a huge one.
  if (size < 0 || len > size || width > static_cast<unsigned>(size)) return 0;
  int pad = 0;
  if (width > static_cast<unsigned>(len)) {
    pad = static_cast<int>(width) - len;
    memset(buf, ' ', static_cast<size_t>(pad));
  }
  // put_dec leaves the lowest digit first, so the digits are copied in reverse.
  for (int i = 0; i < len; ++i) buf[pad + i] = tmp[len - 1 - i];
  return pad + len;
}

}  // namespace orv
