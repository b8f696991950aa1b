// NBIO 6.1 (ZEDA10, ZEDA12).
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"

namespace orv {

using namespace regs;

namespace {

// Fills the NBIO 6.1 table, mostly from shared slots, with its own revision read, doorbell ranges,
// clock gating and setup. The range functions choose a register and leave the read-modify-write to
// nbio::range.
u32 get_rev_id(zeduve_device* adev) {
  return (nbio::bif(adev, nbio_mmRCC_DEV0_EPF0_STRAP0_v6) & NBIO_STRAP0_REV_MASK) >> NBIO_STRAP0_REV_SHIFT;
}

void sdma_doorbell_range(zeduve_device* adev, int instance, bool use_doorbell, int index, int size) {
  // Any nonzero instance selects the SDMA1 register.
  nbio::range(adev, instance == 0 ? nbio_mmBIF_SDMA0_DOORBELL_RANGE : nbio_mmBIF_SDMA1_DOORBELL_RANGE, use_doorbell,
              static_cast<u32>(index), static_cast<u32>(size));
}

void ih_doorbell_range(zeduve_device* adev, bool use_doorbell, int index) {
  nbio::range(adev, nbio_mmBIF_IH_DOORBELL_RANGE, use_doorbell, static_cast<u32>(index), 6);
}

void update_mgcg(zeduve_device* adev, bool enable) {
  // Enable takes effect only with the support flag; without it the gating bits are cleared, where
  // NBIO 2.3 would leave them as they are.
  soc15_update_bits_pcie(adev, pcie_CPM_CONTROL, CPM_CONTROL_MGCG_v61,
                         enable && (adev->cg_flags & nbio::CG_SUPPORT_BIF_MGCG));
}

void init_registers(zeduve_device* adev) {
  // The shared configuration bits come first, then bit 8 of the CI control is set on top.
  nbio::init_config_cntl(adev);
  soc15_update_bits_pcie(adev, pcie_PCIE_CI_CNTL, 1u << 8, true);
}

}  // namespace

// There is no vcn_doorbell_range or clear_doorbell_interrupt here, so callers must test such slots
// before using them.
constexpr zeduve_nbio_funcs nbio_v6_1_funcs = {
    .get_hdp_flush_req_offset = nbio::hdp_flush_req_offset,
    .get_hdp_flush_done_offset = nbio::hdp_flush_done_offset,
    .get_pcie_index_offset = nbio::pcie_index_offset,
    .get_pcie_data_offset = nbio::pcie_data_offset,
    .get_rev_id = get_rev_id,
    .mc_access_enable = nbio::mc_access_enable,
    .get_memsize = nbio::get_memsize,
    .sdma_doorbell_range = sdma_doorbell_range,
    .enable_doorbell_aperture = nbio::enable_doorbell_aperture,
    .enable_doorbell_selfring_aperture = nbio::enable_doorbell_selfring_aperture,
    .ih_doorbell_range = ih_doorbell_range,
    .update_medium_grain_clock_gating = update_mgcg,
    .update_medium_grain_light_sleep = nbio::update_ls_pcie,
    .get_clockgating_state = nbio::get_cg_pcie,
    .ih_control = nbio::ih_control,
    .init_registers = init_registers,
    .remap_hdp_registers = nbio::remap_hdp_registers,
    .program_aspm = nbio::program_aspm_nothing,
};

}  // namespace orv
