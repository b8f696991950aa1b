// NBIO 7.2 (VEROZUD, VEZUDO_DURO): the doorbell ranges, gating and setup
// registers sit in the PCIe-port space.
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"

namespace orv {

using namespace regs;

namespace {

// Fills the NBIO 7.2 table for two chips whose register offsets differ in places, with yc()
// choosing between them. The pp helpers turn a segment and offset into a register number and go
// through adev->pciep_rreg and pciep_wreg, which in turn ask this table for the port index and
// data offsets. Those two hooks must therefore be installed before the doorbell, gating or setup
// slots run. The revision and framebuffer-access slots use the ordinary bus-interface path
// instead.
bool yc(zeduve_device* adev) { return adev->asic_type == CHIP_VEZUDO_DURO; }

u32 pp(zeduve_device* adev, u32 seg, u32 off) { return nbio_reg(adev, seg, off); }
u32 pp_rd(zeduve_device* adev, u32 seg, u32 off) { return adev->pciep_rreg(adev, pp(adev, seg, off)); }
void pp_wr(zeduve_device* adev, u32 seg, u32 off, u32 v) { adev->pciep_wreg(adev, pp(adev, seg, off), v); }
void pp_update(zeduve_device* adev, u32 seg, u32 off, u32 bits, bool on) {
  const u32 def = pp_rd(adev, seg, off);
  // All of the given bits are set or cleared together, and an unchanged value is not written.
  const u32 data = on ? def | bits : def & ~bits;
  if (def != data) pp_wr(adev, seg, off, data);
}
void pp_range(zeduve_device* adev, u32 off, bool use_doorbell, u32 index, u32 size) {
  // The range registers are all in segment 3. Unlike pp_update, this writes even when the value is
  // unchanged.
  pp_wr(adev, 3, off, nbio_doorbell_range_value(pp_rd(adev, 3, off), use_doorbell, index, size));
}

// The accessors in nv.cpp call this slot and the next without a null test, so every port-space
// access depends on both.
u32 port_index_offset(zeduve_device* adev) { return nbio_reg(adev, NBIO_SEG_PORT, nbio_mmPCIE_PORT_INDEX); }
u32 port_data_offset(zeduve_device* adev) { return nbio_reg(adev, NBIO_SEG_PORT, nbio_mmPCIE_PORT_DATA); }

u32 get_rev_id(zeduve_device* adev) {
  const u32 reg = yc(adev) ? nbio_mmRCC_DEV0_EPF0_STRAP0_alt : nbio_mmRCC_DEV0_EPF0_STRAP0;
  return (nbio::bif(adev, reg) & NBIO_STRAP0_REV_MASK) >> NBIO_STRAP0_REV_SHIFT;
}

void mc_access_enable(zeduve_device* adev, bool enable) {
  nbio::bif_w(adev, yc(adev) ? nbio_mmBIF_FB_EN_alt : nbio_mmBIF_FB_EN, enable ? BIF_FB_EN_READ_WRITE : 0);
}

void sdma_doorbell_range(zeduve_device* adev, int, bool use_doorbell, int index, int size) {
  // The instance is ignored: one register serves SDMA, matching the single engine that
  // sdma_instances in nv.cpp gives both chips.
  pp_range(adev, pp_SDMA_DOORBELL_RANGE_v72, use_doorbell, static_cast<u32>(index), static_cast<u32>(size));
}
void vcn_doorbell_range(zeduve_device* adev, bool use_doorbell, int index, int) {
  // Every VCN instance shares this register, with a fixed size of 8.
  pp_range(adev, pp_VCN_DOORBELL_RANGE_v72, use_doorbell, static_cast<u32>(index), 8);
}
void ih_doorbell_range(zeduve_device* adev, bool use_doorbell, int index) {
  pp_range(adev, pp_IH_DOORBELL_RANGE_v72, use_doorbell, static_cast<u32>(index), 2);
}

void update_mgcg(zeduve_device* adev, bool enable) {
  // Without the support flag an enable request clears the gating bits.
  pp_update(adev, 5, pp_CPM_CONTROL_v72, CPM_CONTROL_MGCG_v23, enable && (adev->cg_flags & nbio::CG_SUPPORT_BIF_MGCG));
}

void update_ls(zeduve_device* adev, bool enable) {
  const bool on = enable && (adev->cg_flags & nbio::CG_SUPPORT_BIF_LS);
  if (!yc(adev)) {
    // On this chip one register holds the whole light-sleep mask, so the second register below is
    // not touched.
    pp_update(adev, 5, pp_PCIE_CNTL2_v72, PCIE_CNTL2_LS_MASK, on);
    return;
  }
  // Bit 16 cleared, then set again only when gating is on; one write at most.
  const u32 def = pp_rd(adev, 5, pp_PCIE_CNTL2_v72);
  u32 data = def & ~(1u << 16);
  if (on) data |= 1u << 16;
  if (def != data) pp_wr(adev, 5, pp_PCIE_CNTL2_v72, data);
  // Bits 0 and 3 of the transmit power control follow the same decision, in a separate read and
  // write.
  pp_update(adev, 5, pp_PCIE_TX_POWER_CTRL_v72, (1u << 0) | (1u << 3), on);
}

void get_cg(zeduve_device* adev, u32* flags) {
  // Only one bit per feature is sampled, although switching gating may change several; the flags
  // are ORed into the caller's value.
  if (pp_rd(adev, 5, pp_CPM_CONTROL_v72) & 1u) *flags |= nbio::CG_SUPPORT_BIF_MGCG;
  if (pp_rd(adev, 5, pp_PCIE_CNTL2_v72) & (1u << 16)) *flags |= nbio::CG_SUPPORT_BIF_LS;
}

void init_registers(zeduve_device* adev) {
  // The two chips keep this register at different offsets, but the bits changed are the same.
  const u32 off = yc(adev) ? pp_PCIE_CONFIG_CNTL_v72_yc : pp_PCIE_CONFIG_CNTL_v72;
  const u32 def = pp_rd(adev, 5, off);
  u32 data = def;
  nbio::update_config_cntl_bits(&data);
  if (def != data) pp_wr(adev, 5, off, data);
}

}  // namespace

constexpr zeduve_nbio_funcs nbio_v7_2_funcs = {
    .get_hdp_flush_req_offset = nbio::hdp_flush_req_offset,
    .get_hdp_flush_done_offset = nbio::hdp_flush_done_offset,
    .get_pcie_index_offset = nbio::pcie_index_offset,
    .get_pcie_data_offset = nbio::pcie_data_offset,
    .get_pcie_port_index_offset = port_index_offset,
    .get_pcie_port_data_offset = port_data_offset,
    .get_rev_id = get_rev_id,
    .mc_access_enable = mc_access_enable,
    .get_memsize = nbio::get_memsize,
    .sdma_doorbell_range = sdma_doorbell_range,
    .vcn_doorbell_range = vcn_doorbell_range,
    .enable_doorbell_aperture = nbio::enable_doorbell_aperture,
    .enable_doorbell_selfring_aperture = nbio::enable_doorbell_selfring_aperture,
    .ih_doorbell_range = ih_doorbell_range,
    .update_medium_grain_clock_gating = update_mgcg,
    .update_medium_grain_light_sleep = update_ls,
    .get_clockgating_state = get_cg,
    .ih_control = nbio::ih_control,
    .init_registers = init_registers,
    .remap_hdp_registers = nbio::remap_hdp_registers,
};

}  // namespace orv
