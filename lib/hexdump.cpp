// Hexadecimal dumps of buffers, one row per log line.
#include "include/kernel/ctype.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/string_helpers.h"

namespace orv {

namespace {
constexpr char hex_digits[] = "0123456789abcdef";
}

int hex_dump_to_buffer(const void* buf, size_t len, int rowsize, int groupsize, char* linebuf,
                       size_t linebuflen, bool ascii) {
  const u8* ptr = static_cast<const u8*>(buf);
  if (rowsize != 16 && rowsize != 32) rowsize = 16;
  if (len > static_cast<size_t>(rowsize)) len = static_cast<size_t>(rowsize);
  if ((groupsize != 1 && groupsize != 2 && groupsize != 4 && groupsize != 8) ||
      len % static_cast<size_t>(groupsize) != 0)
    groupsize = 1;
  int ngroups = static_cast<int>(len) / groupsize;
  int ascii_column = rowsize * 2 + rowsize / groupsize + 1;

  if (!len) {  // an empty row is an empty line
    if (linebuflen) linebuf[0] = '\0';
    return 0;
  }

  // The whole row is built here first (at most 32 x 3 + 1 + 32 characters),
  // then as much as fits is copied out.
  char row[32 * 3 + 2 + 32 + 1];
  int lx = 0;
  for (int j = 0; j < ngroups; ++j) {
    if (j) row[lx++] = ' ';
    u64 v = 0;
    for (int k = groupsize - 1; k >= 0; --k) v = (v << 8) | ptr[j * groupsize + k];  // little-endian
    for (int d = groupsize * 2 - 1; d >= 0; --d) row[lx++] = hex_digits[(v >> (4 * d)) & 0xf];
  }
  if (ascii) {
    while (lx < ascii_column) row[lx++] = ' ';
    for (size_t j = 0; j < len; ++j) {
      u8 ch = ptr[j];
      row[lx++] = (isascii(ch) && isprint(ch)) ? static_cast<char>(ch) : '.';
    }
  }
  row[lx] = '\0';

  if (linebuflen > static_cast<size_t>(lx)) {
    memcpy(linebuf, row, static_cast<size_t>(lx) + 1);
    return lx;
  }
  // Too small: cut the row and report what the full row needs.
  if (linebuflen) {
    memcpy(linebuf, row, linebuflen - 1);
    linebuf[linebuflen - 1] = '\0';
  }
  return ascii ? ascii_column + static_cast<int>(len) : (groupsize * 2 + 1) * ngroups - 1;
}

void print_hex_dump(const char* level, const char* prefix_str, int prefix_type, int rowsize,
                    int groupsize, const void* buf, size_t len, bool ascii) {
  const u8* ptr = static_cast<const u8*>(buf);
  char linebuf[32 * 3 + 2 + 32 + 1];
  if (rowsize != 16 && rowsize != 32) rowsize = 16;
  size_t remaining = len;
  for (size_t i = 0; i < len; i += static_cast<size_t>(rowsize)) {
    size_t linelen = remaining < static_cast<size_t>(rowsize) ? remaining : static_cast<size_t>(rowsize);
    remaining -= linelen;
    hex_dump_to_buffer(ptr + i, linelen, rowsize, groupsize, linebuf, sizeof(linebuf), ascii);
    switch (prefix_type) {
      case DUMP_PREFIX_ADDRESS:
        // The row's address is printed hashed, like every plain "%p".
        printk("%s%s%p: %s\n", level, prefix_str, ptr + i, linebuf);
        break;
      case DUMP_PREFIX_OFFSET:
        printk("%s%s%.8x: %s\n", level, prefix_str, static_cast<unsigned>(i), linebuf);
        break;
      default:
        printk("%s%s%s\n", level, prefix_str, linebuf);
        break;
    }
  }
}

}  // namespace orv
