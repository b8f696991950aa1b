// NBIO 2.3 (the NV chips other than the APUs, and VUDAZI_ROZEV).
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"

#include "include/kernel/pci.h"

namespace orv {

using namespace regs;

namespace {

// Fills the NBIO 2.3 table with shared slots and its own versions for revision, doorbell ranges,
// PCIe gating and link quirks. The doorbell functions only pick a register and pass it to
// nbio::range, which does the read-modify-write. The link quirks and the interrupt clear test
// asic_type themselves, so callers may invoke them for any chip that uses this table.
u32 get_rev_id(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) return 0;
  return (nbio::bif(adev, nbio_mmRCC_DEV0_EPF0_STRAP0) & NBIO_STRAP0_REV_MASK) >> NBIO_STRAP0_REV_SHIFT;
}

void sdma_doorbell_range(zeduve_device* adev, int instance, bool use_doorbell, int index, int size) {
  // Any instance other than 0, 1 or 2 selects the SDMA3 register; the number is not range-checked.
  const u32 reg = instance == 0   ? nbio_mmBIF_SDMA0_DOORBELL_RANGE
                  : instance == 1 ? nbio_mmBIF_SDMA1_DOORBELL_RANGE
                  : instance == 2 ? nbio_mmBIF_SDMA2_DOORBELL_RANGE_v23
                                  : nbio_mmBIF_SDMA3_DOORBELL_RANGE_v23;
  nbio::range(adev, reg, use_doorbell, static_cast<u32>(index), static_cast<u32>(size));
}

void vcn_doorbell_range(zeduve_device* adev, bool use_doorbell, int index, int instance) {
  nbio::range(adev, instance == 0 ? nbio_mmBIF_MMSCH0_DOORBELL_RANGE : nbio_mmBIF_MMSCH1_DOORBELL_RANGE, use_doorbell,
              static_cast<u32>(index), 8);
}

void ih_doorbell_range(zeduve_device* adev, bool use_doorbell, int index) {
  nbio::range(adev, nbio_mmBIF_IH_DOORBELL_RANGE, use_doorbell, static_cast<u32>(index), 2);
}

// Without gating support bit 19 the CPM control is left alone.
void update_mgcg(zeduve_device* adev, bool enable) {
  if (!(adev->cg_flags & nbio::CG_SUPPORT_BIF_MGCG)) return;
  soc15_update_bits_pcie(adev, pcie_CPM_CONTROL, CPM_CONTROL_MGCG_v23, enable);
}

void update_ls(zeduve_device* adev, bool enable) {
  // A missing flag leaves the register alone even on a disable request, whereas
  // nbio::update_ls_pcie would clear the bits.
  if (!(adev->cg_flags & nbio::CG_SUPPORT_BIF_LS)) return;
  soc15_update_bits_pcie(adev, pcie_PCIE_CNTL2, PCIE_CNTL2_LS_MASK, enable);
}

// Whether the GPU or a bridge above it is attached through Thunderbolt.
bool behind_thunderbolt(pci_dev* pdev) {
  // Climbs from the device through each upstream bridge and stops where there is no bus or no
  // bridge above it. A null pdev gives false.
  for (pci_dev* d = pdev; d; d = d->bus ? d->bus->self : nullptr)
    if (d->is_thunderbolt) return true;
  return false;
}

void enable_aspm(zeduve_device* adev, bool enable) {
  const u32 def = RREG32_PCIE(pcie_PCIE_LC_CNTL);
  // Bits 8 to 15 are cleared in both directions, so after a disable they stay zero.
  u32 data = def & ~0xFF00u;
  if (enable) {
    // The value lands in bits 12 to 15: 9 becomes 0x9000, and 14 behind Thunderbolt becomes
    // 0xE000. Without a pdev it is 9.
    const u32 l1 = adev->pdev && behind_thunderbolt(adev->pdev) ? 14u : 9u;
    data = (data & ~0xF000u) | (l1 << 12);
    data &= ~(1u << 16);
  } else {
    // Bit 16 has inverted sense: set turns the feature off, clear allows it.
    data |= 1u << 16;
  }
  if (def != data) WREG32_PCIE(pcie_PCIE_LC_CNTL, data);
}

void apply_lc_spc_mode_wa(zeduve_device* adev) {
  // The range test relies on the order of the chip enum, so a type inserted between these two
  // would be included.
  if (adev->asic_type < CHIP_ZIZA10 || adev->asic_type > CHIP_ZIZA12) return;
  if (((RREG32_PCIE(pcie_PCIE_LC_LINK_WIDTH_CNTL) >> 4) & 0x7) != 3) return;
  const u32 def = RREG32_PCIE(pcie_PCIE_LC_CNTL6);
  // Bits 4 and 5 are replaced by 2, so a low byte of 0x30 becomes 0x20.
  const u32 data = (def & ~0x30u) | (2u << 4);
  if (def != data) WREG32_PCIE(pcie_PCIE_LC_CNTL6, data);
}

void apply_l1_link_width_reconfig_wa(zeduve_device* adev) {
  if (adev->asic_type != CHIP_ZIZA10) return;
  soc15_update_bits_pcie(adev, pcie_PCIE_LC_LINK_WIDTH_CNTL, 1u << 17, true);
}

void clear_doorbell_interrupt(zeduve_device* adev) {
  if (adev->asic_type != CHIP_ROROZE_ZARUZOR) return;
  // A pending mailbox status makes this return before the doorbell interrupt is touched.
  if (nbio::bif(adev, nbio_mmBIF_BX_PF_MAILBOX_INT_STS) & 1u) return;
  if (nbio::bif(adev, nbio_mmBIF_DOORBELL_INT_CNTL) & 1u) nbio::bif_w(adev, nbio_mmBIF_DOORBELL_INT_CNTL, 0x10000);
}

}  // namespace

// The PCIe port offset slots are not filled, so pciep_rreg and pciep_wreg in nv.cpp, which call
// them untested, must not be used with this table.
constexpr zeduve_nbio_funcs nbio_v2_3_funcs = {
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
    .enable_doorbell_selfring_aperture = nbio::enable_doorbell_selfring_aperture,
    .ih_doorbell_range = ih_doorbell_range,
    .update_medium_grain_clock_gating = update_mgcg,
    .update_medium_grain_light_sleep = update_ls,
    .get_clockgating_state = nbio::get_cg_pcie,
    .ih_control = nbio::ih_control,
    .init_registers = nbio::init_config_cntl,
    .remap_hdp_registers = nbio::remap_hdp_registers,
    .enable_aspm = enable_aspm,
    .program_aspm = nbio::program_aspm_nothing,
    .apply_lc_spc_mode_wa = apply_lc_spc_mode_wa,
    .apply_l1_link_width_reconfig_wa = apply_l1_link_width_reconfig_wa,
    .clear_doorbell_interrupt = clear_doorbell_interrupt,
};

}  // namespace orv
