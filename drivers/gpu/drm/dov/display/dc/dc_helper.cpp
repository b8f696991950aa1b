// Register helpers of the Display Core (see reg_helper.h).
#include <stdarg.h>

#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

// Reads and writes bit fields of display registers, directly or through an index and data register
// pair. A field is a shift and a mask, the mask standing in register position. Writers collect
// their fields into one field_merge, the bits to replace and their new contents, and apply it to a
// base value with a single register write. Readers fetch the register once and cut each field out
// of that value. generic_reg_wait polls a field until it matches or its tries run out. No locks
// are taken here, so callers must keep users of the same register or index pair apart.
struct field_merge {
  u32 mask = 0;
  u32 value = 0;
};

// Shifts first and masks second, so value bits too wide for the field are cut off: 0x12 with shift
// 8 and mask 0xF00 gives 0x200. When two fields overlap, the later one wins in the shared bits.
void merge_field(field_merge* m, u32 shift, u32 mask, u32 field_value) {
  // A field with no bits is a table fault; merging it changes nothing.
  WARN_ONCE(mask == 0, "register field with mask 0\n");
  m->value = (m->value & ~mask) | (mask & (field_value << shift));
  m->mask |= mask;
}

// n counts the first field too, so the list must hold n - 1 triples of shift, mask and value.
// After the call the caller may only va_end its list.
field_merge merge_fields(int n, u32 shift1, u32 mask1, u32 field_value1, va_list ap) {
  field_merge m;
  merge_field(&m, shift1, mask1, field_value1);
  for (int i = 1; i < n; ++i) {
    // A u8 shift is promoted to int when passed through the ellipsis, so it has to be read as int.
    // The three reads are separate statements because the evaluation order of function arguments
    // is not fixed.
    u32 shift = static_cast<u32>(va_arg(ap, int));
    u32 mask = va_arg(ap, u32);
    u32 field_value = va_arg(ap, u32);
    merge_field(&m, shift, mask, field_value);
  }
  return m;
}

// The inverse of merge_field: 0x1234 with mask 0xF00 and shift 8 gives 2.
u32 field_of(u32 reg_val, u32 shift, u32 mask) { return (reg_val & mask) >> shift; }

}  // namespace

// Read-modify-write: bits outside the named fields keep what the register held. Returns the value
// written, not a read-back.
u32 generic_reg_update_ex(const dc_context* ctx, u32 addr, int n, u8 shift1, u32 mask1, u32 field_value1, ...) {
  va_list ap;
  va_start(ap, field_value1);
  field_merge m = merge_fields(n, shift1, mask1, field_value1, ap);
  va_end(ap);
  u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_update_ex");
  // Clears the fields, then fills them: 0xFFFF with mask 0xF0 and merged value 0x30 becomes
  // 0xFF3F.
  reg_val = (reg_val & ~m.mask) | m.value;
  dm_write_reg(ctx, addr, reg_val, "generic_reg_update_ex");
  return reg_val;
}

// Does not read the register: bits outside the named fields come from reg_val, so passing 0 clears
// them.
u32 generic_reg_set_ex(const dc_context* ctx, u32 addr, u32 reg_val, int n, u8 shift1, u32 mask1, u32 field_value1,
                       ...) {
  va_list ap;
  va_start(ap, field_value1);
  field_merge m = merge_fields(n, shift1, mask1, field_value1, ap);
  va_end(ap);
  reg_val = (reg_val & ~m.mask) | m.value;
  dm_write_reg(ctx, addr, reg_val, "generic_reg_set_ex");
  return reg_val;
}

// Returns the whole register value beside the extracted field, so the caller can examine other
// bits without a second read.
u32 generic_reg_get(const dc_context* ctx, u32 addr, u8 shift, u32 mask, u32* field_value) {
  u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_get");
  *field_value = field_of(reg_val, shift, mask);
  return reg_val;
}

// Both fields come from one read and so belong to the same moment; two generic_reg_get calls could
// straddle a hardware change. The larger variants below keep this rule.
u32 generic_reg_get2(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2) {
  u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_get2");
  *field_value1 = field_of(reg_val, shift1, mask1);
  *field_value2 = field_of(reg_val, shift2, mask2);
  return reg_val;
}

u32 generic_reg_get3(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3) {
  u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_get3");
  *field_value1 = field_of(reg_val, shift1, mask1);
  *field_value2 = field_of(reg_val, shift2, mask2);
  *field_value3 = field_of(reg_val, shift3, mask3);
  return reg_val;
}

u32 generic_reg_get4(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4) {
  u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_get4");
  *field_value1 = field_of(reg_val, shift1, mask1);
  *field_value2 = field_of(reg_val, shift2, mask2);
  *field_value3 = field_of(reg_val, shift3, mask3);
  *field_value4 = field_of(reg_val, shift4, mask4);
  return reg_val;
}

u32 generic_reg_get5(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4, u8 shift5, u32 mask5, u32* field_value5) {
  u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_get5");
  *field_value1 = field_of(reg_val, shift1, mask1);
  *field_value2 = field_of(reg_val, shift2, mask2);
  *field_value3 = field_of(reg_val, shift3, mask3);
  *field_value4 = field_of(reg_val, shift4, mask4);
  *field_value5 = field_of(reg_val, shift5, mask5);
  return reg_val;
}

u32 generic_reg_get6(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4, u8 shift5, u32 mask5, u32* field_value5, u8 shift6, u32 mask6,
                     u32* field_value6) {
  u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_get6");
  *field_value1 = field_of(reg_val, shift1, mask1);
  *field_value2 = field_of(reg_val, shift2, mask2);
  *field_value3 = field_of(reg_val, shift3, mask3);
  *field_value4 = field_of(reg_val, shift4, mask4);
  *field_value5 = field_of(reg_val, shift5, mask5);
  *field_value6 = field_of(reg_val, shift6, mask6);
  return reg_val;
}

u32 generic_reg_get7(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4, u8 shift5, u32 mask5, u32* field_value5, u8 shift6, u32 mask6,
                     u32* field_value6, u8 shift7, u32 mask7, u32* field_value7) {
  u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_get7");
  *field_value1 = field_of(reg_val, shift1, mask1);
  *field_value2 = field_of(reg_val, shift2, mask2);
  *field_value3 = field_of(reg_val, shift3, mask3);
  *field_value4 = field_of(reg_val, shift4, mask4);
  *field_value5 = field_of(reg_val, shift5, mask5);
  *field_value6 = field_of(reg_val, shift6, mask6);
  *field_value7 = field_of(reg_val, shift7, mask7);
  return reg_val;
}

// Every output pointer is written without a null check, so a caller that needs fewer fields should
// use a smaller variant.
u32 generic_reg_get8(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4, u8 shift5, u32 mask5, u32* field_value5, u8 shift6, u32 mask6,
                     u32* field_value6, u8 shift7, u32 mask7, u32* field_value7, u8 shift8, u32 mask8,
                     u32* field_value8) {
  u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_get8");
  *field_value1 = field_of(reg_val, shift1, mask1);
  *field_value2 = field_of(reg_val, shift2, mask2);
  *field_value3 = field_of(reg_val, shift3, mask3);
  *field_value4 = field_of(reg_val, shift4, mask4);
  *field_value5 = field_of(reg_val, shift5, mask5);
  *field_value6 = field_of(reg_val, shift6, mask6);
  *field_value7 = field_of(reg_val, shift7, mask7);
  *field_value8 = field_of(reg_val, shift8, mask8);
  return reg_val;
}

// condition_value is compared with the field after shifting, so it is given unshifted: with shift
// 4 and mask 0xF0, a register value of 0x35 meets condition 3. Nothing is returned, so a caller
// that must know about a time-out has to read the register again.
void generic_reg_wait(const dc_context* ctx, u32 addr, u32 shift, u32 mask, u32 condition_value,
                      unsigned int delay_between_poll_us, unsigned int time_out_num_tries, const char* func_name,
                      int line) {
  // A wait this long stalls the display path for seconds: a caller fault.
  WARN_ONCE(static_cast<u64>(delay_between_poll_us) * time_out_num_tries > 3000000ull,
            "REG_WAIT of more than 3 s\n");
  // Under FPGA emulation the slow-wait message and the final debug line are left out; the time-out
  // message is still printed.
  const bool fpga = ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS;
  u64 waited_us = 0;
  // The first read comes without a delay and each try adds one more, so 10 tries mean up to 11
  // reads and 10 delays, and 0 tries still read once.
  for (unsigned int i = 0; i <= time_out_num_tries; ++i) {
    if (i) {
      // Delays from 1000 us sleep, so such a wait needs a context that may sleep; shorter ones
      // busy-wait, and 0 polls without a pause.
      if (delay_between_poll_us >= 1000)
        msleep(static_cast<int>(delay_between_poll_us / 1000));
      else if (delay_between_poll_us > 0)
        udelay(delay_between_poll_us);
      // Adds up the requested delays, not measured time. With a delay of 100 us, success after 10
      // delays is silent and success after 11 is logged as 1 ms.
      waited_us += delay_between_poll_us;
    }
    u32 reg_val = dm_read_reg(ctx, addr, "generic_reg_wait");
    if (field_of(reg_val, shift, mask) == condition_value) {
      if (waited_us > 1000 && !fpga)
        DRM_DEBUG_KMS("REG_WAIT taking a while: %dms in %s line:%d\n", static_cast<int>(waited_us / 1000), func_name,
                      line);
      return;
    }
  }
  poll_bound_reached(func_name);
  // An octal escape takes at most three digits, so the string starts with byte 1 and the character
  // 4, the printk prefix for warning level.
  printk("\0014[drm] REG_WAIT timeout %dus * %d tries - %s line:%d\n", static_cast<int>(delay_between_poll_us),
         static_cast<int>(time_out_num_tries), func_name, line);
  if (!fpga) DRM_DEBUG_DRIVER("%s():%d\n", "generic_reg_wait", __LINE__);
}

// The index must be written first, as it selects the register that the data write reaches. Another
// use of the same pair between the two writes would redirect the data.
void generic_write_indirect_reg(const dc_context* ctx, u32 addr_index, u32 addr_data, u32 index, u32 data) {
  dm_write_reg(ctx, addr_index, index, "generic_write_indirect_reg");
  dm_write_reg(ctx, addr_data, data, "generic_write_indirect_reg");
}

// Even a read writes the index register and leaves it at index, so it needs the same exclusion as
// a write.
u32 generic_read_indirect_reg(const dc_context* ctx, u32 addr_index, u32 addr_data, u32 index) {
  dm_write_reg(ctx, addr_index, index, "generic_read_indirect_reg");
  return dm_read_reg(ctx, addr_data, "generic_read_indirect_reg");
}

// n includes the named first field; the list carries n - 1 triples of shift, mask and u32 pointer.
// All fields come from one indirect read.
u32 generic_indirect_reg_get(const dc_context* ctx, u32 addr_index, u32 addr_data, u32 index, int n, u8 shift1,
                             u32 mask1, u32* field_value1, ...) {
  u32 reg_val = generic_read_indirect_reg(ctx, addr_index, addr_data, index);
  *field_value1 = field_of(reg_val, shift1, mask1);
  va_list ap;
  va_start(ap, field_value1);
  for (int i = 1; i < n; ++i) {
    u32 shift = static_cast<u32>(va_arg(ap, int));
    u32 mask = va_arg(ap, u32);
    u32* field_value = va_arg(ap, u32*);
    *field_value = field_of(reg_val, shift, mask);
  }
  va_end(ap);
  return reg_val;
}

// Does not read the register: reg_val is the base for the bits outside the fields. To preserve
// them, pass the value returned by generic_indirect_reg_get or generic_read_indirect_reg for the
// same index.
u32 generic_indirect_reg_update_ex(const dc_context* ctx, u32 addr_index, u32 addr_data, u32 index, u32 reg_val,
                                   int n, u8 shift1, u32 mask1, u32 field_value1, ...) {
  va_list ap;
  va_start(ap, field_value1);
  field_merge m = merge_fields(n, shift1, mask1, field_value1, ap);
  va_end(ap);
  reg_val = (reg_val & ~m.mask) | m.value;
  generic_write_indirect_reg(ctx, addr_index, addr_data, index, reg_val);
  return reg_val;
}

}  // namespace orv
