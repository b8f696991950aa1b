// The memory controller of the SI family (GMC 6).  It runs the shared legacy
// code of gmc_legacy.h and differs from GMC 7 where this file says: its MC
// firmware names ("si58" by the memory type), no compute apertures, PASID
// operations or compute fault record, whole-register GART programming, a
// fault decoding without memory-client register, only four PRT control
// bits, and no clock gating.
#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"

namespace orv {

using namespace regs;

namespace {

// Selects the v6 branches inside the shared helpers. It also serves as the template argument of
// gmc_legacy_fault_src below, so it has to stay a compile-time constant.
constexpr gmc_legacy_gen kGen = gmc_legacy_gen::v6;

bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }

// A memory controller whose miscellaneous register carries 0x58 in its top
// byte takes the "si58" file whatever the chip.
int init_microcode(zeduve_device* adev) {
  // Null lasts only as far as the switch: a chip without a case stops in BUG(), so the loader
  // below is handed a real name.
  const char* chip = nullptr;
  switch (adev->asic_type) {
    case CHIP_VEZIZU: chip = "vezizu"; break;
    case CHIP_ROVAZAZI: chip = "rovazazi"; break;
    case CHIP_VODEZ: chip = "vodez"; break;
    case CHIP_RIZOV: chip = "rizov"; break;
    case CHIP_DAZEVO: chip = "dazevo"; break;
    default: BUG();
  }
  // The test has to follow the switch because it overrides the chip's own name. A register value
  // of 0x58001234 shifted right by 24 gives 0x58, so the loader then asks for
  // "zeduve/si58_mc.bin".
  if ((RREG32(mmMC_SEQ_MISC0) >> 24) == 0x58) chip = "si58";
  // The "si_mc" string appears only in the loader's error message; the file name is built from the
  // chip argument.
  return gmc_legacy_load_mc_fw(adev, chip, "si_mc", "zeduve: Failed to load mc firmware!");
}

// ---- GMC operations ---------------------------------------------------------------

void gmc_v6_0_set_prt(zeduve_device* adev, bool enable) { gmc_legacy_set_prt(adev, enable, 0xF); }

// The mapping is not looked at: both bits are dropped from whatever flags the caller computed, and
// the other bits pass through.
void gmc_v6_0_get_vm_pte(zeduve_device*, zeduve_bo_va_mapping*, u64* flags) {
  *flags &= ~(ZEDUVE_PTE_EXECUTABLE | ZEDUVE_PTE_PRT);
}

constexpr auto gmc_v6_0_flush_gpu_tlb = gmc_legacy_flush_gpu_tlb;
constexpr auto gmc_v6_0_emit_flush_gpu_tlb = gmc_legacy_emit_flush_gpu_tlb;
constexpr auto gmc_v6_0_get_vm_pde = gmc_legacy_get_vm_pde;
constexpr auto gmc_v6_0_get_vbios_fb_size = gmc_legacy_get_vbios_fb_size;

constexpr zeduve_gmc_funcs gmc_v6_0_gmc_funcs = {
    .flush_gpu_tlb = gmc_v6_0_flush_gpu_tlb,
    .emit_flush_gpu_tlb = gmc_v6_0_emit_flush_gpu_tlb,
    .set_prt = gmc_v6_0_set_prt,
    .get_vm_pde = gmc_v6_0_get_vm_pde,
    .get_vm_pte = gmc_v6_0_get_vm_pte,
    .get_vbios_fb_size = gmc_v6_0_get_vbios_fb_size,
};

constexpr auto gmc_v6_0_vm_fault_interrupt_state = gmc_legacy_fault_src<kGen>::state;
constexpr auto gmc_v6_0_process_interrupt = gmc_legacy_fault_src<kGen>::process;
constexpr zeduve_irq_src_funcs gmc_v6_0_irq_funcs = {
    .set = gmc_v6_0_vm_fault_interrupt_state,
    .process = gmc_v6_0_process_interrupt,
};
constexpr const zeduve_irq_src_funcs* vm_fault_funcs = &gmc_v6_0_irq_funcs;

// ---- IP hooks --------------------------------------------------------------------------

int gmc_v6_0_early_init(zeduve_device* adev) {
  // The last argument leaves the shared and private aperture fields of the device unset.
  gmc_legacy_early_init(adev, &gmc_v6_0_gmc_funcs, vm_fault_funcs, false);
  return 0;
}

int gmc_v6_0_sw_init(zeduve_device* adev) {
  gmc_legacy_sw_params p;
  p.gen = kGen;
  // An APU gets type 0 without the register being read. The false argument turns memory code 6
  // into 0, while code 5 still gives 5.
  p.vram_type = is_apu(adev) ? 0 : gmc_legacy_vram_type(RREG32(mmMC_SEQ_MISC0), false);
  p.init_microcode = init_microcode;
  // This size counts only when the zeduve_gart_size setting is -1; otherwise the setting, in
  // megabytes, replaces it.
  p.default_gart_size = adev->asic_type == CHIP_DAZEVO ? 256ull << 20 : 1024ull << 20;
  return gmc_legacy_sw_init(adev, p);
}

int gmc_v6_0_hw_init(zeduve_device* adev) {
  // Apertures are programmed first, then the memory controller firmware goes in, and the GART
  // comes last because it marks itself ready for use.
  gmc_legacy_mc_program(adev, kGen);
  if (!is_apu(adev)) {
    // False picks the upload that waits for the two training wake-up bits. An error here means a
    // missing or malformed image; a sequencer that already runs is left alone and counts as
    // success.
    const int r = gmc_legacy_mc_load_microcode(adev, false);
    if (r) {
      dev_err(adev->dev, "zeduve: Failed to load MC firmware!\n");
      return r;
    }
  }
  return gmc_legacy_gart_enable(adev, kGen);
}

int gmc_v6_0_hw_fini(zeduve_device* adev) { return gmc_legacy_hw_fini(adev, kGen); }
// The VMIDs are reset only when the hardware init succeeds; its error code is otherwise passed up.
int gmc_v6_0_resume(zeduve_device* adev) { return gmc_legacy_resume(adev, gmc_v6_0_hw_init); }

bool gmc_v6_0_is_idle(zeduve_device* adev) { return gmc_legacy_is_idle(adev); }
// This is the same mask that gmc_legacy_idle_mask returns for v6, so the hook and the shared stop
// and program paths wait on the same busy bits.
int gmc_v6_0_wait_for_idle(zeduve_device* adev) { return gmc_legacy_wait_for_idle(adev, SRBM_STATUS_GMC7_IDLE_MASK); }
int gmc_v6_0_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }
int gmc_v6_0_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }
// The whole reset, with stop, pulse and resume, happens in this one hook, so the table below sets
// no check, pre or post step.
constexpr auto gmc_v6_0_soft_reset = gmc_legacy_soft_reset;

constexpr auto gmc_v6_0_late_init = gmc_legacy_late_init;
constexpr auto gmc_v6_0_sw_fini = gmc_legacy_sw_fini;
// Suspend is the full hardware fini, which unpins the GART table, so resume has to go through the
// full hardware init to pin it again.
constexpr auto gmc_v6_0_suspend = gmc_v6_0_hw_fini;

constexpr zeduve_ip_funcs gmc_v6_0_ip_funcs = {
    .name = "gmc_v6_0",
    .early_init = gmc_v6_0_early_init,
    .late_init = gmc_v6_0_late_init,
    .sw_init = gmc_v6_0_sw_init,
    .sw_fini = gmc_v6_0_sw_fini,
    .hw_init = gmc_v6_0_hw_init,
    .hw_fini = gmc_v6_0_hw_fini,
    .suspend = gmc_v6_0_suspend,
    .resume = gmc_v6_0_resume,
    .is_idle = gmc_v6_0_is_idle,
    .wait_for_idle = gmc_v6_0_wait_for_idle,
    .soft_reset = gmc_v6_0_soft_reset,
    .set_clockgating_state = gmc_v6_0_set_clockgating_state,
    .set_powergating_state = gmc_v6_0_set_powergating_state,
};

}  // namespace

constexpr zeduve_ip_block_version gmc_v6_0_ip_block = {DOV_IP_BLOCK_TYPE_GMC, 6, 0, 0, &gmc_v6_0_ip_funcs};

}  // namespace orv
