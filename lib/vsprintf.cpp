// The bounded formatter: vsnprintf and its wrappers, the number and string
// conversions, and the allocating forms.  The pointer extensions are in
// vsprintf_ptr.cpp.
//
// Arguments are fetched by their C type; on the target every type but the
// 64-bit integers is one 32-bit word.  The formatter never allocates, takes no
// lock and may run in interrupt handlers.
#include "lib/vsprintf.h"

#include <limits.h>

#include "include/kernel/ctype.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {
namespace fmt {

namespace {

// The pairs "00" to "99".
constexpr char decpair[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// r / 100 for any 32-bit r, by a reciprocal multiply.
inline u32 div100(u32 r) { return static_cast<u32>((static_cast<u64>(r) * 0x51EB851Fu) >> 37); }
// x / 10000 for any 32-bit x.
inline u32 div10000(u32 x) { return static_cast<u32>((static_cast<u64>(x) * 0xD1B71759u) >> 45); }

// Two digits of v < 100, least significant first.
inline void put_pair(char* buf, u32 v) {
  // For v = 42 this stores '2' and then '4'. number() reverses the whole buffer when it outputs
  // it.
  buf[0] = decpair[2 * v + 1];
  buf[1] = decpair[2 * v];
}

// The digits of r < 10^8 without leading zeros (at least one).
inline int put_dec_trunc8(char* buf, u32 r) {
  int n = 0;
  // For 12345 the loop stores "54", then "32", and leaves r = 1 for the single-digit case, giving
  // "54321".
  while (r >= 100) {
    u32 q = div100(r);
    put_pair(buf + n, r - 100 * q);
    n += 2;
    r = q;
  }
  if (r >= 10) {
    put_pair(buf + n, r);
    return n + 2;
  }
  buf[n] = static_cast<char>('0' + r);
  return n + 1;
}

// Exactly four digits of x < 10000.
inline void put_dec_full4(char* buf, u32 x) {
  // Zeros are kept because other digits follow above this group: 7 gives "7000" in reversed order.
  u32 q = div100(x);
  put_pair(buf, x - 100 * q);
  put_pair(buf + 2, q);
}

}  // namespace

// Values of 10^8 and more are built as four full groups of four digits plus a remainder, each
// group passing its carry c to the next one.
int put_dec(char* buf, u64 n) {
  if (n < 100000000u) return put_dec_trunc8(buf, static_cast<u32>(n));
  // n = 2^48 d3 + 2^32 d2 + 2^16 d1 + d0, recombined in base 10000:
  // 2^16 = 6 5536, 2^32 = 42 9496 7296, 2^48 = 281 4749 7671 0656.
  u32 d0 = static_cast<u32>(n) & 0xffff;
  u32 d1 = static_cast<u32>(n >> 16) & 0xffff;
  u32 d2 = static_cast<u32>(n >> 32) & 0xffff;
  u32 d3 = static_cast<u32>(n >> 48);
  // Each sum takes one base-10000 column of the constants above and at most reaches 884001615
  // here, so it fits in 32 bits. For n = 2^32 only d2 is 1, and the columns come out as 7296, 9496
  // and 42.
  u32 q = 656 * d3 + 7296 * d2 + 5536 * d1 + d0;
  u32 c = div10000(q);
  put_dec_full4(buf, q - 10000 * c);
  q = c + 7671 * d3 + 9496 * d2 + 6 * d1;
  c = div10000(q);
  put_dec_full4(buf + 4, q - 10000 * c);
  q = c + 4749 * d3 + 42 * d2;
  c = div10000(q);
  put_dec_full4(buf + 8, q - 10000 * c);
  q = c + 281 * d3;
  c = div10000(q);
  put_dec_full4(buf + 12, q - 10000 * c);
  int len = 16;
  // The carry left here is at most 1844, so the result has at most 20 digits. With no carry, the
  // high zeros of the 16 digits are dropped: 2^32 loses six and keeps ten.
  if (c) return len + put_dec_trunc8(buf + 16, c);
  while (len > 1 && buf[len - 1] == '0') --len;
  return len;
}

void number(out& o, u64 num, printf_spec spec) {
  // 24 bytes are enough for the longest case, a 64-bit value in octal with 22 digits.
  char tmp[3 * sizeof(num)];
  // OR-ing 0x20 turns 'A' to 'F' and 'X' into lower case and leaves '0' to '9' as they are, since
  // their codes already have that bit.
  char locase = (spec.flags & SMALL) ? 0x20 : 0;
  bool is_zero = num == 0;
  int field_width = spec.field_width;
  int precision = spec.precision;
  unsigned flags = spec.flags;

  // Left-justified padding goes after the digits, where zeros would change the value.
  if (flags & LEFT) flags &= ~ZEROPAD;
  char sign = 0;
  if (flags & SIGN) {
    if (static_cast<s64>(num) < 0) {
      sign = '-';
      // Unsigned negation is defined for the most negative value too, which becomes 2^63.
      num = 0 - num;
      --field_width;
    } else if (flags & PLUS) {
      sign = '+';
      --field_width;
    } else if (flags & SPACE) {
      sign = ' ';
      --field_width;
    }
  }
  bool need_pfx = (flags & SPECIAL) && spec.base != 10;
  if (need_pfx) {
    // Hexadecimal zero still gets its prefix ("0x0"), while octal zero does not, as its only digit
    // is already "0". The output step below must make the same choice as this width count.
    if (spec.base == 16)
      field_width -= 2;
    else if (!is_zero)
      --field_width;
  }

  int i = 0;
  // One-digit values, zero included, need no conversion loop.
  if (num < spec.base) {
    tmp[i++] = static_cast<char>(hex_asc_upper[num] | locase);
  } else if (spec.base != 10) {
    unsigned shift = spec.base == 16 ? 4 : 3;
    unsigned mask = spec.base - 1;
    do {
      tmp[i++] = static_cast<char>(hex_asc_upper[num & mask] | locase);
      num >>= shift;
    } while (num);
  } else {
    i = put_dec(tmp, num);
  }

  // After this, precision is the number of digits to print and field_width is the padding still
  // owed. It may be negative, which fill() ignores.
  if (i > precision) precision = i;
  field_width -= precision;
  // Spaces go before the sign and prefix, zeros after them. For -42, "%6d" gives three spaces and
  // "-42", and "%06d" gives "-00042".
  if (!(flags & (ZEROPAD | LEFT))) {
    o.fill(' ', field_width);
    field_width = 0;
  }
  if (sign) o.put(sign);
  if (need_pfx) {
    if (spec.base == 16 || !is_zero) o.put('0');
    if (spec.base == 16) o.put(static_cast<char>('X' | locase));
  }
  if (!(flags & LEFT)) {
    o.fill((flags & ZEROPAD) ? '0' : ' ', field_width);
    field_width = 0;
  }
  o.fill('0', precision - i);
  // If all digits fit they are copied straight in, last one first. Otherwise put() stores those
  // that fit and counts the rest.
  if (o.pos + i <= o.size) {
    char* d = o.buf + o.pos;
    while (--i >= 0) *d++ = tmp[i];
    o.pos = static_cast<size_t>(d - o.buf);
  } else {
    while (--i >= 0) o.put(tmp[i]);
  }
  // Only a left-justified number still has width left here.
  o.fill(' ', field_width);
}

void special_hex_number(out& o, u64 num, int bytes) {
  // The width includes the "0x": for bytes = 4 it is 10, so 0x1f prints as "0x0000001f".
  printf_spec spec = make_spec(2 + 2 * bytes, SPECIAL | SMALL | ZEROPAD, 16);
  number(o, num, spec);
}

void widen_string(out& o, int n, printf_spec spec) {
  // Also covers a conversion without a width, where field_width is -1. The n characters must be
  // the last ones produced, as the start of the text is found by counting back from o.pos.
  if (n >= spec.field_width) return;
  long spaces = spec.field_width - n;
  if (spec.flags & LEFT) {
    o.fill(' ', spaces);
    return;
  }
  // Move the stored part of the text right by `spaces` and fill the front.
  size_t start = o.pos - static_cast<size_t>(n);
  if (start < o.size) {
    size_t avail = o.size - start;
    if (static_cast<size_t>(spaces) < avail) {
      // Only the part of the text that still fits after the shift is moved. With size 10, start 6,
      // n 5 and 2 spaces, avail is 4, so two characters move to offset 8 and offsets 6 and 7 are
      // blanked. The ranges can overlap, hence memmove.
      size_t keep = avail - static_cast<size_t>(spaces);
      if (keep > static_cast<size_t>(n)) keep = static_cast<size_t>(n);
      memmove(o.buf + start + spaces, o.buf + start, keep);
      memset(o.buf + start, ' ', static_cast<size_t>(spaces));
    } else {
      // The spaces use up all the room, so the whole text now lies beyond the buffer's end.
      memset(o.buf + start, ' ', avail);
    }
  }
  // The position advances by the full padding even when nothing was stored, which keeps the
  // returned length right.
  o.pos += static_cast<size_t>(spaces);
}

void string_nocheck(out& o, const char* s, printf_spec spec) {
  // Neither width nor precision: copied while its end is searched.
  if (spec.precision < 0 && spec.field_width <= 0) {
    const char* p = s;
    if (o.pos < o.size) {
      char* d = o.buf + o.pos;
      char* const end = o.buf + o.size;
      while (d != end && *p) *d++ = *p++;
    }
    while (*p) ++p;
    // The full length is counted, including what did not fit.
    o.pos += static_cast<size_t>(p - s);
    return;
  }
  int lim = spec.precision;
  int len = 0;
  if (lim < 0) {
    len = static_cast<int>(strnlen(s, INT_MAX));
  } else {
    // With a precision, at most that many bytes are read, so the string needs no NUL within them.
    len = static_cast<int>(strnlen(s, static_cast<size_t>(lim)));
  }
  long pad = spec.field_width - len;
  if (pad > 0 && !(spec.flags & LEFT)) o.fill(' ', pad);
  o.write(s, static_cast<size_t>(len));
  if (pad > 0 && (spec.flags & LEFT)) o.fill(' ', pad);
}

void error_string(out& o, const char* s, printf_spec spec) {
  // Eight characters hold "(efault)" in full. A precision from the format still cuts the text:
  // "%.3s" with NULL prints "(nu".
  if (spec.precision == -1) spec.precision = 8;
  string_nocheck(o, s, spec);
}

// On true the error text has already been output with the conversion's width, and the caller must
// not dereference the pointer. NULL is tested first because is_bad_ptr() also matches it.
bool check_pointer(out& o, const void* ptr, printf_spec spec) {
  if (!ptr) {
    error_string(o, "(null)", spec);
    return true;
  }
  if (is_bad_ptr(ptr)) {
    error_string(o, "(efault)", spec);
    return true;
  }
  return false;
}

void string(out& o, const char* s, printf_spec spec) {
  if (check_pointer(o, s, spec)) return;
  string_nocheck(o, s, spec);
}

namespace {

// Reads decimal digits; the value wraps like an unsigned word.
inline unsigned skip_atoi(const char** s) {
  unsigned i = 0;
  // The first character is taken without a test, so callers must have checked that it is a digit.
  do {
    i = i * 10 + static_cast<unsigned>(*((*s)++) - '0');
  } while (isdigit(**s));
  return i;
}

// Clamps to plus or minus 8388607, which fits the 24-bit field. The sign is kept because
// format_decode() turns a negative "*" width into left justification on its next call.
void set_field_width(printf_spec* spec, int width) {
  int w = width;
  if (w > FIELD_WIDTH_MAX) w = FIELD_WIDTH_MAX;
  if (w < -FIELD_WIDTH_MAX) w = -FIELD_WIDTH_MAX;
  spec->field_width = w;
  WARN_ONCE(w != width, "field width %d too large", width);
}

void set_precision(printf_spec* spec, int prec) {
  int p = prec;
  if (p > PRECISION_MAX) p = PRECISION_MAX;
  // A negative "*" precision becomes 0, which for a string means no characters.
  if (p < 0) p = 0;
  spec->precision = p;
  WARN_ONCE(p != prec, "precision %d too large", prec);
}

// Decodes one conversion (or one literal run) at fmt into spec and returns the
// number of format characters consumed.  A width or precision "*" returns
// early with the type WIDTH or PRECISION; the caller fetches the argument and
// calls again, and decoding resumes where it stopped.
int format_decode(const char* fmt, printf_spec* spec) {
  const char* start = fmt;

  // Resumes after a "*". The spec must be the same record as in the previous call, since it
  // carries the flags and the fetched value. "%-*.3s" takes two calls: one ends after the "*", the
  // next reads ".3s". A fetched width of -8 becomes 8 with LEFT.
  if (spec->type == FORMAT_TYPE_WIDTH) {
    if (spec->field_width < 0) {
      spec->field_width = -spec->field_width;
      spec->flags |= LEFT;
    }
    spec->type = FORMAT_TYPE_NONE;
    goto precision;
  }
  if (spec->type == FORMAT_TYPE_PRECISION) {
    if (spec->precision < 0) spec->precision = 0;
    spec->type = FORMAT_TYPE_NONE;
    goto qualifier;
  }

  spec->type = FORMAT_TYPE_NONE;
  for (; *fmt; ++fmt)
    if (*fmt == '%') break;
  // A literal run ends before the "%", which is left for the next call. Decoding goes on only when
  // fmt already stands on a "%".
  if (fmt != start || !*fmt) return static_cast<int>(fmt - start);

  // Flags.
  spec->flags = 0;
  // The first step skips the "%" itself. Flags may repeat and come in any order. A leading 0 is
  // taken as a flag, so "%08d" means ZEROPAD with width 8.
  for (;;) {
    bool found = true;
    ++fmt;
    switch (*fmt) {
      case '-': spec->flags |= LEFT; break;
      case '+': spec->flags |= PLUS; break;
      case ' ': spec->flags |= SPACE; break;
      case '#': spec->flags |= SPECIAL; break;
      case '0': spec->flags |= ZEROPAD; break;
      default: found = false;
    }
    if (!found) break;
  }

  // Width.
  spec->field_width = -1;
  if (isdigit(*fmt)) {
    spec->field_width = static_cast<int>(skip_atoi(&fmt));
  } else if (*fmt == '*') {
    spec->type = FORMAT_TYPE_WIDTH;
    return static_cast<int>(++fmt - start);
  }

precision:
  spec->precision = -1;
  if (*fmt == '.') {
    ++fmt;
    if (isdigit(*fmt)) {
      spec->precision = static_cast<int>(skip_atoi(&fmt));
      if (spec->precision < 0) spec->precision = 0;
    } else if (*fmt == '*') {
      spec->type = FORMAT_TYPE_PRECISION;
      return static_cast<int>(++fmt - start);
    } else {
      // A "." without a number means precision 0, so "%.s" prints nothing.
      spec->precision = 0;
    }
  }

qualifier: {
  int qualifier = 0;
  if (*fmt == 'h' || *fmt == 'l' || *fmt == 'L' || *fmt == 'z' || *fmt == 't') {
    qualifier = *fmt++;
    // A doubled letter is folded into one capital: "ll" becomes 'L' and "hh" becomes 'H'. Other
    // letters are not consumed twice, so the second 'z' of "%zzu" ends up as an invalid
    // conversion.
    if (qualifier == *fmt) {
      if (qualifier == 'l') {
        qualifier = 'L';
        ++fmt;
      } else if (qualifier == 'h') {
        qualifier = 'H';
        ++fmt;
      }
    }
  }

  spec->base = 10;
  switch (*fmt) {
    case 'c': spec->type = FORMAT_TYPE_CHAR; return static_cast<int>(++fmt - start);
    case 's': spec->type = FORMAT_TYPE_STR; return static_cast<int>(++fmt - start);
    case 'p': spec->type = FORMAT_TYPE_PTR; return static_cast<int>(++fmt - start);
    case '%': spec->type = FORMAT_TYPE_PERCENT_CHAR; return static_cast<int>(++fmt - start);
    case 'o': spec->base = 8; break;
    case 'x': spec->flags |= SMALL; spec->base = 16; break;
    case 'X': spec->base = 16; break;
    case 'd':
    case 'i': spec->flags |= SIGN; break;
    case 'u': break;
    default:
      // "%n", floating point and every other letter stop the output.  The
      // letter (or the end of the format) is not consumed.
      spec->type = FORMAT_TYPE_INVALID;
      return static_cast<int>(fmt - start);
  }

  switch (qualifier) {
    case 'L': spec->type = FORMAT_TYPE_LONG_LONG; break;
    case 'l': spec->type = FORMAT_TYPE_ULONG; break;
    case 'z': spec->type = FORMAT_TYPE_SIZE_T; break;
    case 't': spec->type = FORMAT_TYPE_PTRDIFF; break;
    case 'H': spec->type = FORMAT_TYPE_UBYTE; break;
    case 'h': spec->type = FORMAT_TYPE_USHORT; break;
    default: spec->type = FORMAT_TYPE_UINT; break;
  }
  // Adding 1 selects the signed twin and relies on the order of enum format_type. The three
  // excluded types have no such twin: LONG_LONG + 1 would be ULONG, which may fetch an argument of
  // the wrong size.
  if ((spec->flags & SIGN) && spec->type != FORMAT_TYPE_LONG_LONG && spec->type != FORMAT_TYPE_SIZE_T &&
      spec->type != FORMAT_TYPE_PTRDIFF)
    spec->type += 1;
  // The 64-bit, size and pointer-difference types keep their signedness in
  // the SIGN flag.
  return static_cast<int>(++fmt - start);
}
}

}  // namespace

}  // namespace fmt

using namespace fmt;

// Returns the length of the complete text without its NUL, even when the buffer is too small. A
// size of 0 stores nothing, so buf may then be NULL. A size above INT_MAX returns 0 and leaves the
// buffer untouched.
int vsnprintf(char* buf, size_t size, const char* format, va_list args) {
  if (WARN_ON_ONCE(size > INT_MAX)) return 0;
  // Bound the end of the buffer at the last address instead of wrapping.
  uintptr_t top = ~static_cast<uintptr_t>(0);
  // This matters for vsprintf() and sprintf(), which pass INT_MAX. With 32-bit addresses, a buffer
  // at 0xC0000000 gets its size cut to 0x3FFFFFFF.
  if (size && reinterpret_cast<uintptr_t>(buf) > top - size) size = top - reinterpret_cast<uintptr_t>(buf);

  out o{buf, size, 0};
  const char* fmt = format;
  printf_spec spec = {};
  va_list ap;
  // Arguments are fetched from a copy, so the caller's list is not advanced.
  va_copy(ap, args);

  while (*fmt) {
    // A run of literal text is copied while it is scanned: one pass over it,
    // what fits stored, the rest counted.  A pending "*" width or precision
    // leaves the text to the decoder.
    if (*fmt != '%' && spec.type != FORMAT_TYPE_WIDTH && spec.type != FORMAT_TYPE_PRECISION) {
      const char* s = fmt;
      if (o.pos < o.size) {
        char* d = o.buf + o.pos;
        char* const end = o.buf + o.size;
        while (d != end && *s && *s != '%') *d++ = *s++;
      }
      while (*s && *s != '%') ++s;
      o.pos += static_cast<size_t>(s - fmt);
      fmt = s;
      // The scanned text is already output, so the next round starts without a pending conversion.
      spec.type = FORMAT_TYPE_NONE;
      continue;
    }
    const char* old_fmt = fmt;
    int read = format_decode(fmt, &spec);
    fmt += read;

    switch (spec.type) {
      case FORMAT_TYPE_NONE:
        o.write(old_fmt, static_cast<size_t>(read));
        break;
      case FORMAT_TYPE_WIDTH:
        // The type stays WIDTH, which tells the next format_decode() call to resume behind the
        // "*". PRECISION below works the same way.
        set_field_width(&spec, va_arg(ap, int));
        break;
      case FORMAT_TYPE_PRECISION:
        set_precision(&spec, va_arg(ap, int));
        break;
      case FORMAT_TYPE_CHAR: {
        char c = static_cast<char>(va_arg(ap, int));
        // One column belongs to the character itself. Without a width the count is -2 and fill()
        // does nothing.
        if (!(spec.flags & LEFT)) o.fill(' ', spec.field_width - 1);
        o.put(c);
        if (spec.flags & LEFT) o.fill(' ', spec.field_width - 1);
        break;
      }
      case FORMAT_TYPE_STR:
        string(o, va_arg(ap, const char*), spec);
        break;
      case FORMAT_TYPE_PTR:
        // fmt already points behind the "p", where pointer() looks for its extension. All letters
        // and digits there are then skipped, so text directly after "%p" is printed only if it
        // starts with another character.
        pointer(o, fmt, va_arg(ap, void*), spec);
        while (isalnum(*fmt)) ++fmt;
        break;
      case FORMAT_TYPE_PERCENT_CHAR:
        o.put('%');
        break;
      case FORMAT_TYPE_INVALID: {
        static bool warned;
        if (!warned) {
          warned = true;
          // A lone "%" at the end has no letter: the warning is printed
          // whole without one rather than cut at the format's NUL.
          if (*fmt)
            warn_at(__FILE__, __LINE__, 9, "Please remove unsupported %%%c in format string\n", *fmt);
          else
            warn_at(__FILE__, __LINE__, 9, "Please remove unsupported %% in format string\n");
        }
        // The size of the unknown argument is not known, so later arguments could not be fetched
        // in step. The text produced so far is kept and terminated.
        goto done;
      }
      // All types left are integers. Signed ones are sign-extended to 64 bits because number()
      // tests the sign there: an int of -1 must arrive as all ones, while the same bits as
      // unsigned int print 4294967295.
      default: {
        u64 num;
        switch (spec.type) {
          case FORMAT_TYPE_LONG_LONG: num = va_arg(ap, unsigned long long); break;
          case FORMAT_TYPE_ULONG: num = va_arg(ap, unsigned long); break;
          case FORMAT_TYPE_LONG: num = static_cast<u64>(static_cast<s64>(va_arg(ap, long))); break;
          case FORMAT_TYPE_SIZE_T:
            if (spec.flags & SIGN)
              num = static_cast<u64>(static_cast<s64>(static_cast<ptrdiff_t>(va_arg(ap, size_t))));
            else
              num = va_arg(ap, size_t);
            break;
          case FORMAT_TYPE_PTRDIFF: num = static_cast<u64>(static_cast<s64>(va_arg(ap, ptrdiff_t))); break;
          // Types narrower than int are passed as int and cut back here: 300 prints as 44 with
          // "%hhd", and -1 as 255 with "%hhu".
          case FORMAT_TYPE_UBYTE: num = static_cast<u8>(va_arg(ap, int)); break;
          case FORMAT_TYPE_BYTE: num = static_cast<u64>(static_cast<s64>(static_cast<s8>(va_arg(ap, int)))); break;
          case FORMAT_TYPE_USHORT: num = static_cast<u16>(va_arg(ap, int)); break;
          case FORMAT_TYPE_SHORT: num = static_cast<u64>(static_cast<s64>(static_cast<s16>(va_arg(ap, int)))); break;
          case FORMAT_TYPE_INT: num = static_cast<u64>(static_cast<s64>(va_arg(ap, int))); break;
          default: num = va_arg(ap, unsigned int); break;
        }
        number(o, num, spec);
      }
    }
  }
done:
  va_end(ap);
  // A truncated text gives up its last stored character for the NUL: "hello" with size 4 leaves
  // "hel" and returns 5.
  if (size > 0) {
    if (o.pos < size)
      buf[o.pos] = '\0';
    else
      buf[size - 1] = '\0';
  }
  return static_cast<int>(o.pos);
}

// Returns what was really stored, not the full length: "hello" with size 4 gives 3. The result can
// therefore be added to an offset into the buffer.
int vscnprintf(char* buf, size_t size, const char* fmt, va_list args) {
  int i = vsnprintf(buf, size, fmt, args);
  if (static_cast<size_t>(i) < size) return i;
  return size ? static_cast<int>(size - 1) : 0;
}

int snprintf(char* buf, size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int i = vsnprintf(buf, size, fmt, args);
  va_end(args);
  return i;
}

int scnprintf(char* buf, size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int i = vscnprintf(buf, size, fmt, args);
  va_end(args);
  return i;
}

// INT_MAX is the largest size vsnprintf() accepts and sets no useful limit, so the caller must
// provide a buffer large enough for the whole text and its NUL.
int vsprintf(char* buf, const char* fmt, va_list args) { return vsnprintf(buf, INT_MAX, fmt, args); }

int sprintf(char* buf, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int i = vsnprintf(buf, INT_MAX, fmt, args);
  va_end(args);
  return i;
}

// Formats twice, first to measure and then into a block of exactly that length plus the NUL.
// Returns nullptr if the allocation fails; otherwise the caller owns the block.
char* kvasprintf(gfp_t gfp, const char* fmt, va_list ap) {
  va_list aq;
  va_copy(aq, ap);
  unsigned first = static_cast<unsigned>(vsnprintf(nullptr, 0, fmt, aq));
  va_end(aq);
  char* p = static_cast<char*>(kmalloc_track_caller(first + 1, gfp));
  if (!p) return nullptr;
  unsigned second = static_cast<unsigned>(vsnprintf(p, first + 1, fmt, ap));
  // The lengths differ if an argument, such as a string, changes between the passes. The second
  // pass is still limited to the allocated size.
  WARN(first != second, "different return values (%u and %u) from vsnprintf(\"%s\", ...)", first, second, fmt);
  return p;
}

char* kasprintf(gfp_t gfp, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char* p = kvasprintf(gfp, fmt, ap);
  va_end(ap);
  return p;
}

const char* kvasprintf_const(gfp_t gfp, const char* fmt, va_list ap) {
  // Without a "%" the format is the result, so no formatting pass is needed.
  if (!strchr(fmt, '%')) return kstrdup_const(fmt, gfp);
  // Only the exact format "%s" takes this shortcut. The string is read through a copy, so ap is
  // not advanced.
  if (!strcmp(fmt, "%s")) {
    va_list aq;
    va_copy(aq, ap);
    const char* s = va_arg(aq, const char*);
    va_end(aq);
    return kstrdup_const(s, gfp);
  }
  return kvasprintf(gfp, fmt, ap);
}

}  // namespace orv
