// Escaping and unescaping byte strings, size strings, hexadecimal digits and
// quotable copies.
#include "include/kernel/string_helpers.h"

#include "include/kernel/ctype.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Bounded output for string_escape_mem. n keeps counting after the buffer is full, so it ends as
// the length the complete text needs, while nothing is written at or past osz.
struct escape_out {
  char* dst;
  size_t osz;
  size_t n = 0;
  void put(char c) {
    if (n < osz) dst[n] = c;
    ++n;
  }
  void esc(char c) {
    put('\\');
    put(c);
  }
};

bool escape_space(unsigned char c, escape_out& o) {
  char to;
  switch (c) {
    case '\n': to = 'n'; break;
    case '\r': to = 'r'; break;
    case '\t': to = 't'; break;
    case '\v': to = 'v'; break;
    case '\f': to = 'f'; break;
    default: return false;
  }
  o.esc(to);
  return true;
}

bool escape_special(unsigned char c, escape_out& o) {
  char to;
  switch (c) {
    case '\\': to = '\\'; break;
    case '\a': to = 'a'; break;
    case '\e': to = 'e'; break;
    case '"': to = '"'; break;
    default: return false;
  }
  o.esc(to);
  return true;
}

}  // namespace

// Returns the full escaped length, even if dst was too small, and adds no terminator. A null dst
// only measures. The tests run in order and the first match wins: with ESCAPE_SPACE and
// ESCAPE_HEX, a newline becomes \n and byte 1 becomes \x01.
int string_escape_mem(const char* src, size_t isz, char* dst, size_t osz, unsigned flags, const char* only) {
  escape_out o{dst, dst ? osz : 0};
  bool is_dict = only && *only;
  bool is_append = flags & ESCAPE_APPEND;
  while (isz--) {
    unsigned char c = static_cast<unsigned char>(*src++);
    // The zero byte is excluded by hand, since strchr would find it at the end of any set.
    bool in_dict = is_dict && c && strchr(only, c);
    // Outside the given set, bytes pass unchanged (unless every byte follows
    // the class rules); inside it, with ESCAPE_APPEND, they may not pass.
    if (is_dict && !in_dict && !is_append) {
      o.put(static_cast<char>(c));
      continue;
    }
    bool may_pass = !(is_append && in_dict);
    if (may_pass && (flags & ESCAPE_NAP) && isascii(c) && isprint(c)) {
      o.put(static_cast<char>(c));
      continue;
    }
    if (may_pass && (flags & ESCAPE_NP) && isprint(c)) {
      o.put(static_cast<char>(c));
      continue;
    }
    if (may_pass && (flags & ESCAPE_NA) && isascii(c)) {
      o.put(static_cast<char>(c));
      continue;
    }
    if ((flags & ESCAPE_SPACE) && escape_space(c, o)) continue;
    if ((flags & ESCAPE_SPECIAL) && escape_special(c, o)) continue;
    if ((flags & ESCAPE_NULL) && c == 0) {
      o.esc('0');
      continue;
    }
    // Always three digits, so a digit that follows cannot be read as part of the escape: byte 10
    // gives \012. Octal wins if ESCAPE_HEX is set too.
    if (flags & ESCAPE_OCTAL) {
      o.put('\\');
      o.put(static_cast<char>('0' + ((c >> 6) & 7)));
      o.put(static_cast<char>('0' + ((c >> 3) & 7)));
      o.put(static_cast<char>('0' + (c & 7)));
      continue;
    }
    if (flags & ESCAPE_HEX) {
      o.put('\\');
      o.put('x');
      o.put("0123456789abcdef"[c >> 4]);
      o.put("0123456789abcdef"[c & 0xf]);
      continue;
    }
    // No enabled rule covers this byte, so it goes out unescaped.
    o.put(static_cast<char>(c));
  }
  return static_cast<int>(o.n);
}

// size counts output bytes including the terminator; with size 0 nothing is written, not even
// that. Each step writes one byte and reads at least one, so dst may be the same buffer as src.
int string_unescape(char* src, char* dst, size_t size, unsigned flags) {
  char* out = dst;
  if (!size) return 0;
  while (*src && --size) {
    // A backslash at the very end has nothing to escape and is copied as it is.
    if (src[0] == '\\' && src[1] != '\0') {
      char* s = src + 1;
      if (flags & UNESCAPE_SPACE) {
        // Zero stands for no match, which works because none of these letters decodes to a zero
        // byte.
        char c = 0;
        switch (*s) {
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'v': c = '\v'; break;
          case 'f': c = '\f'; break;
        }
        if (c) {
          *out++ = c;
          src = s + 1;
          continue;
        }
      }
      if ((flags & UNESCAPE_OCTAL) && *s >= '0' && *s <= '7') {
        unsigned num = static_cast<unsigned>(*s++ - '0');
        // Takes up to three digits in all: \101 gives 65. Larger values keep their low eight bits,
        // so \777 gives 255.
        for (int k = 0; k < 2 && *s >= '0' && *s <= '7'; ++k) num = num * 8 + static_cast<unsigned>(*s++ - '0');
        *out++ = static_cast<char>(num);
        src = s;
        continue;
      }
      // Needs one hex digit and takes a second if present. Without any digit the sequence is not
      // an escape and is copied literally.
      if ((flags & UNESCAPE_HEX) && *s == 'x' && hex_to_bin(static_cast<unsigned char>(s[1])) >= 0) {
        ++s;
        int num = hex_to_bin(static_cast<unsigned char>(*s++));
        int digit = hex_to_bin(static_cast<unsigned char>(*s));
        if (digit >= 0) {
          num = num * 16 + digit;
          ++s;
        }
        *out++ = static_cast<char>(num);
        src = s;
        continue;
      }
      if (flags & UNESCAPE_SPECIAL) {
        char c = 0;
        switch (*s) {
          case '"': c = '"'; break;
          case '\\': c = '\\'; break;
          case 'a': c = '\a'; break;
          case 'e': c = '\e'; break;
        }
        if (c) {
          *out++ = c;
          src = s + 1;
          continue;
        }
      }
    }
    *out++ = *src++;
  }
  *out = '\0';
  return static_cast<int>(out - dst);
}

// Formats size * blk_size with about three significant digits. For 1536 blocks of 1 byte in binary
// units, one division leaves 1 with remainder 512; that scales to 500, rounding makes it 505, and
// two digits are kept: "1.50 KiB".
void string_get_size(u64 size, u64 blk_size, string_size_units units, char* buf, int len) {
  static constexpr const char* units_10[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
  static constexpr const char* units_2[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB"};
  static constexpr u32 rounding[] = {500, 50, 5};
  const u32 divisor = units == STRING_UNITS_2 ? 1024 : 1000;
  unsigned i = 0;
  u32 remainder = 0;
  char tmp[8] = "";

  // A zero product must skip the block below: the loop that multiplies sf_cap by 10 would never
  // end on 0. The output is then "0 B".
  if (blk_size == 0) size = 0;
  if (size != 0) {
    // Reduce both factors below 2^32, counting the powers of the unit, so
    // that their product cannot overflow.
    while (blk_size >> 32) {
      blk_size /= divisor;
      ++i;
    }
    while (size >> 32) {
      size /= divisor;
      ++i;
    }
    size *= blk_size;
    while (size >= divisor) {
      remainder = static_cast<u32>(size % divisor);
      size /= divisor;
      ++i;
    }
    // Fraction digits so that three significant digits appear.
    u32 sf_cap = static_cast<u32>(size);
    int j = 0;
    for (; sf_cap * 10 < 1000; ++j) sf_cap *= 10;
    // Turns a remainder out of 1024 into thousandths; decimal units already have it in that form.
    if (units == STRING_UNITS_2) remainder = (remainder * 1000) >> 10;
    // Adds half of the last digit kept: 500 for no fraction digits, 50 for one, 5 for two. At
    // 1.999 this gives 1004, which carries into the whole part as 2.00.
    remainder += rounding[j];
    if (remainder >= 1000) {
      remainder -= 1000;
      size += 1;
    }
    if (j) {
      snprintf(tmp, sizeof(tmp), ".%03u", remainder);
      // Cuts the three printed digits to j, counting the point.
      tmp[j + 1] = '\0';
    }
  }
  const char* unit = i >= ARRAY_SIZE(units_2) ? "UNK" : (units == STRING_UNITS_2 ? units_2 : units_10)[i];
  snprintf(buf, static_cast<size_t>(len), "%u%s %s", static_cast<u32>(size), tmp, unit);
}

int hex_to_bin(unsigned char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  // Setting this bit turns 'A' to 'F' into lower case, so one range test serves both.
  unsigned char c = static_cast<unsigned char>(ch | 0x20);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// count is in output bytes, so src supplies twice as many characters. A string that ends early
// fails on its terminator with -EINVAL, and bytes converted before the bad digit stay in dst.
int hex2bin(u8* dst, const char* src, size_t count) {
  while (count--) {
    int hi = hex_to_bin(static_cast<unsigned char>(*src++));
    if (hi < 0) return -EINVAL;
    int lo = hex_to_bin(static_cast<unsigned char>(*src++));
    if (lo < 0) return -EINVAL;
    *dst++ = static_cast<u8>((hi << 4) | lo);
  }
  return 0;
}

// Writes two digits per byte and no terminator; the result points just past the last digit, where
// the caller can put one.
char* bin2hex(char* dst, const void* src, size_t count) {
  const u8* s = static_cast<const u8*>(src);
  while (count--) {
    *dst++ = "0123456789abcdef"[*s >> 4];
    *dst++ = "0123456789abcdef"[*s & 0xf];
    ++s;
  }
  return dst;
}

// Only the bytes in esc are changed, each to a four-character hex form, so a double quote becomes
// \x22. The first pass measures and the second fills the allocation. Null comes back for a null
// src as well as for a failed allocation.
char* kstrdup_quotable(const char* src, gfp_t gfp) {
  static constexpr char esc[] = "\f\n\r\t\v\a\e\\\"";
  constexpr unsigned flags = ESCAPE_HEX;
  if (!src) return nullptr;
  size_t slen = strlen(src);
  int dlen = string_escape_mem(src, slen, nullptr, 0, flags, esc);
  char* dst = static_cast<char*>(kmalloc(static_cast<size_t>(dlen) + 1, gfp));
  if (!dst) return nullptr;
  int again = string_escape_mem(src, slen, dst, static_cast<size_t>(dlen), flags, esc);
  WARN_ON(again != dlen);
  dst[dlen] = '\0';
  return dst;
}

// OrvaleOS programs have no command line the driver could read: the copy is
// empty.
char* kstrdup_quotable_cmdline(void* task, gfp_t gfp) { return kstrdup_quotable("", gfp); }

// Files here keep no path, so a file's name is always too long to resolve.
char* kstrdup_quotable_file(void* file, gfp_t gfp) {
  if (!file) return kstrdup("<unknown>", gfp);
  return kstrdup("<too_long>", gfp);
}

void kfree_strarray(char** array, size_t n) {
  if (!array) return;
  for (size_t i = 0; i < n; ++i) kfree(array[i]);
  kfree(array);
}

// Exactly dest_len bytes are written: 3 source bytes into 8 are followed by 5 pad bytes, while a
// longer source is cut to dest_len.
void memcpy_and_pad(void* dest, size_t dest_len, const void* src, size_t count, int pad) {
  if (dest_len > count) {
    memcpy(dest, src, count);
    memset(static_cast<char*>(dest) + count, pad, dest_len - count);
  } else {
    memcpy(dest, src, dest_len);
  }
}

}  // namespace orv
