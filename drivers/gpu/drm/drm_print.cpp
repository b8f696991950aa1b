// DRM logging entry points and printers.
#include "include/drm/drm_print.h"

#include "include/kernel/io.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/seq_file.h"

namespace orv {

constinit u32 drm_debug_mask = 0;

// --- printers -------------------------------------------------------------------

void drm_printer_info_output(drm_printer* p, va_format* vaf) {
  dev_info(static_cast<const device*>(p->arg), "[drm] %pV", vaf);
}

void drm_printer_debug_output(drm_printer* p, va_format* vaf) { printk(KERN_DEBUG "%s %pV", p->prefix, vaf); }

void drm_printer_error_output(drm_printer* p, va_format* vaf) { printk(KERN_ERR "*ERROR* %s %pV", p->prefix, vaf); }

void drm_printer_seq_file_output(drm_printer* p, va_format* vaf) {
  seq_printf(static_cast<seq_file*>(p->arg), "%pV", vaf);
}

void drm_printer_seq_file_puts(drm_printer* p, const char* str) { seq_puts(static_cast<seq_file*>(p->arg), str); }

// Treats all output as one long stream and keeps only the window that begins at start and has
// remain bytes left. offset is the position in the stream, counted even for text that is skipped.
void __drm_puts_coredump(drm_printer* p, const char* str) {
  drm_print_iterator* it = static_cast<drm_print_iterator*>(p->arg);
  if (!it->remain) return;
  const size_t len = strlen(str);
  char* data = static_cast<char*>(it->data);
  if (it->offset < it->start) {
    if (it->offset + len <= it->start) {
      it->offset += len;
      return;
    }
    // The string begins before the window and ends inside it. With start 100, offset 95, remain 50
    // and a 10-byte string, 5 bytes are skipped and 5 copied to the front; offset becomes 105 and
    // remain 45.
    const size_t skip = it->start - it->offset;
    size_t copy = len - skip;
    if (copy > it->remain) copy = it->remain;
    if (data) memcpy(data, str + skip, copy);
    it->offset = it->start + copy;
    it->remain -= copy;
  } else {
    size_t copy = len < it->remain ? len : it->remain;
    // A null data pointer still advances the counters, so a caller can measure the output without
    // storing it.
    if (data) memcpy(data + (it->offset - it->start), str, copy);
    it->offset += copy;
    it->remain -= copy;
  }
}

void __drm_printfn_coredump(drm_printer* p, va_format* vaf) {
  drm_print_iterator* it = static_cast<drm_print_iterator*>(p->arg);
  if (!it->remain) return;
  // "%pV" works on a copy of the argument list, so the message can be
  // formatted more than once.
  const size_t len = static_cast<size_t>(snprintf(nullptr, 0, "%pV", vaf));
  // Entirely before the window, so only its length matters.
  if (it->offset + len <= it->start) {
    it->offset += len;
    return;
  }
  // Strictly less, because snprintf also writes a terminating zero: a message of exactly remain
  // bytes would lose its last character here and takes the buffered route instead.
  if (it->offset >= it->start && len < it->remain) {
    char* data = static_cast<char*>(it->data);
    if (data) snprintf(data + (it->offset - it->start), it->remain, "%pV", vaf);
    it->offset += len;
    it->remain -= len;
    return;
  }
  // The message straddles an edge of the window: format it whole, then copy
  // the part that falls inside.
  char* buf = static_cast<char*>(kmalloc(len + 1, GFP_KERNEL | __GFP_NOWARN));
  if (!buf) return;
  snprintf(buf, len + 1, "%pV", vaf);
  __drm_puts_coredump(p, buf);
  kfree(buf);
}

void drm_vprintf(drm_printer* p, const char* fmt, va_list* args) {
  va_format vaf = {fmt, args};
  p->printfn(p, &vaf);
}

void drm_printer_printf(drm_printer* p, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  drm_vprintf(p, fmt, &args);
  va_end(args);
}

void drm_puts(drm_printer* p, const char* str) {
  // The fallback prints through "%s" so that percent signs in the text are not taken as format
  // directives.
  if (p->puts)
    p->puts(p, str);
  else
    drm_printer_printf(p, "%s", str);
}

// Prints the names of the set bits, separated by commas: value 5 with names a, b, c gives "a,c".
// When no name is printed the output is "(none)".
void drm_print_bits(drm_printer* p, u32 value, const char* const bits[], unsigned int nbits) {
  // Shifting a 32-bit value by 32 or more is undefined, so the count is capped.
  if (WARN_ON_ONCE(nbits > 32)) nbits = 32;
  bool first = true;
  for (unsigned int i = 0; i < nbits; ++i) {
    if (!(value & (1u << i))) continue;
    if (WARN_ON_ONCE(!bits[i] || !bits[i][0])) continue;
    drm_printer_printf(p, "%s%s", first ? "" : ",", bits[i]);
    first = false;
  }
  if (first) drm_printer_printf(p, "(none)");
}

// The first pass finds the longest name so that the second can right-align them all and line up
// the values. The register block must be mapped and readable, as each line does a live read.
void drm_print_regset32(drm_printer* p, const drm_regset32* regset) {
  int width = 0;
  for (int i = 0; i < regset->nregs; ++i) {
    const int len = static_cast<int>(strlen(regset->regs[i].name));
    if (len > width) width = len;
  }
  const volatile u8* base = static_cast<const volatile u8*>(regset->base);
  for (int i = 0; i < regset->nregs; ++i) {
    const drm_reg32* reg = &regset->regs[i];
    drm_printer_printf(p, "%*s = 0x%08x\n", width, reg->name, readl(base + reg->offset));
  }
}

// --- logging entry points ---------------------------------------------------------

void drm_print_debug(u32 category, const char* fmt, ...) {
  // Tested before the arguments are touched, which keeps disabled messages cheap.
  if (!drm_debug_enabled(category)) return;
  va_list args;
  va_start(args, fmt);
  va_format vaf = {fmt, &args};
  // Level 0 is the address this function returns to, so "%ps" names the caller. A wrapper function
  // in between would be reported in its place.
  printk(KERN_DEBUG "[drm:%ps] %pV", __builtin_return_address(0), &vaf);
  va_end(args);
}

void drm_print_dev_debug(const device* dev, u32 category, const char* fmt, ...) {
  if (!drm_debug_enabled(category)) return;
  va_list args;
  va_start(args, fmt);
  va_format vaf = {fmt, &args};
  // Callers may have no device yet; the message then goes out without a device prefix.
  if (dev)
    dev_printk(KERN_DEBUG, dev, "[drm:%ps] %pV", __builtin_return_address(0), &vaf);
  else
    printk(KERN_DEBUG "[drm:%ps] %pV", __builtin_return_address(0), &vaf);
  va_end(args);
}

void drm_print_error(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_format vaf = {fmt, &args};
  printk(KERN_ERR "[drm:%ps] *ERROR* %pV", __builtin_return_address(0), &vaf);
  va_end(args);
}

// Does no category filtering. Without a device, the level string is printed at the very front,
// where printk looks for it.
void drm_print_dev_level(const device* dev, const char* level, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_format vaf = {fmt, &args};
  if (dev)
    dev_printk(level, dev, "[drm:%ps] %pV", __builtin_return_address(0), &vaf);
  else
    printk("%s[drm:%ps] %pV", level, __builtin_return_address(0), &vaf);
  va_end(args);
}

}  // namespace orv
