// The GFX10 RLC: its two operations tables, start, stop, reset and safe
// mode, the clear-state buffer and its hand-over, the RLC resume with the
// direct microcode load, and the RLC-gated register access of a virtual
// function.  Beside it the block's interrupt sources, idle and soft reset,
// clock and power gating and the `zeduve_gfx_funcs` table.
#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/io.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

// Drives the GFX10 RLC and the blocks around it by register access, mostly through an
// unconditional read-modify-write and a variant that skips the write when nothing changes. The
// constexpr tables expose the entry points: init records the clear-state data, and resume fills
// the buffer, hands its address over and starts the RLC where the driver owns that step. Interrupt
// handlers decode a ring id and pass the matching ring to fence processing or to the scheduler's
// fault path. Both helpers read and write in two separate accesses, so callers must not change one
// register concurrently.
void rmw(zeduve_device* adev, gc10_reg r, u32 clear, u32 set) {
  const u32 v = gfx10_rr(adev, r);
  gfx10_wr(adev, r, (v & ~clear) | set);
}
// Sets or clears `bits`, writing only when the value changes.
void update(zeduve_device* adev, gc10_reg r, u32 bits, bool on) {
  const u32 def = gfx10_rr(adev, r);
  const u32 v = on ? def | bits : def & ~bits;
  if (v != def) gfx10_wr(adev, r, v);
}
// The safe-mode register differs between the two chip families. Entering and leaving both resolve
// it here, so a request and its release hit the same register.
gc10_reg safe_mode_reg(zeduve_device* adev) {
  return gfx10_is_nv1x(adev) ? gc10_RLC_SAFE_MODE_nv1x : gc10_RLC_SAFE_MODE_nv2x;
}

}  // namespace

// --- RLC -----------------------------------------------------------------------------------------

bool gfx_v10_0_is_rlc_enabled(zeduve_device* adev) { return gfx10_rr(adev, gc10_RLC_CNTL) & GC10_RLC_CNTL_F32_ENABLE; }

// Requests safe mode by writing bits 0 and 1 together, then polls until bit 0 reads back as zero,
// which is the acknowledgement. The function returns nothing, so a poll that runs out looks the
// same to the caller as one that succeeded.
void gfx_v10_0_set_safe_mode(zeduve_device* adev) {
  const gc10_reg r = safe_mode_reg(adev);
  gfx10_wr(adev, r, 3);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (!(gfx10_rr(adev, r) & 1)) break;
    udelay(1);
  }
}

// Writes bit 0 with bit 1 clear, which asks for the exit from safe mode. Unlike the entry, it does
// not wait for an acknowledgement.
void gfx_v10_0_unset_safe_mode(zeduve_device* adev) { gfx10_wr(adev, safe_mode_reg(adev), 1); }

// Counts the 32-bit words that gfx_v10_0_get_csb_buffer emits, so the two must change together.
// The 5 covers the opening preamble (2) and the context control packet (3); the 7 covers the tile
// steering register (3), the closing preamble (2) and the clear-state packet (2). One extent of 3
// registers gives 5 + (2 + 3) + 7 = 17 words.
u32 gfx_v10_0_get_csb_size(zeduve_device*) {
  u32 count = 5;
  for (const gfx10_cs_section* sect = gfx10_cs_data; sect->section; ++sect) {
    for (const gfx10_cs_extent* ext = sect->section; ext->extent; ++ext) {
      // A section of another kind makes the whole size 0, whereas the buffer writer merely skips
      // such a section.
      if (sect->id != GFX10_SECT_CONTEXT) return 0;
      count += 2 + ext->reg_count;
    }
  }
  return count + 7;
}

// Writes the clear-state packet stream as a running sequence of words. The caller must supply room
// for the number of words counted by gfx_v10_0_get_csb_size, since no bound is checked here.
// Without clear-state data or a buffer it writes nothing.
void gfx_v10_0_get_csb_buffer(zeduve_device* adev, volatile u32* buffer) {
  if (!adev->gfx.rlc.cs_data || !buffer) return;
  const auto* data = static_cast<const gfx10_cs_section*>(adev->gfx.rlc.cs_data);
  u32 n = 0;
  buffer[n++] = PACKET3(PACKET3_PREAMBLE_CNTL, 0);
  buffer[n++] = PREAMBLE_BEGIN_CLEAR_STATE;
  buffer[n++] = PACKET3(PACKET3_CONTEXT_CONTROL, 1);
  buffer[n++] = 0x80000000;
  buffer[n++] = 0x80000000;
  for (const gfx10_cs_section* sect = data; sect->section; ++sect) {
    if (sect->id != GFX10_SECT_CONTEXT) continue;
    for (const gfx10_cs_extent* ext = sect->section; ext->extent; ++ext) {
      // The count field holds the number of payload words minus one. The payload is the register
      // offset plus reg_count values, so the field equals reg_count itself, limited to 14 bits.
      buffer[n++] = PACKET3_SET_CONTEXT_REG_BASE_HDR | (ext->reg_count & 0x3FFF) << 16;
      // The packet takes an offset from the start of the context register range, not an absolute
      // register index.
      buffer[n++] = ext->reg_index - PACKET3_SET_CONTEXT_REG_START;
      for (u32 i = 0; i < ext->reg_count; i++) buffer[n++] = ext->extent[i];
    }
  }
  // The tile steering value comes from this device's configuration, not from the constant table,
  // so it is appended as its own one-register packet before the preamble closes.
  buffer[n++] = PACKET3(PACKET3_SET_CONTEXT_REG, 1);
  buffer[n++] = gfx10_reg(adev, gc10_PA_SC_TILE_STEERING_OVERRIDE) - PACKET3_SET_CONTEXT_REG_START;
  buffer[n++] = adev->gfx.config.pa_sc_tile_steering_override;
  buffer[n++] = PACKET3(PACKET3_PREAMBLE_CNTL, 0);
  buffer[n++] = PREAMBLE_END_CLEAR_STATE;
  buffer[n++] = PACKET3(PACKET3_CLEAR_STATE, 0);
  buffer[n++] = 0;
}

// Fills the buffer first and only then gives the RLC its address and length, so the registers do
// not announce contents that are still to be written. rlc.funcs must already be set.
int gfx_v10_0_init_csb(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  rlc.funcs->get_csb_buffer(adev, rlc.cs_ptr);
  // On this one chip the three writes carry access flag 4, the same bit that
  // gfx_v10_0_get_rlcg_flag tests when it decides whether to route an access through the RLC.
  const u32 flags = adev->asic_type == CHIP_ZIZA12 ? 4 : 0;
  gfx10_wreg_flags(adev, gfx10_reg(adev, gc10_RLC_CSIB_ADDR_HI), u32(rlc.clear_state_gpu_addr >> 32), flags);
  // The low two address bits are masked off, so the buffer has to be aligned to 4 bytes. An
  // address of 0x1_0000_1000 is split into high 0x1 and low 0x1000.
  gfx10_wreg_flags(adev, gfx10_reg(adev, gc10_RLC_CSIB_ADDR_LO), u32(rlc.clear_state_gpu_addr) & 0xFFFFFFFCu, flags);
  gfx10_wreg_flags(adev, gfx10_reg(adev, gc10_RLC_CSIB_LENGTH), rlc.clear_state_size, flags);
  return 0;
}

int gfx_v10_0_rlc_init(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  // cs_data must be in place before the buffer is filled, because gfx_v10_0_get_csb_buffer returns
  // without writing when it is null. It points at the same table that gfx_v10_0_get_csb_size
  // walks, which keeps size and contents in step.
  rlc.cs_data = gfx10_cs_data;
  const int r = zeduve_gfx_rlc_init_csb(adev);
  if (r) return r;
  // Starts with the highest value the 4-bit VMID field can hold. A failure above returns before
  // this register is touched.
  if (rlc.funcs->update_spm_vmid) rlc.funcs->update_spm_vmid(adev, 0xF);
  return 0;
}

void gfx_v10_0_rlc_stop(zeduve_device* adev) { rmw(adev, gc10_RLC_CNTL, GC10_RLC_CNTL_F32_ENABLE, 0); }

// Sets the enable bit last, then gives the RLC 50 microseconds before the caller goes on. Bit 23
// of the power-gating control is set beforehand only if the GFXOFF feature is masked out.
void gfx_v10_0_rlc_start(zeduve_device* adev) {
  if (!(zeduve_pp_feature_mask & ZEDUVE_PP_GFXOFF_MASK)) rmw(adev, gc10_RLC_PG_CNTL, 0, 1u << 23);
  rmw(adev, gc10_RLC_CNTL, 0, GC10_RLC_CNTL_F32_ENABLE);
  udelay(50);
}

// Pulses the RLC's soft-reset bit, with 50 microseconds after each edge. The other bits of the
// shared reset register are written back as they were read.
void gfx_v10_0_rlc_reset(zeduve_device* adev) {
  rmw(adev, gc10_GRBM_SOFT_RESET, 0, GC10_GRBM_SOFT_RESET_RLC);
  udelay(50);
  rmw(adev, gc10_GRBM_SOFT_RESET, GC10_GRBM_SOFT_RESET_RLC, 0);
  udelay(50);
}

// Loading counts as finished only when the CP status reads zero and the boot status has its
// complete bit in the same pass. Either one alone keeps the loop going until the timeout, which is
// logged and returned as -ETIMEDOUT.
int gfx_v10_0_wait_for_rlc_autoload_complete(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    const u32 cp = gfx10_rr(adev, gc10_CP_STAT);
    const u32 boot = gfx10_rr(adev, gc10_RLC_RLCS_BOOTLOAD_STATUS);
    if (cp == 0 && (boot & GC10_RLC_BOOTLOAD_COMPLETE)) return 0;
    udelay(1);
  }
  printk(KERN_ERR "zeduve: rlc autoload: gc ucode autoload timeout\n");
  return -ETIMEDOUT;
}

namespace {

// The direct load of the RLC image (its size and offset checked against the
// file at software init).
int rlc_load_microcode(zeduve_device* adev) {
  const firmware* fw = adev->gfx.rlc_fw;
  if (!fw) return -EINVAL;
  zeduve_ucode_print_rlc_hdr(fw->data);
  // The image size in bytes and its offset from the start of the file are little-endian fields at
  // bytes 20 and 24 of the header.
  const u32 size = zeduve_fw_le32(fw->data + 20), off = zeduve_fw_le32(fw->data + 24);
  // The start address is set once and the loop then feeds only the data register, so the load
  // relies on the hardware advancing the address after each word. An interleaved access to this
  // pair would misplace the remaining words.
  gfx10_wr(adev, gc10_RLC_GPM_UCODE_ADDR, GC10_RLC_GPM_UCODE_START);
  for (u32 i = 0; i < size / 4; i++) gfx10_wr(adev, gc10_RLC_GPM_UCODE_DATA, zeduve_fw_le32(fw->data + off + 4 * i));
  // After the last word, the address register is given the firmware version in place of an
  // address.
  gfx10_wr(adev, gc10_RLC_GPM_UCODE_ADDR, adev->gfx.rlc_fw_version);
  return 0;
}

}  // namespace

// Takes one of three routes. With PSP autoload the RLC is already being brought up, so this waits
// for it and installs the clear-state buffer. A virtual function without autoload only installs
// the buffer. Otherwise the driver stops the RLC, clears its gating controls, loads microcode if
// the load type is direct, installs the buffer and starts it.
int gfx_v10_0_rlc_resume(zeduve_device* adev) {
  const zeduve_rlc_funcs* f = adev->gfx.rlc.funcs;
  if (adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP && adev->psp.autoload_supported) {
    const int r = gfx_v10_0_wait_for_rlc_autoload_complete(adev);
    if (r) return r;
    gfx_v10_0_init_csb(adev);
    // The two low bits of this control register are set from the physical function only; a virtual
    // function leaves the register alone.
    if (!zeduve_sriov_vf(adev)) {
      const u32 reg = gfx10_reg(adev, gc10_RLC_SRM_CNTL);
      WREG32(reg, RREG32(reg) | 3);
    }
    return 0;
  }
  if (zeduve_sriov_vf(adev)) {
    gfx_v10_0_init_csb(adev);
    return 0;
  }
  // The RLC is halted before its gating controls are zeroed and its microcode is replaced. If the
  // load fails, the function returns with the RLC still stopped.
  f->stop(adev);
  gfx10_wr(adev, gc10_RLC_CGCG_CGLS_CTRL, 0);
  gfx10_wr(adev, gc10_RLC_PG_CNTL, 0);
  if (adev->firmware.load_type == ZEDUVE_FW_LOAD_DIRECT) {
    const int r = rlc_load_microcode(adev);
    if (r) return r;
  }
  gfx_v10_0_init_csb(adev);
  f->start(adev);
  return 0;
}

// Replaces only the low four bits of the register, so a vmid above 15 is cut to its low four bits.
// The feature bit tested here makes both the read and the routed write carry access flag 0x2.
void gfx_v10_0_update_spm_vmid(zeduve_device* adev, unsigned vmid) {
  const u32 reg = gfx10_reg(adev, gc10_RLC_SPM_MC_CNTL);
  const bool one_vf = adev->virt.gim_feature & (1u << 4);
  u32 v = one_vf ? zeduve_device_rreg(adev, reg, 0x2) : gfx10_rreg(adev, reg);
  v = (v & ~0xFu) | (vmid & 0xF);
  const zeduve_rlc_funcs* f = adev->gfx.rlc.funcs;
  // The plain table leaves sriov_wreg null, so the pointer is checked before a virtual function's
  // write is routed; in other cases the register is written directly.
  if (zeduve_sriov_vf(adev) && f && f->sriov_wreg) f->sriov_wreg(adev, reg, v, one_vf ? 0x2 : 0, GC_HWIP);
  else WREG32(reg, v);
}

// --- RLC-gated register access ------------------------------------------------------------------

namespace {

// These flags are combined with the register offset in one scratch register, and the wait in
// gfx_v10_0_rlcg_rw watches the same bits. A new flag must therefore stay clear of the bits that
// offsets use.
constexpr u32 RLCG_GC_WRITE = 0;
constexpr u32 RLCG_GC_READ = 0x10000000;
constexpr u32 RLCG_MMHUB_WRITE = 0x20000000;
constexpr u32 RLCG_GC_WRITE_LEGACY = 0x80000000;
constexpr u32 MMHUB_HWIP_NUM = 11;
constexpr u32 REG_ACCESS_MMHUB = 1u << 1;
constexpr u32 REG_ACCESS_GC = 1u << 2;

// Decides whether an access goes through the RLC and, if so, with which command flag. `flag` is
// written only when the result is true, so callers must not read it after false.
bool gfx_v10_0_get_rlcg_flag(zeduve_device* adev, u32 acc_flags, u32 hwip, bool write, u32* flag) {
  const bool vf = zeduve_sriov_vf(adev);
  if (hwip == GC_HWIP) {
    // A virtual function with indirect GC access takes this route whatever the access flags say.
    // The test below applies only when this one does not match.
    if (vf && (adev->virt.reg_access & REG_ACCESS_GC)) {
      *flag = write ? RLCG_GC_WRITE : RLCG_GC_READ;
      return true;
    }
    // Bit 0x4 must be set and bit 0x2 clear: flags 0x4 match, while 0x6 and 0x2 do not.
    if ((acc_flags & 0x6) == 0x4) {
      *flag = RLCG_GC_WRITE_LEGACY;
      return true;
    }
    return false;
  }
  if (hwip == MMHUB_HWIP_NUM) {
    // Only writes are routed for this block, and only if bit 0x4 is set; reads fall through to the
    // ordinary path.
    if (vf && (adev->virt.reg_access & REG_ACCESS_MMHUB) && write && (acc_flags & 0x4)) {
      *flag = RLCG_MMHUB_WRITE;
      return true;
    }
    return false;
  }
  DRM_DEBUG_DRIVER("Not program register by RLCG\n");
  return false;
}

// Register numbers count 32-bit words, so they are multiplied by 4 to give a byte offset: register
// 0x10 lies at byte 0x40. The 64-bit factor keeps the product from wrapping. These two helpers
// access the mapped window directly, so the scratch handshake does not go back through the routing
// that called it.
void raw_write(zeduve_device* adev, u32 reg, u32 v) { writel(v, static_cast<u8*>(adev->rmmio) + 4ull * reg); }
u32 raw_read(zeduve_device* adev, u32 reg) { return readl(static_cast<const u8*>(adev->rmmio) + 4ull * reg); }

// Performs one access through a scratch-register handshake: value in scratch 0, offset and flag in
// scratch 1, then a write to the spare interrupt register as the trigger. The RLC answers by
// clearing the flag bits in scratch 1, and the result is read from scratch 0.
u32 gfx_v10_0_rlcg_rw(zeduve_device* adev, u32 offset, u32 v, u32 flag) {
  const u32 s0 = gfx10_reg(adev, gc10_SCRATCH_REG0), s1 = gfx10_reg(adev, gc10_SCRATCH_REG1);
  const u32 s2 = gfx10_reg(adev, gc10_SCRATCH_REG2), s3 = gfx10_reg(adev, gc10_SCRATCH_REG3);
  const u32 spare = gfx10_reg(adev, gfx10_is_nv1x(adev) ? gc10_RLC_SPARE_INT_nv1x : gc10_RLC_SPARE_INT_nv2x);
  // The two GRBM selection registers bypass the handshake. Each is written directly, with a copy
  // of its value left in its own scratch register, 2 for the control and 3 for the index.
  if (offset == gfx10_reg(adev, gc10_GRBM_GFX_CNTL)) {
    raw_write(adev, s2, v);
    raw_write(adev, offset, v);
  } else if (offset == gfx10_reg(adev, gc10_GRBM_GFX_INDEX)) {
    raw_write(adev, s3, v);
    raw_write(adev, offset, v);
  } else {
    raw_write(adev, s0, v);
    raw_write(adev, s1, offset | flag);
    // The trigger must come after both scratch writes, since the request has to be complete when
    // the RLC is told to look at it.
    raw_write(adev, spare, 1);
    u32 tmp = raw_read(adev, s1);
    u32 i = 0;
    // Allows up to 50000 rounds of 10 microseconds, about half a second of busy waiting.
    for (; i < 50000 && (tmp & flag); i++) {
      udelay(10);
      tmp = raw_read(adev, s1);
    }
    // The flag is still set, so the request failed. With indirect access in use, further bits of
    // scratch 1 give the reason, and the first match in this order is reported. The failure is
    // only logged, not returned.
    if (tmp & flag) {
      if (zeduve_sriov_vf(adev) && (adev->virt.reg_access & (REG_ACCESS_MMHUB | REG_ACCESS_GC))) {
        if (tmp & 0x04000000) printk(KERN_ERR "zeduve: The vfgate is disabled, program reg:0x%05x failed!\n", offset);
        else if (tmp & 0x02000000) printk(KERN_ERR "zeduve: Wrong operation type, program reg:0x%05x failed!\n", offset);
        else if (tmp & 0x01000000)
          printk(KERN_ERR "zeduve: The register is not in range, program reg:0x%05x failed!\n", offset);
        else printk(KERN_ERR "zeduve: Unknown error type, program reg:0x%05x failed!\n", offset);
      } else {
        printk(KERN_ERR "zeduve: timeout: rlcg program reg:0x%05x failed!\n", offset);
      }
    }
  }
  return raw_read(adev, s0);
}

}  // namespace

// Uses the RLC only outside the runtime phase and only when a flag applies. Any other write goes
// to the general device accessor, which receives just bit 0x2 of the access flags.
void gfx_v10_0_sriov_wreg(zeduve_device* adev, u32 offset, u32 v, u32 acc_flags, u32 hwip) {
  u32 flag;
  if (!zeduve_sriov_runtime(adev) && gfx_v10_0_get_rlcg_flag(adev, acc_flags, hwip, true, &flag)) {
    gfx_v10_0_rlcg_rw(adev, offset, v, flag);
    return;
  }
  zeduve_device_wreg(adev, offset, v, acc_flags & 0x2);
}

u32 gfx_v10_0_sriov_rreg(zeduve_device* adev, u32 offset, u32 acc_flags, u32 hwip) {
  u32 flag;
  if (!zeduve_sriov_runtime(adev) && gfx_v10_0_get_rlcg_flag(adev, acc_flags, hwip, false, &flag))
    return gfx_v10_0_rlcg_rw(adev, offset, 0, flag);
  return zeduve_device_rreg(adev, offset, acc_flags & 0x2);
}

bool gfx_v10_0_is_rlcg_access_range(zeduve_device*, u32) { return false; }

// Table without routed access. The null entries are why code such as gfx_v10_0_update_spm_vmid and
// the clock counter tests the pointers before calling.
constexpr zeduve_rlc_funcs gfx_v10_0_rlc_funcs = {
    .is_rlc_enabled = gfx_v10_0_is_rlc_enabled,
    .set_safe_mode = gfx_v10_0_set_safe_mode,
    .unset_safe_mode = gfx_v10_0_unset_safe_mode,
    .init = gfx_v10_0_rlc_init,
    .get_csb_size = gfx_v10_0_get_csb_size,
    .get_csb_buffer = gfx_v10_0_get_csb_buffer,
    .get_cp_table_num = nullptr,
    .resume = gfx_v10_0_rlc_resume,
    .stop = gfx_v10_0_rlc_stop,
    .reset = gfx_v10_0_rlc_reset,
    .start = gfx_v10_0_rlc_start,
    .update_spm_vmid = gfx_v10_0_update_spm_vmid,
    .sriov_wreg = nullptr,
    .sriov_rreg = nullptr,
    .is_rlcg_access_range = nullptr,
};

// Matches the table above in each entry but the last three, which supply the routed write, the
// routed read and the range test. A change to a shared entry has to be made in both.
constexpr zeduve_rlc_funcs gfx_v10_0_rlc_funcs_sriov = {
    .is_rlc_enabled = gfx_v10_0_is_rlc_enabled,
    .set_safe_mode = gfx_v10_0_set_safe_mode,
    .unset_safe_mode = gfx_v10_0_unset_safe_mode,
    .init = gfx_v10_0_rlc_init,
    .get_csb_size = gfx_v10_0_get_csb_size,
    .get_csb_buffer = gfx_v10_0_get_csb_buffer,
    .get_cp_table_num = nullptr,
    .resume = gfx_v10_0_rlc_resume,
    .stop = gfx_v10_0_rlc_stop,
    .reset = gfx_v10_0_rlc_reset,
    .start = gfx_v10_0_rlc_start,
    .update_spm_vmid = gfx_v10_0_update_spm_vmid,
    .sriov_wreg = gfx_v10_0_sriov_wreg,
    .sriov_rreg = gfx_v10_0_sriov_rreg,
    .is_rlcg_access_range = gfx_v10_0_is_rlcg_access_range,
};

// --- Interrupts -----------------------------------------------------------------------------------

namespace {

// Types 0 and 1 select the two graphics rings, and 2 to 5 select pipes 0 to 3 of the first compute
// engine: type 4 gives the pipe 0 register plus 2. Types 6 to 9 log a debug message, and larger
// ones are ignored without one. A state other than 0 or 1 changes nothing.
int gfx_v10_0_set_eop_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  gc10_reg r;
  if (type <= 1) r = type ? gc10_CP_INT_CNTL_RING1 : gc10_CP_INT_CNTL_RING0;
  else if (type <= 5) r = {0, gc10_CP_ME1_PIPE0_INT_CNTL.off + (type - 2)};
  else {
    if (type <= 9) DRM_DEBUG_DRIVER("invalid me %d\n", 2);
    return 0;
  }
  if (state == 0) rmw(adev, r, GC10_CP_INT_TIME_STAMP, 0);
  else if (state == 1) rmw(adev, r, 0, GC10_CP_INT_TIME_STAMP);
  return 0;
}

// The interrupt has to be switched in two places, the common CPC control and the control of the
// pipe that hosts the KIQ ring. The register is found from the ring's own me and pipe, so those
// must be assigned beforehand. Any state other than 0 enables.
int gfx_v10_0_kiq_set_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  if (type != 0) bug_at(GFX10_SRC, __LINE__);
  const zeduve_ring& ring = adev->gfx.kiq.ring;
  const gc10_reg target = {0, (ring.me == 1 ? gc10_CP_ME1_PIPE0_INT_CNTL.off : gc10_CP_ME2_PIPE0_INT_CNTL.off) +
                                  ring.pipe};
  if (state == 0) {
    rmw(adev, gc10_CPC_INT_CNTL, GC10_CP_INT_GENERIC2, 0);
    rmw(adev, target, GC10_CP_INT_GENERIC2, 0);
  } else {
    rmw(adev, gc10_CPC_INT_CNTL, 0, GC10_CP_INT_GENERIC2);
    rmw(adev, target, 0, GC10_CP_INT_GENERIC2);
  }
  return 0;
}

int gfx_v10_0_set_priv_reg_fault_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  if (state <= 1) rmw(adev, gc10_CP_INT_CNTL_RING0, GC10_CP_INT_PRIV_REG, state ? GC10_CP_INT_PRIV_REG : 0);
  return 0;
}

int gfx_v10_0_set_priv_inst_fault_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  if (state <= 1) rmw(adev, gc10_CP_INT_CNTL_RING0, GC10_CP_INT_PRIV_INSTR, state ? GC10_CP_INT_PRIV_INSTR : 0);
  return 0;
}

// Unpacks the ring id as pipe in bits 0-1, me in bits 2-3 and queue in bits 4-6. For example, 0x25
// gives pipe 1, me 1 and queue 2.
void decode_ring_id(u32 id, u32* me, u32* pipe, u32* queue) {
  *pipe = id & 3;
  *me = (id >> 2) & 3;
  *queue = (id >> 4) & 7;
}

int gfx_v10_0_eop_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  u32 me, pipe, queue;
  decode_ring_id(entry->ring_id, &me, &pipe, &queue);
  DRM_DEBUG_DRIVER("IH: CP EOP\n");
  zeduve_gfx& g = adev->gfx;
  if (me == 0) {
    // Graphics ring 1 is never created; a vector for it is ignored.
    if (pipe == 0) zeduve_fence_process(&g.gfx_ring[0]);
    else if (g.num_gfx_rings > 1) zeduve_fence_process(&g.gfx_ring[1]);
  } else if (me <= 2) {
    // Several queues share a pipe, so me, pipe and queue must all match before a ring's fences are
    // processed.
    for (u32 i = 0; i < g.num_compute_rings; i++) {
      zeduve_ring* r = &g.compute_ring[i];
      if (r->me == me && r->pipe == pipe && r->queue == queue) zeduve_fence_process(r);
    }
  }
  return 0;
}

int gfx_v10_0_kiq_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  u32 me, pipe, queue;
  decode_ring_id(entry->ring_id, &me, &pipe, &queue);
  DRM_DEBUG_DRIVER("IH: CPC GENERIC2_INT, me:%d, pipe:%d, queue:%d\n", me, pipe, queue);
  // There is a single KIQ ring, so the decoded position is used only for the debug message.
  zeduve_fence_process(&adev->gfx.kiq.ring);
  return 0;
}

// Reports a scheduler fault on the ring that issued the offending command. Graphics rings are
// matched by pipe alone and compute rings by me, pipe and queue. An me of 3 fits no engine here
// and is treated as a driver bug.
void gfx_v10_0_handle_priv_fault(zeduve_device* adev, zeduve_iv_entry* entry) {
  u32 me, pipe, queue;
  decode_ring_id(entry->ring_id, &me, &pipe, &queue);
  zeduve_gfx& g = adev->gfx;
  if (me == 0) {
    for (u32 i = 0; i < g.num_gfx_rings; i++)
      if (g.gfx_ring[i].me == 0 && g.gfx_ring[i].pipe == pipe) drm_sched_fault(&g.gfx_ring[i].sched);
  } else if (me <= 2) {
    for (u32 i = 0; i < g.num_compute_rings; i++) {
      zeduve_ring* r = &g.compute_ring[i];
      if (r->me == me && r->pipe == pipe && r->queue == queue) drm_sched_fault(&r->sched);
    }
  } else {
    bug_at(GFX10_SRC, __LINE__);
  }
}

int gfx_v10_0_priv_reg_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal register access in command stream\n");
  gfx_v10_0_handle_priv_fault(adev, entry);
  return 0;
}

int gfx_v10_0_priv_inst_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal instruction in command stream\n");
  gfx_v10_0_handle_priv_fault(adev, entry);
  return 0;
}

}  // namespace

constexpr zeduve_irq_src_funcs gfx_v10_0_eop_irq_funcs = {.set = gfx_v10_0_set_eop_interrupt_state, .process = gfx_v10_0_eop_irq};
constexpr zeduve_irq_src_funcs gfx_v10_0_kiq_irq_funcs = {.set = gfx_v10_0_kiq_set_interrupt_state, .process = gfx_v10_0_kiq_irq};
constexpr zeduve_irq_src_funcs gfx_v10_0_priv_reg_irq_funcs = {.set = gfx_v10_0_set_priv_reg_fault_state,
                                                               .process = gfx_v10_0_priv_reg_irq};
constexpr zeduve_irq_src_funcs gfx_v10_0_priv_inst_irq_funcs = {.set = gfx_v10_0_set_priv_inst_fault_state,
                                                                .process = gfx_v10_0_priv_inst_irq};

// --- Idle and soft reset ---------------------------------------------------------------------------

bool gfx_v10_0_is_idle(zeduve_device* adev) { return !(gfx10_rr(adev, gc10_GRBM_STATUS) & GC10_GRBM_STATUS_GUI_ACTIVE); }

// Polls the same busy bit as gfx_v10_0_is_idle with a microsecond between reads, and returns
// -ETIMEDOUT if the engine stays busy.
int gfx_v10_0_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (!(gfx10_rr(adev, gc10_GRBM_STATUS) & GC10_GRBM_STATUS_GUI_ACTIVE)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

// Builds the reset mask from what the status registers show as busy and returns early if nothing
// is. A status of 0x20000000 matches only the second test, so the CP is reset without the GFX
// part.
int gfx_v10_0_soft_reset(zeduve_device* adev) {
  const u32 s = gfx10_rr(adev, gc10_GRBM_STATUS);
  u32 mask = 0;
  if (s & 0x47D1C000u) mask = GC10_GRBM_SOFT_RESET_CP | GC10_GRBM_SOFT_RESET_GFX;
  else if (s & 0x30000000u) mask = GC10_GRBM_SOFT_RESET_CP;
  const u32 busy = gfx10_is_nv1x(adev) ? GC10_GRBM_STATUS2_RLC_BUSY_nv1x : GC10_GRBM_STATUS2_RLC_BUSY_nv2x;
  if (gfx10_rr(adev, gc10_GRBM_STATUS2) & busy) mask |= GC10_GRBM_SOFT_RESET_RLC;
  if (!mask) return 0;
  // The RLC and both command processors are halted before the reset bits are raised, so none of
  // them is running when the reset hits.
  gfx_v10_0_rlc_stop(adev);
  gfx_v10_0_cp_gfx_enable(adev, false);
  gfx_v10_0_cp_compute_enable(adev, false);
  const u32 v = gfx10_rr(adev, gc10_GRBM_SOFT_RESET) | mask;
  printk(KERN_INFO "zeduve: GRBM_SOFT_RESET=0x%08X\n", v);
  // The register is read back after each write so that the write reaches the device before the 50
  // microsecond delay begins.
  gfx10_wr(adev, gc10_GRBM_SOFT_RESET, v);
  (void)gfx10_rr(adev, gc10_GRBM_SOFT_RESET);
  udelay(50);
  gfx10_wr(adev, gc10_GRBM_SOFT_RESET, v & ~mask);
  (void)gfx10_rr(adev, gc10_GRBM_SOFT_RESET);
  udelay(50);
  return 0;
}

// --- Clock and power gating ---------------------------------------------------------------------------

namespace {

constexpr u32 CG_MGCG = 0x1, CG_MGLS = 0x2, CG_CGCG = 0x4, CG_CGLS = 0x8, CG_CP_LS = 0x40, CG_RLC_LS = 0x80;
constexpr u32 CG_3D_CGCG = 0x100000, CG_3D_CGLS = 0x200000, CG_FGCG = 0x80000000;
// Includes bit 8, which update_fine_grain drives as well, and bit 2, which the state query reads
// as the sign of medium-grain gating.
constexpr u32 MGCG_OVERRIDE_BITS = 0x10166;

// These are override bits, so the sense is inverted: setting bit 8 holds gating off and clearing
// it lets gating work.
void update_fine_grain(zeduve_device* adev, bool enable) {
  update(adev, gc10_RLC_CGTT_MGCG_OVERRIDE, 1u << 8, !enable);
  update(adev, gc10_RLC_CLK_CNTL, 1u << 8, !enable);
}

void gfx_v10_0_update_medium_grain_clock_gating(zeduve_device* adev, bool enable) {
  const u32 f = adev->cg_flags;
  if (!(f & (CG_MGCG | CG_MGLS))) return;
  if (enable && (f & CG_MGCG)) {
    // Broadcast value, the same one gfx_v10_0_select_se_sh builds when all three arguments are
    // 0xFFFFFFFF. It makes the following writes reach every instance, not whichever one was
    // selected last.
    gfx10_wr(adev, gc10_GRBM_GFX_INDEX, 0xE0000000);
    gfx10_wr(adev, gc10_CGTT_WD_CLK_CTRL, 0xFF000000);
    gfx10_wr(adev, gc10_CGTT_VGT_CLK_CTRL, 0xFF000000);
    gfx10_wr(adev, gc10_CGTT_IA_CLK_CTRL, 0xFF000000);
    update(adev, gc10_RLC_CGTT_MGCG_OVERRIDE, MGCG_OVERRIDE_BITS, false);
    // Memory light sleep is switched on only after the overrides are cleared, and for the RLC and
    // CP separately. The other branch drops both sleep bits whatever the individual flags say.
    if (f & CG_MGLS) {
      if (f & CG_RLC_LS) update(adev, gc10_RLC_MEM_SLP_CNTL, 1, true);
      if (f & CG_CP_LS) update(adev, gc10_CP_MEM_SLP_CNTL, 1, true);
    }
  } else {
    update(adev, gc10_RLC_CGTT_MGCG_OVERRIDE, MGCG_OVERRIDE_BITS, true);
    update(adev, gc10_CP_MEM_SLP_CNTL, 1, false);
    update(adev, gc10_RLC_MEM_SLP_CNTL, 1, false);
  }
}

// Enabling clears the override bits first and then writes the control register as a whole;
// disabling clears only the enable bits and leaves overrides and thresholds as they are. With both
// flags set the control value is 0x3601 | 0x3E = 0x363F, and disabling turns that into 0x363C.
void update_coarse(zeduve_device* adev, bool enable, gc10_reg ctrl, u32 f_cg, u32 f_ls, u32 ov_cg, u32 ov_ls) {
  const u32 f = adev->cg_flags;
  if (enable) {
    u32 clear = 0;
    if (f & f_cg) clear |= ov_cg;
    if (f & f_ls) clear |= ov_ls;
    if (clear) update(adev, gc10_RLC_CGTT_MGCG_OVERRIDE, clear, false);
    const u32 v = ((f & f_cg) ? 0x3601u : 0) | ((f & f_ls) ? 0x3Eu : 0);
    if (gfx10_rr(adev, ctrl) != v) gfx10_wr(adev, ctrl, v);
    if (gfx10_rr(adev, gc10_CP_RB_WPTR_POLL_CNTL) != 0x00900100) gfx10_wr(adev, gc10_CP_RB_WPTR_POLL_CNTL, 0x00900100);
  } else {
    u32 clear = 0;
    if (f & f_cg) clear |= 1;
    if (f & f_ls) clear |= 2;
    if (clear) update(adev, ctrl, clear, false);
  }
}

// Sets bit 17 in each listed TCP control register and forces the three-bit field at bits 17-19 of
// each SM control register to 2. One chip has 20 evenly spaced TCP registers, 4 apart; the others
// use an offset table.
void mgcg_workaround(zeduve_device* adev) {
  const u32 s1 = adev->reg_offset[GC_HWIP][0][1];
  if (adev->asic_type == CHIP_ZIZA12) {
    for (u32 k = 0; k < 20; k++) {
      const u32 r = s1 + gc10_CGTS_TCP_CTRL_ziza12_first + 4 * k;
      WREG32(r, RREG32(r) | 1u << 17);
    }
  } else {
    for (u32 off : gc10_CGTS_TCP_CTRL_ziza10) WREG32(s1 + off, RREG32(s1 + off) | 1u << 17);
  }
  for (u32 off : gc10_CGTS_SM_CTRL) WREG32(s1 + off, (RREG32(s1 + off) & ~0xE0000u) | 0x40000u);
}

// Coarse-grain gating of the whole engine and of the 3D pipe share one
// sequence; they differ in control register, flags and override bits.
void gfx_v10_0_update_coarse_grain_clock_gating(zeduve_device* adev, bool enable) {
  update_coarse(adev, enable, gc10_RLC_CGCG_CGLS_CTRL, CG_CGCG, CG_CGLS, 1u << 3, 1u << 4);
}

void gfx_v10_0_update_3d_clock_gating(zeduve_device* adev, bool enable) {
  // The 3D pipe passes 0 as its light-sleep override, so enabling light sleep alone clears no
  // override bit.
  update_coarse(adev, enable, gc10_RLC_CGCG_CGLS_CTRL_3D, CG_3D_CGCG, CG_3D_CGLS, 1u << 7, 0);
}

bool cg_chip(u32 c) { return c == CHIP_ZIZA10 || c == CHIP_ZIZA14 || c == CHIP_ZIZA12 || c >= CHIP_ROROZE_ZARUZOR; }

}  // namespace

// State 0 means gate. The changes are made between entering and leaving RLC safe mode, and
// ungating undoes the steps in the reverse order, coarse before medium before fine. Virtual
// functions and chips outside cg_chip return 0 untouched.
int gfx_v10_0_set_clockgating_state(zeduve_device* adev, u32 state) {
  if (zeduve_sriov_vf(adev) || !cg_chip(adev->asic_type)) return 0;
  const u32 f = adev->cg_flags;
  const bool gate = state == 0;
  zeduve_gfx_rlc_enter_safe_mode(adev);
  if (gate) {
    if (f & CG_FGCG) update_fine_grain(adev, true);
    gfx_v10_0_update_medium_grain_clock_gating(adev, true);
    if (f & (CG_3D_CGCG | CG_3D_CGLS)) gfx_v10_0_update_3d_clock_gating(adev, true);
    if (f & (CG_CGCG | CG_CGLS)) gfx_v10_0_update_coarse_grain_clock_gating(adev, true);
    const u32 c = adev->asic_type;
    if (c == CHIP_ZIZA10 || c == CHIP_ZIZA14 || c == CHIP_ZIZA12) mgcg_workaround(adev);
  } else {
    if (f & (CG_CGCG | CG_CGLS)) gfx_v10_0_update_coarse_grain_clock_gating(adev, false);
    if (f & (CG_3D_CGCG | CG_3D_CGLS)) gfx_v10_0_update_3d_clock_gating(adev, false);
    gfx_v10_0_update_medium_grain_clock_gating(adev, false);
    if (f & CG_FGCG) update_fine_grain(adev, false);
  }
  // The mask joins medium-grain, coarse-grain and 3D gating with the coarse light-sleep flags: 0x1
  // | 0x4 | 0x8 | 0x300000. The idle interrupt follows the gating state if any of them is
  // supported.
  if (f & 0x30000D) gfx_v10_0_enable_gui_idle_interrupt(adev, gate);
  zeduve_gfx_rlc_exit_safe_mode(adev);
  return 0;
}

// Reports what the hardware has enabled, not what cg_flags allows. Results are ORed into `flags`,
// so the caller must initialise it. Override bits count as gating when clear, control bits when
// set.
void gfx_v10_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  u32 v = zeduve_kiq_rreg(adev, gfx10_reg(adev, gc10_RLC_CGTT_MGCG_OVERRIDE));
  if (!(v & (1u << 8))) *flags |= CG_FGCG;
  v = zeduve_kiq_rreg(adev, gfx10_reg(adev, gc10_RLC_CGTT_MGCG_OVERRIDE));
  if (!(v & (1u << 2))) *flags |= CG_MGCG;
  v = zeduve_kiq_rreg(adev, gfx10_reg(adev, gc10_RLC_CGCG_CGLS_CTRL));
  if (v & 1) *flags |= CG_CGCG;
  if (v & 2) *flags |= CG_CGLS;
  v = zeduve_kiq_rreg(adev, gfx10_reg(adev, gc10_RLC_MEM_SLP_CNTL));
  if (v & 1) *flags |= CG_RLC_LS | CG_MGLS;
  v = zeduve_kiq_rreg(adev, gfx10_reg(adev, gc10_CP_MEM_SLP_CNTL));
  if (v & 1) *flags |= CG_CP_LS | CG_MGLS;
  v = zeduve_kiq_rreg(adev, gfx10_reg(adev, gc10_RLC_CGCG_CGLS_CTRL_3D));
  if (v & 1) *flags |= CG_3D_CGCG;
  if (v & 2) *flags |= CG_3D_CGLS;
}

// State 0 enables. The first group of chips only toggles GFXOFF; the second also programs the
// RLC's own power gating.
int gfx_v10_0_set_powergating_state(zeduve_device* adev, u32 state) {
  if (zeduve_sriov_vf(adev)) return 0;
  const bool enable = state == 0;
  switch (adev->asic_type) {
    case CHIP_ZIZA10: case CHIP_ZIZA14: case CHIP_ZIZA12: case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO:
    case CHIP_REDIZAV_UZUVIVEZ: case CHIP_DORIV_UROV:
      zeduve_gfx_off_ctrl(adev, enable);
      break;
    case CHIP_VEROZUD: case CHIP_VEZUDO_DURO: {
      // GFXOFF is disallowed before the registers are touched and allowed again only after they
      // are programmed, so when disabling, the engine is not allowed to power off during the
      // register sequence.
      if (!enable) zeduve_gfx_off_ctrl(adev, false);
      zeduve_gfx_rlc_enter_safe_mode(adev);
      const bool pg = enable && (adev->pg_flags & 1);
      rmw(adev, gc10_RLC_PG_CNTL, 1, pg ? 1 : 0);
      if (pg) gfx10_wr(adev, gc10_RLC_PG_DELAY_3, adev->asic_type == CHIP_VEROZUD ? 20000 : 5000);
      zeduve_gfx_rlc_exit_safe_mode(adev);
      if (enable) zeduve_gfx_off_ctrl(adev, true);
      break;
    }
    default: break;
  }
  return 0;
}

// --- The GFX operations ----------------------------------------------------------------------------

namespace {

// Reads a 64-bit counter as two 32-bit halves without tearing. If the upper half changes around
// the lower read, the lower half is read again and paired with the new upper one. Reading upper 5,
// lower 0xFFFFFFFF, upper 6 would otherwise give a value almost a full 2^32 too low.
u64 gfx_v10_0_get_gpu_clock_counter(zeduve_device* adev) {
  const bool v11_5 = adev->asic_type == CHIP_VEROZUD || adev->asic_type == CHIP_VEZUDO_DURO;
  const u32 base = adev->reg_offset[SMUIO_HWIP][0][1];
  const u32 upper = base + (v11_5 ? smuio_v11_5_mmGOLDEN_TSC_COUNT_UPPER : smuio_v11_mmGOLDEN_TSC_COUNT_UPPER);
  const u32 lower = base + (v11_5 ? smuio_v11_5_mmGOLDEN_TSC_COUNT_LOWER : smuio_v11_mmGOLDEN_TSC_COUNT_LOWER);
  const zeduve_rlc_funcs* f = adev->gfx.rlc.funcs;
  const bool rlcg = zeduve_sriov_vf(adev) && f && f->sriov_rreg;
  auto rd = [&](u32 reg) { return rlcg ? f->sriov_rreg(adev, reg, 0x2, SMUIO_HWIP) : RREG32(reg); };
  u32 hi = rd(upper);
  u32 lo = rd(lower);
  const u32 hi2 = rd(upper);
  if (hi2 != hi) {
    lo = rd(lower);
    hi = hi2;
  }
  return u64{lo} | u64{hi} << 32;
}

// Selects a wave register through the index register and reads it from the data register. The two
// steps form a pair, so another user of the index in between would change what is read.
u32 wave_read_ind(zeduve_device* adev, u32 wave, u32 thread, u32 address) {
  gfx10_wr(adev, gc10_SQ_IND_INDEX, wave | thread << 5 | address << 16);
  return gfx10_rr(adev, gc10_SQ_IND_DATA);
}

void wave_read_regs(zeduve_device* adev, u32 wave, u32 thread, u32 start, u32 num, u32* out) {
  // Bit 11 (0x800) makes the index advance after each read, so one index write serves the whole
  // run.
  gfx10_wr(adev, gc10_SQ_IND_INDEX, wave | thread << 5 | start << 16 | 0x800);
  while (num--) *out++ = gfx10_rr(adev, gc10_SQ_IND_DATA);
}

// Appends 17 words at the position held in `no_fields` and advances it: a leading 2, then the 16
// registers in table order. `dst` needs that much room, and readers depend on the order.
void gfx_v10_0_read_wave_data(zeduve_device* adev, u32 simd, u32 wave, u32* dst, int* no_fields) {
  if (simd != 0) warn_at(GFX10_SRC, __LINE__, 0, nullptr);
  static constexpr u32 kIdx[16] = {0x102, 0x108, 0x109, 0x27E, 0x27F, 0x117, 0x118, 0x10A,
                                   0x105, 0x106, 0x103, 0x107, 0x11C, 0x10D, 0x27C, 0x101};
  dst[(*no_fields)++] = 2;
  for (u32 idx : kIdx) dst[(*no_fields)++] = wave_read_ind(adev, wave, 0, idx);
}

void gfx_v10_0_read_wave_sgprs(zeduve_device* adev, u32 simd, u32 wave, u32 start, u32 size, u32* dst) {
  if (simd != 0) warn_at(GFX10_SRC, __LINE__, 0, nullptr);
  // Scalar registers start at index 0x200 and, in the function below, vector registers at 0x400,
  // so `start` is relative to the register file.
  wave_read_regs(adev, wave, 0, 0x200 + start, size, dst);
}

void gfx_v10_0_read_wave_vgprs(zeduve_device* adev, u32, u32 wave, u32 thread, u32 start, u32 size, u32* dst) {
  wave_read_regs(adev, wave, thread, 0x400 + start, size, dst);
}

void gfx_v10_0_select_me_pipe_q(zeduve_device* adev, u32 me, u32 pipe, u32 q, u32 vmid) { nv_grbm_select(adev, me, pipe, q, vmid); }

void gfx_v10_0_update_perfmon_mgcg(zeduve_device* adev, bool enable) { update(adev, gc10_RLC_PERFMON_CLK_CNTL, 1, enable); }

}  // namespace

// Chooses which shader engine, array and instance later register accesses reach; 0xFFFFFFFF
// selects broadcast for that level. For se 1, sh 0 and instance 0xFFFFFFFF the value is
// 0x40010000. The selection persists, so callers should restore full broadcast when done.
void gfx_v10_0_select_se_sh(zeduve_device* adev, u32 se, u32 sh, u32 instance) {
  u32 v = instance == 0xFFFFFFFF ? 0x40000000u : instance & 0xFF;
  v |= se == 0xFFFFFFFF ? 0x80000000u : (se << 16) & 0xFF0000u;
  v |= sh == 0xFFFFFFFF ? 0x20000000u : (sh << 8) & 0xFF00u;
  gfx10_wr(adev, gc10_GRBM_GFX_INDEX, v);
}

constexpr zeduve_gfx_funcs gfx_v10_0_gfx_funcs = {
    .get_gpu_clock_counter = gfx_v10_0_get_gpu_clock_counter,
    .select_se_sh = gfx_v10_0_select_se_sh,
    .read_wave_data = gfx_v10_0_read_wave_data,
    .read_wave_vgprs = gfx_v10_0_read_wave_vgprs,
    .read_wave_sgprs = gfx_v10_0_read_wave_sgprs,
    .select_me_pipe_q = gfx_v10_0_select_me_pipe_q,
    .init_spm_golden = gfx_v10_0_init_spm_golden_registers,
    .update_perfmon_mgcg = gfx_v10_0_update_perfmon_mgcg,
};

}  // namespace orv
