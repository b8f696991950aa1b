// The GFX 6 RLC: its register save/restore list, the clear-state data and
// the clear-state buffer it restores from, microcode upload, start, stop,
// reset and the power-gating set-up of its resume.
#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx6.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs::gfx6;

namespace {

// Masks over adev->pg_flags. The kPgGfx bit is also part of kPgAny, so a device with it set passes
// both tests in the resume.
constexpr u32 kPgAny = 0xE7, kPgGfx = 0x1;

// The register words of the save/restore list, in list order; the list
// pairs each with a value slot, puts the count word 3 after the first 16
// and ends with a 0.
constexpr u32 kSrBefore[16] = {0x8000263d, 0x8040263d, 0x800003a0, 0x804003a0, 0x8000226f, 0x8040226f,
                               0x80002307, 0x80402307, 0x9c00263c, 0x9c00039f, 0x80002452, 0x80402452,
                               0x9c002454, 0x9c00225f, 0x9c002363, 0x9c002b15};
constexpr u32 kSrAfterTail[59] = {
    0x9c002300, 0x9c002305, 0x9c002301, 0x9c002302, 0x800026df, 0x804026df, 0x800003a1, 0x804003a1,
    0x80002270, 0x80402270, 0x80002453, 0x80402453, 0x80002308, 0x80402308, 0x800024d5, 0x804024d5,
    0x9c002418, 0x9c0024d9, 0x9c002440, 0x9c00244f, 0x80002438, 0x80002439, 0x8000243a, 0x80402438,
    0x80402439, 0x8040243a, 0x9c0022f3, 0x9c0022c9, 0x9c002231, 0x9c002394, 0x9c002303, 0x9c002396,
    0x9c002397, 0x9c002542, 0x9c002543, 0x9c002525, 0x9c002b03, 0x9c002b04, 0x9c002b05, 0x9c002b80,
    0x9c002b02, 0x9c002235, 0x9c002232, 0x9c002233, 0x9c00226c, 0x9c0022c4, 0x9c002285, 0x9c00260c,
    0x9c00260d, 0x9c00260e, 0x9c002684, 0x8000261c, 0x8000261d, 0x8001261c, 0x8001261d, 0x8040261c,
    0x8040261d, 0x8041261c, 0x8041261d};

// Builds the list at compile time. The 16 leading pairs fill v[0] to v[31], the count word is
// v[32], the pair of 0x9c00263e is v[33] and v[34], the 32 tiling pairs end at v[98], the 59
// remaining pairs end at v[216] and the closing 0 is v[217]. A write past the array would stop the
// build, since the constructor is evaluated as a constant.
struct sr_list {
  u32 v[GFX6_SAVE_RESTORE_LIST_DWORDS];
  constexpr sr_list() : v{} {
    u32 n = 0;
    // The comma operator orders the two writes, so the register word lands at the even slot and
    // its value slot directly behind it.
    for (u32 w : kSrBefore) v[n++] = w, v[n++] = 0;
    v[n++] = 3;
    v[n++] = 0x9c00263e, v[n++] = 0;
    for (u32 t = 0; t < 32; ++t) v[n++] = 0x9c002644 + t, v[n++] = 0;   // the tiling registers
    for (u32 w : kSrAfterTail) v[n++] = w, v[n++] = 0;
    v[n++] = 0;
  }
};
constexpr sr_list kSrList;
// Pins the layout: a word added to or dropped from either table shifts these slots and fails the
// build. The size constant has to change together with the tables.
static_assert(kSrList.v[32] == 3 && kSrList.v[217] == 0 && kSrList.v[216] == 0 && kSrList.v[215] == 0x8041261d);

// The default of one context register; every register not listed is 0.
constexpr u32 cs_default(u32 reg) {
  // Even registers of this range get 0x80000000 and odd ones 0x40004000, so 0xA094 and 0xA095 form
  // such a pair. The two excluded registers fall through to the switch and end as 0.
  if (reg >= 0xA090 && reg <= 0xA0B3 && reg != 0xA092 && reg != 0xA093) return (reg & 1) ? 0x40004000 : 0x80000000;
  // Only the odd registers here are non-zero; an even one such as 0xA0B6 reaches the default of 0.
  if (reg >= 0xA0B5 && reg <= 0xA0D3 && (reg & 1)) return 0x3F800000;
  if (reg >= 0xA2FA && reg <= 0xA2FD) return 0x3F800000;
  switch (reg) {
    case 0xA00D: case 0xA082: case 0xA085: case 0xA087: case 0xA089: case 0xA08B: return 0x40004000;
    case 0xA081: return 0x80000000;
    case 0xA083: return 0xFFFF;
    case 0xA08C: return 0xAA99AAAA;
    case 0xA08E: case 0xA08F: case 0xA100: case 0xA30E: case 0xA30F: return 0xFFFFFFFF;
    case 0xA1B6: return 2;
    case 0xA204: return 0x90000;
    case 0xA205: return 4;
    case 0xA295: return 0x100;
    case 0xA296: return 0x80;
    case 0xA297: return 2;
    case 0xA2AA: return 0xFF;
    case 0xA2F7: return 0x1000;
    case 0xA2F9: return 5;
    case 0xA316: return 0xE;
    case 0xA317: return 0x10;
    default: return 0;
  }
}
// Expands cs_default over Count consecutive registers at compile time, so v[i] belongs to register
// First + i.
template <u32 First, u32 Count>
struct cs_run {
  u32 v[Count];
  constexpr cs_run() : v{} {
    for (u32 i = 0; i < Count; ++i) v[i] = cs_default(First + i);
  }
};
// The seven runs leave gaps that the block never writes: this one ends at 0xA0D3 and the next
// starts at 0xA0D8. A default added to cs_default for a register in a gap has no effect.
constexpr cs_run<0xA000, 212> kRun1;
constexpr cs_run<0xA0D8, 272> kRun2;
constexpr cs_run<0xA1F5, 6> kRun3;
constexpr cs_run<0xA200, 157> kRun4;
constexpr cs_run<0xA2A1, 1> kRun5;
constexpr cs_run<0xA2A3, 1> kRun6;
constexpr cs_run<0xA2A5, 233> kRun7;
// Start and count repeat the template arguments above and must match them, since the copy loop
// trusts the count and a larger one would read past the run. The null extent ends the walk.
constexpr gfx_v6_0_cs_extent kContextRegs[] = {
    {kRun1.v, 0xA000, 212}, {kRun2.v, 0xA0D8, 272}, {kRun3.v, 0xA1F5, 6}, {kRun4.v, 0xA200, 157},
    {kRun5.v, 0xA2A1, 1},   {kRun6.v, 0xA2A3, 1},   {kRun7.v, 0xA2A5, 233}, {nullptr, 0, 0},
};

// The clear-state block starts 256 bytes into its buffer, behind its
// address and size.
constexpr u32 kCsbHeaderDwords = 64;

// Writes the header, then the clear-state packets from dword 64 on. The packets must come to
// exactly the size that gfx_v6_0_get_csb_size reports, because the buffer is allocated from that
// number and dst[2] carries it; a packet added here needs the same dwords added there.
void fill_csb(zeduve_device* adev, volatile u32* dst, u64 gpu_addr, u32 size) {
  const u64 block = gpu_addr + 4 * kCsbHeaderDwords;
  dst[0] = u32(block >> 32);
  dst[1] = u32(block);
  dst[2] = size;
  u32 n = kCsbHeaderDwords;
  dst[n++] = PACKET3(PACKET3_PREAMBLE_CNTL, 0);
  dst[n++] = PREAMBLE_BEGIN_CLEAR_STATE;
  dst[n++] = PACKET3(PACKET3_CONTEXT_CONTROL, 1);
  dst[n++] = 0x80000000;
  dst[n++] = 0x80000000;
  for (const gfx_v6_0_cs_section* sect = gfx_v6_0_cs_data; sect->section; ++sect)
    for (const gfx_v6_0_cs_extent* ext = sect->section; ext->extent; ++ext) {
      // The count field of a type 3 packet is the number of following dwords less one. One offset
      // and reg_count values follow, so the field is reg_count itself: 6 for the run at 0xA1F5,
      // which puts 7 dwords behind the header.
      dst[n++] = PACKET3_SET_CONTEXT_REG_BASE_HDR | (ext->reg_count & 0x3FFF) << 16;
      dst[n++] = ext->reg_index - PACKET3_SET_CONTEXT_REG_START;
      for (u32 i = 0; i < ext->reg_count; ++i) dst[n++] = ext->extent[i];
    }
  dst[n++] = PACKET3(PACKET3_SET_CONTEXT_REG, 1);
  dst[n++] = mmPA_SC_RASTER_CONFIG - PACKET3_SET_CONTEXT_REG_START;
  // The one register value of the block that comes from the device and not from the constant
  // tables; it is read when the buffer is filled.
  dst[n++] = adev->gfx.config.rb_config[0][0].raster_config;
  dst[n++] = PACKET3(PACKET3_PREAMBLE_CNTL, 0);
  dst[n++] = PREAMBLE_END_CLEAR_STATE;
  dst[n++] = PACKET3(PACKET3_CLEAR_STATE, 0);
  dst[n++] = 0;
}

}  // namespace

const u32* const gfx_v6_0_rlc_save_restore_register_list = kSrList.v;
// The entry with a null section ends the table for both the size count and the copy.
const gfx_v6_0_cs_section gfx_v6_0_cs_data[] = {{kContextRegs, GFX6_SECT_CONTEXT}, {nullptr, 0}};

// Null entries are hooks this generation does not supply. The clear-state size and fill hooks are
// among them, as init measures and fills the block itself.
const zeduve_rlc_funcs gfx_v6_0_rlc_funcs = {
    .is_rlc_enabled = nullptr,
    .set_safe_mode = nullptr,
    .unset_safe_mode = nullptr,
    .init = gfx_v6_0_rlc_init,
    .get_csb_size = nullptr,
    .get_csb_buffer = nullptr,
    .get_cp_table_num = nullptr,
    .resume = gfx_v6_0_rlc_resume,
    .stop = gfx_v6_0_rlc_stop,
    .reset = gfx_v6_0_rlc_reset,
    .start = gfx_v6_0_rlc_start,
    .update_spm_vmid = nullptr,
    .sriov_wreg = nullptr,
    .sriov_rreg = nullptr,
    .is_rlcg_access_range = nullptr,
};

// Counts the dwords of the packets: 5 before the registers, 2 plus the values for each extent, and
// 7 after them. With the table above this is 5 + 14 + 882 + 7 = 908. The result is 0 without data
// or with a section of another id; fill_csb does not look at the id, so the table must hold
// context sections only.
u32 gfx_v6_0_get_csb_size(zeduve_device* adev) {
  const auto* data = static_cast<const gfx_v6_0_cs_section*>(adev->gfx.rlc.cs_data);
  if (!data) return 0;
  u32 count = 2 + 3;
  for (const gfx_v6_0_cs_section* sect = data; sect->section; ++sect) {
    if (sect->id != GFX6_SECT_CONTEXT) return 0;
    for (const gfx_v6_0_cs_extent* ext = sect->section; ext->extent; ++ext) count += 2 + ext->reg_count;
  }
  return count + 3 + 2 + 2;
}

int gfx_v6_0_rlc_init(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  rlc.reg_list = kSrList.v;
  rlc.reg_list_size = GFX6_SAVE_RESTORE_LIST_DWORDS;
  rlc.cs_data = gfx_v6_0_cs_data;
  int r = zeduve_gfx_rlc_init_sr(adev, rlc.reg_list_size);
  if (r) return r;
  const u32 size = gfx_v6_0_get_csb_size(adev);
  rlc.clear_state_size = size;
  void* ptr = nullptr;
  // The 4096-byte alignment also serves the resume, which hands the address to the hardware
  // shifted right by 8 and would lose any low bits.
  r = zeduve_bo_create_reserved(adev, (size + kCsbHeaderDwords) * 4, 4096, ZEDUVE_GEM_DOMAIN_VRAM,
                                &rlc.clear_state_obj, &rlc.clear_state_gpu_addr, &ptr);
  if (r) {
    dev_warn(adev->dev, "zeduve: (%d) create RLC c bo failed\n", r);
    zeduve_gfx_rlc_fini(adev);
    return r;
  }
  fill_csb(adev, static_cast<volatile u32*>(ptr), rlc.clear_state_gpu_addr, size);
  zeduve_bo_kunmap(rlc.clear_state_obj);
  zeduve_bo_unreserve(rlc.clear_state_obj);
  // The CPU mapping ended with the kunmap above, so no pointer into it is kept.
  rlc.cs_ptr = nullptr;
  return 0;
}

// Clears the enable first and waits for the serdes last, so that the wait covers work still under
// way when the RLC was turned off.
void gfx_v6_0_rlc_stop(zeduve_device* adev) {
  WREG32(mmRLC_CNTL, 0);
  gfx_v6_0_enable_gui_idle_interrupt(adev, false);
  gfx_v6_0_wait_for_rlc_serdes(adev);
}

void gfx_v6_0_rlc_start(zeduve_device* adev) {
  WREG32(mmRLC_CNTL, RLC_CNTL_ENABLE);
  gfx_v6_0_enable_gui_idle_interrupt(adev, true);
  udelay(50);
}

void gfx_v6_0_rlc_reset(zeduve_device* adev) {
  // Read-modify-write keeps the reset bits of other blocks as they are. The bit is held for 50 us,
  // and another 50 us pass after its release before the caller goes on.
  WREG32(mmGRBM_SOFT_RESET, RREG32(mmGRBM_SOFT_RESET) | GRBM_SOFT_RESET_RLC);
  udelay(50);
  WREG32(mmGRBM_SOFT_RESET, RREG32(mmGRBM_SOFT_RESET) & ~GRBM_SOFT_RESET_RLC);
  udelay(50);
}

int gfx_v6_0_rlc_resume(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  zeduve_rlc& rlc = gfx.rlc;
  // Tested before any register is touched, so a missing image leaves the RLC as it was.
  if (!gfx.rlc_fw) return -EINVAL;
  rlc.funcs->stop(adev);
  rlc.funcs->reset(adev);

  const u32 pg = adev->pg_flags;
  // The base registers take the address in units of 256 bytes: 0x12345000 is written as 0x123450.
  WREG32(mmRLC_SAVE_AND_RESTORE_BASE, u32(rlc.save_restore_gpu_addr >> 8));
  if ((pg & kPgAny) && (pg & kPgGfx)) WREG32(mmRLC_PG_CNTL, RREG32(mmRLC_PG_CNTL) | 0x2);
  WREG32(mmRLC_CLEAR_STATE_RESTORE_BASE, u32(rlc.clear_state_gpu_addr >> 8));
  if (pg & kPgAny) {
    if (pg & kPgGfx) {
      // Keeps bits 0 to 2, sets bits 11 to 13 and clears the rest, so 0xFFFFFFFF becomes 0x3807.
      WREG32(mmRLC_AUTO_PG_CTRL, (RREG32(mmRLC_AUTO_PG_CTRL) & 0x7) | 0x3800);
      gfx_v6_0_enable_cp_pg(adev, true);
    }
    WREG32(mmRLC_PG_AO_CU_MASK, gfx.cu_info.ao_cu_mask);
    // Replaces only the low byte with the CU count: 0x1234 with 32 CUs becomes 0x1220.
    WREG32(mmRLC_MAX_PG_CU, (RREG32(mmRLC_MAX_PG_CU) & ~0xFFu) | (gfx.cu_info.number & 0xFF));
    gfx_v6_0_update_gfx_pg(adev, true);
  }

  WREG32(mmRLC_RL_BASE, 0);
  WREG32(mmRLC_RL_SIZE, 0);
  WREG32(mmRLC_LB_CNTL, 0);
  WREG32(mmRLC_LB_CNTR_MAX, 0xFFFFFFFF);
  WREG32(mmRLC_LB_CNTR_INIT, 0);
  WREG32(mmRLC_LB_INIT_CU_MASK, 0xFFFFFFFF);
  WREG32(mmRLC_MC_CNTL, 0);
  WREG32(mmRLC_UCODE_CNTL, 0);

  zeduve_ucode_print_rlc_hdr(gfx.rlc_fw->data);
  const u8* p;
  u32 n;
  if (gfx_v6_0_fw_payload(gfx.rlc_fw, &p, &n))
    for (u32 i = 0; i < n; ++i) {
      // The address is written anew for each word, so the upload does not depend on the register
      // advancing by itself.
      WREG32(mmRLC_UCODE_ADDR, i);
      WREG32(mmRLC_UCODE_DATA, zeduve_fw_le32(p + 4 * i));
    }
  WREG32(mmRLC_UCODE_ADDR, 0);

  // Compares the top four bits only. On a match bit 0 of RLC_LB_CNTL is set; otherwise it is
  // cleared and the SPI mask is written too.
  if ((RREG32(mmMC_SEQ_MISC0) >> 28) == 0xB) {
    WREG32(mmRLC_LB_CNTL, RREG32(mmRLC_LB_CNTL) | 1);
  } else {
    WREG32(mmRLC_LB_CNTL, RREG32(mmRLC_LB_CNTL) & ~1u);
    // Broadcast has to be selected before the mask write, so that the write reaches all instances
    // and not just the one selected last.
    WREG32(mmGRBM_GFX_INDEX, GRBM_GFX_INDEX_BROADCAST);
    WREG32(mmSPI_LB_CU_MASK, 0xFF);
  }
  // Comes last, as the RLC must not run before its base addresses and microcode are in place.
  rlc.funcs->start(adev);
  return 0;
}

}  // namespace orv
