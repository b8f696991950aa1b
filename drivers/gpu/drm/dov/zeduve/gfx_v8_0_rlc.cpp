// GFX8 RLC: safe mode, the clear-state table and buffer, the register
// save-and-restore list of the power-gating chips, the RLC resume and the
// power-gating registers.
#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx8;

// --- Clear-state table ------------------------------------------------------------------

namespace {

// Holds the reset values of Count consecutive registers. at() takes the absolute register number
// and subtracts First, so at(0xA081) in the first extent reaches v[129]. The builders below run at
// compile time, where a register outside the extent is a compile error instead of a stray write.
template <u32 First, u32 Count>
struct extent_values {
  u32 v[Count];
  constexpr u32& at(u32 reg) { return v[reg - First]; }
};

// The braces zero the whole array first, so a register not named here is cleared to 0. The other
// builders work the same way.
constexpr extent_values<0xA000, 212> ext0() {
  extent_values<0xA000, 212> e{};
  e.at(0xA00D) = 0x40004000;
  e.at(0xA081) = 0x80000000;
  e.at(0xA082) = 0x40004000;
  e.at(0xA083) = 0x0000FFFF;
  for (u32 r = 0xA085; r <= 0xA08B; r += 2) e.at(r) = 0x40004000;
  e.at(0xA08C) = 0xAA99AAAA;
  e.at(0xA08E) = 0xFFFFFFFF;
  e.at(0xA08F) = 0xFFFFFFFF;
  e.at(0xA090) = 0x80000000;
  e.at(0xA091) = 0x40004000;
  for (u32 r = 0xA094; r <= 0xA0B2; r += 2) {
    e.at(r) = 0x80000000;
    e.at(r + 1) = 0x40004000;
  }
  // Every second register is set; the last one, 0xA0D3, is index 211, the final slot of the 212.
  for (u32 r = 0xA0B5; r <= 0xA0D3; r += 2) e.at(r) = 0x3F800000;
  return e;
}
constexpr extent_values<0xA0D6, 274> ext1() {
  extent_values<0xA0D6, 274> e{};
  e.at(0xA100) = 0xFFFFFFFF;
  e.at(0xA1B6) = 0x2;
  return e;
}
constexpr extent_values<0xA200, 157> ext3() {
  extent_values<0xA200, 157> e{};
  e.at(0xA204) = 0x00090000;
  e.at(0xA205) = 0x4;
  e.at(0xA295) = 0x100;
  e.at(0xA296) = 0x80;
  e.at(0xA297) = 0x2;
  return e;
}
constexpr extent_values<0xA2A5, 233> ext6() {
  extent_values<0xA2A5, 233> e{};
  e.at(0xA2AA) = 0xFF;
  e.at(0xA2F7) = 0x1000;
  e.at(0xA2F9) = 0x5;
  for (u32 r = 0xA2FA; r <= 0xA2FD; ++r) e.at(r) = 0x3F800000;
  e.at(0xA30E) = 0xFFFFFFFF;
  e.at(0xA30F) = 0xFFFFFFFF;
  e.at(0xA316) = 0x1E;
  e.at(0xA317) = 0x20;
  return e;
}

constexpr auto kExt0 = ext0();
constexpr auto kExt1 = ext1();
constexpr extent_values<0xA1F5, 6> kExt2{};
constexpr auto kExt3 = ext3();
constexpr extent_values<0xA2A0, 2> kExt4{};
constexpr extent_values<0xA2A3, 1> kExt5{};
constexpr auto kExt6 = ext6();

}  // namespace

// Start and count repeat the template arguments of each array and must change together with them,
// because the size calculation below trusts reg_count.
const gfx_v8_0_cs_extent gfx_v8_0_cs_extents[GFX_V8_0_CS_EXTENTS] = {
    {kExt0.v, 0xA000, 212}, {kExt1.v, 0xA0D6, 274}, {kExt2.v, 0xA1F5, 6}, {kExt3.v, 0xA200, 157},
    {kExt4.v, 0xA2A0, 2},   {kExt5.v, 0xA2A3, 1},   {kExt6.v, 0xA2A5, 233},
};

// Counts dwords, not bytes: 5 before the extents, 8 after them, and 2 more than the register count
// for each extent. The seven extents hold 885 registers, which gives 13 + 14 + 885 = 912. A dword
// added to gfx_v8_0_get_csb_buffer has to be added here too.
u32 gfx_v8_0_get_csb_size(zeduve_device*) {
  u32 n = 5 + 8;
  for (const gfx_v8_0_cs_extent& e : gfx_v8_0_cs_extents) n += 2 + e.reg_count;
  return n;
}

// Writes the stream front to back through one running index with no bounds check, so the buffer
// must hold gfx_v8_0_get_csb_size dwords. A null buffer is skipped quietly.
void gfx_v8_0_get_csb_buffer(zeduve_device* adev, volatile u32* buffer) {
  if (!buffer) return;
  u32 i = 0;
  auto put = [&](u32 v) { buffer[i++] = v; };
  put(0xC0004A00);
  put(0x20000000);
  put(0xC0012800);
  put(0x80000000);
  put(0x80000000);
  gfx_v8_0_for_each_cs_dword(put);
  put(0xC0026900);
  // The register is named by its distance from 0xA000, where the first extent begins.
  put(mmPA_SC_RASTER_CONFIG - 0xA000);
  put(adev->gfx.config.rb_config[0][0].raster_config);
  put(adev->gfx.config.rb_config[0][0].raster_config_1);
  put(0xC0004A00);
  put(0x30000000);
  put(0xC0001200);
  put(0);
}

// --- Safe mode --------------------------------------------------------------------------

bool gfx_v8_0_is_rlc_enabled(zeduve_device* adev) { return RREG32(mmRLC_CNTL) & RLC_CNTL_ENABLE; }

namespace {
// Polls until the command bit reads back clear, with a microsecond between reads. Running out of
// time is not reported to the caller.
void wait_safe_mode_ack(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (!(RREG32(mmRLC_SAFE_MODE) & RLC_SAFE_MODE_CMD)) break;
    udelay(1);
  }
}
}  // namespace

// Requests entry by sending message value 1 together with the command bit. It waits for the clock
// and power status bits to be set at the same time, then for the command bit to clear.
void gfx_v8_0_set_safe_mode(zeduve_device* adev) {
  const u32 v = (RREG32(mmRLC_CNTL) & ~RLC_SAFE_MODE_MESSAGE_MASK) | 1u << 1 | RLC_SAFE_MODE_CMD;
  WREG32(mmRLC_SAFE_MODE, v);
  const u32 both = RLC_GPM_STAT_GFX_CLOCK_STATUS | RLC_GPM_STAT_GFX_POWER_STATUS;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if ((RREG32(mmRLC_GPM_STAT) & both) == both) break;
    udelay(1);
  }
  wait_safe_mode_ack(adev);
}

// Leaves safe mode with the same command bit but a message field of 0; here the cleared command
// bit is the one thing waited for.
void gfx_v8_0_unset_safe_mode(zeduve_device* adev) {
  const u32 v = (RREG32(mmRLC_CNTL) & ~RLC_SAFE_MODE_MESSAGE_MASK) | RLC_SAFE_MODE_CMD;
  WREG32(mmRLC_SAFE_MODE, v);
  wait_safe_mode_ack(adev);
}

// --- Init -------------------------------------------------------------------------------

int gfx_v8_0_cp_jump_table_num(zeduve_device* adev) { return adev->asic_type == CHIP_ZOZEDEZ ? 5 : 4; }

// Builds the clear-state buffer on each chip and the CP table on two of them. An error is returned
// at once and leaves what was already set up in place for the caller.
int gfx_v8_0_rlc_init(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  rlc.cs_data = gfx_v8_0_cs_extents;
  int r = zeduve_gfx_rlc_init_csb(adev);
  if (r) return r;
  if (adev->asic_type == CHIP_ZOZEDEZ || adev->asic_type == CHIP_RERADO) {
    // The size, 67584 in all, is stored before the call that sets up the table.
    rlc.cp_table_size = 2048 + 65536;
    r = zeduve_gfx_rlc_init_cpt(adev);
    if (r) return r;
  }
  if (rlc.funcs->update_spm_vmid) rlc.funcs->update_spm_vmid(adev, 0xF);
  return 0;
}

void gfx_v8_0_update_spm_vmid(zeduve_device* adev, unsigned vmid) {
  // With power management owned by one virtual function the register is
  // reached directly, never through the KIQ.
  const bool direct = zeduve_sriov_vf(adev) && (adev->virt.gim_feature & (1u << 4));
  const u32 flags = direct ? ZEDUVE_REGS_NO_KIQ : 0;
  u32 v = zeduve_device_rreg(adev, mmRLC_SPM_VMID, flags);
  // Replaces the low four bits alone: an old value of 0x120 with vmid 0xF becomes 0x12F.
  v = (v & ~0xFu) | (vmid & 0xF);
  zeduve_device_wreg(adev, mmRLC_SPM_VMID, v, flags);
}

// --- Resume -----------------------------------------------------------------------------

void gfx_v8_0_init_csb(zeduve_device* adev) {
  // Refills the buffer before its address and length go to the RLC, so each resume starts from
  // fresh contents. The 64-bit address is split over two registers, with the two lowest bits
  // cleared.
  zeduve_rlc& rlc = adev->gfx.rlc;
  rlc.funcs->get_csb_buffer(adev, rlc.cs_ptr);
  WREG32(mmRLC_CSIB_ADDR_HI, static_cast<u32>(rlc.clear_state_gpu_addr >> 32));
  WREG32(mmRLC_CSIB_ADDR_LO, static_cast<u32>(rlc.clear_state_gpu_addr) & ~3u);
  WREG32(mmRLC_CSIB_LENGTH, rlc.clear_state_size);
}

namespace {
constexpr u32 kMaxStartOffsets = 10, kMaxIndexRegs = 8, kDirectDwords = 14;
}  // namespace

// Loads the save-and-restore list into the RLC. The parse rewrites the third dword of each entry
// into an index, so it works on a copy and the firmware's list stays intact for the next resume.
int gfx_v8_0_init_save_restore_list(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  const u32 fmt_dw = rlc.reg_list_format_size_bytes / 4;
  const u32 list_dw = rlc.reg_list_size_bytes / 4;
  u32* copy = static_cast<u32*>(kmemdup(rlc.register_list_format, fmt_dw * 4u, GFP_KERNEL));
  if (!copy) return -ENOMEM;
  u32 starts[kMaxStartOffsets] = {};
  u32 unique[kMaxIndexRegs] = {};
  u32 n_starts = 0, n_unique = 0;
  // The format array comes from the firmware file.  The RLC's tables hold
  // 10 start offsets and 8 index registers, of which the parse keeps the
  // last slot free: an entry list that needs a 10th start offset or an 8th
  // index register, or an item cut off at the end of the array, is refused.
  bool fits = true;
  bool at_start = true;
  // Example from dword 14 with A, B, 0x2C0, 0xFFFFFFFF: starts[0] becomes 14, 0x2C0 goes to
  // unique[0], dword 16 is replaced by 0, and the next list starts at 18.
  for (u32 i = kDirectDwords; i < fmt_dw && fits; ++i) {
    if (at_start) {
      if (n_starts == kMaxStartOffsets - 1) {
        fits = false;
        break;
      }
      starts[n_starts++] = i;
      at_start = false;
    }
    // The end marker is looked for just at the first dword of an entry, so the other two may hold
    // all ones. An empty list still uses up a start offset.
    if (copy[i] == 0xFFFFFFFF) {
      at_start = true;
      continue;
    }
    // Moves to the entry's third dword; the loop's own increment then steps to the next entry.
    i += 2;
    if (i >= fmt_dw) {
      fits = false;
      break;
    }
    u32 k = 0;
    while (k < n_unique && unique[k] != copy[i]) ++k;
    if (k == n_unique) {
      if (n_unique == kMaxIndexRegs - 1) {
        fits = false;
        break;
      }
      unique[n_unique++] = copy[i];
    }
    copy[i] = k;
  }
  // The whole list is checked before the first register write, so a refused list leaves the
  // hardware as it was.
  if (!fits) {
    kfree(copy);
    dev_err(adev->dev, "zeduve: gfx8: RLC register list does not fit, save-restore list not programmed\n");
    return -EINVAL;
  }
  // The address registers are set once per block and the data follows in a run, which relies on
  // the address advancing by itself.
  WREG32(mmRLC_SRM_CNTL, RREG32(mmRLC_SRM_CNTL) | RLC_SRM_CNTL_AUTO_INCR);
  WREG32(mmRLC_SRM_ARAM_ADDR, 0);
  for (u32 i = 0; i < list_dw; ++i) WREG32(mmRLC_SRM_ARAM_DATA, rlc.register_restore[i]);
  WREG32(mmRLC_GPM_SCRATCH_ADDR, rlc.reg_list_format_start);
  for (u32 i = 0; i < fmt_dw; ++i) WREG32(mmRLC_GPM_SCRATCH_DATA, copy[i]);
  WREG32(mmRLC_GPM_SCRATCH_ADDR, rlc.reg_restore_list_size);
  // Shifting by 3 turns bytes into units of two dwords: 64 bytes are written as 8.
  WREG32(mmRLC_GPM_SCRATCH_DATA, rlc.reg_list_size_bytes >> 3);
  WREG32(mmRLC_GPM_SCRATCH_ADDR, rlc.starting_offsets_start);
  // All ten slots are written, so unused ones are reset to 0.
  for (u32 s : starts) WREG32(mmRLC_GPM_SCRATCH_DATA, s);
  for (u32 i = 0; i < kMaxIndexRegs; ++i) {
    // Zero marks an unused slot, and its register pair is left alone.
    if (!unique[i]) continue;
    WREG32(mmRLC_SRM_INDEX_CNTL_ADDR_0 + i, unique[i] & 0x3FFFF);
    // The value is split into its low 18 bits and the part from bit 20 up: 0x00500123 gives
    // address 0x123 and data 5.
    WREG32(mmRLC_SRM_INDEX_CNTL_DATA_0 + i, static_cast<u32>(static_cast<s32>(unique[i]) >> 20));
  }
  kfree(copy);
  return 0;
}

void gfx_v8_0_init_power_gating(zeduve_device* adev) {
  WREG32(mmCP_RB_WPTR_POLL_CNTL, (RREG32(mmCP_RB_WPTR_POLL_CNTL) & 0xFFFF) | 0x60u << 16);
  WREG32(mmRLC_PG_DELAY, 0x10101010);
  WREG32(mmRLC_PG_DELAY_2, (RREG32(mmRLC_PG_DELAY_2) & ~0xFF00u) | 3u << 8);
  // Replaces bits 3 to 18 and keeps the others.
  WREG32(mmRLC_AUTO_PG_CTRL, (RREG32(mmRLC_AUTO_PG_CTRL) & ~0x7FFF8u) | 0x55F0u << 3);
}

// The RLC is disabled first, then the idle interrupt is masked, and the serdes wait comes last.
void gfx_v8_0_rlc_stop(zeduve_device* adev) {
  WREG32(mmRLC_CNTL, RREG32(mmRLC_CNTL) & ~RLC_CNTL_ENABLE);
  gfx_v8_0_enable_gui_idle_interrupt(adev, false);
  gfx_v8_0_wait_for_rlc_serdes(adev);
}

// Pulses the reset bit, with 50 microseconds after each edge for the hardware to settle.
void gfx_v8_0_rlc_reset(zeduve_device* adev) {
  WREG32(mmGRBM_SOFT_RESET, RREG32(mmGRBM_SOFT_RESET) | GRBM_SOFT_RESET_RLC);
  udelay(50);
  WREG32(mmGRBM_SOFT_RESET, RREG32(mmGRBM_SOFT_RESET) & ~GRBM_SOFT_RESET_RLC);
  udelay(50);
}

void gfx_v8_0_rlc_start(zeduve_device* adev) {
  WREG32(mmRLC_CNTL, RREG32(mmRLC_CNTL) | RLC_CNTL_ENABLE);
  // On APUs the idle interrupt is not switched on here.
  if (!gfx_v8_0_is_apu(adev)) gfx_v8_0_enable_gui_idle_interrupt(adev, true);
  udelay(50);
}

// A virtual function gets its clear-state buffer registers and nothing else. Otherwise the order
// is stop, reset, configure, start, so the tables are loaded while the RLC is disabled.
int gfx_v8_0_rlc_resume(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) {
    gfx_v8_0_init_csb(adev);
    return 0;
  }
  zeduve_rlc& rlc = adev->gfx.rlc;
  rlc.funcs->stop(adev);
  rlc.funcs->reset(adev);
  const u32 c = adev->asic_type;
  const bool zz = c == CHIP_ZOZEDEZ || c == CHIP_RERADO;
  const bool pg = c == CHIP_DEDUZUV11 || c == CHIP_DEDUZUV12 || c == CHIP_ZOROV;
  if (zz || pg) {
    gfx_v8_0_init_csb(adev);
    (void)gfx_v8_0_init_save_restore_list(adev);
    WREG32(mmRLC_SRM_CNTL, RREG32(mmRLC_SRM_CNTL) | RLC_SRM_CNTL_ENABLE);
    // The register takes the address in 256-byte units, so the low eight bits are lost and the
    // table has to be aligned to 256 bytes.
    if (zz) WREG32(mmRLC_JUMP_TABLE_RESTORE, static_cast<u32>(rlc.cp_table_gpu_addr >> 8));
    gfx_v8_0_init_power_gating(adev);
    if (zz) WREG32(mmRLC_PG_ALWAYS_ON_CU_MASK, adev->gfx.cu_info.ao_cu_mask);
  }
  rlc.funcs->start(adev);
  return 0;
}

const zeduve_rlc_funcs gfx_v8_0_rlc_funcs = {
    .is_rlc_enabled = gfx_v8_0_is_rlc_enabled,
    .set_safe_mode = gfx_v8_0_set_safe_mode,
    .unset_safe_mode = gfx_v8_0_unset_safe_mode,
    .init = gfx_v8_0_rlc_init,
    .get_csb_size = gfx_v8_0_get_csb_size,
    .get_csb_buffer = gfx_v8_0_get_csb_buffer,
    .get_cp_table_num = gfx_v8_0_cp_jump_table_num,
    .resume = gfx_v8_0_rlc_resume,
    .stop = gfx_v8_0_rlc_stop,
    .reset = gfx_v8_0_rlc_reset,
    .start = gfx_v8_0_rlc_start,
    .update_spm_vmid = gfx_v8_0_update_spm_vmid,
    .sriov_wreg = nullptr,
    .sriov_rreg = nullptr,
    .is_rlcg_access_range = nullptr,
};

}  // namespace orv
