// The memory controller of the CIK family and of Ruzor (GMC 7).  It runs the
// shared legacy code of gmc_legacy.h and differs from GMC 8 where this file
// says: its MC firmware names, the six-fault masks (no execute fault), no
// executable GART or mapping pages, the IH VMID lookup at 0xF50, no SR-IOV
// paths, a one-step soft reset, Razozo's VM bypass and the MC, BIF and HDP
// clock gating.
#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"

#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

using namespace regs;

namespace {

// Selects the v7 branches of the shared helpers and instantiates the fault source below, which
// needs it at compile time.
constexpr gmc_legacy_gen kGen = gmc_legacy_gen::v7;

bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }

// Ruzor's two golden lists, applied in this order.
constexpr u32 golden_ruzor_mc[] = {0x82A, 0xFFFFFFFF, 0x104};
// Four triples of register, mask and value, 12 words in all, for four consecutive registers.
constexpr u32 golden_ruzor_prt[] = {0x52C, 0x0FFFFFFF, 0x0FFFFFFF, 0x52D, 0x0FFFFFFF, 0x0FFFFFFF,
                                    0x52E, 0x0FFFFFFF, 0x0FFFFFFF, 0x52F, 0x0FFFFFFF, 0x0FFFFFFF};

void init_golden_registers(zeduve_device* adev) {
  if (adev->asic_type != CHIP_RUZOR) return;
  // The length is passed in 32-bit words, not in triples: 3 for the first list and 12 for the
  // second.
  zeduve_device_program_register_sequence(adev, golden_ruzor_mc, sizeof(golden_ruzor_mc) / 4);
  zeduve_device_program_register_sequence(adev, golden_ruzor_prt, sizeof(golden_ruzor_prt) / 4);
}

int init_microcode(zeduve_device* adev) {
  const char* chip = nullptr;
  switch (adev->asic_type) {
    case CHIP_ZUVADIV: chip = "zuvadiv"; break;
    case CHIP_VURURI: chip = "vururi"; break;
    case CHIP_RUZOR: chip = "ruzor"; break;
    // These chips leave mc_fw null. Hardware init decides by the APU flag and not by the chip, so
    // the flag must be set for them; otherwise the upload would fail with -EINVAL on the null
    // image.
    case CHIP_RAZOZO: case CHIP_VAVUZI: case CHIP_ZODUDEV: return 0;
    default: BUG();
  }
  return gmc_legacy_load_mc_fw(adev, chip, "cik_mc", "Failed to load mc firmware!");
}

// ---- GMC operations ---------------------------------------------------------------

void gmc_v7_0_emit_pasid_mapping(zeduve_ring* ring, u32 vmid, u32 pasid) {
  // The table has one register per VMID, so VMID 3 lands at the base plus 3. The write goes
  // through the ring and so keeps its place among the ring's other commands.
  ring->funcs->emit_wreg(ring, mmIH_VMID_0_LUT_CIK + vmid, pasid);
}

// 0x7F switches seven control bits, where GMC 6 passes 0xF for four.
void gmc_v7_0_set_prt(zeduve_device* adev, bool enable) { gmc_legacy_set_prt(adev, enable, 0x7F); }

// Nothing is taken from the mapping: executable and PRT are both cleared.
void gmc_v7_0_get_vm_pte(zeduve_device*, zeduve_bo_va_mapping*, u64* flags) {
  *flags &= ~(ZEDUVE_PTE_EXECUTABLE | ZEDUVE_PTE_PRT);
}

constexpr auto gmc_v7_0_flush_gpu_tlb = gmc_legacy_flush_gpu_tlb;
constexpr auto gmc_v7_0_flush_gpu_tlb_pasid = gmc_legacy_flush_gpu_tlb_pasid;
constexpr auto gmc_v7_0_emit_flush_gpu_tlb = gmc_legacy_emit_flush_gpu_tlb;
constexpr auto gmc_v7_0_get_vm_pde = gmc_legacy_get_vm_pde;
constexpr auto gmc_v7_0_get_vbios_fb_size = gmc_legacy_get_vbios_fb_size;

constexpr zeduve_gmc_funcs gmc_v7_0_gmc_funcs = {
    .flush_gpu_tlb = gmc_v7_0_flush_gpu_tlb,
    .flush_gpu_tlb_pasid = gmc_v7_0_flush_gpu_tlb_pasid,
    .emit_flush_gpu_tlb = gmc_v7_0_emit_flush_gpu_tlb,
    .emit_pasid_mapping = gmc_v7_0_emit_pasid_mapping,
    .set_prt = gmc_v7_0_set_prt,
    .map_mtype = nullptr,
    .get_vm_pde = gmc_v7_0_get_vm_pde,
    .get_vm_pte = gmc_v7_0_get_vm_pte,
    .get_vbios_fb_size = gmc_v7_0_get_vbios_fb_size,
};

constexpr auto gmc_v7_0_vm_fault_interrupt_state = gmc_legacy_fault_src<kGen>::state;
constexpr auto gmc_v7_0_process_interrupt = gmc_legacy_fault_src<kGen>::process;
constexpr zeduve_irq_src_funcs gmc_v7_0_irq_funcs = {
    .set = gmc_v7_0_vm_fault_interrupt_state,
    .process = gmc_v7_0_process_interrupt,
};
constexpr const zeduve_irq_src_funcs* vm_fault_funcs = &gmc_v7_0_irq_funcs;

// ---- IP hooks --------------------------------------------------------------------------

int gmc_v7_0_early_init(zeduve_device* adev) {
  // True fills in the shared and private aperture ranges that compute uses.
  gmc_legacy_early_init(adev, &gmc_v7_0_gmc_funcs, vm_fault_funcs, true);
  return 0;
}

int gmc_v7_0_sw_init(zeduve_device* adev) {
  gmc_legacy_sw_params p;
  p.gen = kGen;
  // With true, memory code 6 is reported as type 6 instead of being turned into 0.
  p.vram_type = is_apu(adev) ? 0 : gmc_legacy_vram_type(RREG32(mmMC_SEQ_MISC0), true);
  p.init_microcode = init_microcode;
  // 256 MB for Ruzor and 1 GB for the others, used only when the zeduve_gart_size setting is -1.
  p.default_gart_size = adev->asic_type == CHIP_RUZOR ? 256ull << 20 : 1024ull << 20;
  return gmc_legacy_sw_init(adev, p);
}

int gmc_v7_0_hw_init(zeduve_device* adev) {
  // The golden values go in before the controller is programmed, so the later steps work on top of
  // them. On chips other than Ruzor this call does nothing.
  init_golden_registers(adev);
  gmc_legacy_mc_program(adev, kGen);
  if (!is_apu(adev)) {
    // An image that software init did not load makes this fail with -EINVAL, which ends the
    // hardware init before the GART is enabled.
    const int r = gmc_legacy_mc_load_microcode(adev, false);
    if (r) {
      DRM_ERROR("Failed to load MC firmware!\n");
      return r;
    }
  }
  return gmc_legacy_gart_enable(adev, kGen);
}

int gmc_v7_0_hw_fini(zeduve_device* adev) { return gmc_legacy_hw_fini(adev, kGen); }
// Suspend and hardware fini are one function, so resume repeats the complete hardware init, golden
// registers included.
constexpr auto gmc_v7_0_suspend = gmc_v7_0_hw_fini;
int gmc_v7_0_resume(zeduve_device* adev) { return gmc_legacy_resume(adev, gmc_v7_0_hw_init); }

bool gmc_v7_0_is_idle(zeduve_device* adev) { return gmc_legacy_is_idle(adev); }
int gmc_v7_0_wait_for_idle(zeduve_device* adev) { return gmc_legacy_wait_for_idle(adev, SRBM_STATUS_GMC7_IDLE_MASK); }

// Gating: MC medium grain and light sleep on a dGPU, the PCIe memories'
// light sleep, HDP medium grain and HDP light sleep.
int gmc_v7_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  const bool gate = state == DOV_CG_STATE_GATE;
  const u32 cg = adev->cg_flags;
  // The call is made for ungating too, since that is what clears the gating bits again.
  if (!is_apu(adev)) gmc_legacy_mc_clockgating(adev, gate);
  // The mask is 0xF0000, bits 16 to 19, which are switched together.
  constexpr u32 pcie_ls = 0xFu << 16;   // slave, master, replay memories; aggressive slave sleep
  const u32 p = adev->pcie_rreg(adev, ixPCIE_CNTL2);
  // Both the request and the device's support flag are needed to set the bits; in the other cases
  // they are cleared. A value of 0x1 becomes 0xF0001 when gating and goes back to 0x1 when
  // ungating.
  const u32 pn = gate && (cg & nbio::CG_SUPPORT_BIF_LS) ? p | pcie_ls : p & ~pcie_ls;
  // The register is reached through the PCIe accessors and is written only if the value changes.
  if (pn != p) adev->pcie_wreg(adev, ixPCIE_CNTL2, pn);
  const u32 h = RREG32(mmHDP_HOST_PATH_CNTL);
  // Bit 23 works the other way round from the light sleep bits: clearing it allows the gating and
  // setting it turns the gating off. Ungating therefore sets the bit.
  WREG32(mmHDP_HOST_PATH_CNTL, gate && (cg & ZEDUVE_CG_SUPPORT_HDP_MGCG) ? h & ~(1u << 23) : h | 1u << 23);
  const u32 m = RREG32(mmHDP_MEM_POWER_LS);
  // Here a set bit 0 means light sleep is on, so the two branches are swapped against the line for
  // bit 23.
  WREG32(mmHDP_MEM_POWER_LS, gate && (cg & ZEDUVE_CG_SUPPORT_HDP_LS) ? m | 1u : m & ~1u);
  return 0;
}
// Either state is accepted and reported as success without touching a register.
int gmc_v7_0_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

constexpr auto gmc_v7_0_late_init = gmc_legacy_late_init;
constexpr auto gmc_v7_0_sw_fini = gmc_legacy_sw_fini;
constexpr auto gmc_v7_0_soft_reset = gmc_legacy_soft_reset;

constexpr zeduve_ip_funcs gmc_v7_0_ip_funcs = {
    .name = "gmc_v7_0",
    .early_init = gmc_v7_0_early_init,
    .late_init = gmc_v7_0_late_init,
    .sw_init = gmc_v7_0_sw_init,
    .sw_fini = gmc_v7_0_sw_fini,
    .hw_init = gmc_v7_0_hw_init,
    .hw_fini = gmc_v7_0_hw_fini,
    .suspend = gmc_v7_0_suspend,
    .resume = gmc_v7_0_resume,
    .is_idle = gmc_v7_0_is_idle,
    .wait_for_idle = gmc_v7_0_wait_for_idle,
    .soft_reset = gmc_v7_0_soft_reset,
    .set_clockgating_state = gmc_v7_0_set_clockgating_state,
    .set_powergating_state = gmc_v7_0_set_powergating_state,
};

}  // namespace

constexpr zeduve_ip_block_version gmc_v7_0_ip_block = {DOV_IP_BLOCK_TYPE_GMC, 7, 0, 0, &gmc_v7_0_ip_funcs};
// Version 7.4 shares the hook table of 7.0; differences between chips are decided by asic_type
// inside the hooks.
constexpr zeduve_ip_block_version gmc_v7_4_ip_block = {DOV_IP_BLOCK_TYPE_GMC, 7, 4, 0, &gmc_v7_0_ip_funcs};

}  // namespace orv
