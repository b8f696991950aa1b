// The SOC15 SoC operations: the two tables, the indirect register
// accessors, user register reads, golden records, bank select, BIOS from
// ROM, the reference clock, PCIe counters, video codecs and the resets.
#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;

namespace {

// Supplies the chip-level operations that the driver core reaches through two function tables:
// register access, resets, the reference clock, PCIe counters and codec limits. One macro builds
// both tables, which differ in the doorbell layout and the PCIe usage query. The index/data
// accessors are local functions that become reachable once soc15_install_indirect_accessors stores
// them in the device. A reset starts in soc15_asic_reset, which lets soc15_asic_reset_method weigh
// the module setting, chip type and firmware versions and then hands the work to the power layer
// or the device core. GC registers mostly go through the RLC helpers so that the same code serves
// virtual functions.
bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
u32 gc_reg(zeduve_device* adev, u32 off) { return soc15_reg(adev, GC_HWIP, 0, 0, off); }

// --- Indirect accessors ------------------------------------------------------------------

u32 pcie_rreg(zeduve_device* adev, u32 reg) {
  // The NBIO version supplies the addresses of the index and data registers, so nbio.funcs has to
  // be set before any of the four PCIe accessors runs.
  const zeduve_nbio_funcs* n = adev->nbio.funcs;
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

// An index/data pair with interrupts masked, optionally RLC-routed.
struct pair {
  // Absolute register addresses with the block base already added, ready for WREG32 or the RLC
  // helpers.
  u32 index, data;
  // Set for the GC and SE CAC pairs. The RLC helpers fall back to plain access outside a virtual
  // function, so on bare metal both settings end in the same register accesses.
  bool rlc;
};
// Selects reg through the index register, then fetches its value from the data register. Each
// register space passes its own lock, so accesses to different spaces do not block each other.
u32 pair_read(zeduve_device* adev, spinlock_t* lock, pair p, u32 reg) {
  u32 flags;
  // The index register is shared state: if another thread or an interrupt handler moved it between
  // the two accesses, the data register would refer to the wrong target. Masking interrupts also
  // stops a handler on this CPU from spinning on a lock its own thread holds.
  spin_lock_irqsave(lock, flags);
  u32 v;
  if (p.rlc) {
    soc15_rlc_wreg(adev, p.index, reg, SOC15_RLC_PLAIN, GC_HWIP);
    v = soc15_rlc_rreg(adev, p.data, SOC15_RLC_PLAIN, GC_HWIP);
  } else {
    WREG32(p.index, reg);
    v = RREG32(p.data);
  }
  spin_unlock_irqrestore(lock, flags);
  return v;
}
// Must take the same lock as pair_read for the same space, because a write moves the shared index
// just as a read does.
void pair_write(zeduve_device* adev, spinlock_t* lock, pair p, u32 reg, u32 v) {
  u32 flags;
  spin_lock_irqsave(lock, flags);
  if (p.rlc) {
    soc15_rlc_wreg(adev, p.index, reg, SOC15_RLC_PLAIN, GC_HWIP);
    soc15_rlc_wreg(adev, p.data, v, SOC15_RLC_PLAIN, GC_HWIP);
  } else {
    WREG32(p.index, reg);
    WREG32(p.data, v);
  }
  spin_unlock_irqrestore(lock, flags);
}

// The UVD pair sits in segment 1 of its block, unlike the GC pairs below, which gc_reg resolves in
// segment 0.
pair uvd_pair(zeduve_device* adev) {
  return {soc15_reg(adev, UVD_HWIP, 0, 1, uvd_mmUVD_CTX_INDEX), soc15_reg(adev, UVD_HWIP, 0, 1, uvd_mmUVD_CTX_DATA),
          false};
}
pair didt_pair(zeduve_device* adev) { return {gc_reg(adev, gc_mmDIDT_IND_INDEX), gc_reg(adev, gc_mmDIDT_IND_DATA), false}; }
pair gc_cac_pair(zeduve_device* adev) {
  return {gc_reg(adev, gc_mmGC_CAC_IND_INDEX), gc_reg(adev, gc_mmGC_CAC_IND_DATA), true};
}
pair se_cac_pair(zeduve_device* adev) {
  return {gc_reg(adev, gc_mmSE_CAC_IND_INDEX), gc_reg(adev, gc_mmSE_CAC_IND_DATA), true};
}

// The register number is masked to the width of the index field, so higher bits in reg are dropped
// rather than written to the index register.
u32 uvd_ctx_rreg(zeduve_device* adev, u32 reg) {
  return pair_read(adev, &adev->uvd_ctx_idx_lock, uvd_pair(adev), reg & UVD_CTX_INDEX_MASK);
}
void uvd_ctx_wreg(zeduve_device* adev, u32 reg, u32 v) {
  pair_write(adev, &adev->uvd_ctx_idx_lock, uvd_pair(adev), reg & UVD_CTX_INDEX_MASK, v);
}
u32 didt_rreg(zeduve_device* adev, u32 reg) { return pair_read(adev, &adev->didt_idx_lock, didt_pair(adev), reg); }
void didt_wreg(zeduve_device* adev, u32 reg, u32 v) { pair_write(adev, &adev->didt_idx_lock, didt_pair(adev), reg, v); }
u32 gc_cac_rreg(zeduve_device* adev, u32 reg) { return pair_read(adev, &adev->gc_cac_idx_lock, gc_cac_pair(adev), reg); }
void gc_cac_wreg(zeduve_device* adev, u32 reg, u32 v) {
  pair_write(adev, &adev->gc_cac_idx_lock, gc_cac_pair(adev), reg, v);
}
u32 se_cac_rreg(zeduve_device* adev, u32 reg) { return pair_read(adev, &adev->se_cac_idx_lock, se_cac_pair(adev), reg); }
void se_cac_wreg(zeduve_device* adev, u32 reg, u32 v) {
  pair_write(adev, &adev->se_cac_idx_lock, se_cac_pair(adev), reg, v);
}

// --- Simple slots -------------------------------------------------------------------------

bool read_disabled_bios(zeduve_device*) { return false; }
void set_vga_state(zeduve_device*, bool) {}
// Both clock setters report success without touching the hardware, so a return of 0 does not show
// that a requested frequency was applied.
int set_uvd_clocks(zeduve_device*, u32, u32) { return 0; }
int set_vce_clocks(zeduve_device*, u32, u32) { return 0; }
u32 get_config_memsize(zeduve_device* adev) { return adev->nbio.funcs->get_memsize(adev); }
bool need_full_reset(zeduve_device*) { return true; }

// The registers user space may read: block row, instance, segment, offset.
struct allowed_reg {
  // The first three select a base from adev->reg_offset, and reg is added to it. Offsets alone are
  // ambiguous: the two SDMA entries share one offset and differ by hwip.
  u32 hwip, inst, seg, reg;
};
// Acts as the allow list for soc15_read_register; an offset that matches no entry is refused. The
// last two entries are answered from values cached in gfx.config, so adding a register here is
// enough only when a live read is wanted.
constexpr allowed_reg allowed_read_registers[] = {
    {GC_HWIP, 0, 0, gc_mmGRBM_STATUS},          {GC_HWIP, 0, 0, gc_mmGRBM_STATUS2},
    {GC_HWIP, 0, 0, gc_mmGRBM_STATUS_SE0},      {GC_HWIP, 0, 0, gc_mmGRBM_STATUS_SE1},
    {GC_HWIP, 0, 0, gc_mmGRBM_STATUS_SE2},      {GC_HWIP, 0, 0, gc_mmGRBM_STATUS_SE3},
    {SDMA0_HWIP, 0, 0, sdma_mmSDMA_STATUS_REG}, {SDMA1_HWIP, 0, 0, sdma_mmSDMA_STATUS_REG},
    {GC_HWIP, 0, 0, gc_mmCP_STAT},              {GC_HWIP, 0, 0, gc_mmCP_STALLED_STAT1},
    {GC_HWIP, 0, 0, gc_mmCP_STALLED_STAT2},     {GC_HWIP, 0, 0, gc_mmCP_STALLED_STAT3},
    {GC_HWIP, 0, 0, gc_mmCP_CPF_BUSY_STAT},     {GC_HWIP, 0, 0, gc_mmCP_CPF_STALLED_STAT1},
    {GC_HWIP, 0, 0, gc_mmCP_CPF_STATUS},        {GC_HWIP, 0, 0, gc_mmCP_CPC_BUSY_STAT},
    {GC_HWIP, 0, 0, gc_mmCP_CPC_STALLED_STAT1}, {GC_HWIP, 0, 0, gc_mmCP_CPC_STATUS},
    {GC_HWIP, 0, 0, gc_mmGB_ADDR_CONFIG},       {GC_HWIP, 0, 0, gc_mmDB_DEBUG2},
};
// Pins the table size, so adding or removing an entry also requires changing this number.
static_assert(sizeof(allowed_read_registers) / sizeof(allowed_read_registers[0]) == 20);

// --- Video codecs --------------------------------------------------------------------------

constexpr zeduve_video_codec_info encode_array[] = {
    {3, 4096, 2304, 9437184, 0},
    {4, 4096, 2304, 9437184, 0},
};
// The count is written by hand and must equal the array length, since users of the list see just a
// pointer and this number. In each entry the fourth value is the product of the second and third,
// for example 4096 * 2304 = 9437184, so the three have to change together.
constexpr zeduve_video_codecs encode = {2, encode_array};

constexpr zeduve_video_codec_info decode_zeda_array[] = {
    {0, 4096, 4906, 20094976, 3}, {1, 4096, 4906, 20094976, 5},    {3, 4096, 4906, 20094976, 52},
    {2, 4096, 4906, 20094976, 4}, {4, 4096, 4096, 16777216, 186}, {5, 4096, 4096, 16777216, 0},
};
constexpr zeduve_video_codecs decode_zeda = {6, decode_zeda_array};

constexpr zeduve_video_codec_info decode_daded_array[] = {
    {0, 4096, 4906, 20094976, 3}, {1, 4096, 4906, 20094976, 5},    {3, 4096, 4906, 20094976, 52},
    {2, 4096, 4906, 20094976, 4}, {4, 4096, 4096, 16777216, 186}, {5, 8192, 8192, 67108864, 0},
    {6, 4096, 4096, 16777216, 0},
};
constexpr zeduve_video_codecs decode_daded = {7, decode_daded_array};

constexpr zeduve_video_codec_info decode_vcn2_array[] = {
    {0, 4096, 4906, 20094976, 3}, {1, 4096, 4906, 20094976, 5},    {3, 4096, 4906, 20094976, 52},
    {2, 4096, 4906, 20094976, 4}, {4, 8192, 4352, 35651584, 186}, {5, 4096, 4096, 16777216, 0},
    {6, 8192, 4352, 35651584, 0},
};
constexpr zeduve_video_codecs decode_vcn2 = {7, decode_vcn2_array};

// --- PCIe counters --------------------------------------------------------------------------

void pcie_usage(zeduve_device* adev, u32 event1, u32 cntl, u32 c0, u32 c1, u64* count0, u64* count1) {
  // An APU returns with both outputs untouched, so a caller has to initialise them if it reads
  // them afterwards.
  if (is_apu(adev)) return;
  // Two event numbers share the control register, 40 in the low byte and event1 in the next. With
  // event1 = 104 the value is 0x6828, with 108 it is 0x6C28.
  WREG32_PCIE(cntl, 40u | event1 << 8);
  WREG32_PCIE(pcie_PCIE_PERF_COUNT_CNTL, 5);
  // The measurement window is this one-second sleep between the two control writes, so the
  // function must run where sleeping is allowed and no spinlock is held.
  msleep(1000);
  WREG32_PCIE(pcie_PCIE_PERF_COUNT_CNTL, 2);
  // The control register also carries bits 32 to 39 of both counters, and is read after the second
  // control write. If it reads 0x02010000, up0 is 1 and up1 is 2, which adds 1 << 32 to the first
  // count and 2 << 32 to the second.
  const u32 perf = RREG32_PCIE(cntl);
  const u64 up0 = (perf >> 16) & 0xFF, up1 = (perf >> 24) & 0xFF;
  *count0 = RREG32_PCIE(c0) | up0 << 32;
  *count1 = RREG32_PCIE(c1) | up1 << 32;
}

// --- Resets --------------------------------------------------------------------------------

bool sign_of_life(zeduve_device* adev) {
  // A non-zero value in this MP0 mailbox register is taken to mean that firmware is already
  // running on the device. The reset checks below use it to avoid resetting a device that is still
  // cold.
  return soc15_rlc_rreg(adev, soc15_reg(adev, MP0_HWIP, 0, 0, mp0_mmMP0_SMN_C2PMSG_81), SOC15_RLC_PLAIN, MP0_HWIP) != 0;
}

int baco_reset(zeduve_device* adev) {
  // Doorbell interrupts are switched off around the BACO sequence when RAS is active, that is,
  // when a context exists and RAS is enabled.
  const bool ras = adev->ras_context && adev->ras_enabled;
  if (ras) adev->nbio.funcs->enable_doorbell_interrupt(adev, false);
  const int r = zeduve_dpm_baco_reset(adev);
  if (r) return r;
  if (ras) adev->nbio.funcs->enable_doorbell_interrupt(adev, true);
  return 0;
}

}  // namespace

void soc15_install_indirect_accessors(zeduve_device* adev) {
  // The family installs no SMC accessors; clearing the pointers makes that explicit to code that
  // tests them.
  adev->smc_rreg = nullptr;
  adev->smc_wreg = nullptr;
  adev->pcie_rreg = pcie_rreg;
  adev->pcie_wreg = pcie_wreg;
  adev->pcie_rreg64 = pcie_rreg64;
  adev->pcie_wreg64 = pcie_wreg64;
  adev->uvd_ctx_rreg = uvd_ctx_rreg;
  adev->uvd_ctx_wreg = uvd_ctx_wreg;
  adev->didt_rreg = didt_rreg;
  adev->didt_wreg = didt_wreg;
  adev->gc_cac_rreg = gc_cac_rreg;
  adev->gc_cac_wreg = gc_cac_wreg;
  adev->se_cac_rreg = se_cac_rreg;
  adev->se_cac_wreg = se_cac_wreg;
}

// Reads (length + 3) / 4 dwords through the ROM window into the buffer;
// the last dword stores only the bytes that remain, so a length that is
// not a multiple of 4 never writes past the buffer.
bool soc15_read_bios_from_rom(zeduve_device* adev, u8* bios, u32 length_bytes) {
  // Returns false without touching the hardware for a missing buffer, a zero length or an APU. A
  // true result means that the dwords were read, not that the image was checked.
  if (!bios || !length_bytes || is_apu(adev)) return false;
  if (!adev->smuio_funcs || !adev->smuio_funcs->get_rom_index_offset || !adev->smuio_funcs->get_rom_data_offset)
    return false;
  const u32 index = adev->smuio_funcs->get_rom_index_offset(adev);
  const u32 data = adev->smuio_funcs->get_rom_data_offset(adev);
  // The index is written once and the loop then keeps reading the same data register, relying on
  // the ROM window to advance by itself after each read. Another ROM access in between would
  // disturb the sequence.
  WREG32(index, 0);
  // Widening to 64 bits keeps the + 3 from wrapping for lengths near the 32-bit limit. For 10
  // bytes this gives 13 / 4 = 3 dwords.
  const u32 dwords = static_cast<u32>((u64{length_bytes} + 3) / 4);
  for (u32 i = 0; i < dwords; i++) {
    const u32 v = RREG32(data);
    const u32 at = i * 4;
    // With length 10 the third pass has at = 8 and n = 2, and the bytes are stored lowest first.
    const u32 n = length_bytes - at < 4 ? length_bytes - at : 4;
    for (u32 b = 0; b < n; b++) bios[at + b] = static_cast<u8>(v >> (8 * b));
  }
  return true;
}

// Takes an absolute dword offset and compares it with each allowed register after adding that
// block's base. The engine and array selectors are ignored. On refusal the caller gets -EINVAL and
// a value of 0.
int soc15_read_register(zeduve_device* adev, u32, u32, u32 reg_offset, u32* value) {
  *value = 0;
  for (const allowed_reg& a : allowed_read_registers) {
    // A block absent from this chip has a null base and is skipped, so its entries cannot match by
    // accident.
    const u32* base = adev->reg_offset[a.hwip][a.inst];
    if (!base || reg_offset != base[a.seg] + a.reg) continue;
    // These two come from the cached configuration, so the caller sees what the driver recorded
    // and no register is read.
    if (a.hwip == GC_HWIP && a.reg == gc_mmGB_ADDR_CONFIG) *value = adev->gfx.config.gb_addr_config;
    else if (a.hwip == GC_HWIP && a.reg == gc_mmDB_DEBUG2) *value = adev->gfx.config.db_debug2;
    else *value = RREG32(reg_offset);
    return 0;
  }
  return -EINVAL;
}

// Applies the records in array order, so a later record for the same register builds on the
// earlier one. The base table must already be filled for each block named, because the pointer is
// used here without a test.
void soc15_program_register_sequence(zeduve_device* adev, const soc15_reg_golden* regs, u32 array_size) {
  for (u32 i = 0; i < array_size; i++) {
    const soc15_reg_golden& e = regs[i];
    const u32 reg = adev->reg_offset[e.hwip][e.instance][e.segment] + e.reg;
    const bool gc = e.hwip == GC_HWIP;
    u32 v;
    // A full mask replaces the whole register, so the read is skipped.
    if (e.and_mask == 0xFFFFFFFFu) {
      v = e.or_mask;
    } else {
      const u32 old = gc ? soc15_rlc_rreg(adev, reg, SOC15_RLC_PLAIN, GC_HWIP) : RREG32(reg);
      // Bits outside the AND mask keep their old value, and OR bits outside it are discarded. With
      // old = 0x12345678, mask 0x0000FF00 and value 0x0000AB00 the result is 0x1234AB78.
      v = (old & ~e.and_mask) | (e.or_mask & e.and_mask);
    }
    const u32 gc0 = gc_reg(adev, 0);
    // These four GC registers take the shadowed flag, which a virtual function needs so that the
    // write reaches the RLC as one of the registers it writes itself. The comparison uses the
    // final address, so it does not depend on how the record spelled it.
    const bool shadowed = reg == gc0 + gc_mmSQ_CONFIG || reg == gc0 + gc_mmTA_CNTL_AUX ||
                          reg == gc0 + gc_mmCB_HW_CONTROL || reg == gc0 + gc_mmPA_SC_ENHANCE;
    if (shadowed) soc15_rlc_wreg(adev, reg, v, SOC15_RLC_SHADOWED, GC_HWIP);
    else if (gc) soc15_rlc_wreg(adev, reg, v, SOC15_RLC_PLAIN, GC_HWIP);
    else WREG32(reg, v);
  }
}

// Packs the selectors into one register; values wider than their fields are cut off. For me 1,
// pipe 2, queue 3 and vmid 5 it writes 0x356. The selection stays in force until the next write,
// so callers must serialise its use and select zeros again when done.
void soc15_grbm_select(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid) {
  const u32 v = (pipe & 0x3) | (me & 0x3) << 2 | (vmid & 0xF) << 4 | (queue & 0x7) << 8;
  soc15_rlc_wreg(adev, gc_reg(adev, gc_mmGRBM_GFX_CNTL), v, SOC15_RLC_SHADOWED, GC_HWIP);
}

u32 soc15_get_xclk(zeduve_device* adev) {
  const u32 ref = adev->clock.spll.reference_freq;
  if (adev->asic_type == CHIP_VAZEZI) return 10000;
  // Integer division of the stored reference: 10000 becomes 2500.
  if (adev->asic_type == CHIP_DADED) return ref / 4;
  return ref;
}

void soc15_get_pcie_usage(zeduve_device* adev, u64* count0, u64* count1) {
  pcie_usage(adev, 104, pcie_PCIE_PERF_CNTL_TXCLK, pcie_PCIE_PERF_COUNT0_TXCLK, pcie_PCIE_PERF_COUNT1_TXCLK, count0,
             count1);
}
void zeda20_get_pcie_usage(zeduve_device* adev, u64* count0, u64* count1) {
  pcie_usage(adev, 108, pcie_PCIE_PERF_CNTL_TXCLK3, pcie_PCIE_PERF_COUNT0_TXCLK3, pcie_PCIE_PERF_COUNT1_TXCLK3, count0,
             count1);
}

u64 soc15_get_pcie_replay_count(zeduve_device* adev) {
  // The first operand is widened before the addition, so the sum of two large 32-bit counters does
  // not wrap.
  return u64{RREG32_PCIE(pcie_PCIE_RX_NUM_NAK)} + RREG32_PCIE(pcie_PCIE_RX_NUM_NAK_GENERATED);
}

bool soc15_supports_baco(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_VOVUDARU:
      return zeduve_dpm_is_baco_supported(adev);
    case CHIP_ZEDA20:
      // The comparison is strict: 0x80066 is still refused and 0x80067 is the first version for
      // which the power layer is asked.
      return adev->fw.sos.version > 0x80066 && zeduve_dpm_is_baco_supported(adev);
    default:
      return false;
  }
}

bool soc15_need_reset_on_init(zeduve_device* adev) {
  // Limited to a discrete device passed through to a guest, which may arrive still running from
  // its previous use.
  if (!zeduve_passthrough(adev) || is_apu(adev)) return false;
  return sign_of_life(adev);
}

bool soc15_need_reset_on_resume(zeduve_device* adev) {
  // Covers an APU whose S3 suspend did not complete: the device kept its state, so resume has to
  // reset it first.
  return is_apu(adev) && adev->in_s3 && !adev->suspend_complete && sign_of_life(adev);
}

int soc15_asic_reset_method(zeduve_device* adev) {
  const int m = zeduve_reset_method;
  const bool in_range = m >= ZEDUVE_RESET_METHOD_MODE1 && m <= ZEDUVE_RESET_METHOD_PCI;
  // With a CPU-attached XGMI device and a known node count, any valid request becomes MODE2. The
  // count is filled by the GFX hub's XGMI query, so the answer can change once that has run.
  if (adev->xgmi_connected_to_cpu && adev->xgmi_num_physical_nodes) {
    if (in_range) return ZEDUVE_RESET_METHOD_MODE2;
  } else if (in_range) {
    return m;
  }
  // The value -1 means automatic choice and stays silent; any other value outside the range is
  // reported and then treated the same way.
  if (m != -1)
    printk(KERN_WARNING "zeduve: Specified reset method:%d isn't supported, using AUTO instead.\n", m);
  switch (adev->asic_type) {
    case CHIP_DADED: case CHIP_VAZEZI:
      return ZEDUVE_RESET_METHOD_MODE2;
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_VOVUDARU:
      return soc15_supports_baco(adev) ? ZEDUVE_RESET_METHOD_BACO : ZEDUVE_RESET_METHOD_MODE1;
    case CHIP_ZEDA20: {
      bool baco = adev->fw.sos.version > 0x80066 && zeduve_dpm_is_baco_supported(adev);
      // With RAS active, power firmware up to and including 0x283400 is kept away from BACO and
      // gets MODE1.
      if (baco && adev->ras_context && adev->ras_enabled && adev->pm.fw_version <= 0x283400) baco = false;
      return baco ? ZEDUVE_RESET_METHOD_BACO : ZEDUVE_RESET_METHOD_MODE1;
    }
    case CHIP_DERARERIZ:
      return adev->xgmi_connected_to_cpu ? ZEDUVE_RESET_METHOD_MODE2 : ZEDUVE_RESET_METHOD_MODE1;
    default:
      return ZEDUVE_RESET_METHOD_MODE1;
  }
}

int soc15_asic_reset(zeduve_device* adev) {
  // Reports success without resetting anything, except when resume after an incomplete suspend
  // needs it. For these APUs the method selection below is therefore reached just in that case.
  if ((adev->apu_flags & (ZEDUVE_APU_IS_DADED | ZEDUVE_APU_IS_DADED2)) && !soc15_need_reset_on_resume(adev)) return 0;
  switch (soc15_asic_reset_method(adev)) {
    case ZEDUVE_RESET_METHOD_BACO:
      printk(KERN_INFO "zeduve: BACO reset\n");
      return baco_reset(adev);
    case ZEDUVE_RESET_METHOD_PCI:
      printk(KERN_INFO "zeduve: PCI reset\n");
      return zeduve_device_pci_reset(adev);
    case ZEDUVE_RESET_METHOD_MODE2:
      printk(KERN_INFO "zeduve: MODE2 reset\n");
      return zeduve_dpm_mode2_reset(adev);
    default:
      printk(KERN_INFO "zeduve: MODE1 reset\n");
      return zeduve_device_mode1_reset(adev);
  }
}

// Hands out a pointer to a constant table that the caller must not modify or free. An unknown chip
// gives -EINVAL and leaves *codecs unchanged.
int soc15_query_video_codecs(zeduve_device* adev, bool encode_flag, const void** codecs) {
  switch (adev->asic_type) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_ZEDA20:
      *codecs = encode_flag ? &encode : &decode_zeda;
      return 0;
    case CHIP_DADED:
      *codecs = encode_flag ? &encode : &decode_daded;
      return 0;
    case CHIP_VOVUDARU: case CHIP_VAZEZI: case CHIP_DERARERIZ:
      *codecs = encode_flag ? &encode : &decode_vcn2;
      return 0;
    default:
      return -EINVAL;
  }
}

// Emulation mode runs no BIOS init.
int emu_soc_asic_init(zeduve_device*) { return 0; }

// The designated initialisers must stay in the declaration order of zeduve_asic_funcs, or the
// tables do not compile.
#define SOC15_ASIC_FUNCS(doorbell, usage)                  \
  {                                                        \
    .read_disabled_bios = read_disabled_bios,              \
    .read_bios_from_rom = soc15_read_bios_from_rom,        \
    .read_register = soc15_read_register,                  \
    .set_vga_state = set_vga_state,                        \
    .reset = soc15_asic_reset,                             \
    .reset_method = soc15_asic_reset_method,               \
    .get_xclk = soc15_get_xclk,                            \
    .set_uvd_clocks = set_uvd_clocks,                      \
    .set_vce_clocks = set_vce_clocks,                      \
    .get_config_memsize = get_config_memsize,              \
    .need_full_reset = need_full_reset,                    \
    .init_doorbell_index = doorbell,                       \
    .get_pcie_usage = usage,                               \
    .need_reset_on_init = soc15_need_reset_on_init,        \
    .get_pcie_replay_count = soc15_get_pcie_replay_count,  \
    .supports_baco = soc15_supports_baco,                  \
    .pre_asic_init = gmc_v9_0_restore_registers,           \
    .query_video_codecs = soc15_query_video_codecs,        \
  }

// The header's earlier extern declarations give both constexpr tables external linkage; without
// them each would be local to this source file.
constexpr zeduve_asic_funcs soc15_asic_funcs = SOC15_ASIC_FUNCS(zeda10_doorbell_index_init, soc15_get_pcie_usage);
constexpr zeduve_asic_funcs zeda20_asic_funcs = SOC15_ASIC_FUNCS(zeda20_doorbell_index_init, zeda20_get_pcie_usage);
#undef SOC15_ASIC_FUNCS

}  // namespace orv
