// NBIO 7.0 (the SOC15 APUs DADED and VAZEZI).
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"

namespace orv {

using namespace regs;

namespace {

// Fills the NBIO 7.0 table, replacing the shared slots where this version differs. Clock gating
// spans two register spaces: one PCIe indirect register and two system hub registers reached
// through an index/data pair. Slots with nothing to do get empty functions, so callers can invoke
// them without a null test.
u32 get_rev_id(zeduve_device* adev) {
  return (nbio::bif(adev, nbio_mmRCC_DEV0_EPF0_STRAP0_v6) & NBIO_STRAP0_REV_MASK) >> NBIO_STRAP0_REV_SHIFT;
}

void sdma_doorbell_range(zeduve_device* adev, int instance, bool use_doorbell, int index, int size) {
  // Any nonzero instance selects the SDMA1 register.
  nbio::range(adev, instance == 0 ? nbio_mmBIF_SDMA0_DOORBELL_RANGE : nbio_mmBIF_SDMA1_DOORBELL_RANGE, use_doorbell,
              static_cast<u32>(index), static_cast<u32>(size));
}

void vcn_doorbell_range(zeduve_device* adev, bool use_doorbell, int index, int) {
  // The instance argument is ignored because a single range register is used; the size is fixed at
  // 8.
  nbio::range(adev, nbio_mmBIF_MMSCH0_DOORBELL_RANGE, use_doorbell, static_cast<u32>(index), 8);
}

void ih_doorbell_range(zeduve_device* adev, bool use_doorbell, int index) {
  nbio::range(adev, nbio_mmBIF_IH_DOORBELL_RANGE, use_doorbell, static_cast<u32>(index), 2);
}

// The self-ring aperture does not exist on this version.
void selfring_nothing(zeduve_device*, bool) {}

// The system hub's indirect registers, through its index/data pair.
u32 syshub_read(zeduve_device* adev, u32 reg) {
  // The index must be written first, since it selects which hub register the data register then
  // stands for.
  nbio::wr(adev, NBIO_SEG_PCIE, nbio_mmSYSHUB_INDEX, reg);
  return nbio::rd(adev, NBIO_SEG_PCIE, nbio_mmSYSHUB_DATA);
}
void syshub_write(zeduve_device* adev, u32 reg, u32 v) {
  nbio::wr(adev, NBIO_SEG_PCIE, nbio_mmSYSHUB_INDEX, reg);
  nbio::wr(adev, NBIO_SEG_PCIE, nbio_mmSYSHUB_DATA, v);
}

void update_mgcg(zeduve_device* adev, bool enable) {
  // One decision drives all three registers, so a missing support flag turns gating off
  // everywhere.
  const bool on = enable && (adev->cg_flags & nbio::CG_SUPPORT_BIF_MGCG);
  soc15_update_bits_pcie(adev, pcie_NBIF_MGCG_CTRL_LCLK, 1u, on);
  static constexpr u32 syshub_regs[] = {syshub_DS_CTRL_SOCCLK, syshub_DS_CTRL_SHUBCLK};
  for (u32 reg : syshub_regs) {
    const u32 def = syshub_read(adev, reg);
    // Only bit 0 changes: 0x10 becomes 0x11 when on. If it already has the wanted value, the write
    // and its index step are skipped.
    const u32 data = on ? def | 1u : def & ~1u;
    if (def != data) syshub_write(adev, reg, data);
  }
}

void init_registers_nothing(zeduve_device*) {}

}  // namespace

// The workaround and program_aspm slots are left out, so callers must test them.
constexpr zeduve_nbio_funcs nbio_v7_0_funcs = {
    .get_hdp_flush_req_offset = nbio::hdp_flush_req_offset,
    .get_hdp_flush_done_offset = nbio::hdp_flush_done_offset,
    .get_pcie_index_offset = nbio::pcie_index_offset,
    .get_pcie_data_offset = nbio::pcie_data_offset,
    .get_rev_id = get_rev_id,
    .mc_access_enable = nbio::mc_access_enable,
    .get_memsize = nbio::get_memsize,
    .sdma_doorbell_range = sdma_doorbell_range,
    .vcn_doorbell_range = vcn_doorbell_range,
    .enable_doorbell_aperture = nbio::enable_doorbell_aperture,
    .enable_doorbell_selfring_aperture = selfring_nothing,
    .ih_doorbell_range = ih_doorbell_range,
    .update_medium_grain_clock_gating = update_mgcg,
    .update_medium_grain_light_sleep = nbio::update_ls_pcie,
    .get_clockgating_state = nbio::get_cg_pcie,
    .ih_control = nbio::ih_control,
    .init_registers = init_registers_nothing,
    .remap_hdp_registers = nbio::remap_hdp_registers,
};

}  // namespace orv
