// The Vivur soft-register and DPM-table offsets and its power-tune defaults.
#include "drivers/gpu/drm/dov/pm/powerkit/vivur_smc_tables.h"

#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"

namespace orv::pk {

// Holds the power-tune default set and turns a member id into a byte offset: DPM-table members
// through the image struct's layout, soft registers through the shared SMU 7 routine.
constinit const vivur_pt_defaults vivur_power_tune_defaults = {
    1, 15, 253, 25, 5, 45, 0xB0000,
    {121, 595, 605, 174, 114, 128, 131, 134, 111, 200, 201, 201, 47, 77, 97},
    {380, 370, 384, 444, 435, 445, 518, 512, 515, 605, 602, 597, 707, 709, 692},
};

u32 vivur_get_offsetof(u32 type, u32 member) {
  u32 offset = 0;
  if (type == smum_type_dpm_table) {
    switch (member) {
      case smum_member_uvd_boot_level: offset = offsetof(vivur_smc_dpm_table, uvd_boot_level); break;
      case smum_member_vce_boot_level: offset = offsetof(vivur_smc_dpm_table, vce_boot_level); break;
      case smum_member_low_sclk_interrupt_threshold:
        offset = offsetof(vivur_smc_dpm_table, low_sclk_interrupt_threshold);
        break;
      default: break;
    }
  } else if (type == smum_type_soft_registers) {
    offset = smu7_soft_register_offset(member);
  }
  // Zero can mean "not found" because the three DPM members lie deep in the table,
  // `uvd_boot_level` at 0x6FC for instance, counted from the struct's start. Rate limiting keeps
  // repeated misses from flooding the log.
  if (!offset) printk_ratelimited("\0014zeduve: can't get the offset of type %x member %x\n", type, member);
  return offset;
}

}  // namespace orv::pk
