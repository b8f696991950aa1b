// Field-wise register access of the DMUB service.
#include "drivers/gpu/drm/dov/display/dmub/src/dmub_reg.h"

#include <stdarg.h>

namespace orv {

namespace {

// Merges fields into register values and moves them through the service's callbacks;
// dmub_reg_update starts from the register's present value, dmub_reg_set from the caller's, and a
// zero mask leaves the value unchanged.
u32 merge(u32 reg_val, u8 shift, u32 mask, u32 value) { return (reg_val & ~mask) | ((value << shift) & mask); }

u32 merge_list(u32 reg_val, int n, u8 shift1, u32 mask1, u32 value1, va_list ap) {
  reg_val = merge(reg_val, shift1, mask1, value1);
  for (int i = 1; i < n; ++i) {
    // A u8 is promoted to int when passed through the ellipsis, so it is fetched at int width and
    // narrowed again. The caller must pass exactly n - 1 further triples.
    const u8 shift = static_cast<u8>(va_arg(ap, unsigned int));
    const u32 mask = va_arg(ap, u32);
    const u32 value = va_arg(ap, u32);
    reg_val = merge(reg_val, shift, mask, value);
  }
  return reg_val;
}

}  // namespace

void dmub_reg_update(const dmub_srv* dmub, u32 offset, int n, u8 shift1, u32 mask1, u32 value1, ...) {
  va_list ap;
  va_start(ap, value1);
  const u32 v = merge_list(dmub_reg_read(dmub, offset), n, shift1, mask1, value1, ap);
  va_end(ap);
  dmub_reg_write(dmub, offset, v);
}

void dmub_reg_set(const dmub_srv* dmub, u32 offset, u32 reg_val, int n, u8 shift1, u32 mask1, u32 value1, ...) {
  va_list ap;
  va_start(ap, value1);
  const u32 v = merge_list(reg_val, n, shift1, mask1, value1, ap);
  va_end(ap);
  dmub_reg_write(dmub, offset, v);
}

u32 dmub_reg_get(const dmub_srv* dmub, u32 offset, u8 shift, u32 mask) {
  return (dmub_reg_read(dmub, offset) & mask) >> shift;
}

}  // namespace orv
