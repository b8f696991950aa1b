// The NBIO slots that several versions share, the doorbell-range encoding,
// and the device core's doorbell-interrupt entries.
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"


namespace orv {

using namespace regs;

// Encodes doorbell ranges, forwards two optional doorbell-interrupt calls to the chosen NBIO
// table, and supplies the slots that the per-version tables plug in. The encoder is pure: callers
// read a range register, pass the old value in and write the result back. The slots go through bif
// and bif_w for bus-interface registers and through the PCIe indirect accessors for gating and
// link configuration. The forwarding wrappers sit above the tables and the nbio slots below them,
// so the two halves do not call each other.
u32 nbio_doorbell_range_value(u32 old, bool use_doorbell, u32 index, u32 size) {
  // Only the size field is cleared here; the old offset stays in the register, and index and size
  // are ignored.
  if (!use_doorbell) return old & ~DOORBELL_RANGE_SIZE_MASK;
  // Each field is masked after its shift, so an index or size too wide for its field is cut
  // instead of spilling into neighbouring bits.
  return (old & NBIO_DOORBELL_RANGE_KEEP_MASK) | ((index << DOORBELL_RANGE_OFFSET_SHIFT) & DOORBELL_RANGE_OFFSET_MASK) |
         ((size << DOORBELL_RANGE_SIZE_SHIFT) & DOORBELL_RANGE_SIZE_MASK);
}

// The device core's BACO entry and exit reach the doorbell interrupt
// through these; a version without the slot does nothing.
void zeduve_nbio_enable_doorbell_interrupt(zeduve_device* adev, bool enable) {
  if (adev->nbio.funcs && adev->nbio.funcs->enable_doorbell_interrupt)
    adev->nbio.funcs->enable_doorbell_interrupt(adev, enable);
}
void zeduve_nbio_clear_doorbell_interrupt(zeduve_device* adev) {
  if (adev->nbio.funcs && adev->nbio.funcs->clear_doorbell_interrupt) adev->nbio.funcs->clear_doorbell_interrupt(adev);
}

namespace nbio {

u32 hdp_flush_req_offset(zeduve_device* adev) { return nbio_reg(adev, NBIO_SEG_BIF, nbio_mmGPU_HDP_FLUSH_REQ); }
u32 hdp_flush_done_offset(zeduve_device* adev) { return nbio_reg(adev, NBIO_SEG_BIF, nbio_mmGPU_HDP_FLUSH_DONE); }
u32 pcie_index_offset(zeduve_device* adev) { return nbio_reg(adev, NBIO_SEG_PCIE, nbio_mmPCIE_INDEX2); }
u32 pcie_data_offset(zeduve_device* adev) { return nbio_reg(adev, NBIO_SEG_PCIE, nbio_mmPCIE_DATA2); }

void mc_access_enable(zeduve_device* adev, bool enable) {
  bif_w(adev, nbio_mmBIF_FB_EN, enable ? BIF_FB_EN_READ_WRITE : 0);
}

u32 get_memsize(zeduve_device* adev) { return bif(adev, nbio_mmRCC_CONFIG_MEMSIZE); }

void enable_doorbell_aperture(zeduve_device* adev, bool enable) {
  const u32 v = bif(adev, nbio_mmRCC_DOORBELL_APER_EN);
  bif_w(adev, nbio_mmRCC_DOORBELL_APER_EN, (v & ~1u) | (enable ? 1u : 0u));
}

void enable_doorbell_selfring_aperture(zeduve_device* adev, bool enable) {
  if (enable) {
    // The 64-bit address is split in two: 0x120000000 gives low 0x20000000 and high 1. Both halves
    // go in before the enable, so the aperture is not switched on with a stale base.
    const u64 bus = adev->doorbell.base;
    bif_w(adev, nbio_mmSELFRING_BASE_LOW, static_cast<u32>(bus));
    bif_w(adev, nbio_mmSELFRING_BASE_HIGH, static_cast<u32>(bus >> 32));
    bif_w(adev, nbio_mmSELFRING_CNTL, SELFRING_CNTL_ENABLE);
  } else {
    bif_w(adev, nbio_mmSELFRING_CNTL, 0);
  }
}

void ih_control(zeduve_device* adev) {
  // The address is stored in 256-byte units, so 0x12345000 becomes 0x123450.
  bif_w(adev, nbio_mmINTERRUPT_CNTL2, static_cast<u32>(adev->dummy_page_addr >> 8));
  const u32 v = bif(adev, nbio_mmINTERRUPT_CNTL);
  bif_w(adev, nbio_mmINTERRUPT_CNTL, v & ~INTERRUPT_CNTL_CLEAR);
}

void remap_hdp_registers(zeduve_device* adev) {
  bif_w(adev, nbio_mmREMAP_HDP_MEM_FLUSH_CNTL, adev->rmmio_remap.reg_offset);
  bif_w(adev, nbio_mmREMAP_HDP_REG_FLUSH_CNTL, adev->rmmio_remap.reg_offset + 4);
}

void program_aspm_nothing(zeduve_device*) {}

void update_ls_pcie(zeduve_device* adev, bool enable) {
  // Without the support flag even an enable request clears the bits.
  soc15_update_bits_pcie(adev, pcie_PCIE_CNTL2, PCIE_CNTL2_LS_MASK, enable && (adev->cg_flags & CG_SUPPORT_BIF_LS));
}

void get_cg_pcie(zeduve_device* adev, u32* flags) {
  // Bits are only ORed in, so the caller decides the starting value.
  if (RREG32_PCIE(pcie_CPM_CONTROL) & 1u) *flags |= CG_SUPPORT_BIF_MGCG;
  if (RREG32_PCIE(pcie_PCIE_CNTL2) & (1u << 16)) *flags |= CG_SUPPORT_BIF_LS;
}

// Bit 28 is in both masks, so clearing must come before setting: 0x30000000 becomes 0x18000000.
void update_config_cntl_bits(u32* data) { *data = (*data & ~(3u << 28)) | (3u << 27); }

void init_config_cntl(zeduve_device* adev) {
  const u32 def = RREG32_PCIE(pcie_PCIE_CONFIG_CNTL);
  u32 data = def;
  update_config_cntl_bits(&data);
  if (def != data) WREG32_PCIE(pcie_PCIE_CONFIG_CNTL, data);
}

}  // namespace nbio

}  // namespace orv
