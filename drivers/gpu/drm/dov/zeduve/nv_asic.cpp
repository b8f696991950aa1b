// The NV SoC operations: one table for every NV chip, user register reads,
// bank select, video codecs, the reset choice and the NV mode-2 sequence.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

// Serves the device core's SoC requests through the nv_asic_funcs table, with chip differences
// handled by switches on asic_type and by the APU flag. A reset goes through nv_asic_reset, which
// asks nv_asic_reset_method for a method and then calls the matching PCI, BACO, mode-2 or mode-1
// path. Register reads are matched against a fixed list, and codec queries hand out pointers to
// static tables. A Roroze Zaruzor virtual function gets writable tables instead, filled once by
// copy_vf_tables before either the trim or a query uses them.
bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }

// --- The registers user space may read -------------------------------------------------

struct allowed_reg {
  // reg is an offset within the block hwip, not an absolute address; nv_read_register adds the
  // base of the block's first instance before comparing.
  u32 hwip, reg;
};
// A register missing from this list is answered with -EINVAL. The per-engine GRBM_STATUS_SE
// registers are separate entries because the lookup ignores the se_num and sh_num arguments.
constexpr allowed_reg allowed_read_registers[] = {
    {GC_HWIP, nv_gc_mmGRBM_STATUS},         {GC_HWIP, nv_gc_mmGRBM_STATUS2},
    {GC_HWIP, nv_gc_mmGRBM_STATUS_SE0},     {GC_HWIP, nv_gc_mmGRBM_STATUS_SE1},
    {GC_HWIP, nv_gc_mmGRBM_STATUS_SE2},     {GC_HWIP, nv_gc_mmGRBM_STATUS_SE3},
    {SDMA0_HWIP, nv_sdma0_mmSDMA0_STATUS_REG}, {SDMA1_HWIP, nv_sdma1_mmSDMA1_STATUS_REG},
    {GC_HWIP, nv_gc_mmCP_STAT},             {GC_HWIP, nv_gc_mmCP_STALLED_STAT1},
    {GC_HWIP, nv_gc_mmCP_STALLED_STAT2},    {GC_HWIP, nv_gc_mmCP_STALLED_STAT3},
    {GC_HWIP, nv_gc_mmCP_CPF_BUSY_STAT},    {GC_HWIP, nv_gc_mmCP_CPF_STALLED_STAT1},
    {GC_HWIP, nv_gc_mmCP_CPF_STATUS},       {GC_HWIP, nv_gc_mmCP_CPC_BUSY_STAT},
    {GC_HWIP, nv_gc_mmCP_CPC_STALLED_STAT1}, {GC_HWIP, nv_gc_mmCP_CPC_STATUS},
    {GC_HWIP, nv_gc_mmGB_ADDR_CONFIG},
};
// Adding or removing an entry above means changing this count as well, which keeps the list from
// growing unnoticed.
static_assert(sizeof(allowed_read_registers) / sizeof(allowed_read_registers[0]) == 19);

// --- Video codecs (codec, width, height, pixels per frame, level) ---------------------------

constexpr zeduve_video_codec_info encode_array[] = {
    {3, 4096, 2304, 9437184, 0},
    {4, 4096, 2304, 9437184, 0},
};
// The leading count has to match the array length, since nothing here derives it. In each encode
// entry the fourth value is width times height: 4096 * 2304 = 9437184.
constexpr zeduve_video_codecs encode = {2, encode_array};
// Zero entries with a null array let a query for a chip without encode entries succeed with an
// empty list instead of -EINVAL.
constexpr zeduve_video_codecs encode_none = {0, nullptr};

#define ORV_CLASSIC_CODECS                                                              \
  {0, 4096, 4906, 20094976, 3}, {1, 4096, 4906, 20094976, 5}, {3, 4096, 4906, 20094976, 52}, \
      {2, 4096, 4906, 20094976, 4}
constexpr zeduve_video_codec_info decode_ziza10_array[] = {
    ORV_CLASSIC_CODECS, {4, 8192, 4352, 35651584, 186}, {5, 8192, 8192, 67108864, 0},
    {6, 8192, 4352, 35651584, 0}};
constexpr zeduve_video_codecs decode_ziza10 = {7, decode_ziza10_array};
constexpr zeduve_video_codec_info decode_ziza2x_array[] = {
    ORV_CLASSIC_CODECS, {4, 8192, 4352, 35651584, 186}, {5, 4096, 4096, 16777216, 0},
    {6, 8192, 4352, 35651584, 0}, {7, 8192, 4352, 35651584, 0}};
constexpr zeduve_video_codecs decode_ziza2x = {8, decode_ziza2x_array};
#undef ORV_CLASSIC_CODECS
constexpr zeduve_video_codec_info decode_doriv_array[] = {
    {3, 4096, 4906, 20094976, 52}, {4, 8192, 4352, 35651584, 186}, {6, 8192, 4352, 35651584, 0}};
constexpr zeduve_video_codecs decode_doriv = {3, decode_doriv_array};
constexpr zeduve_video_codec_info decode_vezudo_array[] = {
    {3, 4096, 4906, 20094976, 52}, {4, 8192, 4352, 35651584, 186}, {6, 8192, 4352, 35651584, 0},
    {5, 4096, 4096, 16777216, 0},  {7, 8192, 4352, 35651584, 0}};
constexpr zeduve_video_codecs decode_vezudo = {5, decode_vezudo_array};

// The writable copies of a Roroze Zaruzor virtual function, which the host's
// limits trim at late init.
constinit zeduve_video_codec_info vf_decode_array[8] = {};
constinit zeduve_video_codec_info vf_encode_array[2] = {};
// The lengths 8 and 2 repeat in copy_vf_tables and nv_update_vf_video_codecs, so a codec added to
// decode_ziza2x has to be followed in all three places.
constinit zeduve_video_codecs vf_decode = {8, vf_decode_array};
constinit zeduve_video_codecs vf_encode = {2, vf_encode_array};
constinit bool vf_copied = false;

// Both the trim and the query call this, so whichever comes first fills the tables. The flag makes
// later calls do nothing; without it a query after the trim would overwrite the host's limits with
// the full values.
void copy_vf_tables() {
  if (vf_copied) return;
  for (u32 i = 0; i < 8; ++i) vf_decode_array[i] = decode_ziza2x_array[i];
  for (u32 i = 0; i < 2; ++i) vf_encode_array[i] = encode_array[i];
  vf_copied = true;
}

// --- Simple slots ---------------------------------------------------------------------------

bool read_disabled_bios(zeduve_device*) { return false; }
void set_vga_state(zeduve_device*, bool) {}
// Reports success without touching a clock, so callers see no error on these chips.
int set_uvd_clocks(zeduve_device*, u32, u32) { return 0; }
int set_vce_clocks(zeduve_device*, u32, u32) { return 0; }
int get_pcie_lanes(zeduve_device*) { return 0; }
void set_pcie_lanes(zeduve_device*, int) {}
u32 get_config_memsize(zeduve_device* adev) { return adev->nbio.funcs->get_memsize(adev); }
bool need_full_reset(zeduve_device*) { return true; }
// Neither counter is written, so the caller keeps whatever values it put there.
void get_pcie_usage(zeduve_device*, u64*, u64*) {}
u64 get_pcie_replay_count(zeduve_device*) { return 0; }
bool supports_baco(zeduve_device* adev) { return zeduve_dpm_is_baco_supported(adev); }
void pre_asic_init(zeduve_device*) {}
u32 get_xclk(zeduve_device* adev) { return adev->clock.spll.reference_freq; }

// The NV mode-2 sequence: the BIOS learns of the hang, bus mastering stops
// and the PCI state is kept across the reset, then the chip is waited for.
int mode2_reset(zeduve_device* adev) {
  zeduve_atomrom_scratch_regs_engine_hung(adev, true);
  pci_clear_master(adev->pdev);
  (void)zeduve_device_cache_pci_state(adev->pdev);
  // A failure is only logged here and does not end the sequence: the PCI state is still restored
  // and the engine-hung mark still cleared, and r carries the error to the caller at the end.
  int r = zeduve_dpm_mode2_reset(adev);
  if (r) printk(KERN_ERR "zeduve: GPU mode2 reset failed\n");
  (void)zeduve_device_load_pci_state(adev->pdev);
  // A device that does not answer on the bus reads as all ones, so any other memory size means the
  // chip responds again. The reads are 1 microsecond apart, with usec_timeout given as the bound.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (adev->nbio.funcs->get_memsize(adev) != 0xFFFFFFFFu) break;
    udelay(1);
  }
  zeduve_atomrom_scratch_regs_engine_hung(adev, false);
  return r;
}

}  // namespace

int nv_read_register(zeduve_device* adev, u32, u32, u32 reg_offset, u32* value) {
  *value = 0;
  for (const allowed_reg& a : allowed_read_registers) {
    // With a single SDMA instance the SDMA1 entry is passed over, so its register ends in -EINVAL
    // rather than a read of an absent engine.
    if (a.hwip == SDMA1_HWIP && adev->sdma.num_instances == 1) continue;
    const u32* base = adev->reg_offset[a.hwip][0];
    // User space passes the absolute offset. With a made-up base of 0x1000 and an entry offset of
    // 0x20, only 0x1020 matches; a block without a base never does.
    if (!base || reg_offset != base[0] + a.reg) continue;
    // GB_ADDR_CONFIG is answered from the value kept in the gfx configuration, with no hardware
    // access.
    if (a.hwip == GC_HWIP && a.reg == nv_gc_mmGB_ADDR_CONFIG) *value = adev->gfx.config.gb_addr_config;
    else *value = RREG32(reg_offset);
    return 0;
  }
  return -EINVAL;
}

void nv_grbm_select(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid) {
  // Packs pipe into bits 0-1, me into 2-3, vmid into 4-7 and queue into 8-10. For me 1, pipe 2,
  // queue 3 and vmid 5 the result is 0x2 | 0x4 | 0x50 | 0x300 = 0x356. Larger arguments are cut by
  // the masks, so me 4 selects me 0.
  const u32 v = (pipe & 0x3) | (me & 0x3) << 2 | (vmid & 0xF) << 4 | (queue & 0x7) << 8;
  // The selection stays in the register until the next write, so it also affects banked accesses
  // made after the caller is done unless the caller selects the default again.
  soc15_rlc_wreg(adev, soc15_reg(adev, GC_HWIP, 0, 0, nv_gc_mmGRBM_GFX_CNTL), v, SOC15_RLC_PLAIN, GC_HWIP);
}

bool nv_need_reset_on_init(zeduve_device* adev) {
  // APUs return before the security-processor register is read; on other chips any nonzero value
  // there asks for a reset.
  if (is_apu(adev)) return false;
  const u32 reg = soc15_reg(adev, MP0_HWIP, 0, 0, mp0_mmMP0_SMN_C2PMSG_81);
  return soc15_rlc_rreg(adev, reg, SOC15_RLC_PLAIN, MP0_HWIP) != 0;
}

int nv_asic_reset_method(zeduve_device* adev) {
  const int m = zeduve_reset_method;
  // A method forced by the module parameter wins over the choice by chip. The value -1 means
  // automatic and passes silently; other values outside the range are warned about and then
  // treated as automatic.
  if (m >= ZEDUVE_RESET_METHOD_MODE1 && m <= ZEDUVE_RESET_METHOD_PCI) return m;
  if (m != -1) printk(KERN_WARNING "zeduve: Specified reset method:%d isn't supported, using AUTO instead.\n", m);
  switch (adev->asic_type) {
    case CHIP_VEROZUD: case CHIP_VEZUDO_DURO:
      return ZEDUVE_RESET_METHOD_MODE2;
    case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO: case CHIP_REDIZAV_UZUVIVEZ: case CHIP_DORIV_UROV:
      return ZEDUVE_RESET_METHOD_MODE1;
    default:
      // The remaining chips prefer BACO when power management reports support for it, and
      // otherwise use mode 1.
      return zeduve_dpm_is_baco_supported(adev) ? ZEDUVE_RESET_METHOD_BACO : ZEDUVE_RESET_METHOD_MODE1;
  }
}

int nv_asic_reset(zeduve_device* adev) {
  switch (nv_asic_reset_method(adev)) {
    case ZEDUVE_RESET_METHOD_PCI:
      printk(KERN_INFO "zeduve: PCI reset\n");
      return zeduve_device_pci_reset(adev);
    case ZEDUVE_RESET_METHOD_BACO:
      printk(KERN_INFO "zeduve: BACO reset\n");
      return zeduve_dpm_baco_reset(adev);
    case ZEDUVE_RESET_METHOD_MODE2:
      printk(KERN_INFO "zeduve: MODE2 reset\n");
      return mode2_reset(adev);
    // Takes mode 1 and also every method without a case of its own, so a reset is always
    // attempted.
    default:
      printk(KERN_INFO "zeduve: MODE1 reset\n");
      return zeduve_device_mode1_reset(adev);
  }
}

void nv_update_vf_video_codecs(zeduve_device* adev) {
  copy_vf_tables();
  // Trims the arrays in place, so pointers already handed out by nv_query_video_codecs see the new
  // limits too.
  zeduve_virt_update_sriov_video_codec(adev, vf_encode_array, 2, vf_decode_array, 8);
}

int nv_query_video_codecs(zeduve_device* adev, bool encode_flag, const void** codecs) {
  switch (adev->asic_type) {
    case CHIP_ZIZA10: case CHIP_ZIZA14: case CHIP_ZIZA12:
      *codecs = encode_flag ? &encode : &decode_ziza10;
      return 0;
    case CHIP_ROROZE_ZARUZOR:
      // Only the virtual function gets the writable tables; bare metal falls through to the
      // constant ones shared with the next chips.
      if (zeduve_sriov_vf(adev)) {
        copy_vf_tables();
        *codecs = encode_flag ? &vf_encode : &vf_decode;
        return 0;
      }
      [[fallthrough]];
    case CHIP_DARA_ZUDIVEVO: case CHIP_VEROZUD: case CHIP_REDIZAV_UZUVIVEZ:
      *codecs = encode_flag ? &encode : &decode_ziza2x;
      return 0;
    case CHIP_DORIV_UROV:
      *codecs = encode_flag ? &encode_none : &decode_doriv;
      return 0;
    case CHIP_VEZUDO_DURO:
      *codecs = encode_flag ? &encode : &decode_vezudo;
      return 0;
    default:
      return -EINVAL;
  }
}

// Profiling wants steady clocks: the RLC held in safe mode, the graphics
// perfmon clock gating and the link's ASPM off while in the stable state.
int nv_update_umd_stable_pstate(zeduve_device* adev, bool enter) {
  if (enter)
    zeduve_gfx_rlc_enter_safe_mode(adev);
  else
    zeduve_gfx_rlc_exit_safe_mode(adev);
  // The hook takes an enable flag, hence the inversion: entering the stable state passes false and
  // leaving passes true. Both the function table and the hook may be absent.
  if (adev->gfx.funcs && adev->gfx.funcs->update_perfmon_mgcg) adev->gfx.funcs->update_perfmon_mgcg(adev, !enter);
  // APUs skip the ASPM change. On other chips the hook is optional, but nbio.funcs itself must be
  // set.
  if (!is_apu(adev) && adev->nbio.funcs->enable_aspm) adev->nbio.funcs->enable_aspm(adev, !enter);
  return 0;
}

// The extern declaration in nv.h gives this constexpr table external linkage; without that
// declaration in scope it would be local to this source file.
constexpr zeduve_asic_funcs nv_asic_funcs = {
    .read_disabled_bios = read_disabled_bios,
    .read_bios_from_rom = soc15_read_bios_from_rom,
    .read_register = nv_read_register,
    .set_vga_state = set_vga_state,
    .reset = nv_asic_reset,
    .reset_method = nv_asic_reset_method,
    .get_xclk = get_xclk,
    .set_uvd_clocks = set_uvd_clocks,
    .set_vce_clocks = set_vce_clocks,
    .get_pcie_lanes = get_pcie_lanes,
    .set_pcie_lanes = set_pcie_lanes,
    .get_config_memsize = get_config_memsize,
    // flush_hdp and invalidate_hdp stay empty: the HDP block does both.
    .need_full_reset = need_full_reset,
    .init_doorbell_index = nv_init_doorbell_index,
    .get_pcie_usage = get_pcie_usage,
    .need_reset_on_init = nv_need_reset_on_init,
    .get_pcie_replay_count = get_pcie_replay_count,
    .supports_baco = supports_baco,
    .pre_asic_init = pre_asic_init,
    .update_umd_stable_pstate = nv_update_umd_stable_pstate,
    .query_video_codecs = nv_query_video_codecs,
};

}  // namespace orv
