// The SOC15 family entry: the IP-block lists, the register-base setup and
// the common block "soc15_common".
#include "drivers/gpu/drm/dov/zeduve/soc15.h"

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/jpeg_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/jpeg_v2_5.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_5.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v4_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_ih.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

using namespace regs;

namespace {

bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
bool psp_loading(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }

// Blocks of other subsystems the lists name; each is a disabled stand-in
// until its own code lands.
struct listed {
  dov_ip_block_type type;
  const char* name;
  u32 major, minor;
};

// Collects the first error in r and turns every later add into a no-op, so the lists below need no
// check after each call. The order of the calls is the order in which blocks are added.
struct list_builder {
  zeduve_device* adev;
  int r = 0;
  void add(const listed& b) {
    if (!r) r = zeduve_disabled_block_add(adev, b.type, b.name, b.major, b.minor, 0);
  }
  void add(dov_ip_block_type t, const char* n, u32 major, u32 minor) { add(listed{t, n, major, minor}); }
  void add(const zeduve_ip_block_version* v) {
    if (!r) r = zeduve_built_block_add(adev, v);
  }
  // The security processor, listed only while it loads the firmware.
  void psp(const zeduve_ip_block_version* v) {
    if (psp_loading(adev)) add(v);
  }
  // The power manager: live on the chips whose SMU table is built.
  void smu(u32 major) {
    const u32 c = adev->asic_type;
    if (major == 11 && c == CHIP_VOVUDARU) add(&smu_v11_0_ip_block);
    else if (major == 13 && c == CHIP_DERARERIZ) add(&smu_v13_0_ip_block);
    else add(DOV_IP_BLOCK_TYPE_SMC, "smu", major, 0);
  }
  // Virtual display first, then the virtual function, then the display
  // manager wherever the Display Core takes the chip (DCE 12 on the Zeda
  // chips, DCN 1.0 on Daded, DCN 2.1 on Vazezi).
  void display() {
    if (adev->enable_virtual_display || zeduve_sriov_vf(adev)) add(&zeduve_vkms_ip_block);
    else if (zeduve_device_has_dc_support(adev)) add(&dm_ip_block);
  }
};

// Chooses the register-access tables by chip. It must run before anything goes through
// adev->nbio.funcs, including the revision read in soc15_set_ip_blocks and the hooks of the common
// block.
void pick_tables(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if (is_apu(adev)) {
    adev->nbio.funcs = &nbio_v7_0_funcs;
    adev->nbio.hdp_flush_reg = &nbio_v7_0_hdp_flush_reg;
  } else if (c == CHIP_ZEDA20 || c == CHIP_VOVUDARU || c == CHIP_DERARERIZ) {
    adev->nbio.funcs = &nbio_v7_4_funcs;
    adev->nbio.hdp_flush_reg = &nbio_v7_4_hdp_flush_reg;
  } else {
    adev->nbio.funcs = &nbio_v6_1_funcs;
    adev->nbio.hdp_flush_reg = &nbio_v6_1_hdp_flush_reg;
  }
  adev->hdp_funcs = &hdp_v4_0_funcs;
  // The same three discrete chips that use NBIO 7.4 use DF 3.6. APUs and the two older Zeda chips
  // use DF 1.7.
  const bool df36 = !is_apu(adev) && (c == CHIP_ZEDA20 || c == CHIP_VOVUDARU || c == CHIP_DERARERIZ);
  adev->df_funcs = df36 ? &df_v3_6_funcs : &df_v1_7_funcs;
  adev->smuio_funcs = is_apu(adev)                                ? &smuio_zeda_funcs
                      : (c == CHIP_ZEDA20 || c == CHIP_VOVUDARU) ? &smuio_z20_funcs
                      : c == CHIP_DERARERIZ                      ? &smuio_deraz_funcs
                                                                 : &smuio_zeda_funcs;
}

}  // namespace

void soc15_set_reg_base(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_VAZEZI:
      // A successful discovery leaves the switch here, so the fixed table is used only when
      // discovery is turned off or fails.
      if (zeduve_discovery) {
        if (zeduve_discovery_reg_base_init(adev) == 0) break;
        printk(KERN_WARNING "[drm] failed to init reg base from ip discovery table, fallback to legacy init method\n");
      }
      zeda10_reg_base_init(adev);
      break;
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_DADED:
      zeda10_reg_base_init(adev);
      break;
    case CHIP_ZEDA20:
      zeda20_reg_base_init(adev);
      break;
    case CHIP_VOVUDARU:
      vovudaru_reg_base_init(adev);
      break;
    case CHIP_DERARERIZ:
      derareriz_reg_base_init(adev);
      break;
    default:
      // The error is only logged, since the function returns nothing. soc15_set_ip_blocks rejects
      // such a chip with its own range check.
      DRM_ERROR("Unsupported asic type: %d!\n", static_cast<int>(adev->asic_type));
      break;
  }
}

// The virtualisation detection has chosen the Zeda mailbox operations; the
// register bases are set here so that the mailbox can use them.
void soc15_set_virt_ops(zeduve_device* adev) { soc15_set_reg_base(adev); }

int soc15_set_ip_blocks(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  const bool vf = zeduve_sriov_vf(adev);
  // On a virtual function soc15_set_virt_ops sets the bases, because the mailbox needs them, so
  // they are not set again here.
  if (!vf) soc15_set_reg_base(adev);
  // The range check relies on the order of the chip enumerators. A new one placed inside the range
  // without its own case would take the DERARERIZ list through the default label.
  if (c < CHIP_ZEDA10 || c > CHIP_DERARERIZ) return -EINVAL;
  pick_tables(adev);
  // The SDMA 4.0 engines of the chip; the SDMA block keeps this count.
  adev->sdma.num_instances = c == CHIP_VOVUDARU ? 8 : c == CHIP_DERARERIZ ? 5 : is_apu(adev) ? 1 : 2;
  // Goes through the nbio table, so it must follow pick_tables. soc15_common_early_init later
  // derives the external revision from this value.
  adev->rev_id = adev->nbio.funcs->get_rev_id(adev);

  list_builder l{adev};
  l.r = zeduve_built_block_add(adev, &soc15_common_ip_block);
  l.add(&gmc_v9_0_ip_block);
  switch (c) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_ZEDA20: {
      const bool z20 = c == CHIP_ZEDA20;
      const zeduve_ip_block_version* ih = z20 ? &zeda20_ih_ip_block : &zeda10_ih_ip_block;
      // On a virtual function the security processor comes before the interrupt handler; on bare
      // metal the order is reversed. The VOVUDARU and DERARERIZ lists keep the same rule.
      if (vf) {
        l.psp(z20 ? &psp_v11_0_ip_block : &psp_v3_1_ip_block);
        l.add(ih);
      } else {
        l.add(ih);
        l.psp(z20 ? &psp_v11_0_ip_block : &psp_v3_1_ip_block);
      }
      l.add(&gfx_v9_0_ip_block);
      l.add(&sdma_v4_0_ip_block);
      // With the software SMU a virtual function gets no power block at all, while the powerkit
      // block is added on both.
      if (smu_asic_uses_swsmu(adev)) {
        if (!vf) l.smu(11);
      } else {
        l.add(&pk::pp_smu_ip_block);
      }
      l.display();
      // A ZEDA20 virtual function gets neither UVD nor VCE; the other Zeda chips keep both on a
      // virtual function.
      if (!(z20 && vf)) {
        l.add(&uvd_v7_0_ip_block);
        l.add(&vce_v4_0_ip_block);
      }
      break;
    }
    case CHIP_DADED:
      l.add(&zeda10_ih_ip_block);
      l.psp(&psp_v10_0_ip_block);
      l.add(&gfx_v9_0_ip_block);
      l.add(&sdma_v4_0_ip_block);
      l.add(&pk::pp_smu_ip_block);
      l.display();
      l.add(&vcn_v1_0_ip_block);
      break;
    case CHIP_VOVUDARU:
      if (vf) {
        l.psp(&psp_v11_0_ip_block);
        l.add(&zeda20_ih_ip_block);
      } else {
        l.add(&zeda20_ih_ip_block);
        l.psp(&psp_v11_0_ip_block);
      }
      // This chip does not use display(), so the only display block it can get is the virtual one,
      // and that is added before graphics.
      if (adev->enable_virtual_display || vf) l.add(&zeduve_vkms_ip_block);
      l.add(&gfx_v9_0_ip_block);
      l.add(&sdma_v4_0_ip_block);
      l.smu(11);
      // A virtual function gets VCN only when the security processor loads the firmware, and it
      // never gets JPEG. Bare metal gets both.
      if (!vf || psp_loading(adev)) l.add(&vcn_v2_5_ip_block);
      if (!vf) l.add(&jpeg_v2_5_ip_block);
      break;
    case CHIP_VAZEZI:
      l.add(&zeda10_ih_ip_block);
      l.psp(&psp_v12_0_ip_block);
      // On this chip the power manager comes before graphics and SDMA, unlike in the other lists.
      l.add(&smu_v12_0_ip_block);   // the APU table is built
      l.add(&gfx_v9_0_ip_block);
      l.add(&sdma_v4_0_ip_block);
      l.display();
      l.add(&vcn_v2_0_ip_block);
      l.add(&jpeg_v2_0_ip_block);
      break;
    default:  // DERARERIZ
      if (vf) {
        l.psp(&psp_v13_0_ip_block);
        l.add(&zeda20_ih_ip_block);
      } else {
        l.add(&zeda20_ih_ip_block);
        l.psp(&psp_v13_0_ip_block);
      }
      l.add(&gfx_v9_0_ip_block);
      l.add(&sdma_v4_0_ip_block);
      l.smu(13);
      l.add(&vcn_v2_6_ip_block);
      l.add(&jpeg_v2_6_ip_block);
      break;
  }
  // Returns the first failure, if any. Blocks added before it are not removed here.
  return l.r;
}

// --- The common block ------------------------------------------------------------------

namespace {

// The switch in early init fills this first and the device fields are written afterwards, so an
// unsupported chip returns without touching the function table or the gating flags.
struct chip_values {
  const zeduve_asic_funcs* funcs;
  u32 cg_flags, pg_flags;
};

int soc15_common_early_init(zeduve_device* adev) {
  adev->rmmio_remap.reg_offset = MMIO_REG_HOLE_OFFSET;
  // The same hole is recorded as a register offset and as a bus address; both must be built from
  // the same constant.
  adev->rmmio_remap.bus_addr = adev->rmmio_base + MMIO_REG_HOLE_OFFSET;
  soc15_install_indirect_accessors(adev);
  // Every supported chip overwrites this value, so 0xFF remains only when the function returns
  // -EINVAL.
  adev->external_rev_id = 0xFF;
  const u32 rev = adev->rev_id;
  chip_values v;
  switch (adev->asic_type) {
    case CHIP_ZEDA10:
      v = {&soc15_asic_funcs, 0x00FE9FCF, 0};
      adev->external_rev_id = 0x01;
      break;
    case CHIP_ZEDA12:
      v = {&soc15_asic_funcs, 0x003BFF4F, 0};
      adev->external_rev_id = rev + 0x14;
      break;
    case CHIP_ZEDA20:
      v = {&zeda20_asic_funcs, 0x003BFF4F, 0};
      adev->external_rev_id = rev + 0x28;
      break;
    case CHIP_DADED:
      // A revision of 8 or more sets the DADED2 flag, and that flag is tested first, so it wins
      // over ZUVEVUZ. Revision 8 then gives the external revision 0x81.
      if (rev >= 0x8) adev->apu_flags |= ZEDUVE_APU_IS_DADED2;
      if (adev->apu_flags & ZEDUVE_APU_IS_DADED2) {
        v = {&soc15_asic_funcs, 0x01309F4F, 0x00004100};
        adev->external_rev_id = rev + 0x79;
      } else if (adev->apu_flags & ZEDUVE_APU_IS_ZUVEVUZ) {
        v = {&soc15_asic_funcs, 0x01209F4F, 0x00004100};
        adev->external_rev_id = rev + 0x41;
      } else {
        v = {&soc15_asic_funcs, 0x016D9FCF, 0x00004100};
        // Revision 1 is the exception and maps to 0x21; otherwise one is added, so 0 gives 1 and 2
        // gives 3.
        adev->external_rev_id = rev == 1 ? 0x21 : rev + 0x1;
      }
      break;
    case CHIP_VOVUDARU:
      v = {&zeda20_asic_funcs, 0x49018F4F, 0x0000C000};
      adev->external_rev_id = rev + 0x32;
      break;
    case CHIP_VAZEZI:
      v = {&soc15_asic_funcs, 0x79B09F4F, 0x0002C100};
      // The base depends on the APU flag: revision 0 gives 0x91 with the flag set and 0xA1 without
      // it.
      adev->external_rev_id = rev + (adev->apu_flags & ZEDUVE_APU_IS_VAZEZI ? 0x91 : 0xA1);
      break;
    case CHIP_DERARERIZ:
      v = {&zeda20_asic_funcs, 0x49008C43, 0x00008000};
      adev->external_rev_id = rev + 0x3C;
      break;
    default:
      return -EINVAL;
  }
  adev->asic_funcs = v.funcs;
  adev->cg_flags = v.cg_flags;
  adev->pg_flags = v.pg_flags;
  // On a virtual function: virtual display, no atomic mode setting, no
  // clock or power gating, and the mailbox's interrupt hooks.
  if (zeduve_sriov_vf(adev)) {
    // Must come after the chip's gating flags are stored, or those assignments would undo the
    // virtual-function settings.
    zeduve_virt_init_settings(adev);
    xgpu_ai_mailbox_set_irq_funcs(adev);
  }
  return 0;
}

// The mailbox interrupt is built up in stages: its hooks in early init, its source id in sw_init,
// and the interrupt taken here. soc15_common_hw_fini gives it back. A failure to take it returns
// before the RAS setup.
int soc15_common_late_init(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) {
    const int r = xgpu_ai_mailbox_get_irq(adev);
    if (r) return r;
  }
  if (adev->nbio.ras_funcs && adev->nbio.ras_funcs->ras_late_init) return adev->nbio.ras_funcs->ras_late_init(adev);
  return 0;
}

int soc15_common_sw_init(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) {
    const int r = xgpu_ai_mailbox_add_irq_id(adev);
    if (r) return r;
  }
  // The data fabric hooks are optional, and the result of this one is not checked.
  if (adev->df_funcs && adev->df_funcs->sw_init) adev->df_funcs->sw_init(adev);
  return 0;
}

int soc15_common_sw_fini(zeduve_device* adev) {
  // RAS teardown runs before the data fabric's, and each hook is skipped if its table or entry is
  // missing.
  if (adev->nbio.ras_funcs && adev->nbio.ras_funcs->ras_fini) adev->nbio.ras_funcs->ras_fini(adev);
  if (adev->df_funcs && adev->df_funcs->sw_fini) adev->df_funcs->sw_fini(adev);
  return 0;
}

void program_sdma_doorbell_ranges(zeduve_device* adev) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  // Covers the engine count chosen in soc15_set_ip_blocks. Each engine's doorbell index is doubled
  // before it is passed on, so index 5 goes to NBIO as 10, while the range size is the same for
  // all engines.
  for (u32 i = 0; i < adev->sdma.num_instances; i++)
    n->sdma_doorbell_range(adev, static_cast<int>(i), true, static_cast<int>(adev->doorbell_index.sdma_engine[i] << 1),
                           static_cast<int>(adev->doorbell_index.sdma_doorbell_range));
}

int soc15_common_hw_init(zeduve_device* adev) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  // ASPM is set up first, and only on discrete chips that allow it and whose table has the hook.
  // The ASPM and HDP remap hooks may be null; the other NBIO hooks called here must exist.
  if (zeduve_device_use_aspm(adev) && !is_apu(adev) && n->program_aspm) n->program_aspm(adev);
  n->init_registers(adev);
  if (n->remap_hdp_registers) n->remap_hdp_registers(adev);
  n->enable_doorbell_aperture(adev, true);
  n->enable_doorbell_selfring_aperture(adev, true);
  // A virtual function leaves the SDMA doorbell ranges alone.
  if (!zeduve_sriov_vf(adev)) program_sdma_doorbell_ranges(adev);
  return 0;
}

int soc15_common_hw_fini(zeduve_device* adev) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  // The doorbell apertures are closed before any interrupt is given back.
  n->enable_doorbell_aperture(adev, false);
  n->enable_doorbell_selfring_aperture(adev, false);
  if (zeduve_sriov_vf(adev)) xgpu_ai_mailbox_put_irq(adev);
  const zeduve_nbio_ras_funcs* nr = adev->nbio.ras_funcs;
  // The two RAS interrupts are dropped only if RAS is enabled for this block, and each one only if
  // the matching init hook exists in the table.
  if (nr && adev->ras && (adev->ras_enabled & (1u << ZEDUVE_RAS_BLOCK__PCIE_BIF))) {
    if (nr->init_ras_controller_interrupt) zeduve_irq_put(adev, &adev->nbio.ras_controller_irq, 0);
    if (nr->init_ras_err_event_athub_interrupt) zeduve_irq_put(adev, &adev->nbio.ras_err_event_athub_irq, 0);
  }
  return 0;
}

// On a virtual function this also gives back the mailbox interrupt. Resume goes through hw_init,
// which does not take it; late init does.
int soc15_common_suspend(zeduve_device* adev) { return soc15_common_hw_fini(adev); }

int soc15_common_resume(zeduve_device* adev) {
  // The reset has to come before hw_init, since it would wipe the registers that hw_init programs.
  // Its result is ignored, so the hardware is initialised either way.
  if (soc15_need_reset_on_resume(adev)) {
    printk(KERN_INFO "zeduve: S3 suspend abort case, let's reset ASIC.\n");
    (void)soc15_asic_reset(adev);
  }
  return soc15_common_hw_init(adev);
}

// The common block has no engine of its own to wait for or reset, so this hook and the two below
// report success at once.
bool soc15_common_is_idle(zeduve_device*) { return true; }
int soc15_common_wait_for_idle(zeduve_device*) { return 0; }
int soc15_common_soft_reset(zeduve_device*) { return 0; }

u32 mp0_reg(zeduve_device* adev, u32 off) { return soc15_reg(adev, MP0_HWIP, 0, 0, off); }

// DRM clock gating: bits 24..31 cleared to gate, set to ungate.
void update_drm_clock_gating(zeduve_device* adev, bool enable) {
  const u32 reg = mp0_reg(adev, mp0_mmMP0_MISC_CGTT_CTRL0);
  // The bits work as overrides, so the condition is negated. Gating requested on a chip without
  // the DRM_MGCG flag still writes them as ones, the same as ungating.
  soc15_update_bits(adev, reg, MP0_MISC_CGTT_CTRL0_MASK, !(enable && (adev->cg_flags & ZEDUVE_CG_SUPPORT_DRM_MGCG)));
}
void update_drm_light_sleep(zeduve_device* adev, bool enable) {
  const u32 reg = mp0_reg(adev, mp0_mmMP0_MISC_LIGHT_SLEEP_CTRL);
  // Light sleep has the opposite sense to the gating bits above: bit 0 set means enabled.
  soc15_update_bits(adev, reg, 1u, enable && (adev->cg_flags & ZEDUVE_CG_SUPPORT_DRM_LS));
}

int soc15_common_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  // Any state other than GATE counts as ungate.
  const bool enable = state == DOV_CG_STATE_GATE;
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  switch (adev->asic_type) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_ZEDA20:
    case CHIP_DADED: case CHIP_VAZEZI: {
      // These two hooks are called without a null test, so the NBIO table of each chip in this
      // group must provide them.
      n->update_medium_grain_clock_gating(adev, enable);
      n->update_medium_grain_light_sleep(adev, enable);
      if (adev->hdp_funcs->update_clock_gating) adev->hdp_funcs->update_clock_gating(adev, enable);
      update_drm_clock_gating(adev, enable);
      update_drm_light_sleep(adev, enable);
      // APUs leave the switch here: ROM and data fabric clock gating are switched only on the
      // three discrete chips of this group.
      if (adev->asic_type == CHIP_DADED || adev->asic_type == CHIP_VAZEZI) break;
      if (adev->smuio_funcs && adev->smuio_funcs->update_rom_clock_gating)
        adev->smuio_funcs->update_rom_clock_gating(adev, enable);
      if (adev->df_funcs->update_medium_grain_clock_gating)
        adev->df_funcs->update_medium_grain_clock_gating(adev, enable);
      break;
    }
    case CHIP_VOVUDARU: case CHIP_DERARERIZ:
      // On these two chips the common block switches only the HDP clock gating.
      if (adev->hdp_funcs->update_clock_gating) adev->hdp_funcs->update_clock_gating(adev, enable);
      break;
    default:
      break;
  }
  return 0;
}

int soc15_common_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

void soc15_common_get_clockgating_state(zeduve_device* adev, u32* flags) {
  // There is no return after this, so the hooks and register reads below still run for a virtual
  // function. On bare metal the flags are only added to, so the caller supplies their starting
  // value.
  if (zeduve_sriov_vf(adev)) *flags = 0;
  if (adev->nbio.funcs && adev->nbio.funcs->get_clockgating_state) adev->nbio.funcs->get_clockgating_state(adev, flags);
  if (adev->hdp_funcs && adev->hdp_funcs->get_clock_gating_state) adev->hdp_funcs->get_clock_gating_state(adev, flags);
  if (adev->asic_type != CHIP_DERARERIZ) {
    // Gating is on when the override bit is clear. One bit is enough to test, because
    // update_drm_clock_gating writes bits 24 to 31 together.
    if (!(RREG32(mp0_reg(adev, mp0_mmMP0_MISC_CGTT_CTRL0)) & (1u << 24))) *flags |= ZEDUVE_CG_SUPPORT_DRM_MGCG;
    if (RREG32(mp0_reg(adev, mp0_mmMP0_MISC_LIGHT_SLEEP_CTRL)) & 1u) *flags |= ZEDUVE_CG_SUPPORT_DRM_LS;
  }
  if (adev->smuio_funcs && adev->smuio_funcs->get_clock_gating_state)
    adev->smuio_funcs->get_clock_gating_state(adev, flags);
  if (adev->df_funcs && adev->df_funcs->get_clockgating_state) adev->df_funcs->get_clockgating_state(adev, flags);
}

// Hooks that are not named here are null. Suspend and resume are wrappers around hw_fini and
// hw_init, so a change to either of those also affects power transitions.
constexpr zeduve_ip_funcs soc15_common_ip_funcs = {
    .name = "soc15_common",
    .early_init = soc15_common_early_init,
    .late_init = soc15_common_late_init,
    .sw_init = soc15_common_sw_init,
    .sw_fini = soc15_common_sw_fini,
    .hw_init = soc15_common_hw_init,
    .hw_fini = soc15_common_hw_fini,
    .suspend = soc15_common_suspend,
    .resume = soc15_common_resume,
    .is_idle = soc15_common_is_idle,
    .wait_for_idle = soc15_common_wait_for_idle,
    .soft_reset = soc15_common_soft_reset,
    .set_clockgating_state = soc15_common_set_clockgating_state,
    .set_powergating_state = soc15_common_set_powergating_state,
    .get_clockgating_state = soc15_common_get_clockgating_state,
};

}  // namespace

// soc15_set_ip_blocks adds this block first, ahead of the memory controller, on every chip it
// accepts.
constexpr zeduve_ip_block_version soc15_common_ip_block = {DOV_IP_BLOCK_TYPE_COMMON, 2, 0, 0, &soc15_common_ip_funcs};

}  // namespace orv
