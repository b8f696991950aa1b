// The pointer conversion "%p" and its extensions: the letters after the "p"
// choose what the pointer is printed as.  Plain "%p" prints a keyed hash so
// that no kernel address reaches a log line; "%px" is the explicit raw form.
#include <limits.h>

#include "include/kernel/ctype.h"
#include "include/kernel/dcache.h"
#include "include/kernel/inet.h"
#include "include/kernel/ioport.h"
#include "include/kernel/printk.h"
#include "include/kernel/siphash.h"
#include "include/kernel/string.h"
#include "include/kernel/string_helpers.h"
#include "include/kernel/time64.h"
#include "include/kernel/uuid.h"
#include "lib/vsprintf.h"

namespace orv {

// ---------------------------------------------------------------------------
// Error names
// ---------------------------------------------------------------------------
namespace {

// Names of the error numbers 1..133, stored with their "-".
constexpr const char* const errnames_low[134] = {
    nullptr, "-EPERM", "-ENOENT", "-ESRCH", "-EINTR", "-EIO", "-ENXIO", "-E2BIG",
    "-ENOEXEC", "-EBADF", "-ECHILD", "-EAGAIN", "-ENOMEM", "-EACCES", "-EFAULT", "-ENOTBLK",
    "-EBUSY", "-EEXIST", "-EXDEV", "-ENODEV", "-ENOTDIR", "-EISDIR", "-EINVAL", "-ENFILE",
    "-EMFILE", "-ENOTTY", "-ETXTBSY", "-EFBIG", "-ENOSPC", "-ESPIPE", "-EROFS", "-EMLINK",
    "-EPIPE", "-EDOM", "-ERANGE", "-EDEADLK", "-ENAMETOOLONG", "-ENOLCK", "-ENOSYS", "-ENOTEMPTY",
    "-ELOOP", nullptr, "-ENOMSG", "-EIDRM", "-ECHRNG", "-EL2NSYNC", "-EL3HLT", "-EL3RST",
    "-ELNRNG", "-EUNATCH", "-ENOCSI", "-EL2HLT", "-EBADE", "-EBADR", "-EXFULL", "-ENOANO",
    "-EBADRQC", "-EBADSLT", nullptr, "-EBFONT", "-ENOSTR", "-ENODATA", "-ETIME", "-ENOSR",
    "-ENONET", "-ENOPKG", "-EREMOTE", "-ENOLINK", "-EADV", "-ESRMNT", "-ECOMM", "-EPROTO",
    "-EMULTIHOP", "-EDOTDOT", "-EBADMSG", "-EOVERFLOW", "-ENOTUNIQ", "-EBADFD", "-EREMCHG", "-ELIBACC",
    "-ELIBBAD", "-ELIBSCN", "-ELIBMAX", "-ELIBEXEC", "-EILSEQ", "-ERESTART", "-ESTRPIPE", "-EUSERS",
    "-ENOTSOCK", "-EDESTADDRREQ", "-EMSGSIZE", "-EPROTOTYPE", "-ENOPROTOOPT", "-EPROTONOSUPPORT",
    "-ESOCKTNOSUPPORT", "-EOPNOTSUPP", "-EPFNOSUPPORT", "-EAFNOSUPPORT", "-EADDRINUSE", "-EADDRNOTAVAIL",
    "-ENETDOWN", "-ENETUNREACH", "-ENETRESET", "-ECONNABORTED", "-ECONNRESET", "-ENOBUFS", "-EISCONN",
    "-ENOTCONN", "-ESHUTDOWN", "-ETOOMANYREFS", "-ETIMEDOUT", "-ECONNREFUSED", "-EHOSTDOWN",
    "-EHOSTUNREACH", "-EALREADY", "-EINPROGRESS", "-ESTALE", "-EUCLEAN", "-ENOTNAM", "-ENAVAIL",
    "-EISNAM", "-EREMOTEIO", "-EDQUOT", "-ENOMEDIUM", "-EMEDIUMTYPE", "-ECANCELED", "-ENOKEY",
    "-EKEYEXPIRED", "-EKEYREVOKED", "-EKEYREJECTED", "-EOWNERDEAD", "-ENOTRECOVERABLE", "-ERFKILL",
    "-EHWPOISON",
};
static_assert(ARRAY_SIZE(errnames_low) == 134);

// Names of the error numbers 512..530.
constexpr const char* const errnames_high[19] = {
    "-ERESTARTSYS", "-ERESTARTNOINTR", "-ERESTARTNOHAND", "-ENOIOCTLCMD", "-ERESTART_RESTARTBLOCK",
    "-EPROBE_DEFER", "-EOPENSTALE", "-ENOPARAM", nullptr, "-EBADHANDLE", "-ENOTSYNC", "-EBADCOOKIE",
    "-ENOTSUPP", "-ETOOSMALL", "-ESERVERFAULT", "-EBADTYPE", "-EJUKEBOX", "-EIOCBQUEUED",
    "-ERECALLCONFLICT",
};

}  // namespace

// A negative number gives the name with its minus sign and a positive one without it: -2 gives
// "-ENOENT", 2 gives "ENOENT". Zero, the gaps in the tables and numbers outside both ranges give
// nullptr, so callers need a fallback. The result points into constant storage and is not to be
// freed.
const char* errname(int err) {
  // Negating as unsigned keeps INT_MIN defined: it becomes 2147483648, which is past both tables.
  unsigned n = err < 0 ? 0u - static_cast<unsigned>(err) : static_cast<unsigned>(err);
  const char* name = nullptr;
  if (n < ARRAY_SIZE(errnames_low))
    name = errnames_low[n];
  else if (n >= 512 && n < 512 + ARRAY_SIZE(errnames_high))
    name = errnames_high[n - 512];
  // Covers numbers out of range as well as the nullptr gaps inside the tables, such as 0, 41, 58
  // and 520.
  if (!name) return nullptr;
  // Both forms share one string; adding 1 steps over the leading "-".
  return err > 0 ? name + 1 : name;
}

namespace fmt {

namespace {

// A small local buffer for texts that go through the string rule as a whole.
struct local_buf {
  // `o` points at this object's own `b`, so a copied local_buf would still write into the buffer
  // of the one it was copied from.
  char b[96];
  // The capacity is one less than the array, which keeps the last byte for the terminator that
  // str() writes.
  out o{b, sizeof(b) - 1, 0};
  const char* str() {
    // pos can count characters that did not fit, so it is clamped to the last byte before it is
    // used as an index.
    b[o.pos < sizeof(b) - 1 ? o.pos : sizeof(b) - 1] = 0;
    return b;
  }
};

// ---------------------------------------------------------------------------
// Hex strings, bitmaps, escaped bytes
// ---------------------------------------------------------------------------
void hex_string(out& o, const u8* addr, printf_spec spec, const char* fmt) {
  if (spec.field_width == 0) return;  // nothing to print, the pointer is not even checked
  // A true result ends the conversion. The check has to come before the first read through the
  // pointer, here and in the other helpers.
  if (check_pointer(o, addr, spec)) return;
  char separator;
  // fmt points at the letter after the "p", so for "%*phC" fmt[0] is 'h' and fmt[1] is 'C'.
  // Anything else in fmt[1], including the end of the string or ordinary text, selects the space.
  switch (fmt[1]) {
    case 'C': separator = ':'; break;
    case 'D': separator = '-'; break;
    case 'N': separator = 0; break;
    default: separator = ' '; break;
  }
  // The width is a count of bytes here, not padding: with width 3 and 'C', the bytes 0a 1b 2c
  // print as "0a:1b:2c". Without a width one byte is printed, and 64 is the ceiling.
  int len = spec.field_width > 0 ? spec.field_width : 1;
  if (len > 64) len = 64;
  for (int i = 0; i < len; ++i) {
    o.put(hex_asc[addr[i] >> 4]);
    o.put(hex_asc[addr[i] & 0xf]);
    if (separator && i != len - 1) o.put(separator);
  }
}

// 32-bit chunk `idx` of a bitmap of unsigned longs.
inline u32 bitmap_chunk(const unsigned long* bitmap, unsigned idx) {
  // With 64-bit longs this is 2, so chunk 3 is the upper half of word 1. With 32-bit longs it is 1
  // and the shift is always 0. Shifting values rather than reading the memory as u32 keeps the
  // chunk order independent of the machine's byte order.
  constexpr unsigned per_long = sizeof(unsigned long) / sizeof(u32);
  return static_cast<u32>(bitmap[idx / per_long] >> (32 * (idx % per_long)));
}

inline bool test_bit_at(const unsigned long* bitmap, unsigned bit) {
  constexpr unsigned bits = 8 * sizeof(unsigned long);
  return (bitmap[bit / bits] >> (bit % bits)) & 1;
}

// Next set (want = true) or clear bit at or after `bit`, or nbits.
unsigned find_next(const unsigned long* bitmap, unsigned nbits, unsigned bit, bool want) {
  constexpr unsigned bits = 8 * sizeof(unsigned long);
  // Goes a whole word at a time, so long runs of equal bits cost one step per word.
  while (bit < nbits) {
    unsigned long w = bitmap[bit / bits];
    // Inverting the word turns the search for a clear bit into the search for a set one, and the
    // rest of the loop serves both.
    if (!want) w = ~w;
    // Drops the bits below the starting position, which would otherwise be found again.
    w &= ~0ul << (bit % bits);
    if (w) {
      unsigned found = (bit / bits) * bits + static_cast<unsigned>(__builtin_ctzl(w));
      // The last word may have matching bits beyond nbits, above all after the inversion, so the
      // result is cut back to nbits.
      return found < nbits ? found : nbits;
    }
    // Moves to the first bit of the next word, where the mask above keeps every bit.
    bit = (bit / bits + 1) * bits;
  }
  return nbits;
}

// The field width is the number of bits. Chunks of 32 bits are printed from the highest down,
// separated by commas, and only the top one may be shorter than eight digits. With 35 bits, all
// set, there are 2 chunks and 3 top bits, which gives "7,ffffffff".
void bitmap_string(out& o, const unsigned long* bitmap, printf_spec spec) {
  int nr_bits = spec.field_width > 0 ? spec.field_width : 0;
  if (nr_bits == 0) return;
  if (check_pointer(o, bitmap, spec)) return;
  printf_spec hex = make_spec(-1, SMALL | ZEROPAD, 16);
  unsigned chunks = (static_cast<unsigned>(nr_bits) + 31) / 32;
  unsigned top_bits = static_cast<unsigned>(nr_bits) % 32;
  // A multiple of 32 leaves remainder 0, which means that the top chunk is full, not empty.
  if (!top_bits) top_bits = 32;
  bool first = true;
  // The test decrements afterwards, so the body sees chunks - 1 down to 0 and the unsigned index
  // never wraps inside it.
  for (unsigned i = chunks; i-- > 0;) {
    u32 val = bitmap_chunk(bitmap, i);
    if (first) {
      // Bits above nr_bits are not part of the bitmap and are masked off. The condition also
      // avoids a shift by 32, which is undefined for a 32-bit value.
      if (top_bits < 32) val &= (1u << top_bits) - 1;
      // One digit for every four bits, rounded up: 3 bits take one digit, 5 bits take two.
      hex.field_width = static_cast<int>((top_bits + 3) / 4);
      first = false;
    } else {
      o.put(',');
      hex.field_width = 8;
    }
    number(o, val, hex);
  }
}

// Prints the set bits as decimal ranges, with the field width as the number of bits. If bits 0 to
// 3 and 7 of 8 are set, the first run has rs = 0 and re = 4, and the text is "0-3,7". A bitmap
// with no set bit prints nothing.
void bitmap_list_string(out& o, const unsigned long* bitmap, printf_spec spec) {
  int nr_bits = spec.field_width > 0 ? spec.field_width : 0;
  if (nr_bits == 0) return;
  if (check_pointer(o, bitmap, spec)) return;
  unsigned n = static_cast<unsigned>(nr_bits);
  bool first = true;
  for (unsigned rs = find_next(bitmap, n, 0, true); rs < n;) {
    unsigned re = find_next(bitmap, n, rs + 1, false);  // one past the run
    if (!first) o.put(',');
    first = false;
    number(o, rs, default_dec_spec);
    // A run of a single bit has re - 1 equal to rs and is written as one number.
    if (re - 1 > rs) {
      o.put('-');
      number(o, re - 1, default_dec_spec);
    }
    rs = find_next(bitmap, n, re, true);
  }
}

void escaped_string(out& o, const u8* addr, printf_spec spec, const char* fmt) {
  if (spec.field_width == 0) return;
  if (check_pointer(o, addr, spec)) return;
  int len = spec.field_width > 0 ? spec.field_width : 1;
  unsigned flags = 0;
  // The increment comes first and skips the 'E'. Option letters add up in any order until the
  // first character that is not one, which may be the end of the string.
  while (*++fmt) {
    switch (*fmt) {
      case 'a': flags |= ESCAPE_ANY; break;
      case 'c': flags |= ESCAPE_SPECIAL; break;
      case 'h': flags |= ESCAPE_HEX; break;
      case 'n': flags |= ESCAPE_NULL; break;
      case 'o': flags |= ESCAPE_OCTAL; break;
      case 'p': flags |= ESCAPE_NP; break;
      case 's': flags |= ESCAPE_SPACE; break;
      default: goto done;
    }
  }
done:
  // With no option letter the set of escapes would be empty, so a default set takes its place.
  if (!flags) flags = ESCAPE_ANY_NP;
  // The escaped bytes go straight into the remaining output and not through put(), so the position
  // has to be advanced by hand afterwards.
  int n = string_escape_mem(reinterpret_cast<const char*>(addr), static_cast<size_t>(len), o.here(),
                            o.room(), flags, nullptr);
  o.pos += static_cast<size_t>(n);
}

// ---------------------------------------------------------------------------
// Symbols, resources, hardware and network addresses
// ---------------------------------------------------------------------------

// No symbol table is kept: a code address prints as a hexadecimal number.
void symbol_string(out& o, void* ptr) { special_hex_number(o, reinterpret_cast<uintptr_t>(ptr), 4); }

// The text is built in a local buffer first, so that the caller's width and precision apply to the
// whole bracketed text and not to its parts.
void resource_string(out& o, const resource* res, printf_spec spec, const char* fmt) {
  if (check_pointer(o, res, spec)) return;
  // The first matching flag decides the kind and the number format; a
  // resource of no known kind is always printed raw.
  struct kind_format {
    u32 flag;
    // Each kind is padded to exactly four characters, because it is written with a fixed length of
    // 4.
    const char* kind;
    printf_spec spec;
  };
  static constexpr printf_spec mem_spec = make_spec(10, SPECIAL | SMALL | ZEROPAD, 16);
  static constexpr kind_format kinds[] = {
      {IORESOURCE_IO, "io  ", make_spec(6, SPECIAL | SMALL | ZEROPAD, 16)},
      {IORESOURCE_MEM, "mem ", mem_spec},
      {IORESOURCE_IRQ, "irq ", make_spec(-1, 0, 10)},
      {IORESOURCE_DMA, "dma ", make_spec(-1, 0, 10)},
      {IORESOURCE_BUS, "bus ", make_spec(2, SMALL | ZEROPAD, 16)},
  };
  static constexpr kind_format unknown = {0, "??? ", mem_spec};

  local_buf lb;
  out& t = lb.o;
  const kind_format* k = &unknown;
  // The table's order is the priority when a resource has more than one of these flags.
  for (const kind_format& c : kinds)
    if (res->flags & c.flag) {
      k = &c;
      break;
    }
  // 'R' spells out the known flags and 'r' prints the flag word as a number. An unknown kind takes
  // the numeric path even for 'R', since its flags cannot be named.
  bool decode = fmt[0] == 'R' && k != &unknown;
  const char* kind = k->kind;
  printf_spec specp = k->spec;
  t.put('[');
  t.write(kind, 4);
  // An unset resource is described by its size instead of its start and end. The raw form still
  // shows the stored start and end.
  if (decode && (res->flags & IORESOURCE_UNSET)) {
    t.write("size ", 5);
    number(t, static_cast<u64>(resource_size(res)), specp);
  } else {
    number(t, res->start, specp);
    // A range of one value is written once: interrupt 5 to 5 decodes to "[irq 5]".
    if (res->start != res->end) {
      t.put('-');
      number(t, res->end, specp);
    }
  }
  if (decode) {
    if (res->flags & IORESOURCE_MEM_64) t.write(" 64bit", 6);
    if (res->flags & IORESOURCE_PREFETCH) t.write(" pref", 5);
    if (res->flags & IORESOURCE_WINDOW) t.write(" window", 7);
    if (res->flags & IORESOURCE_DISABLED) t.write(" disabled", 9);
  } else {
    t.write(" flags ", 7);
    number(t, res->flags, default_flag_spec);
  }
  t.put(']');
  string_nocheck(o, lb.str(), spec);
}

// 'M' puts a separator between the bytes and 'm' prints twelve digits in a row. A following 'F'
// changes the separator to "-", and 'R' prints the bytes from last to first, so that addr[5]
// leads.
void mac_address_string(out& o, const u8* addr, printf_spec spec, const char* fmt) {
  if (check_pointer(o, addr, spec)) return;
  char separator = ':';
  bool reversed = false;
  if (fmt[1] == 'F')
    separator = '-';
  else if (fmt[1] == 'R')
    reversed = true;
  local_buf lb;
  for (int i = 0; i < 6; ++i) {
    u8 b = reversed ? addr[5 - i] : addr[i];
    lb.o.put(hex_asc[b >> 4]);
    lb.o.put(hex_asc[b & 0xf]);
    if (fmt[0] == 'M' && i != 5) lb.o.put(separator);
  }
  string_nocheck(o, lb.str(), spec);
}

// Dotted decimal; "i" pads each part to three digits; "h" and "l" print the
// bytes last to first.
void ip4_string(out& t, const u8* addr, char kind, char order) {
  bool leading_zeros = kind == 'i';
  int index = 0, step = 1;
  // Any other order character keeps the order in memory, so callers may pass 0 or whatever follows
  // in the format.
  if (order == 'h' || order == 'l') {
    index = 3;
    step = -1;
  }
  printf_spec spec = leading_zeros ? make_spec(3, ZEROPAD, 10) : default_dec_spec;
  for (int i = 0; i < 4; ++i, index += step) {
    number(t, addr[index], spec);
    if (i < 3) t.put('.');
  }
}

// The full form with no zeros dropped: 'I' gives eight groups of four digits joined by colons, 'i'
// gives 32 digits without any.
void ip6_string(out& t, const u8* addr, char kind) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 2; ++j) {
      t.put(hex_asc[addr[2 * i + j] >> 4]);
      t.put(hex_asc[addr[2 * i + j] & 0xf]);
    }
    if (kind == 'I' && i != 7) t.put(':');
  }
}

// The compressed form: leading zeros dropped, the first longest run of two or
// more zero groups written "::"; IPv4-mapped and ISATAP addresses end in the
// dotted decimal of their last four bytes.
void ip6_compressed_string(out& t, const u8* addr) {
  u16 words[8];
  // Each group is put together from its high byte first, so the values do not depend on the
  // machine's byte order: bytes 20 01 become 0x2001.
  for (int i = 0; i < 8; ++i) words[i] = static_cast<u16>(addr[2 * i] << 8 | addr[2 * i + 1]);
  bool mapped = !words[0] && !words[1] && !words[2] && !words[3] && !words[4] && words[5] == 0xffff;
  bool isatap = (addr[8] == 0x00 || addr[8] == 0x02) && addr[9] == 0x00 && addr[10] == 0x5e && addr[11] == 0xfe;
  bool use_ipv4 = mapped || isatap;
  // When the last four bytes are printed as dotted decimal, the last two groups must stay out of
  // both the zero search and the hexadecimal loop.
  int range = use_ipv4 ? 6 : 8;

  // Starting at 1 means that a single zero group is never compressed, and the strict comparison
  // below keeps the earlier of two equal runs. For 2001:db8:0:0:1:0:0:1 the run at 2 sets longest
  // to 2, the run at 5 does not beat it, and the result is "2001:db8::1:0:0:1".
  int longest = 1, colonpos = -1;
  for (int i = 0; i < range; ++i) {
    int run = 0;
    for (int j = i; j < range && !words[j]; ++j) ++run;
    if (run > longest) {
      longest = run;
      colonpos = i;
    }
  }

  bool needcolon = false;
  for (int i = 0; i < range; ++i) {
    if (i == colonpos) {
      // The first colon closes the group before the run. At the very start there is no such group,
      // but "::" still needs both.
      if (needcolon || i == 0) t.put(':');
      t.put(':');
      needcolon = false;
      // The loop's own increment adds the last step, so the next group looked at is the first one
      // after the run.
      i += longest - 1;
      continue;
    }
    if (needcolon) t.put(':');
    number(t, words[i], make_spec(-1, SMALL, 16));
    needcolon = true;
  }
  if (use_ipv4) {
    if (needcolon) t.put(':');
    ip4_string(t, addr + 12, 'I', 0);
  }
}

void ip4_addr_string_sa(out& o, const sockaddr_in* sa, printf_spec spec, const char* fmt) {
  char order = 0;
  bool have_p = false;
  // The options start after the two letters "IS" or "iS" and run to the first character that is
  // not a letter. Unknown letters are skipped, and the last order letter wins.
  for (const char* p = fmt + 2; isalpha(*p); ++p) {
    switch (*p) {
      case 'p': have_p = true; break;
      case 'h': case 'l': case 'n': case 'b': order = *p; break;
    }
  }
  local_buf lb;
  ip4_string(lb.o, sa->sin_addr, fmt[0], order);
  if (have_p) {
    lb.o.put(':');
    // The port is stored in network byte order and must be converted before it is printed.
    number(lb.o, ntohs(sa->sin_port), default_dec_spec);
  }
  string_nocheck(o, lb.str(), spec);
}

// The parts come out in a fixed order, whatever the order of the option letters: address, port,
// flow, scope. "ISpc" for ::1 with port 80 gives "[::1]:80".
void ip6_addr_string_sa(out& o, const sockaddr_in6* sa, printf_spec spec, const char* fmt) {
  bool have_p = false, have_s = false, have_f = false, have_c = false;
  for (const char* p = fmt + 2; isalpha(*p); ++p) {
    switch (*p) {
      case 'p': have_p = true; break;
      case 'f': have_f = true; break;
      case 's': have_s = true; break;
      case 'c': have_c = true; break;
    }
  }
  local_buf lb;
  out& t = lb.o;
  // The address has colons of its own, so brackets mark its end as soon as anything follows it.
  bool brackets = have_p || have_s || have_f;
  if (brackets) t.put('[');
  if (fmt[0] == 'I' && have_c)
    ip6_compressed_string(t, sa->sin6_addr);
  else
    ip6_string(t, sa->sin6_addr, fmt[0]);
  if (brackets) t.put(']');
  if (have_p) {
    t.put(':');
    number(t, ntohs(sa->sin6_port), default_dec_spec);
  }
  if (have_f) {
    t.put('/');
    // Only the low 28 bits are the flow value; the top four are masked off after the conversion
    // from network order.
    number(t, ntohl(sa->sin6_flowinfo) & 0x0fffffffu, default_dec_spec);
  }
  if (have_s) {
    t.put('%');
    number(t, sa->sin6_scope_id, default_dec_spec);
  }
  string_nocheck(o, lb.str(), spec);
}

void ip_addr_string(out& o, const void* ptr, printf_spec spec, const char* fmt) {
  if (check_pointer(o, ptr, spec)) return;
  local_buf lb;
  switch (fmt[1]) {
    case '4':
      ip4_string(lb.o, static_cast<const u8*>(ptr), fmt[0], fmt[2]);
      string_nocheck(o, lb.str(), spec);
      return;
    case '6':
      if (fmt[0] == 'I' && fmt[2] == 'c')
        ip6_compressed_string(lb.o, static_cast<const u8*>(ptr));
      else
        ip6_string(lb.o, static_cast<const u8*>(ptr), fmt[0]);
      string_nocheck(o, lb.str(), spec);
      return;
    case 'S': {
      const sockaddr* sa = static_cast<const sockaddr*>(ptr);
      // The address family stored in the structure, not the format, decides which of the two
      // layouts the pointer is read as.
      if (sa->sa_family == AF_INET)
        ip4_addr_string_sa(o, static_cast<const sockaddr_in*>(ptr), spec, fmt);
      else if (sa->sa_family == AF_INET6)
        ip6_addr_string_sa(o, static_cast<const sockaddr_in6*>(ptr), spec, fmt);
      else
        error_string(o, "(einval)", spec);
      return;
    }
  }
  error_string(o, fmt[0] == 'i' ? "(%pi?)" : "(%pI?)", spec);
}

// ---------------------------------------------------------------------------
// UUIDs, nested formats, feature words, four-character codes, addresses
// ---------------------------------------------------------------------------
void uuid_string(out& o, const u8* addr, printf_spec spec, const char* fmt) {
  if (check_pointer(o, addr, spec)) return;
  const u8* index = uuid_index;
  bool uc = false;
  switch (fmt[1]) {
    // 'L' is 'l' with upper-case digits, so it falls through to take the same byte order.
    case 'L': uc = true; [[fallthrough]];
    case 'l': index = guid_index; break;
    case 'B': uc = true; break;
  }
  char text[UUID_STRING_LEN + 1];
  // The text is filled with "-" first, and the digit pairs then overwrite all but the separator
  // positions.
  for (int i = 0; i < UUID_STRING_LEN; ++i) text[i] = '-';
  text[UUID_STRING_LEN] = 0;
  const char* digits = uc ? hex_asc_upper : hex_asc;
  for (int i = 0; i < 16; ++i) {
    // Two tables work together: index[i] picks the source byte of pair i, and uuid_text_pos[i]
    // says where in the text the pair goes.
    u8 b = addr[index[i]];
    text[uuid_text_pos[i]] = digits[b >> 4];
    text[uuid_text_pos[i] + 1] = digits[b & 0xf];
  }
  string_nocheck(o, text, spec);
}

void va_format_string(out& o, const va_format* vaf, printf_spec spec) {
  if (check_pointer(o, vaf, spec)) return;
  va_list va;
  // vsnprintf uses up the list it is given. Working on a copy leaves the caller's list intact, so
  // the same va_format can be printed again.
  va_copy(va, *vaf->va);
  size_t room = o.room();
  // With no room left the call only measures: a null buffer of size 0 is allowed, and the length
  // is still returned.
  int n = vsnprintf(room ? o.here() : nullptr, room, vaf->fmt, va);
  va_end(va);
  // n is the full length of the nested text even if it was cut short, so the position keeps
  // counting what the complete output would need.
  o.pos += static_cast<size_t>(n);
}

void netdev_bits(out& o, const void* addr, printf_spec spec, const char* fmt) {
  if (check_pointer(o, addr, spec)) return;
  if (fmt[1] == 'F') {
    u64 v;
    // Copying the bytes puts no alignment demand on the caller's pointer.
    memcpy(&v, addr, sizeof(v));
    special_hex_number(o, v, 8);
    return;
  }
  error_string(o, "(%pN?)", spec);
}

void fourcc_string(out& o, const u32* fourcc, printf_spec spec, const char* fmt) {
  if (check_pointer(o, fourcc, spec)) return;
  if (fmt[1] != 'c' || fmt[2] != 'c') {
    error_string(o, "(%p4?)", spec);
    return;
  }
  u32 orig = *fourcc;
  // Bit 31 is the byte-order flag and not part of the fourth character, so it is cleared for the
  // text. The number in parentheses still shows the original value.
  u32 val = orig & ~(1u << 31);
  local_buf lb;
  // The lowest byte is the first character: 0x34325258 holds 58 52 32 34 from the bottom up and
  // reads "XR24". Bytes that cannot be printed become ".".
  for (int i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(val >> (i * 8));
    lb.o.put(isascii(c) && isprint(c) ? static_cast<char>(c) : '.');
  }
  const char* order = (orig & (1u << 31)) ? " big-endian" : " little-endian";
  lb.o.write(order, strlen(order));
  lb.o.write(" (", 2);
  special_hex_number(lb.o, orig, 4);
  lb.o.put(')');
  string_nocheck(o, lb.str(), spec);
}

void address_val(out& o, const void* addr, printf_spec spec) {
  if (check_pointer(o, addr, spec)) return;
  // Prints the 32-bit value stored at the address, not the address itself.
  u32 v;
  memcpy(&v, addr, sizeof(v));
  special_hex_number(o, v, 4);
}

// ---------------------------------------------------------------------------
// Directory entries, dates and times, flag words, other spaces
// ---------------------------------------------------------------------------
void dentry_name(out& o, const dentry* d, printf_spec spec, const char* fmt) {
  // The number of path components to show: 1 by default, or the digit 2, 3 or 4 that follows the
  // 'd'.
  int depth = 1;
  if (fmt[1] >= '2' && fmt[1] <= '4') depth = fmt[1] - '0';
  const char* names[4];
  int n = 0;
  for (int i = 0; i < depth; ++i) {
    // Each parent is checked before it is read. Names are only collected in this loop, so a bad
    // pointer further up leaves no half-written path in the output.
    if (check_pointer(o, d, spec)) return;
    const dentry* parent = d->d_parent;
    names[n++] = d->d_name ? d->d_name : "";
    // A root entry is its own parent, which ends the walk early. With its name emptied, an entry
    // "a" directly below the root prints as "/a" at depth 2.
    if (parent == d) {
      names[n - 1] = "";  // the root's own name counts as empty
      break;
    }
    d = parent;
  }
  // Outermost first, joined by "/", at most `precision` characters.
  size_t start = o.pos;
  // A negative precision never equals count and so sets no limit.
  int limit = spec.precision;
  int count = 0;
  for (int i = n - 1; i >= 0; --i) {
    for (const char* s = names[i]; *s; ++s) {
      if (count == limit) goto out;
      o.put(*s);
      ++count;
    }
    if (i > 0) {
      if (count == limit) goto out;
      o.put('/');
      ++count;
    }
  }
out:
  // Reached both at the end and when the limit cuts the text. The characters are already in the
  // output, so the padding is worked out from how far the position has moved.
  widen_string(o, static_cast<int>(o.pos - start), spec);
}

void date_str(out& o, const rtc_time* tm, bool raw) {
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01. The raw form shows
  // the stored numbers unchanged.
  int year = tm->tm_year + (raw ? 0 : 1900);
  int mon = tm->tm_mon + (raw ? 0 : 1);
  number(o, static_cast<u64>(static_cast<s64>(year)), default_dec04_spec);
  o.put('-');
  number(o, static_cast<u64>(static_cast<s64>(mon)), default_dec02_spec);
  o.put('-');
  number(o, static_cast<u64>(static_cast<s64>(tm->tm_mday)), default_dec02_spec);
}

void time_str(out& o, const rtc_time* tm) {
  number(o, static_cast<u64>(static_cast<s64>(tm->tm_hour)), default_dec02_spec);
  o.put(':');
  number(o, static_cast<u64>(static_cast<s64>(tm->tm_min)), default_dec02_spec);
  o.put(':');
  number(o, static_cast<u64>(static_cast<s64>(tm->tm_sec)), default_dec02_spec);
}

void rtc_str(out& o, const rtc_time* tm, const char* fmt) {
  bool have_t = true, have_d = true, raw = false, iso = true;
  // Options start after the 't' and the type letter. A 'd' or 't' limits the output to date or
  // time only if it comes first; 'r' and 's' may follow in either order.
  const char* p = fmt + 2;
  if (*p == 'd') {
    have_t = false;
    ++p;
  } else if (*p == 't') {
    have_d = false;
    ++p;
  }
  for (; isalpha(*p); ++p) {
    if (*p == 'r') raw = true;
    if (*p == 's') iso = false;
  }
  if (have_d) date_str(o, tm, raw);
  // The separator is needed only when both halves are printed: 'T' by default, a space with 's'.
  if (have_d && have_t) o.put(iso ? 'T' : ' ');
  if (have_t) time_str(o, tm);
}

void time_and_date(out& o, const void* ptr, printf_spec spec, const char* fmt) {
  if (check_pointer(o, ptr, spec)) return;
  switch (fmt[1]) {
    case 'R':
      rtc_str(o, static_cast<const rtc_time*>(ptr), fmt);
      return;
    case 'T': {
      time64_t secs;
      memcpy(&secs, ptr, sizeof(secs));
      tm t;
      // The offset of 0 keeps the broken-down time in UTC. It is then repacked as an rtc_time, so
      // both kinds of input share one formatter.
      time64_to_tm(secs, 0, &t);
      rtc_time r = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday, 0};
      rtc_str(o, &r, fmt);
      return;
    }
  }
  error_string(o, "(%pt?)", spec);
}

void flags_string(out& o, const void* ptr, printf_spec spec, const char* fmt) {
  if (check_pointer(o, ptr, spec)) return;
  u32 flags;
  memcpy(&flags, ptr, sizeof(flags));
  switch (fmt[1]) {
    case 'p': {
      // The low 22 bits are printed as one number and the top two as the zone; the bits between
      // are left out. For 0x80000005 the low part is 5 and the zone is 2.
      u32 low = flags & ((1u << 22) - 1);
      if (low) {
        number(o, low, default_flag_spec);
        o.put('|');
      }
      o.write("zone=", 5);
      number(o, (flags >> 30) & 3, default_dec_spec);
      return;
    }
    case 'v':
    case 'g':
      // A flag word of zero prints nothing at all for these two kinds.
      if (flags) number(o, flags, default_flag_spec);
      return;
  }
  error_string(o, "(%pG?)", spec);
}

void fwnode_string(out& o, const void* node, printf_spec spec, const char* fmt) {
  if (check_pointer(o, node, spec)) return;
  if (fmt[1] != 'w') {
    error_string(o, "(%pf?)", spec);
    return;
  }
  // Firmware nodes have no parents and empty names here: only the width's
  // spaces remain, for the name ("fw") and the full path ("fwP") alike.
  widen_string(o, 0, spec);
}

}  // namespace

// ---------------------------------------------------------------------------
// Plain pointers
// ---------------------------------------------------------------------------
void pointer_string(out& o, const void* ptr, printf_spec spec) {
  spec.base = 16;
  spec.flags |= SMALL;
  // Without a width the number is padded with zeros to eight digits. A width given by the caller
  // is kept and does not turn on zero padding here.
  if (spec.field_width == -1) {
    spec.field_width = 2 * 4;
    spec.flags |= ZEROPAD;
  }
  number(o, reinterpret_cast<uintptr_t>(ptr), spec);
}

void ptr_to_id(out& o, const void* ptr, printf_spec spec) {
  // NULL and error pointers tell nothing about the address space.
  if (!ptr || IS_ERR(ptr)) {
    // Printed as they are, so a null or error pointer can still be recognised in a log.
    pointer_string(o, ptr, spec);
    return;
  }
  unsigned long hash;
  // If no hash can be had, a fixed text is printed instead, never the address. Its width and
  // precision are set to 8, the length of "(ptrval)", in place of the caller's.
  if (ptr_to_hashval(ptr, &hash) < 0) {
    spec.field_width = 8;
    spec.precision = 8;
    error_string(o, "(ptrval)", spec);
    return;
  }
  // Only the low 32 bits of the hash are kept, which fit the eight digits of the default width.
  pointer_string(o, reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<u32>(hash))), spec);
}

// fmt points just past the "p" and ptr is whatever the caller passed, so each letter is also a
// promise about the type behind the pointer. A new letter needs its own case: one that is not
// listed leaves the switch and is printed as a hash.
void pointer(out& o, const char* fmt, void* ptr, printf_spec spec) {
  switch (*fmt) {
    case 'S':
    case 's':
    case 'B':
      symbol_string(o, ptr);
      return;
    case 'R':
    case 'r':
      resource_string(o, static_cast<const resource*>(ptr), spec, fmt);
      return;
    case 'h':
      hex_string(o, static_cast<const u8*>(ptr), spec, fmt);
      return;
    case 'b':
      if (fmt[1] == 'l')
        bitmap_list_string(o, static_cast<const unsigned long*>(ptr), spec);
      else
        bitmap_string(o, static_cast<const unsigned long*>(ptr), spec);
      return;
    case 'M':
    case 'm':
      mac_address_string(o, static_cast<const u8*>(ptr), spec, fmt);
      return;
    case 'I':
    case 'i':
      ip_addr_string(o, ptr, spec, fmt);
      return;
    case 'E':
      escaped_string(o, static_cast<const u8*>(ptr), spec, fmt);
      return;
    case 'U':
      uuid_string(o, static_cast<const u8*>(ptr), spec, fmt);
      return;
    case 'V':
      va_format_string(o, static_cast<const va_format*>(ptr), spec);
      return;
    case 'K':
      ptr_to_id(o, ptr, spec);
      return;
    case 'N':
      netdev_bits(o, ptr, spec, fmt);
      return;
    case '4':
      fourcc_string(o, static_cast<const u32*>(ptr), spec, fmt);
      return;
    case 'a':
      address_val(o, ptr, spec);
      return;
    case 'd':
      dentry_name(o, static_cast<const dentry*>(ptr), spec, fmt);
      return;
    case 'D':
      // This system's files keep no path: the name is that of a nameless
      // root entry, so only the width's spaces are printed.
      if (check_pointer(o, ptr, spec)) return;
      widen_string(o, 0, spec);
      return;
    case 't':
      time_and_date(o, ptr, spec, fmt);
      return;
    case 'C':
      error_string(o, "(%pC?)", spec);
      return;
    case 'O':
      error_string(o, fmt[1] == 'F' ? "(%pOF?)" : "(%pO?)", spec);
      return;
    case 'f':
      fwnode_string(o, ptr, spec, fmt);
      return;
    case 'G':
      flags_string(o, ptr, spec, fmt);
      return;
    case 'x':
      pointer_string(o, ptr, spec);
      return;
    case 'e':
      // An ordinary pointer is hashed as with plain "%p"; only error pointers are turned into
      // text.
      if (!IS_ERR(ptr)) {
        ptr_to_id(o, ptr, spec);
        return;
      } else {
        int err = static_cast<int>(PTR_ERR(ptr));
        const char* sym = errname(err);
        // -2 prints as "-ENOENT". A number without a name, such as -200, falls through to signed
        // decimal and prints as "-200".
        if (sym) {
          string_nocheck(o, sym, spec);
          return;
        }
        spec.flags |= SIGN;
        spec.base = 10;
        number(o, static_cast<u64>(static_cast<s64>(err)), spec);
        return;
      }
    case 'u':
    case 'k':
      if (fmt[1] == 's')
        string(o, static_cast<const char*>(ptr), spec);
      else
        error_string(o, "(einval)", spec);
      return;
  }
  // Plain "%p" ends up here too, since the character after it is then ordinary text or the end of
  // the format.
  ptr_to_id(o, ptr, spec);
}

}  // namespace fmt
}  // namespace orv
