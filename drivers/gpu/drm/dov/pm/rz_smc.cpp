// The RZ SMC: its message mailbox, its SRAM window with the big-endian
// byte copy, the DPM table's level tables, and the enable and disable
// sequences of RZ dynamic power management.
//
// The SRAM window shares index register 0x80 with the device's SMC-space
// accessors, so every index/data pair runs under the device's SMC index
// lock, as theirs do.
#include "drivers/gpu/drm/dov/pm/rz_dpm.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

// Goes into the `at` field of each graphics level that populate_sclk_levels builds.
constexpr u16 RZ_DEFAULT_AT = 30;

// Stores the high byte first whatever the byte order of the host: 0x1234 becomes 0x12, 0x34.
void put16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
// Builds on put16 with the high half first, so 0x00013880 becomes 00 01 38 80.
void put32(u8* p, u32 v) {
  put16(p, static_cast<u16>(v >> 16));
  put16(p + 2, static_cast<u16>(v));
}

// Caller holds the SMC index lock.
int rz_set_smc_sram_address(zeduve_device* adev, u32 address, u32 limit) {
  // The window moves whole dwords, so callers with bytes at odd addresses go through
  // zeduve_kv_copy_bytes_to_smc, which merges them. As the address is a multiple of four, adding 3
  // in the next check cannot wrap.
  if (address & 3) return -EINVAL;
  // Tests the last byte of the dword: with a limit of 0x40000 the address 0x3FFFC passes and
  // 0x40000 is refused.
  if (address + 3 > limit) return -EINVAL;
  WREG32(rz_mmSMC_IND_INDEX_0, address);
  WREG32(rz_mmSMC_IND_ACCESS_CNTL, RREG32(rz_mmSMC_IND_ACCESS_CNTL) & ~1u);
  return 0;
}

// The lock spans the index write and the data read; another user of the shared index register in
// between would redirect the read. On failure `*value` is left unset, so callers must check the
// result before using it.
int sram_read(zeduve_device* adev, u32 address, u32* value, u32 limit) {
  unsigned long flags;
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  const int r = rz_set_smc_sram_address(adev, address, limit);
  if (!r) *value = RREG32(rz_mmSMC_IND_DATA_0);
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
  return r;
}

// Same pairing as sram_read. A refused address leaves the data register untouched, so nothing
// lands at a previously selected address.
int sram_write(zeduve_device* adev, u32 address, u32 value, u32 limit) {
  unsigned long flags;
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  const int r = rz_set_smc_sram_address(adev, address, limit);
  if (!r) WREG32(rz_mmSMC_IND_DATA_0, value);
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
  return r;
}

// One byte of the DPM table.
int write_table_byte(zeduve_device* adev, u32 offset, u8 v) {
  rz_power_info* pi = rz_get_pi(adev);
  // A single byte becomes a read and a write of the dword around it, so its three neighbours in
  // the table keep their values.
  return zeduve_kv_copy_bytes_to_smc(adev, pi->dpm_table_start + offset, &v, 1, pi->sram_end);
}

// The order and widths here are the layout the table expects; they do not follow from the struct,
// so a new field must be placed by hand. The last two bytes fill the level up to 16.
void uvd_level_bytes(const rz_uvd_level& l, u8* out) {
  put32(out, l.vclk_frequency);
  put32(out + 4, l.dclk_frequency);
  put16(out + 8, l.min_vddnb);
  out[10] = l.vclk_divider;
  out[11] = l.dclk_divider;
  out[12] = l.vclk_bypass_cntl;
  out[13] = l.dclk_bypass_cntl;
  out[14] = out[15] = 0;
}

// Eight bytes of fields and four zero bytes make up the 12-byte level.
void ext_level_bytes(const rz_ext_clock_level& l, u8* out) {
  put32(out, l.frequency);
  put16(out + 4, l.min_voltage);
  out[6] = l.divider;
  out[7] = l.clk_bypass_cntl;
  out[8] = out[9] = out[10] = out[11] = 0;
}

// The clock bypass codes: graphics levels use the first table, the video
// and SAMU levels the second.
u8 bypass_of(u32 clk, const u32 (&clocks)[5], const u8 (&codes)[5]) {
  // The first clock within 199 units on either side wins. With the graphics table 26700 lies in
  // 26401..26799 and gives code 7, while 26800 matches nothing and gives 0, no bypass.
  for (u32 i = 0; i < 5; ++i)
    if (clk >= clocks[i] - 199 && clk <= clocks[i] + 199) return codes[i];
  return 0;
}
// Clocks and codes are parallel arrays: entry i of one belongs to entry i of the other, so they
// must be edited together. The two clock lists differ in their third and fourth entries, although
// the codes are the same.
constexpr u32 sclk_bypass_clocks[5] = {40000, 30000, 26600, 20000, 10000};
constexpr u8 sclk_bypass_codes[5] = {3, 2, 7, 6, 8};
constexpr u32 ext_bypass_clocks[5] = {40000, 30000, 20000, 15000, 10000};
constexpr u8 ext_bypass_codes[5] = {3, 2, 7, 6, 8};

// Used for the UVD, VCE and SAMU levels; without the DFS bypass capability the code is 0 for any
// clock.
u8 rz_get_clk_bypass(zeduve_device* adev, u32 clk) {
  return rz_get_pi(adev)->caps_enable_dfs_bypass ? bypass_of(clk, ext_bypass_clocks, ext_bypass_codes) : 0;
}

// Asks the video BIOS for the divider of an engine clock. `*div` is written only on success, and a
// failure ends the building of the table that asked for it.
int post_divider(zeduve_device* adev, u32 clk, u8* div) {
  atom_clock_dividers d;
  const int r = zeduve_atomrom_get_clock_dividers(adev, COMPUTE_ENGINE_PLL_PARAM, clk, false, &d);
  if (!r) *div = static_cast<u8>(d.post_divider);
  return r;
}

// Runs first in the enable, because the table writes that follow add their offsets to
// `dpm_table_start`.
int process_firmware_header(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  u32 v;
  int r = zeduve_kv_read_smc_sram_dword(adev, RZ_SMC_HEADER_DPM_TABLE, &v, pi->sram_end);
  if (!r) pi->dpm_table_start = v;
  r = zeduve_kv_read_smc_sram_dword(adev, RZ_SMC_HEADER_SOFT_REGISTERS, &v, pi->sram_end);
  if (!r) pi->soft_regs_start = v;
  return r;
}

// Takes clocks and voltage indices from the sclk dependency table when it has entries, else from
// the system info of the video BIOS. Both sources supply a 2-bit voltage index, which is converted
// before it is stored as the minimum voltage.
int populate_sclk_levels(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  const zeduve_clock_voltage_dependency_table* t = &adev->pm.dpm.dyn_state.vddc_dependency_on_sclk;
  // Reset here so that a second enable does not count on top of the first.
  pi->graphics_dpm_level_count = 0;
  const u32 n = t->count ? t->count : pi->sys_info.sclk_voltage_mapping_table.num_max_dpm_entries;
  for (u32 i = 0; i < n && i < RZ_MAX_LEVELS; ++i) {
    const u32 clk = t->count ? t->entries[i].clk : pi->sys_info.sclk_voltage_mapping_table.entries[i].sclk_frequency;
    const u32 vid = t->count ? t->entries[i].v : pi->sys_info.sclk_voltage_mapping_table.entries[i].vid_2bit;
    u8 div;
    // An early return leaves the count at the number of levels finished so far.
    if (const int r = post_divider(adev, clk, &div)) return r;
    rz_graphics_level& l = pi->graphics_level[i];
    l.sclk_frequency = clk;
    l.sclk_did = div;
    l.min_vddnb = rz_convert_2bit_index_to_voltage(adev, vid);
    l.voltage_down_hyst = static_cast<u8>(pi->voltage_drop_t);
    l.at = RZ_DEFAULT_AT;
    l.enabled_for_throttle = 1;
    pi->graphics_dpm_level_count++;
  }
  // Clears all eight levels, unused ones included. program_bootup_state must come after this, or
  // the one level it enables would be switched off again.
  for (u32 i = 0; i < RZ_MAX_LEVELS; ++i) pi->graphics_level[i].enabled_for_activity = 0;
  return 0;
}

// Finds the level that matches the boot clock and makes it the boot level and the only active one.
// The search runs from the top and stops at index 0 without comparing it, so level 0 is also the
// answer when no clock matches.
int program_bootup_state(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  const zeduve_clock_voltage_dependency_table* t = &adev->pm.dpm.dyn_state.vddc_dependency_on_sclk;
  u32 i;
  if (t->count) {
    for (i = t->count - 1; i > 0; --i)
      if (t->entries[i].clk == pi->boot_pl.sclk) break;
  } else {
    const auto& m = pi->sys_info.sclk_voltage_mapping_table;
    // Without this check the start index, count minus one, would wrap to a huge value.
    if (!m.num_max_dpm_entries) return -EINVAL;
    for (i = m.num_max_dpm_entries - 1; i > 0; --i)
      if (m.entries[i].sclk_frequency == pi->boot_pl.sclk) break;
  }
  // The source table may be longer than the level array; a match beyond the eight levels falls
  // back to level 0.
  if (i >= RZ_MAX_LEVELS) i = 0;
  pi->graphics_boot_level = static_cast<u8>(i);
  pi->graphics_level[i].enabled_for_activity = 1;
  return 0;
}

// Needs the clocks from populate_sclk_levels and must precede rz_upload_dpm_settings, since the
// codes reach the SMC only with the serialised levels.
void program_sclk_bypass(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  for (u32 i = 0; i < pi->graphics_dpm_level_count; ++i)
    pi->graphics_level[i].clk_bypass_cntl =
        pi->caps_enable_dfs_bypass ? bypass_of(pi->graphics_level[i].sclk_frequency, sclk_bypass_clocks,
                                               sclk_bypass_codes)
                                   : 0;
}

// Writes one stage in three steps: level count, interval, then the level array. The first failure
// ends it, so the SRAM may then hold a new count with old levels; the enable gives up in that
// case.
int copy_stage(zeduve_device* adev, u8 count, u32 count_off, u8* interval, u32 interval_off, const u8* levels,
               u32 levels_off, u32 bytes) {
  rz_power_info* pi = rz_get_pi(adev);
  const u32 base = pi->dpm_table_start;
  int r = zeduve_kv_copy_bytes_to_smc(adev, base + count_off, &count, 1, pi->sram_end);
  if (r) return r;
  *interval = 1;
  r = zeduve_kv_copy_bytes_to_smc(adev, base + interval_off, interval, 1, pi->sram_end);
  if (r) return r;
  return zeduve_kv_copy_bytes_to_smc(adev, base + levels_off, levels, bytes, pi->sram_end);
}

// Builds the UVD levels and copies them to the SMC. An absent or empty dependency table is no
// error: it returns 0 and leaves both the count and the SRAM alone.
int populate_uvd_table(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  const auto* t = &adev->pm.dpm.dyn_state.uvd_clock_voltage_dependency_table;
  if (!t->entries || !t->count) return 0;
  pi->uvd_level_count = 0;
  for (u32 i = 0; i < t->count && i < RZ_MAX_LEVELS; ++i) {
    rz_uvd_level& l = pi->uvd_level[i];
    l.vclk_frequency = t->entries[i].vclk;
    l.dclk_frequency = t->entries[i].dclk;
    l.min_vddnb = t->entries[i].v;
    l.vclk_bypass_cntl = rz_get_clk_bypass(adev, l.vclk_frequency);
    l.dclk_bypass_cntl = rz_get_clk_bypass(adev, l.dclk_frequency);
    // VCLK and DCLK get their own dividers; if either lookup fails the level is not counted and
    // nothing is uploaded.
    if (const int r = post_divider(adev, l.vclk_frequency, &l.vclk_divider)) return r;
    if (const int r = post_divider(adev, l.dclk_frequency, &l.dclk_divider)) return r;
    pi->uvd_level_count++;
  }
  // All eight slots go out, 8 * 16 = 128 bytes; the count written beside them tells how many were
  // filled.
  u8 bytes[RZ_MAX_LEVELS * RZ_UVD_LEVEL_SIZE];
  for (u32 i = 0; i < RZ_MAX_LEVELS; ++i) uvd_level_bytes(pi->uvd_level[i], bytes + RZ_UVD_LEVEL_SIZE * i);
  return copy_stage(adev, pi->uvd_level_count, RZ_DPM_UVD_LEVEL_COUNT, &pi->uvd_interval, RZ_DPM_UVD_INTERVAL, bytes,
                    RZ_DPM_UVD_LEVEL, sizeof bytes);
}

// VCE, SAMU and ACP share the 12-byte level form.
int populate_ext_table(zeduve_device* adev, u32 n, const u32* clocks, const u16* volts, bool bypass,
                       rz_ext_clock_level* levels, u8* count, u32 count_off, u8* interval, u32 interval_off,
                       u32 levels_off) {
  *count = 0;
  // Bounded by the level array as well as by `n`, which may be larger than eight.
  for (u32 i = 0; i < n && i < RZ_MAX_LEVELS; ++i) {
    rz_ext_clock_level& l = levels[i];
    l.frequency = clocks[i];
    l.min_voltage = volts[i];
    l.clk_bypass_cntl = bypass ? rz_get_clk_bypass(adev, l.frequency) : 0;
    // A failure here returns before anything is copied, so the SRAM keeps its earlier contents for
    // this stage.
    if (const int r = post_divider(adev, l.frequency, &l.divider)) return r;
    (*count)++;
  }
  // 8 * 12 = 96 bytes, unused slots included.
  u8 bytes[RZ_MAX_LEVELS * RZ_EXT_LEVEL_SIZE];
  for (u32 i = 0; i < RZ_MAX_LEVELS; ++i) ext_level_bytes(levels[i], bytes + RZ_EXT_LEVEL_SIZE * i);
  return copy_stage(adev, *count, count_off, interval, interval_off, bytes, levels_off, sizeof bytes);
}

// Handles UVD, VCE, SAMU and ACP in turn and skips a stage whose dependency table is absent or
// empty. The first failure stops the rest and with them the whole enable.
int populate_video_tables(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  const zeduve_dpm_dynamic_state* d = &adev->pm.dpm.dyn_state;
  if (populate_uvd_table(adev)) {
    DRM_ERROR("rz_populate_uvd_table failed\n");
    return -EINVAL;
  }
  u32 clocks[RZ_MAX_LEVELS];
  u16 volts[RZ_MAX_LEVELS];
  // Copies at most eight clock and voltage pairs into the two local arrays but returns the full
  // count; populate_ext_table applies the same bound, so it does not read past them. The arrays
  // are reused, so each stage must be uploaded before the next one is gathered.
  auto gather = [&](u32 n, auto get) {
    for (u32 i = 0; i < n && i < RZ_MAX_LEVELS; ++i) get(i);
    return n;
  };
  const auto& vce = d->vce_clock_voltage_dependency_table;
  if (vce.entries && vce.count) {
    const u32 n = gather(vce.count, [&](u32 i) {
      clocks[i] = vce.entries[i].evclk;
      volts[i] = vce.entries[i].v;
    });
    int r = populate_ext_table(adev, n, clocks, volts, true, pi->vce_level, &pi->vce_level_count,
                               RZ_DPM_VCE_LEVEL_COUNT, &pi->vce_interval, RZ_DPM_VCE_INTERVAL, RZ_DPM_VCE_LEVEL);
    if (r) {
      DRM_ERROR("rz_populate_vce_table failed\n");
      return r;
    }
  }
  const auto& samu = d->samu_clock_voltage_dependency_table;
  if (samu.entries && samu.count) {
    const u32 n = gather(samu.count, [&](u32 i) {
      clocks[i] = samu.entries[i].clk;
      volts[i] = samu.entries[i].v;
    });
    int r = populate_ext_table(adev, n, clocks, volts, true, pi->samu_level, &pi->samu_level_count,
                               RZ_DPM_SAMU_LEVEL_COUNT, &pi->samu_interval, RZ_DPM_SAMU_INTERVAL, RZ_DPM_SAMU_LEVEL);
    if (r) {
      DRM_ERROR("rz_populate_samu_table failed\n");
      return r;
    }
  }
  const auto& acp = d->acp_clock_voltage_dependency_table;
  if (acp.entries && acp.count) {
    const u32 n = gather(acp.count, [&](u32 i) {
      clocks[i] = acp.entries[i].clk;
      volts[i] = acp.entries[i].v;
    });
    // ACP passes false for the bypass, so its levels carry code 0 even when DFS bypass is enabled.
    int r = populate_ext_table(adev, n, clocks, volts, false, pi->acp_level, &pi->acp_level_count,
                               RZ_DPM_ACP_LEVEL_COUNT, &pi->acp_interval, RZ_DPM_ACP_INTERVAL, RZ_DPM_ACP_LEVEL);
    if (r) {
      DRM_ERROR("rz_populate_acp_table failed\n");
      return r;
    }
  }
  return 0;
}

// Decides whether the enable programs thermal thresholds and takes the thermal interrupts; a type
// not listed leaves both alone.
bool internal_thermal_sensor(u32 t) {
  switch (t) {
    case THERMAL_TYPE_RV6XX: case THERMAL_TYPE_RV770: case THERMAL_TYPE_EVERGREEN: case THERMAL_TYPE_SUMO:
    case THERMAL_TYPE_NI: case THERMAL_TYPE_SI: case THERMAL_TYPE_CI: case THERMAL_TYPE_KV:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- Messages ----------------------------------------------------------------------

int zeduve_kv_notify_message_to_smu(zeduve_device* adev, u32 id) {
  WREG32(rz_mmSMC_MESSAGE_0, id & 0xFFFF);
  // Waits for a non-zero response, one microsecond per round and `usec_timeout` rounds at most.
  // This is a busy wait, so a silent SMC holds up the caller for the full time.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (RREG32(rz_mmSMC_RESP_0) & 0xFFFF) break;
    udelay(1);
  }
  // Read once more after the loop, so an answer that arrives during the last delay still counts.
  const u32 resp = RREG32(rz_mmSMC_RESP_0) & 0xFFFF;
  if (!resp) {
    // No answer: the firmware did not take the message.
    static DEFINE_RATELIMIT_STATE(rs, DEFAULT_RATELIMIT_INTERVAL, DEFAULT_RATELIMIT_BURST);
    if (__ratelimit(&rs)) printk(KERN_ERR "zeduve: rz smc message 0x%x timed out\n", id & 0xFFFF);
    return -ETIME;
  }
  // The firmware answered but refused. Callers can tell this, -EINVAL, from silence, -ETIME.
  if (resp == 0xFE || resp == 0xFF) return -EINVAL;
  return 0;
}

// The argument register is written first; the firmware may pick up the argument as soon as it sees
// the id.
int zeduve_kv_send_msg_to_smc_with_parameter(zeduve_device* adev, u32 id, u32 parameter) {
  WREG32(rz_mmSMC_MSG_ARG_0, parameter);
  return zeduve_kv_notify_message_to_smu(adev, id);
}

int zeduve_kv_dpm_get_enable_mask(zeduve_device* adev, u32* enable_mask) {
  const int r = zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_SCLKDPM_GetEnabledMask);
  // The firmware returns the mask in the argument register, here read through its SMC-space
  // address. It is valid only after a successful response.
  if (!r) *enable_mask = adev->smc_rreg(adev, rz_ixSMC_MSG_ARG_0);
  return r;
}

int zeduve_kv_smc_dpm_enable(zeduve_device* adev, bool enable) {
  return zeduve_kv_notify_message_to_smu(adev, enable ? PPSMC_MSG_DPM_Enable : PPSMC_MSG_DPM_Disable);
}

int zeduve_kv_smc_bapm_enable(zeduve_device* adev, bool enable) {
  return zeduve_kv_notify_message_to_smu(adev, enable ? PPSMC_MSG_EnableBAPM : PPSMC_MSG_DisableBAPM);
}

// --- SRAM --------------------------------------------------------------------------

int zeduve_kv_read_smc_sram_dword(zeduve_device* adev, u32 smc_address, u32* value, u32 limit) {
  return sram_read(adev, smc_address, value, limit);
}

// Copies bytes into the big-endian SRAM in up to three parts: a merge into the first word, whole
// words, and a merge into the last. Five bytes to 0x102 put two into the low half of the word at
// 0x100, then three into the upper bytes of the word at 0x104. The index lock is held per access,
// not for the whole copy, so callers must keep overlapping copies apart. A failure midway leaves
// the earlier words written.
int zeduve_kv_copy_bytes_to_smc(zeduve_device* adev, u32 smc_start_address, const u8* src, u32 byte_count,
                                u32 limit) {
  u32 addr = smc_start_address;
  u32 n = byte_count;
  // The sum is formed in 64 bits so that a large address cannot wrap around and pass the test.
  if (u64(addr) + n > limit) return -EINVAL;
  // Unaligned start: merge into the word that holds it.
  if (const u32 c = addr & 3; c && n) {
    const u32 base = addr - c;
    u32 word;
    if (const int r = sram_read(adev, base, &word, limit)) return r;
    // Takes no more than the word has left. One byte at offset 2 of a word gives take = 1 and a
    // shift of 8 * (3 - 2) = 8, which replaces bits 8 to 15 only.
    const u32 take = n < 4 - c ? n : 4 - c;
    for (u32 i = 0; i < take; ++i) {
      const u32 shift = 8 * (3 - (c + i));
      word = (word & ~(0xFFu << shift)) | static_cast<u32>(*src++) << shift;
    }
    if (const int r = sram_write(adev, base, word, limit)) return r;
    addr = base + 4;
    n -= take;
  }
  while (n >= 4) {
    // The byte at the lowest address goes into the top bits, which is what makes the SRAM contents
    // big-endian.
    const u32 word = static_cast<u32>(src[0]) << 24 | static_cast<u32>(src[1]) << 16 |
                     static_cast<u32>(src[2]) << 8 | src[3];
    if (const int r = sram_write(adev, addr, word, limit)) return r;
    src += 4;
    addr += 4;
    n -= 4;
  }
  // One to three bytes remain; they fill the word from the top, and the bytes below them keep the
  // value just read.
  if (n) {
    u32 word;
    if (const int r = sram_read(adev, addr, &word, limit)) return r;
    for (u32 i = 0; i < n; ++i) {
      const u32 shift = 8 * (3 - i);
      word = (word & ~(0xFFu << shift)) | static_cast<u32>(src[i]) << shift;
    }
    if (const int r = sram_write(adev, addr, word, limit)) return r;
  }
  return 0;
}

// --- The DPM table -----------------------------------------------------------------

void rz_graphics_level_bytes(const rz_graphics_level& l, u8 out[RZ_GRAPHICS_LEVEL_SIZE]) {
  // Fixes the place of each field in the 28-byte level; the last four bytes are zero. The order
  // here must match the firmware's layout, whatever the order in the struct.
  put32(out, l.min_vddnb);
  put32(out + 4, l.sclk_frequency);
  out[8] = l.vid;
  out[9] = l.vid_offset;
  put16(out + 10, l.at);
  out[12] = l.power_throttle;
  out[13] = l.gnb_slow;
  out[14] = l.force_nbps1;
  out[15] = l.sclk_did;
  out[16] = l.display_watermark;
  out[17] = l.enabled_for_activity;
  out[18] = l.enabled_for_throttle;
  out[19] = l.up_hyst;
  out[20] = l.down_hyst;
  out[21] = l.voltage_down_hyst;
  out[22] = l.deep_sleep_div_id;
  out[23] = l.clk_bypass_cntl;
  out[24] = out[25] = out[26] = out[27] = 0;
}

// Sends the whole graphics level array, 8 * 28 = 224 bytes, and only then the level count, so the
// count is not updated if the levels failed to arrive.
int rz_upload_dpm_settings(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  u8 bytes[RZ_MAX_LEVELS * RZ_GRAPHICS_LEVEL_SIZE];
  for (u32 i = 0; i < RZ_MAX_LEVELS; ++i)
    rz_graphics_level_bytes(pi->graphics_level[i], bytes + RZ_GRAPHICS_LEVEL_SIZE * i);
  int r = zeduve_kv_copy_bytes_to_smc(adev, pi->dpm_table_start + RZ_DPM_GRAPHICS_LEVEL, bytes, sizeof bytes,
                                      pi->sram_end);
  if (r) return r;
  return write_table_byte(adev, RZ_DPM_GRAPHICS_DPM_LEVEL_COUNT, pi->graphics_dpm_level_count);
}

u8 rz_get_sleep_divider_id_from_clock(zeduve_device* adev, u32 sclk, u32 min_sclk_in_sr) {
  rz_power_info* pi = rz_get_pi(adev);
  if (!pi->caps_sclk_ds || sclk < min_sclk_in_sr) return 0;
  // Tries the largest shift first. With sclk 80000 and a minimum of 10000, shifts 5 and 4 give
  // 2500 and 5000, too low, and shift 3 gives exactly 10000, so the result is 3.
  for (u32 i = 5; i > 0; --i)
    if ((sclk >> i) >= min_sclk_in_sr) return static_cast<u8>(i);
  return 0;
}

// --- Enable and disable ------------------------------------------------------------

int rz_dpm_enable(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  int r = process_firmware_header(adev);
  if (r) {
    DRM_ERROR("rz_process_firmware_header failed\n");
    return r;
  }
  // The order matters: levels, then the boot level, which marks one of them active, then the
  // bypass codes, and the upload last, since it sends a snapshot of all three.
  r = populate_sclk_levels(adev);
  if (r) return r;
  r = program_bootup_state(adev);
  if (r) {
    DRM_ERROR("rz_program_bootup_state failed\n");
    return r;
  }
  program_sclk_bypass(adev);
  r = rz_upload_dpm_settings(adev);
  if (r) {
    DRM_ERROR("rz_upload_dpm_settings failed\n");
    return r;
  }
  r = populate_video_tables(adev);
  if (r) return r;
  adev->smc_wreg(adev, rz_ixCG_FREQ_TRAN_VOTING_0, 0x3FFFC100);
  // Clears bits 4 and 5 and sets bit 21. The disable sets bits 4 and 5 again.
  adev->smc_wreg(adev, rz_ixSCLK_PWRMGT_CNTL, (adev->smc_rreg(adev, rz_ixSCLK_PWRMGT_CNTL) & ~0x30u) | 1u << 21);

  struct {
    u32 off;
    u8* field;
    const char* failed;
  } bytes[] = {
      {RZ_DPM_GRAPHICS_THERM_THROTTLE_ENABLE, &pi->graphics_therm_throttle_enable,
       "rz_enable_auto_thermal_throttling failed\n"},
      {RZ_DPM_GRAPHICS_VOLTAGE_CHANGE_ENABLE, &pi->graphics_voltage_change_enable,
       "rz_enable_dpm_voltage_scaling failed\n"},
      {RZ_DPM_GRAPHICS_INTERVAL, &pi->graphics_interval, "rz_set_dpm_interval failed\n"},
  };
  // Each switch is set to 1 in the driver's copy and then written to the table. All of them have
  // to be in the SRAM before DPM_Enable is sent below.
  for (auto& b : bytes) {
    *b.field = 1;
    r = write_table_byte(adev, b.off, *b.field);
    if (r) {
      DRM_ERROR("%s", b.failed);
      return r;
    }
  }
  r = write_table_byte(adev, RZ_DPM_GRAPHICS_BOOT_LEVEL, pi->graphics_boot_level);
  if (r) {
    DRM_ERROR("rz_set_dpm_boot_state failed\n");
    return r;
  }
  r = zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_EnableULV);
  if (r) {
    DRM_ERROR("rz_enable_ulv failed\n");
    return r;
  }
  // Bit 0 is set before the firmware is told to start DPM; the other bits are kept.
  adev->smc_wreg(adev, rz_ixGENERAL_PWRMGT, adev->smc_rreg(adev, rz_ixGENERAL_PWRMGT) | 1u);
  (void)zeduve_kv_smc_dpm_enable(adev, true);
  // Every DIDT ramping capability is off on these chips: nothing to change.
  if (pi->caps_cac) {
    r = zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_EnableCac);
    // Set from the result, so rz_dpm_disable sends DisableCac only after an accepted EnableCac.
    pi->cac_enabled = r == 0;
    if (r) {
      DRM_ERROR("rz_enable_smc_cac failed\n");
      return r;
    }
  }
  pi->acp_boot_level = 0xFF;
  // BAPM is switched off at the end of the enable, whatever `bapm_enable` says; a refusal fails
  // the enable.
  r = zeduve_kv_smc_bapm_enable(adev, false);
  if (r) {
    DRM_ERROR("zeduve_kv_smc_bapm_enable failed\n");
    return r;
  }
  if (adev->irq.installed && internal_thermal_sensor(adev->pm.int_thermal_type)) {
    u32 v = adev->smc_rreg(adev, rz_ixCG_THERMAL_INT_CTRL);
    // The thresholds are stored with an offset of 49: 120 + 49 = 169 in bits 0 to 7 and 90 + 49 =
    // 139 in bits 8 to 15. The limits below repeat them in thousandths of a degree and must be
    // changed along with them.
    v = (v & ~0xFFFFu) | (49u + 120u) | (49u + 90u) << 8;
    adev->smc_wreg(adev, rz_ixCG_THERMAL_INT_CTRL, v);
    adev->pm.dpm.thermal.min_temp = 90000;
    adev->pm.dpm.thermal.max_temp = 120000;
    (void)zeduve_irq_get(adev, &adev->pm.dpm.thermal.irq, 0);
    (void)zeduve_irq_get(adev, &adev->pm.dpm.thermal.irq, 1);
  }
  return 0;
}

// Undoes the enable as far as it can: message results are ignored, so a step that fails does not
// keep the later ones from running. It therefore also suits a device whose enable stopped halfway.
void rz_dpm_disable(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  struct zeduve_dpm* dpm = &adev->pm.dpm;
  // Only the references the enable took.
  if (dpm->thermal.irq.enabled_types && zeduve_irq_enabled(adev, &dpm->thermal.irq, 0))
    (void)zeduve_irq_put(adev, &dpm->thermal.irq, 0);
  // `enabled_types` is tested first, so the enabled check is reached only once that array exists.
  if (dpm->thermal.irq.enabled_types && zeduve_irq_enabled(adev, &dpm->thermal.irq, 1))
    (void)zeduve_irq_put(adev, &dpm->thermal.irq, 1);
  (void)zeduve_kv_smc_bapm_enable(adev, false);
  if (adev->asic_type == CHIP_ZODUDEV) (void)rz_enable_nb_dpm(adev, false);
  (void)rz_dpm_powergate_acp(adev, false);
  (void)rz_dpm_powergate_samu(adev, false);
  // The VCE and UVD blocks are powered up before DPM_Disable is sent further down, so they are not
  // left gated when power management stops.
  if (pi->caps_vce_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_VCEPowerON);
  if (pi->caps_uvd_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_UVDPowerON);
  if (pi->cac_enabled) {
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_DisableCac);
    pi->cac_enabled = false;
  }
  adev->smc_wreg(adev, rz_ixCG_FREQ_TRAN_VOTING_0, 0);
  (void)zeduve_kv_smc_dpm_enable(adev, false);
  (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_DisableULV);
  // Sets again the two bits that the enable cleared.
  adev->smc_wreg(adev, rz_ixSCLK_PWRMGT_CNTL, adev->smc_rreg(adev, rz_ixSCLK_PWRMGT_CNTL) | 0x30u);
  // The recorded current state returns to the boot state, when there is one, so later comparisons
  // do not start from a state that no longer runs.
  if (dpm->boot_ps) rz_update_current_ps(adev, dpm->boot_ps);
}

}  // namespace orv
