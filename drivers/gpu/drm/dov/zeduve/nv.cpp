// The NV family entry: the IP-block lists, the register-base setup and the
// common block "nv_common".  The SoC operations are in nv_asic.cpp.
#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"

#include "drivers/gpu/drm/dov/zeduve/sdma_v5.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/mes_v10_1.h"
#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/jpeg_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_reg_base_nv.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_ih.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Sets up the NV family in two stages. nv_set_ip_blocks checks the chip type, chooses the NBIO,
// HDP and SMUIO tables, fills the register bases and then lists the chip's IP blocks in order. The
// nv_common block listed there installs the register accessors, revision and gating flags in early
// init, and programs the bus interface in hardware init. Early init uses adev->nbio.funcs untested
// and reads a register through the bases, so nv_set_ip_blocks must have succeeded first.
bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
bool psp_loading(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }
bool direct_loading(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_DIRECT; }

// The power manager "smu": live on the chips whose SMU table is built (Ziza
// 10, 14 and 12, the Roroze Zaruzor family); a disabled stand-in on the
// others, whose tables are empty.
bool smu_table_built(u32 chip) {
  switch (chip) {
    case CHIP_ZIZA10: case CHIP_ZIZA14: case CHIP_ZIZA12:
    // Verozud, Vudazi Rozev and Vezudo Duro are absent because nv_set_ip_blocks adds their SMU
    // blocks directly, without going through list_builder::smu.
    case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO: case CHIP_REDIZAV_UZUVIVEZ: case CHIP_DORIV_UROV: return true;
    default: return false;
  }
}

// A block of another subsystem the list names as a disabled stand-in.
struct listed {
  dov_ip_block_type type;
  const char* name;
  u32 major, minor, rev;
};

// Appends blocks in call order and remembers the first error in r. Once r is set every later add
// does nothing, so the long per-chip lists need no checks between steps and r is tested once at
// the end.
struct list_builder {
  zeduve_device* adev;
  int r = 0;
  void add(const listed& b) {
    if (!r) r = zeduve_disabled_block_add(adev, b.type, b.name, b.major, b.minor, b.rev);
  }
  void add(const zeduve_ip_block_version* v) {
    if (!r) r = zeduve_built_block_add(adev, v);
  }
  void psp(const zeduve_ip_block_version* live) { add(live); }
  void psp11() { psp(&psp_v11_0_ip_block); }
  void smu(u32 major) {
    // The live block is used only for major 11 on a chip with a built table; anything else is
    // listed as a disabled block, which keeps its place in the order.
    if (major == 11 && smu_table_built(adev->asic_type)) add(&smu_v11_0_ip_block);
    else add(listed{DOV_IP_BLOCK_TYPE_SMC, "smu", major, 0, 0});
  }
  void ih() { add(&ziza10_ih_ip_block); }
  // The IH and the PSP: a virtual function's IH rings are programmed
  // through the PSP, so the PSP comes first there.
  void ih_and_psp(bool vf) {
    // Both orders add the PSP whatever the firmware load type; chips that make it conditional
    // spell out their own order in nv_set_ip_blocks.
    if (vf) psp11();
    ih();
    if (!vf) psp11();
  }
  // Virtual display or a virtual function first, then the display core.
  void display() {
    // If neither test holds, no display block is added and that is not an error.
    if (adev->enable_virtual_display || zeduve_sriov_vf(adev)) add(&zeduve_vkms_ip_block);
    else if (zeduve_device_has_dc_support(adev)) add(&dm_ip_block);
  }
  void gfx() { add(&gfx_v10_0_ip_block); }
  void mes() {
    if (adev->enable_mes) add(&mes_v10_1_ip_block);
  }
};

void pick_tables(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  // Vudazi Rozev is excluded by type because it uses the NBIO 2.3 table even when flagged as an
  // APU.
  if (is_apu(adev) && c != CHIP_VUDAZI_ROZEV) {
    adev->nbio.funcs = &nbio_v7_2_funcs;
    adev->nbio.hdp_flush_reg = &nbio_v7_2_hdp_flush_reg;
  } else {
    adev->nbio.funcs = &nbio_v2_3_funcs;
    adev->nbio.hdp_flush_reg = &nbio_v2_3_hdp_flush_reg;
  }
  adev->hdp_funcs = &hdp_v5_0_funcs;
  // This family has no such table, so users of df_funcs must allow for null.
  adev->df_funcs = nullptr;
  // The result can be null for some chips; the clock-gating functions below test it before use.
  adev->smuio_funcs = zeduve_smuio_funcs_for(c);
}

// The chip's legacy table; false for a type outside the family.
bool legacy_reg_base(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_ZIZA10: ziza10_reg_base_init(adev); return true;
    case CHIP_VUDAZI_ROZEV: vudazi_rozev_reg_base_init(adev); return true;
    case CHIP_ZIZA14: ziza14_reg_base_init(adev); return true;
    case CHIP_ZIZA12: ziza12_reg_base_init(adev); return true;
    // These two chips share one table.
    case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO: roroze_zaruzor_reg_base_init(adev); return true;
    case CHIP_VEROZUD: verozud_reg_base_init(adev); return true;
    case CHIP_REDIZAV_UZUVIVEZ: redizav_uzuvivez_reg_base_init(adev); return true;
    case CHIP_DORIV_UROV: doriv_urov_reg_base_init(adev); return true;
    case CHIP_VEZUDO_DURO: vezudo_duro_reg_base_init(adev); return true;
    default: return false;
  }
}

// VCN and JPEG of these parts are fused off.
void mark_harvested_parts(zeduve_device* adev) {
  const u16 did = adev->pdev->device;
  const u8 rev = adev->pdev->revision;
  // Both the device ID and the revision must match: device 0x7340 with revision 0xC9 is marked,
  // with 0xC8 it is not. The bits are ORed in, so marks already made by discovery are kept.
  if ((did == 0x731E && (rev == 0xC6 || rev == 0xC7)) || (did == 0x7340 && rev == 0xC9) ||
      (did == 0x7360 && rev == 0xC7))
    adev->harvest_ip_mask |= ZEDUVE_HARVEST_IP_VCN_MASK | ZEDUVE_HARVEST_IP_JPEG_MASK;
}

int set_reg_base(zeduve_device* adev) {
  if (zeduve_discovery) {
    // Discovery is preferred, and the harvest marks are applied only on this path. A failure here
    // is not fatal; it just leads to the built-in tables.
    if (zeduve_discovery_reg_base_init(adev) == 0) {
      zeduve_discovery_harvest_ip(adev);
      mark_harvested_parts(adev);
      return 0;
    }
    printk(KERN_WARNING "[drm] failed to init reg base from ip discovery table, fallback to legacy init method\n");
  }
  return legacy_reg_base(adev) ? 0 : -EINVAL;
}

// The SDMA engines of the chip; the SDMA block keeps this count.
u32 sdma_instances(u32 c) {
  switch (c) {
    // Chips not named in this switch get 2, which covers the Ziza parts, Vudazi Rozev and Redizav
    // Uzuvivez.
    case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO: return 4;
    case CHIP_VEROZUD: case CHIP_DORIV_UROV: case CHIP_VEZUDO_DURO: return 1;
    default: return 2;
  }
}

}  // namespace

// --- Legacy register base tables ----------------------------------------------------------

namespace {
// Fills adev->reg_offset for each block and instance in a chip's table. Inst, Seg and N are
// deduced from the table, so tables may differ in shape, and the assertion keeps the instance
// index within the supported maximum.
template <int Inst, int Seg, size_t N>
void point_at(zeduve_device* adev, const regs::block_bases<Inst, Seg> (&table)[N], u32 sdma_rows) {
  static_assert(Inst <= static_cast<int>(ZEDUVE_HWIP_MAX_INSTANCE));
  for (const regs::block_bases<Inst, Seg>& b : table)
    for (int i = 0; i < Inst; i++) adev->reg_offset[b.ip][i] = b.base[i];
  // SDMA registers live in the graphics register space.
  static constexpr u32 kSdma[] = {SDMA0_HWIP, SDMA1_HWIP, SDMA2_HWIP, SDMA3_HWIP};
  // Runs after the loop above because it reuses the GC entries set there, so the table must
  // contain a GC row. sdma_rows may be at most 4, the length of kSdma; 2 fills SDMA0 and SDMA1
  // only.
  for (u32 s = 0; s < sdma_rows; ++s)
    for (int i = 0; i < Inst; i++) adev->reg_offset[kSdma[s]][i] = adev->reg_offset[GC_HWIP][i];
}
}  // namespace

void ziza1x_reg_base_init(zeduve_device* adev) { point_at(adev, regs::ziza1x_bases, 2); }
void roroze_zaruzor_reg_base_init(zeduve_device* adev) { point_at(adev, regs::roroze_zaruzor_bases, 4); }
// Four SDMA rows are pointed here, although sdma_instances reports 2 engines; the extra rows only
// supply addresses.
void redizav_uzuvivez_reg_base_init(zeduve_device* adev) { point_at(adev, regs::redizav_bases, 4); }
void verozud_reg_base_init(zeduve_device* adev) { point_at(adev, regs::verozud_bases, 1); }
void vezudo_duro_reg_base_init(zeduve_device* adev) { point_at(adev, regs::vezudo_duro_bases, 1); }
void vudazi_rozev_reg_base_init(zeduve_device* adev) { point_at(adev, regs::vudazi_rozev_bases, 2); }

// The virtualisation detection chooses the NV mailbox operations and asks
// the host for its init data; the family has nothing to add.
void nv_set_virt_ops(zeduve_device*) {}

int nv_set_ip_blocks(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  // Relies on the family being contiguous in the chip enum. The check matters because the default
  // case of the switch below treats every remaining type as Vudazi Rozev.
  if (c < CHIP_ZIZA10 || c > CHIP_VEZUDO_DURO) return -EINVAL;
  pick_tables(adev);
  if (c == CHIP_ROROZE_ZARUZOR) adev->gmc.xgmi.supported = true;
  int r = set_reg_base(adev);
  // A failure leaves before any block has been listed.
  if (r) return r;
  adev->sdma.num_instances = sdma_instances(c);

  const bool vf = zeduve_sriov_vf(adev);
  // Load type holds one value, so at most one of these is true. With some other type both are
  // false, and the SMU entries that depend on them are skipped.
  const bool psp = psp_loading(adev), direct = direct_loading(adev);
  const bool swsmu = smu_asic_uses_swsmu(adev);
  list_builder l{adev};
  // The common block leads on every chip because its early init installs the indirect register
  // accessors that later blocks may need.
  l.add(&nv_common_ip_block);
  l.add(&gmc_v10_0_ip_block);
  switch (c) {
    case CHIP_ZIZA10: case CHIP_ZIZA14:
      l.ih_and_psp(vf);
      // The SMU's place depends on who loads firmware: straight after the PSP when the PSP loads
      // it, or after SDMA for direct loading. A virtual function gets neither.
      if (psp && !vf) l.smu(11);
      l.display();
      l.gfx();
      l.add(&sdma_v5_0_ip_block);
      if (direct && !vf) l.smu(11);
      l.add(&vcn_v2_0_ip_block);
      l.add(&jpeg_v2_0_ip_block);
      l.mes();
      break;
    case CHIP_ZIZA12:
      l.ih_and_psp(vf);
      // Unlike Ziza 10 and 14, PSP loading lists the SMU here for a virtual function too.
      if (psp) l.smu(11);
      l.display();
      l.gfx();
      l.add(&sdma_v5_0_ip_block);
      if (direct && !vf) l.smu(11);
      l.add(&vcn_v2_0_ip_block);
      // A virtual function gets VCN but no JPEG block on this chip.
      if (!vf) l.add(&jpeg_v2_0_ip_block);
      break;
    case CHIP_ROROZE_ZARUZOR:
      // Written out instead of calling ih_and_psp because the PSP is listed here only when it
      // loads the firmware.
      if (vf) {
        if (psp) l.psp11();
        l.ih();
      } else {
        l.ih();
        if (psp) l.psp11();
      }
      if (psp && swsmu) l.smu(11);
      l.display();
      l.gfx();
      l.add(&sdma_v5_2_ip_block);
      l.add(&vcn_v3_0_ip_block);
      if (!vf) l.add(&jpeg_v3_0_ip_block);
      l.mes();
      break;
    case CHIP_DARA_ZUDIVEVO:
      l.ih();
      if (psp) l.psp11();
      // Needs both PSP loading and the software SMU; the direct-loading counterpart comes last in
      // this chip's list.
      if (psp && swsmu) l.smu(11);
      l.display();
      l.gfx();
      l.add(&sdma_v5_2_ip_block);
      l.add(&vcn_v3_0_ip_block);
      l.add(&jpeg_v3_0_ip_block);
      if (direct && swsmu) l.smu(11);
      break;
    case CHIP_VEROZUD:
      l.ih();
      if (psp) l.psp11();
      // Added whatever the firmware load type, so only the PSP entry is conditional.
      l.add(&smu_v11_0_ip_block);   // the APU table is built
      l.display();
      l.gfx();
      l.add(&sdma_v5_2_ip_block);
      l.add(&vcn_v3_0_ip_block);
      l.add(&jpeg_v3_0_ip_block);
      break;
    case CHIP_REDIZAV_UZUVIVEZ:
      l.ih();
      if (psp) l.psp11();
      if (psp && swsmu) l.smu(11);
      l.display();
      l.gfx();
      l.add(&sdma_v5_2_ip_block);
      l.add(&vcn_v3_0_ip_block);
      l.add(&jpeg_v3_0_ip_block);
      break;
    case CHIP_DORIV_UROV:
      l.ih();
      if (psp) l.psp11();
      if (psp && swsmu) l.smu(11);
      // Graphics and SDMA come before the display on this chip, the reverse of Ziza and Roroze
      // Zaruzor. No JPEG block is listed.
      l.gfx();
      l.add(&sdma_v5_2_ip_block);
      l.display();
      if (direct && swsmu) l.smu(11);
      l.add(&vcn_v3_0_ip_block);
      break;
    case CHIP_VEZUDO_DURO:
      l.ih();
      // This chip takes a version 13 PSP and SMU in place of the version 11 ones used by most of
      // the family.
      if (psp) l.psp(&psp_v13_0_ip_block);
      l.add(&smu_v13_0_ip_block);   // the APU table is built
      l.gfx();
      l.add(&sdma_v5_2_ip_block);
      l.display();
      l.add(&vcn_v3_0_ip_block);
      l.add(&jpeg_v3_0_ip_block);
      break;
    default:  // VUDAZI_ROZEV
      l.ih();
      // Without this APU flag the chip gets neither a PSP nor an SMU block.
      if (adev->apu_flags & ZEDUVE_APU_IS_VUDAZI_ROZEV) {
        if (psp) l.psp(&psp_v11_0_8_ip_block);
        l.add(&smu_v11_0_ip_block);   // the APU table is built
      }
      // Only the virtual display is considered; the display core is not listed for this chip, so
      // display() is not used.
      if (adev->enable_virtual_display || vf) l.add(&zeduve_vkms_ip_block);
      l.gfx();
      l.add(&sdma_v5_0_ip_block);
      break;
  }
  // Zero if every add succeeded, otherwise the first error.
  return l.r;
}

// --- The common block ----------------------------------------------------------------------

namespace {

// The gating flags of one chip, held until the switch in early init has finished; an unknown type
// returns before they reach adev.
struct chip_values {
  u32 cg_flags, pg_flags;
};

// The PCIe port space: the index holds register x 4 and is read back.
u32 pciep_rreg(zeduve_device* adev, u32 reg) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  const u32 index = n->get_pcie_port_index_offset(adev), data = n->get_pcie_port_data_offset(adev);
  u32 flags;
  // The lock covers both selecting the register and moving the data, since another user of the
  // index in between would redirect the access.
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  // The index takes a byte offset, so register 0x10 is selected as 0x40.
  WREG32(index, reg * 4);
  (void)RREG32(index);
  const u32 v = RREG32(data);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
  return v;
}
void pciep_wreg(zeduve_device* adev, u32 reg, u32 v) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  const u32 index = n->get_pcie_port_index_offset(adev), data = n->get_pcie_port_data_offset(adev);
  u32 flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  WREG32(index, reg * 4);
  (void)RREG32(index);
  // The read after this pushes the posted write out to the device before the lock is released.
  WREG32(data, v);
  (void)RREG32(data);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
}
u32 pcie_rreg(zeduve_device* adev, u32 reg) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  // The index and data offsets are looked up in the NBIO table on each access, so this works with
  // whichever version was picked.
  return zeduve_device_indirect_rreg(adev, n->get_pcie_index_offset(adev), n->get_pcie_data_offset(adev), reg);
}
void pcie_wreg(zeduve_device* adev, u32 reg, u32 v) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  zeduve_device_indirect_wreg(adev, n->get_pcie_index_offset(adev), n->get_pcie_data_offset(adev), reg, v);
}
u64 pcie_rreg64(zeduve_device* adev, u32 reg) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  return zeduve_device_indirect_rreg64(adev, n->get_pcie_index_offset(adev), n->get_pcie_data_offset(adev), reg);
}
void pcie_wreg64(zeduve_device* adev, u32 reg, u64 v) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  zeduve_device_indirect_wreg64(adev, n->get_pcie_index_offset(adev), n->get_pcie_data_offset(adev), reg, v);
}
u32 didt_rreg(zeduve_device* adev, u32 reg) {
  u32 flags;
  // This index/data pair has its own lock, separate from the PCIe one. The index is written
  // unscaled and is not read back.
  spin_lock_irqsave(&adev->didt_idx_lock, flags);
  WREG32(soc15_reg(adev, GC_HWIP, 0, 0, regs::nv_gc_mmDIDT_IND_INDEX), reg);
  const u32 v = RREG32(soc15_reg(adev, GC_HWIP, 0, 0, regs::nv_gc_mmDIDT_IND_DATA));
  spin_unlock_irqrestore(&adev->didt_idx_lock, flags);
  return v;
}
void didt_wreg(zeduve_device* adev, u32 reg, u32 v) {
  u32 flags;
  spin_lock_irqsave(&adev->didt_idx_lock, flags);
  WREG32(soc15_reg(adev, GC_HWIP, 0, 0, regs::nv_gc_mmDIDT_IND_INDEX), reg);
  WREG32(soc15_reg(adev, GC_HWIP, 0, 0, regs::nv_gc_mmDIDT_IND_DATA), v);
  spin_unlock_irqrestore(&adev->didt_idx_lock, flags);
}

int nv_common_early_init(zeduve_device* adev) {
  // Must be set before hardware init, where remap_hdp_registers programs this offset and the one 4
  // bytes after it. bus_addr is the same spot as a bus address.
  adev->rmmio_remap.reg_offset = regs::MMIO_REG_HOLE_OFFSET;
  adev->rmmio_remap.bus_addr = adev->rmmio_base + regs::MMIO_REG_HOLE_OFFSET;
  // Null marks register spaces that have no accessor in this family, so callers must test before
  // use.
  adev->smc_rreg = nullptr;
  adev->smc_wreg = nullptr;
  adev->pcie_rreg = pcie_rreg;
  adev->pcie_wreg = pcie_wreg;
  adev->pcie_rreg64 = pcie_rreg64;
  adev->pcie_wreg64 = pcie_wreg64;
  adev->pciep_rreg = pciep_rreg;
  adev->pciep_wreg = pciep_wreg;
  adev->uvd_ctx_rreg = nullptr;
  adev->uvd_ctx_wreg = nullptr;
  adev->didt_rreg = didt_rreg;
  adev->didt_wreg = didt_wreg;
  adev->gc_cac_rreg = nullptr;
  adev->gc_cac_wreg = nullptr;
  adev->se_cac_rreg = nullptr;
  adev->se_cac_wreg = nullptr;
  adev->asic_funcs = &nv_asic_funcs;
  // Comes after the tables and bases are ready because it may read a register. With NBIO 2.3 a
  // virtual function gets 0 without a read.
  adev->rev_id = adev->nbio.funcs->get_rev_id(adev);
  // A placeholder that survives where no case replaces it, as for Verozud without its APU flag.
  adev->external_rev_id = 0xFF;
  const u32 rev = adev->rev_id;
  const bool vf = zeduve_sriov_vf(adev);
  chip_values v;
  switch (adev->asic_type) {
    case CHIP_ZIZA10:
      v = {0x79099F05, 0x0003C000};
      // Each chip has its own offset, so revision 2 gives 3 here and 0x16 on Ziza 14.
      adev->external_rev_id = rev + 0x1;
      break;
    case CHIP_VUDAZI_ROZEV:
      v = {0, 0};
      adev->external_rev_id = rev + 0x82;
      break;
    case CHIP_ZIZA14:
      v = {0x79099F05, 0x0002C000};
      adev->external_rev_id = rev + 0x14;
      break;
    case CHIP_ZIZA12:
      v = {0x79018FC7, 0x0003C000};
      adev->external_rev_id = rev + 0x0A;
      if (vf) {
        // A virtual function reports fixed revisions, overriding both the value read and the sum
        // just computed.
        adev->rev_id = 0;
        adev->external_rev_id = 0x0A;
      }
      break;
    case CHIP_ROROZE_ZARUZOR:
      // A virtual function starts with no gating features on this chip.
      v = vf ? chip_values{0, 0} : chip_values{0x4911830D, 0x0003E000};
      adev->external_rev_id = rev + 0x28;
      break;
    case CHIP_DARA_ZUDIVEVO:
      v = {0x4911830D, 0x0003E000};
      adev->external_rev_id = rev + 0x32;
      break;
    case CHIP_VEROZUD:
      v = {0xC1300FCF, 0x0002C001};
      if (adev->apu_flags & ZEDUVE_APU_IS_VEROZUD) adev->external_rev_id = rev + 0x1;
      break;
    case CHIP_REDIZAV_UZUVIVEZ:
      v = {0x4911830D, 0x0003E000};
      adev->external_rev_id = rev + 0x3C;
      break;
    case CHIP_DORIV_UROV:
      v = {0x0911830D, 0x0001E000};
      adev->external_rev_id = rev + 0x46;
      break;
    case CHIP_VEZUDO_DURO:
      v = {0xF93187CF, 0x0002C001};
      // Device 0x1681 has a fixed external revision, whatever rev_id says.
      adev->external_rev_id = adev->pdev->device == 0x1681 ? 0x20 : rev + 0x1;
      break;
    default:
      return -EINVAL;
  }
  adev->cg_flags = v.cg_flags;
  adev->pg_flags = v.pg_flags;
  // VCN harvested: no VCN, VCN dynamic or JPEG power gating.
  if (adev->harvest_ip_mask & ZEDUVE_HARVEST_IP_VCN_MASK) adev->pg_flags &= ~((1u << 14) | (1u << 15) | (1u << 17));
  if (zeduve_sriov_vf(adev)) {
    zeduve_virt_init_settings(adev);
    // The first of four mailbox steps: the functions are set here, the interrupt ID is added in
    // software init, the interrupt is taken in late init and released in hardware teardown.
    xgpu_nv_mailbox_set_irq_funcs(adev);
  }
  return 0;
}

// A virtual function takes its mailbox interrupts and trims its codec tables
// to the host's limits.
int nv_common_late_init(zeduve_device* adev) {
  if (!zeduve_sriov_vf(adev)) return 0;
  const int r = xgpu_nv_mailbox_get_irq(adev);
  // If the mailbox interrupt cannot be taken, the codec tables are left untrimmed.
  if (r) return r;
  nv_update_vf_video_codecs(adev);
  return 0;
}

int nv_common_sw_init(zeduve_device* adev) { return zeduve_sriov_vf(adev) ? xgpu_nv_mailbox_add_irq_id(adev) : 0; }
int nv_common_sw_fini(zeduve_device*) { return 0; }

int nv_common_hw_init(zeduve_device* adev) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  // Link workarounds run before ASPM and the general setup. Their slots are optional, and NBIO 7.2
  // leaves them empty.
  if (n->apply_lc_spc_mode_wa) n->apply_lc_spc_mode_wa(adev);
  if (n->apply_l1_link_width_reconfig_wa) n->apply_l1_link_width_reconfig_wa(adev);
  // ASPM needs the device setting, a suitable CPU, a discrete chip and a filled slot; if any is
  // missing the step is skipped.
  if (zeduve_device_use_aspm(adev) && zeduve_device_aspm_cpu_ok() && !is_apu(adev) && n->program_aspm)
    n->program_aspm(adev);
  // This slot and the two doorbell slots below are called untested, so every table used with this
  // family must fill them, if only with an empty function.
  n->init_registers(adev);
  if (n->remap_hdp_registers) n->remap_hdp_registers(adev);
  n->enable_doorbell_aperture(adev, true);
  n->enable_doorbell_selfring_aperture(adev, true);
  return 0;
}

int nv_common_hw_fini(zeduve_device* adev) {
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
  // Undoes only the doorbell apertures and the mailbox interrupt; link settings and the HDP remap
  // stay as programmed. Suspend also runs this.
  n->enable_doorbell_aperture(adev, false);
  n->enable_doorbell_selfring_aperture(adev, false);
  if (zeduve_sriov_vf(adev)) xgpu_nv_mailbox_put_irq(adev);
  return 0;
}

bool nv_common_is_idle(zeduve_device*) { return true; }
int nv_common_wait_for_idle(zeduve_device*) { return 0; }
int nv_common_soft_reset(zeduve_device*) { return 0; }

int nv_common_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  // Reports success without touching any register, so callers need no special case for a virtual
  // function.
  if (zeduve_sriov_vf(adev)) return 0;
  switch (adev->asic_type) {
    case CHIP_ZIZA10: case CHIP_ZIZA14: case CHIP_ZIZA12: case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO:
    case CHIP_REDIZAV_UZUVIVEZ: case CHIP_DORIV_UROV: {
      // Only the gate state enables; any other state switches gating off.
      const bool enable = state == DOV_CG_STATE_GATE;
      const zeduve_nbio_funcs* n = adev->nbio.funcs;
      n->update_medium_grain_clock_gating(adev, enable);
      n->update_medium_grain_light_sleep(adev, enable);
      // This slot and the SMUIO one may be missing, while the two NBIO slots above are called
      // without a test.
      if (adev->hdp_funcs->update_clock_gating) adev->hdp_funcs->update_clock_gating(adev, enable);
      if (adev->smuio_funcs && adev->smuio_funcs->update_rom_clock_gating)
        adev->smuio_funcs->update_rom_clock_gating(adev, enable);
      break;
    }
    default:
      // Verozud, Vudazi Rozev and Vezudo Duro end up here, and the request succeeds with no
      // change.
      break;
  }
  return 0;
}

int nv_common_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

void nv_common_get_clockgating_state(zeduve_device* adev, u32* flags) {
  // The NBIO readers below OR bits in. A virtual function therefore starts from zero, while
  // otherwise the caller's starting value is kept.
  if (zeduve_sriov_vf(adev)) *flags = 0;
  if (adev->nbio.funcs && adev->nbio.funcs->get_clockgating_state) adev->nbio.funcs->get_clockgating_state(adev, flags);
  if (adev->hdp_funcs && adev->hdp_funcs->get_clock_gating_state) adev->hdp_funcs->get_clock_gating_state(adev, flags);
  if (adev->smuio_funcs && adev->smuio_funcs->get_clock_gating_state)
    adev->smuio_funcs->get_clock_gating_state(adev, flags);
}

// Suspend and resume reuse hardware teardown and init, so both must tolerate being run repeatedly.
constexpr zeduve_ip_funcs nv_common_ip_funcs = {
    .name = "nv_common",
    .early_init = nv_common_early_init,
    .late_init = nv_common_late_init,
    .sw_init = nv_common_sw_init,
    .sw_fini = nv_common_sw_fini,
    .hw_init = nv_common_hw_init,
    .hw_fini = nv_common_hw_fini,
    .suspend = nv_common_hw_fini,
    .resume = nv_common_hw_init,
    .is_idle = nv_common_is_idle,
    .wait_for_idle = nv_common_wait_for_idle,
    .soft_reset = nv_common_soft_reset,
    .set_clockgating_state = nv_common_set_clockgating_state,
    .set_powergating_state = nv_common_set_powergating_state,
    .get_clockgating_state = nv_common_get_clockgating_state,
};

}  // namespace

// Block version 1.0.0, which nv_set_ip_blocks adds ahead of all others.
constexpr zeduve_ip_block_version nv_common_ip_block = {DOV_IP_BLOCK_TYPE_COMMON, 1, 0, 0, &nv_common_ip_funcs};

}  // namespace orv
