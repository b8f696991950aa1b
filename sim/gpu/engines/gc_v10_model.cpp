// The GC 10 model: register names and the RLC and CP handshakes.
#include "sim/gpu/engines/gc_v10_model.h"

#include <set>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/machine.h"

namespace sim {

namespace {

using namespace orv::regs;

// The security processor's firmware type of the RLC image.
constexpr uint32_t kPspFwTypeRlcG = 8;

// The block's interrupt client and sources.
constexpr uint32_t kClientCp = 20, kSrcGeneric2 = 178, kSrcEop = 181;
// While this bit is clear in the queue's doorbell control, hqd_ring reports ~0u, which the engine
// takes as no doorbell.
constexpr uint32_t kDoorbellEnable = 1u << 30;

// The scheduler firmware: its micro engine, the security processor's type
// of its instruction image, the run and halt bits of CP_MES_CNTL, its
// message size and the message opcodes with the dword of their fence.
constexpr uint32_t kMesMe = 3;
// When the catalogue holds an image of this type, it takes the place of the one at CP_MES_IC_BASE
// in mes_fetch and mes_image_arrived.
constexpr uint32_t kPspFwTypeCpMes = 33;
// Halt wins: with both bits set mes_cntl treats the scheduler as stopped.
constexpr uint32_t kMesRun = 1u << 26, kMesHalt = 1u << 30;
constexpr uint32_t kMesMsgDwords = 64;
// These four opcodes are the ones mes_run accepts; another one stops the scheduler with an error,
// so a new message needs its fence dword added in that switch too.
constexpr uint32_t kMesSetHwResources = 0, kMesAddQueue = 2, kMesRemoveQueue = 3, kMesQueryStatus = 11;
constexpr uint64_t kMesLatencyNs = 20'000;

// The queue descriptor's dwords the model reads (the same in the compute
// and the graphics layout).
constexpr uint32_t kMqdBaseLo = 136, kMqdBaseHi = 137, kMqdRptr = 138, kMqdRptrLo = 139, kMqdRptrHi = 140,
                   kMqdControl = 145;

// Register entries hold a bare character pointer, so names built at run time must outlive the
// profile. Set nodes don't move when the set grows, which keeps earlier pointers valid, and a
// repeated name gives back the same pointer.
const char* keep(const std::string& n) {
  static std::set<std::string> names;
  return names.insert(n).first->c_str();
}

struct Named {
  const char* name;
  gc10_reg r;
};

}  // namespace

// Appends to the profile the registers its list does not hold yet. The segment bases are read from
// the profile, so they have to be in place before the call. The range test relies on the order of
// the chip enumerators.
void add_gc_v10_regs(ChipProfile& p) {
  const uint32_t c = p.chip;
  if (c < orv::CHIP_ZIZA10 || c > orv::CHIP_VEZUDO_DURO) return;
  const bool nv1x = c <= orv::CHIP_ZIZA12;
  const uint32_t s0 = p.base(orv::GC_HWIP, 0, 0), s1 = p.base(orv::GC_HWIP, 0, 1);
  // The registers the SoC code names already.
  std::set<uint32_t> taken;
  // The set holds absolute dword offsets, and the first name for an offset wins. That is why the
  // named registers go in before the loops below that build names from numbers: a queue register
  // named in the common list is not added again as CP_HQD_<offset>.
  for (const NamedReg& r : p.regs) taken.insert(r.dword);
  // Any non-zero segment number means segment 1 here; offsets are relative to the segment's base.
  auto add = [&](const std::string& n, uint32_t seg, uint32_t off) {
    const uint32_t dw = (seg ? s1 : s0) + off;
    if (taken.insert(dw).second) p.regs.push_back({keep(n), dw, RegKind::Plain});
  };
  auto reg = [&](const char* n, gc10_reg r) { add(n, r.seg, r.off); };
  const Named common[] = {
      {"GRBM_CNTL", gc10_GRBM_CNTL}, {"GRBM_SOFT_RESET", gc10_GRBM_SOFT_RESET},
      {"GRBM_GFX_INDEX", gc10_GRBM_GFX_INDEX}, {"GRBM_CAM_INDEX", gc10_GRBM_CAM_INDEX},
      {"GRBM_CAM_DATA", gc10_GRBM_CAM_DATA}, {"GRBM_CAM_DATA_UPPER", gc10_GRBM_CAM_DATA_UPPER},
      {"VGT_ESGS_RING_SIZE_UMD", gc10_VGT_ESGS_RING_SIZE_UMD}, {"CPC_PSP_DEBUG", gc10_CPC_PSP_DEBUG},
      {"CPG_PSP_DEBUG", gc10_CPG_PSP_DEBUG}, {"CC_RB_BACKEND_DISABLE", gc10_CC_RB_BACKEND_DISABLE},
      {"GC_USER_RB_BACKEND_DISABLE", gc10_GC_USER_RB_BACKEND_DISABLE},
      {"CC_GC_SHADER_ARRAY_CONFIG", gc10_CC_GC_SHADER_ARRAY_CONFIG},
      {"GC_USER_SHADER_ARRAY_CONFIG", gc10_GC_USER_SHADER_ARRAY_CONFIG}, {"SH_MEM_BASES", gc10_SH_MEM_BASES},
      {"SH_MEM_CONFIG", gc10_SH_MEM_CONFIG}, {"UTCL1_UTCL0_INVREQ_DISABLE", gc10_UTCL1_UTCL0_INVREQ_DISABLE},
      {"GCRD_SA_TARGETS_DISABLE", gc10_GCRD_SA_TARGETS_DISABLE}, {"PA_SC_ENHANCE_3", gc10_PA_SC_ENHANCE_3},
      {"GC_THROTTLE_CTRL", gc10_GC_THROTTLE_CTRL}, {"GC_CAC_IND_INDEX", gc10_GC_CAC_IND_INDEX},
      {"GC_CAC_IND_DATA", gc10_GC_CAC_IND_DATA}, {"SQ_CMD", gc10_SQ_CMD}, {"SQ_IND_INDEX", gc10_SQ_IND_INDEX},
      {"SQ_IND_DATA", gc10_SQ_IND_DATA}, {"CP_ME_CNTL", gc10_CP_ME_CNTL},
      {"CP_RB_WPTR_POLL_CNTL", gc10_CP_RB_WPTR_POLL_CNTL}, {"CP_INT_CNTL_RING0", gc10_CP_INT_CNTL_RING0},
      {"CP_INT_CNTL_RING1", gc10_CP_INT_CNTL_RING1}, {"CP_MEM_SLP_CNTL", gc10_CP_MEM_SLP_CNTL},
      {"CPC_INT_CNTL", gc10_CPC_INT_CNTL}, {"CPC_INT_STATUS", gc10_CPC_INT_STATUS},
      {"CP_MAX_CONTEXT", gc10_CP_MAX_CONTEXT}, {"CP_DEVICE_ID", gc10_CP_DEVICE_ID}, {"CP_RB0_WPTR", gc10_CP_RB0_WPTR},
      {"CP_RB0_WPTR_HI", gc10_CP_RB0_WPTR_HI}, {"CP_RB_DOORBELL_RANGE_LOWER", gc10_CP_RB_DOORBELL_RANGE_LOWER},
      {"CP_RB_DOORBELL_RANGE_UPPER", gc10_CP_RB_DOORBELL_RANGE_UPPER},
      {"CP_MEC_DOORBELL_RANGE_LOWER", gc10_CP_MEC_DOORBELL_RANGE_LOWER},
      {"CP_MEC_DOORBELL_RANGE_UPPER", gc10_CP_MEC_DOORBELL_RANGE_UPPER},
      {"CP_PQ_WPTR_POLL_CNTL", gc10_CP_PQ_WPTR_POLL_CNTL}, {"CP_PQ_STATUS", gc10_CP_PQ_STATUS},
      {"CP_GFX_HQD_QUEUE_PRIORITY", gc10_CP_GFX_HQD_QUEUE_PRIORITY}, {"CP_GFX_HQD_QUANTUM", gc10_CP_GFX_HQD_QUANTUM},
      {"CP_GFX_HQD_RPTR", gc10_CP_GFX_HQD_RPTR}, {"CP_RB_DOORBELL_CONTROL", gc10_CP_RB_DOORBELL_CONTROL},
      {"CP_GFX_HQD_CNTL", gc10_CP_GFX_HQD_CNTL}, {"CP_GFX_MQD_CONTROL", gc10_CP_GFX_MQD_CONTROL},
      {"RLC_CNTL", gc10_RLC_CNTL}, {"RLC_MEM_SLP_CNTL", gc10_RLC_MEM_SLP_CNTL}, {"RLC_PG_CNTL", gc10_RLC_PG_CNTL},
      {"RLC_CGTT_MGCG_OVERRIDE", gc10_RLC_CGTT_MGCG_OVERRIDE}, {"RLC_CGCG_CGLS_CTRL", gc10_RLC_CGCG_CGLS_CTRL},
      {"RLC_SPM_MC_CNTL", gc10_RLC_SPM_MC_CNTL}, {"RLC_PG_DELAY_3", gc10_RLC_PG_DELAY_3},
      {"RLC_SRM_CNTL", gc10_RLC_SRM_CNTL}, {"RLC_CSIB_ADDR_LO", gc10_RLC_CSIB_ADDR_LO},
      {"RLC_CSIB_ADDR_HI", gc10_RLC_CSIB_ADDR_HI}, {"RLC_CSIB_LENGTH", gc10_RLC_CSIB_LENGTH},
      {"RLC_CGCG_CGLS_CTRL_3D", gc10_RLC_CGCG_CGLS_CTRL_3D},
      {"RLC_RLCS_BOOTLOAD_STATUS", gc10_RLC_RLCS_BOOTLOAD_STATUS}, {"RLC_CLK_CNTL", gc10_RLC_CLK_CNTL},
      {"RLC_GPM_UCODE_ADDR", gc10_RLC_GPM_UCODE_ADDR}, {"RLC_GPM_UCODE_DATA", gc10_RLC_GPM_UCODE_DATA},
      {"RLC_PERFMON_CLK_CNTL", gc10_RLC_PERFMON_CLK_CNTL}, {"CGTT_VGT_CLK_CTRL", gc10_CGTT_VGT_CLK_CTRL},
      {"CGTT_IA_CLK_CTRL", gc10_CGTT_IA_CLK_CTRL}, {"CGTT_WD_CLK_CTRL", gc10_CGTT_WD_CLK_CTRL},
      {"CP_MES_PRGRM_CNTR_START", gc10_CP_MES_PRGRM_CNTR_START}, {"CP_MES_CNTL", gc10_CP_MES_CNTL},
      {"CP_MES_DC_OP_CNTL", gc10_CP_MES_DC_OP_CNTL}, {"CP_MES_IC_BASE_LO", gc10_CP_MES_IC_BASE_LO},
      {"CP_MES_IC_BASE_HI", gc10_CP_MES_IC_BASE_HI}, {"CP_MES_IC_BASE_CNTL", gc10_CP_MES_IC_BASE_CNTL},
      {"CP_MES_MDBASE_LO", gc10_CP_MES_MDBASE_LO}, {"CP_MES_MDBASE_HI", gc10_CP_MES_MDBASE_HI},
      {"CP_MES_MIBOUND_LO", gc10_CP_MES_MIBOUND_LO}, {"CP_MES_MDBOUND_LO", gc10_CP_MES_MDBOUND_LO},
      {"CC_GC_SA_UNIT_DISABLE", gc10_CC_GC_SA_UNIT_DISABLE}, {"GC_USER_SA_UNIT_DISABLE", gc10_GC_USER_SA_UNIT_DISABLE},
      {"GRBM_STATUS", gc10_GRBM_STATUS}, {"GRBM_STATUS2", gc10_GRBM_STATUS2}, {"CP_STAT", gc10_CP_STAT},
      {"GRBM_GFX_CNTL", gc10_GRBM_GFX_CNTL}, {"GB_ADDR_CONFIG", gc10_GB_ADDR_CONFIG},
      {"DIDT_IND_INDEX", gc10_DIDT_IND_INDEX}, {"DIDT_IND_DATA", gc10_DIDT_IND_DATA}};
  for (const Named& n : common) reg(n.name, n.r);
  // These registers sit at different offsets in the two halves of the family but go in under the
  // same names, so a lookup by name works on either.
  if (nv1x) {
    reg("VGT_ESGS_RING_SIZE", gc10_VGT_ESGS_RING_SIZE_nv1x);
    reg("CGTS_TCC_DISABLE", gc10_CGTS_TCC_DISABLE_nv1x);
    reg("CGTS_USER_TCC_DISABLE", gc10_CGTS_USER_TCC_DISABLE_nv1x);
    reg("CP_MEC_CNTL", gc10_CP_MEC_CNTL_nv1x);
    reg("RLC_SAFE_MODE", gc10_RLC_SAFE_MODE_nv1x);
    reg("RLC_CP_SCHEDULERS", gc10_RLC_CP_SCHEDULERS_nv1x);
    reg("RLC_SPARE_INT", gc10_RLC_SPARE_INT_nv1x);
    reg("CP_MES_IC_OP_CNTL", gc10_CP_MES_IC_OP_CNTL_nv1x);
    for (uint32_t k = 0; k < 4; ++k) add("CGTS_SM_CTRL_" + std::to_string(k), 1, gc10_CGTS_SM_CTRL[k]);
    // Both offset lists go in for every chip of this half; offsets they share are dropped by the
    // set of taken ones.
    for (uint32_t off : gc10_CGTS_TCP_CTRL_ziza10) add("CGTS_TCP_CTRL_" + std::to_string(off), 1, off);
    for (uint32_t k = 0; k < 20; ++k)
      add("CGTS_TCP_CTRL_" + std::to_string(gc10_CGTS_TCP_CTRL_ziza12_first + 4 * k), 1,
          gc10_CGTS_TCP_CTRL_ziza12_first + 4 * k);
  } else {
    reg("VGT_ESGS_RING_SIZE", gc10_VGT_ESGS_RING_SIZE_nv2x);
    reg("CGTS_TCC_DISABLE", gc10_CGTS_TCC_DISABLE_nv2x);
    reg("CGTS_USER_TCC_DISABLE", gc10_CGTS_USER_TCC_DISABLE_nv2x);
    reg("CP_MEC_CNTL", gc10_CP_MEC_CNTL_nv2x);
    reg("RLC_SAFE_MODE", gc10_RLC_SAFE_MODE_nv2x);
    reg("RLC_CP_SCHEDULERS", gc10_RLC_CP_SCHEDULERS_nv2x);
    reg("RLC_SPARE_INT", gc10_RLC_SPARE_INT_nv2x);
    reg("CP_MES_IC_OP_CNTL", gc10_CP_MES_IC_OP_CNTL_nv2x);
  }
  // The golden registers the chip lists program first.
  add("GC_GOLDEN_0x1422", 0, 0x1422);
  // The number in the name is decimal: 0x507A becomes GC_GOLDEN_20602.
  for (uint32_t off = 0x507A; off <= 0x507D; ++off) add("GC_GOLDEN_" + std::to_string(off), 1, off);
  // Scratch registers, the RLC's performance-monitor selects, the GDS
  // windows of the 16 VMIDs, the per-pipe interrupt controls.
  for (uint32_t k = 0; k < 8; ++k) add("SCRATCH_REG" + std::to_string(k), 1, gc10_SCRATCH_REG0.off + k);
  for (uint32_t off = gc10_RLC_SPM_SELECT_FIRST; off <= gc10_RLC_SPM_SELECT_LAST; ++off)
    add("RLC_SPM_SELECT_" + std::to_string(off), 1, off);
  // Base and size alternate, two dwords per VMID, so VMID 3 has its base 6 dwords after that of
  // VMID 0; the GWS and OA registers take one dword each.
  for (uint32_t v = 0; v < 16; ++v) {
    add("GDS_VMID" + std::to_string(v) + "_BASE", 0, gc10_GDS_VMID0_BASE.off + 2 * v);
    add("GDS_VMID" + std::to_string(v) + "_SIZE", 0, gc10_GDS_VMID0_SIZE.off + 2 * v);
    add("GDS_GWS_VMID" + std::to_string(v), 0, gc10_GDS_GWS_VMID0.off + v);
    add("GDS_OA_VMID" + std::to_string(v), 0, gc10_GDS_OA_VMID0.off + v);
  }
  // irq_enabled reads these same eight registers to decide whether an end-of-pipe interrupt may go
  // out.
  for (uint32_t k = 0; k < 4; ++k) {
    add("CP_ME1_PIPE" + std::to_string(k) + "_INT_CNTL", 0, gc10_CP_ME1_PIPE0_INT_CNTL.off + k);
    add("CP_ME2_PIPE" + std::to_string(k) + "_INT_CNTL", 0, gc10_CP_ME2_PIPE0_INT_CNTL.off + k);
  }
  // The compute queue registers 0x1FA9 .. 0x1FE0.
  for (uint32_t off = gc10_HQD_FIRST; off <= gc10_CP_HQD_PQ_WPTR_HI.off; ++off)
    add("CP_HQD_" + std::to_string(off), 0, off);
  // The CP engines' caches and microcode ports.
  for (const gc10_cp_engine_regs* e : {&gc10_cp_pfp, &gc10_cp_me, &gc10_cp_ce, &gc10_cp_mec})
    for (uint32_t off : {e->ic_base_lo, e->ic_base_hi, e->ic_base_cntl, e->ic_op_cntl, e->ucode_addr, e->ucode_data})
      add("CP_IC_" + std::to_string(off), 1, off);
  // The GPU clock counter of the SMUIO block.
  const uint32_t smuio1 = p.base(orv::SMUIO_HWIP, 0, 1);
  // A zero base means the profile has no such segment; adding the offsets to it would name
  // unrelated registers at the bottom of the register space.
  if (smuio1) {
    const bool v11_5 = c == orv::CHIP_VEROZUD || c == orv::CHIP_VEZUDO_DURO;
    for (uint32_t off : {v11_5 ? smuio_v11_5_mmGOLDEN_TSC_COUNT_UPPER : smuio_v11_mmGOLDEN_TSC_COUNT_UPPER,
                         v11_5 ? smuio_v11_5_mmGOLDEN_TSC_COUNT_LOWER : smuio_v11_mmGOLDEN_TSC_COUNT_LOWER})
      if (taken.insert(smuio1 + off).second)
        p.regs.push_back({keep("GOLDEN_TSC_" + std::to_string(off)), smuio1 + off, RegKind::Plain});
  }
}

// Installs the register hooks that make the block answer the driver. Each hook captures `this`, so
// the model must stay at its address for as long as the register file can call them. `nv1x_` picks
// the offset wherever the two halves of the family differ.
Gc10Model::Gc10Model(Gpu& gpu) : gpu_(gpu), nv1x_(gpu.profile().chip <= orv::CHIP_ZIZA12) {
  RegisterFile& r = gpu_.regs();
  // The RLC boot load completes once its image arrived; the security
  // processor that loaded it has started its core by then.
  r.on_read(at(gc10_RLC_RLCS_BOOTLOAD_STATUS.seg, gc10_RLC_RLCS_BOOTLOAD_STATUS.off), [this](uint32_t, uint32_t v) {
    // The complete bit is only merged into the value the reader gets, not stored, so each poll
    // decides afresh whether the image is there.
    if (!faults_.autoload_never_completes && rlc_image_loaded()) {
      v |= GC10_RLC_BOOTLOAD_COMPLETE;
      if (!autoload_started_rlc_) {
        // Done once: if the driver later clears the enable bit in RLC_CNTL, another poll of the
        // boot status does not turn the core back on.
        autoload_started_rlc_ = true;
        const uint32_t cntl = at(gc10_RLC_CNTL.seg, gc10_RLC_CNTL.off);
        gpu_.regs().poke(cntl, gpu_.regs().peek(cntl) | GC10_RLC_CNTL_F32_ENABLE);
      }
    }
    return v;
  });
  // Safe mode: the RLC clears the request bit while its core runs.
  const gc10_reg sm = nv1x_ ? gc10_RLC_SAFE_MODE_nv1x : gc10_RLC_SAFE_MODE_nv2x;
  // A write of 3 with the core running leaves 2 in the register, which a poll of bit 0 sees as the
  // acknowledgement. With the core stopped the bit stays set and such a poll runs into its
  // timeout. The request is counted in both cases.
  r.on_write(at(sm.seg, sm.off), [this, sm](uint32_t off, uint32_t v, uint32_t) {
    if (!(v & 1)) return;
    ++safe_mode_requests_;
    const bool running = gpu_.regs().peek(at(gc10_RLC_CNTL.seg, gc10_RLC_CNTL.off)) & GC10_RLC_CNTL_F32_ENABLE;
    if (running && !faults_.rlc_ignores_safe_mode) gpu_.regs().poke(off, v & ~1u);
  });
  // Instruction-cache invalidations complete at once.
  for (const gc10_cp_engine_regs* e : {&gc10_cp_pfp, &gc10_cp_me, &gc10_cp_ce, &gc10_cp_mec}) {
    // The request bit is exchanged for the complete bit within the write itself, so the first poll
    // already succeeds. With the fault on, the request is still counted but the complete bit is
    // not set by the model.
    r.on_write(at(1, e->ic_op_cntl), [this](uint32_t off, uint32_t v, uint32_t) {
      if (!(v & GC10_IC_OP_INVALIDATE)) return;
      ++icache_invalidations_;
      if (!faults_.icache_never_invalidates)
        gpu_.regs().poke(off, (v & ~GC10_IC_OP_INVALIDATE) | GC10_IC_OP_INVALIDATE_COMPLETE);
    });
  }
  r.on_write(at(gc10_RLC_GPM_UCODE_DATA.seg, gc10_RLC_GPM_UCODE_DATA.off),
             [this](uint32_t, uint32_t, uint32_t) { ++rlc_ucode_dwords_; });
  // The DIDT space: the data register reads and writes the register the
  // index selects.
  const uint32_t didt_index = at(gc10_DIDT_IND_INDEX.seg, gc10_DIDT_IND_INDEX.off);
  // The index is looked up at the moment of the data access, so the index register has to be
  // written first. Entries exist only for indices that were written; the read hook answers 0 for
  // the others.
  r.on_write(at(gc10_DIDT_IND_DATA.seg, gc10_DIDT_IND_DATA.off), [this, didt_index](uint32_t, uint32_t v, uint32_t) {
    didt_[gpu_.regs().peek(didt_index)] = v;
  });
  r.on_read(at(gc10_DIDT_IND_DATA.seg, gc10_DIDT_IND_DATA.off), [this, didt_index](uint32_t, uint32_t) {
    const auto it = didt_.find(gpu_.regs().peek(didt_index));
    return it == didt_.end() ? 0u : it->second;
  });
  // The RLC-gated mailbox.
  const gc10_reg spare = nv1x_ ? gc10_RLC_SPARE_INT_nv1x : gc10_RLC_SPARE_INT_nv2x;
  r.on_write(at(spare.seg, spare.off), [this](uint32_t, uint32_t v, uint32_t) {
    if (v & 1) rlcg_doorbell();
  });
  // The remapping probe and table.
  const gc10_reg esgs = nv1x_ ? gc10_VGT_ESGS_RING_SIZE_nv1x : gc10_VGT_ESGS_RING_SIZE_nv2x;
  r.on_write(at(gc10_VGT_ESGS_RING_SIZE_UMD.seg, gc10_VGT_ESGS_RING_SIZE_UMD.off), [this, esgs](uint32_t, uint32_t v, uint32_t) {
    // A write through the UMD register reaches the real ring-size register only once remapping
    // works, that is after at least seven writes to GRBM_CAM_DATA or when the fault forces it.
    // Writing one register and reading the other thus tells whether the table is loaded.
    if (faults_.remap_active || remap_entries_ >= 7) gpu_.regs().poke(at(esgs.seg, esgs.off), v);
  });
  // The registers written per shader array.
  for (const gc10_reg g : {gc10_UTCL1_UTCL0_INVREQ_DISABLE, gc10_GCRD_SA_TARGETS_DISABLE}) {
    const uint32_t off = at(g.seg, g.off);
    r.on_write(off, [this, off](uint32_t, uint32_t v, uint32_t old) {
      // The value common to all arrays is kept apart from the values of single arrays, and the
      // first write takes the old register content as the common one. If the register held 5 and
      // array {1, 0} is written with 7, that array reads 7 and {0, 0} still reads 5.
      PerArray& p = per_array_[off];
      if (!p.seen) p.all = old, p.seen = true;   // every array held the reset value
      std::pair<uint32_t, uint32_t> se_sa;
      bool all = false;
      if (selected_array(&se_sa, &all)) {
        p.arrays[se_sa] = v;
        return;
      }
      // A broadcast reaches the arrays of the engine (or of every engine)
      // it names.
      if (all) p.all = v;
      // In a broadcast over one dimension that half of the pair is ~0u, which no stored key can
      // equal as the index fields are 8 bits wide, so the other half alone decides. With {~0u, 1},
      // the entries {0, 1} and {1, 1} take the value and {0, 0} keeps its own.
      for (auto& [k, val] : p.arrays)
        if (all || k.first == se_sa.first || k.second == se_sa.second) val = v;
    });
    // A read under any broadcast has no single array to answer it, so array {0, 0} does. An array
    // without an entry of its own gives the common value, and before the first write the stored
    // register value passes through.
    r.on_read(off, [this, off](uint32_t, uint32_t stored) {
      const PerArray& p = per_array_[off];
      if (!p.seen) return stored;
      std::pair<uint32_t, uint32_t> se_sa;
      bool all = false;
      if (!selected_array(&se_sa, &all)) se_sa = {0, 0};
      const auto it = p.arrays.find(se_sa);
      return it == p.arrays.end() ? p.all : it->second;
    });
  }
  r.on_write(at(gc10_GRBM_CAM_DATA.seg, gc10_GRBM_CAM_DATA.off), [this](uint32_t, uint32_t, uint32_t) { ++remap_entries_; });
  // The scheduler firmware's start and halt.
  r.on_write(at(gc10_CP_MES_CNTL.seg, gc10_CP_MES_CNTL.off), [this](uint32_t, uint32_t v, uint32_t) { mes_cntl(v); });
  // The queue registers of the selected queue.
  r.on_write(at(gc10_CP_HQD_ACTIVE.seg, gc10_CP_HQD_ACTIVE.off), [this](uint32_t, uint32_t v, uint32_t) {
    // Setting bit 0 takes a snapshot of the queue registers, so base, control, write-back address
    // and doorbell must be programmed, and the queue selected in GRBM_GFX_CNTL, before this write.
    if (v & 1) hqd_active(v);
    else hqd_stop();
  });
  // The dequeue finishes within the write: ACTIVE reads 0 straight afterwards, which ends a
  // driver's poll for it.
  r.on_write(at(gc10_CP_HQD_DEQUEUE_REQUEST.seg, gc10_CP_HQD_DEQUEUE_REQUEST.off), [this](uint32_t, uint32_t v, uint32_t) {
    if (!(v & 1)) return;
    hqd_stop();
    gpu_.regs().poke(at(gc10_CP_HQD_ACTIVE.seg, gc10_CP_HQD_ACTIVE.off), 0);
  });
}

Gc10Model::~Gc10Model() = default;

// Engines are keyed by the interrupt ring id, pipe | me << 2 | queue << 4: ME 2, pipe 1, queue 3
// is 1 + 8 + 48 = 57. Null when that queue was never started.
CpEngine* Gc10Model::queue(uint32_t me, uint32_t pipe, uint32_t q) const {
  const auto it = engines_.find(CpEngine::Identity{me, pipe, q}.ring_id());
  return it == engines_.end() ? nullptr : it->second.get();
}

// The generic interrupt has its own enable in CPC_INT_CNTL. For the other bits the enables of ring
// 0 and of the eight compute pipes are merged, so one enabled pipe lets the vectors of every queue
// through.
bool Gc10Model::irq_enabled(uint32_t bit) const {
  const RegisterFile& r = gpu_.regs();
  if (bit == GC10_CP_INT_GENERIC2) return r.peek(at(gc10_CPC_INT_CNTL.seg, gc10_CPC_INT_CNTL.off)) & bit;
  uint32_t any = r.peek(at(gc10_CP_INT_CNTL_RING0.seg, gc10_CP_INT_CNTL_RING0.off));
  for (uint32_t k = 0; k < 4; ++k) {
    any |= r.peek(at(0, gc10_CP_ME1_PIPE0_INT_CNTL.off + k));
    any |= r.peek(at(0, gc10_CP_ME2_PIPE0_INT_CNTL.off + k));
  }
  return any & bit;
}

// Returns the queue's engine, creating it at first use. `kiq` matters only at creation, because an
// existing engine comes back with the parameters it was made with. Null when no machine is
// current, so callers have to check.
CpEngine* Gc10Model::engine(uint32_t me, uint32_t pipe, uint32_t q, bool kiq) {
  const CpEngine::Identity id{me, pipe, q};
  if (CpEngine* e = queue(me, pipe, q)) return e;
  Machine* m = Machine::current();
  if (!m) return nullptr;
  CpEngine::Params p;
  p.client = kClientCp;
  p.eop_source = kSrcEop;
  p.generic_source = kSrcGeneric2;
  // The KIQ's fences raise its interrupt through CPC_INT_STATUS.
  if (kiq) p.int_trigger_reg = seg(gc10_CPC_INT_STATUS.seg) + gc10_CPC_INT_STATUS.off;
  auto e = std::make_unique<CpEngine>(*m, gpu_, p, id);
  CpEngine* raw = e.get();
  raw->on_map = [this](const CpEngine::MapRequest& req) {
    // The graphics engine's queues are those of ME 0.
    const uint32_t me = req.engine_sel == 4 ? 0 : req.me;
    return map_queue(me, req.pipe, req.queue, req.mqd_addr, req.doorbell);
  };
  // A preemption that keeps the queue mapped (action 3) leaves it running.
  raw->on_unmap = [this](const CpEngine::UnmapRequest& req) {
    // Action 0 preempts and saves the read pointer; other actions except 3 stop the queue without
    // saving it.
    if (req.action != 3) unmap_queue(req.doorbell, req.action == 0);
  };
  // The map owns the engine from here on; `raw` stays valid because moving the unique_ptr does not
  // move the object.
  engines_[id.ring_id()] = std::move(e);
  // The NV boards have no interrupt-ring writer of their own; the block's
  // vectors need one.
  if (!gpu_.ih_writer()) ih_ = std::make_unique<IhWriter>(gpu_);
  // Asked again because a writer may just have been created. The gates are functions that read the
  // enable registers when called, so the driver may switch interrupts on after the queue exists.
  if (IhWriter* ih = gpu_.ih_writer()) {
    ih->gate(kClientCp, kSrcEop, [this] { return irq_enabled(GC10_CP_INT_TIME_STAMP); });
    ih->gate(kClientCp, kSrcGeneric2, [this] { return irq_enabled(GC10_CP_INT_GENERIC2); });
  }
  return raw;
}

namespace {

// The queue the HQD registers describe (of the queue GRBM_GFX_CNTL selects),
// each register read through `reg`.
template <typename Reg>
CpEngine::Ring hqd_ring(const Reg& reg) {
  CpEngine::Ring ring;
  // The base registers hold the address shifted right by 8, so a ring starts on a 256-byte
  // boundary.
  ring.base = (uint64_t(reg(gc10_CP_HQD_PQ_BASE_HI)) << 32 | reg(gc10_CP_HQD_PQ_BASE)) << 8;
  // The low six bits hold the logarithm of the size less one: 9 gives 1 << 10 = 1024 dwords.
  ring.size_dw = 1u << ((reg(gc10_CP_HQD_PQ_CONTROL) & 0x3F) + 1);
  ring.rptr_addr = uint64_t(reg(gc10_CP_HQD_PQ_RPTR_REPORT_ADDR_HI) & 0xFFFF) << 32 |
                   (reg(gc10_CP_HQD_PQ_RPTR_REPORT_ADDR) & ~3u);
  const uint32_t db = reg(gc10_CP_HQD_PQ_DOORBELL_CONTROL);
  // The index sits above two low bits: a control word of 0x40000010 is enabled and names doorbell
  // 4.
  ring.doorbell = db & kDoorbellEnable ? (db >> 2) & 0x03FFFFFFu : ~0u;
  return ring;
}

}  // namespace

// Starts the queue selected in GRBM_GFX_CNTL: pipe in bits 1-0, ME in bits 3-2, queue in bits
// 10-8. The value 0x105 means ME 1, pipe 1, queue 1. ME 3 is the scheduler, which has no CpEngine
// and is run by mes_run.
void Gc10Model::hqd_active(uint32_t) {
  const RegisterFile& r = gpu_.regs();
  auto reg = [&](gc10_reg g) { return r.peek(at(g.seg, g.off)); };
  const uint32_t sel = reg(gc10_GRBM_GFX_CNTL);
  if (((sel >> 2) & 3) == kMesMe) {
    mes_queue_start();
    return;
  }
  CpEngine* e = engine((sel >> 2) & 3, sel & 3, (sel >> 8) & 7, true);
  if (!e) return;
  e->configure(hqd_ring(reg));
  // A queue activated through registers is taken to be the KIQ, since the others arrive by its
  // MAP_QUEUES. unmap_queue relies on this pointer to leave the KIQ alone.
  kiq_ = e;
}

void Gc10Model::hqd_stop() {
  const uint32_t sel = gpu_.regs().peek(at(gc10_GRBM_GFX_CNTL.seg, gc10_GRBM_GFX_CNTL.off));
  if (((sel >> 2) & 3) == kMesMe) {
    mes_.queue_active = false;
    return;
  }
  // Uses the plain lookup, so stopping a queue that was never started creates no engine.
  if (CpEngine* e = queue((sel >> 2) & 3, sel & 3, (sel >> 8) & 7)) e->deactivate();
}

// Called for a MAP_QUEUES packet: reads the queue's setup from its descriptor in memory instead of
// the registers. The doorbell comes from the packet, not from the descriptor.
bool Gc10Model::map_queue(uint32_t me, uint32_t pipe, uint32_t q, uint64_t mqd, uint32_t doorbell) {
  uint32_t d[kMqdControl + 1] = {};
  // Only the dwords used below are fetched; the rest of the array stays 0. A failed read returns
  // before any engine is created or changed.
  for (uint32_t i : {kMqdBaseLo, kMqdBaseHi, kMqdRptr, kMqdRptrLo, kMqdRptrHi, kMqdControl})
    if (!gpu_.read_back32(mqd + 4ull * i, &d[i])) return false;
  CpEngine* e = engine(me, pipe, q, false);
  if (!e) return false;
  CpEngine::Ring ring;
  ring.base = (uint64_t(d[kMqdBaseHi]) << 32 | d[kMqdBaseLo]) << 8;
  ring.size_dw = 1u << ((d[kMqdControl] & 0x3F) + 1);
  ring.rptr_addr = uint64_t(d[kMqdRptrHi] & 0xFFFF) << 32 | (d[kMqdRptrLo] & ~3u);
  ring.doorbell = doorbell;
  ring.mqd = mqd;
  // The queue goes on where its descriptor says it stopped.
  e->configure(ring, d[kMqdRptr]);
  return true;
}

// A preempting unmap saves the queue's read pointer into the descriptor it
// was mapped from, for the next map to resume at; a reset saves nothing.
void Gc10Model::unmap_queue(uint32_t doorbell, bool preempt) {
  // Queues are matched by doorbell index alone. The KIQ is skipped because it is the engine
  // executing the unmap, and inactive engines are skipped so that a repeated unmap can't overwrite
  // a saved read pointer.
  for (auto& [id, e] : engines_) {
    if (e.get() == kiq_ || !e->active() || e->ring().doorbell != doorbell) continue;
    // The read pointer is taken before the engine is stopped. If the write fails, the queue is
    // stopped all the same.
    if (preempt && e->ring().mqd) (void)gpu_.write_back32(e->ring().mqd + 4ull * kMqdRptr, e->rptr());
    e->deactivate();
  }
}

// Decodes GRBM_GFX_INDEX. True only when it names one single array; `all` is set only when both
// dimensions broadcast, and a broadcast dimension comes back as ~0u. Without broadcast bits
// 0x00010200 gives engine 1, array 2.
bool Gc10Model::selected_array(std::pair<uint32_t, uint32_t>* se_sa, bool* all) const {
  const uint32_t idx = gpu_.regs().peek(at(gc10_GRBM_GFX_INDEX.seg, gc10_GRBM_GFX_INDEX.off));
  const bool se_all = idx & GC10_GRBM_GFX_INDEX_SE_BROADCAST, sa_all = idx & GC10_GRBM_GFX_INDEX_SA_BROADCAST;
  *se_sa = {se_all ? ~0u : (idx >> 16) & 0xFF, sa_all ? ~0u : (idx >> 8) & 0xFF};
  *all = se_all && sa_all;
  return !se_all && !sa_all;
}

// Holds just the arrays that have an entry of their own; one that was only ever reached by a
// broadcast is absent.
Gc10Model::ArrayValues Gc10Model::shader_array_values(uint32_t s, uint32_t off) const {
  const auto it = per_array_.find(at(s, off));
  return it == per_array_.end() ? ArrayValues{} : it->second.arrays;
}

// A dword base, as CpEngine's parameters expect; the engine multiplies by 4 itself when it
// accesses the register file.
uint32_t Gc10Model::seg(uint32_t s) const { return gpu_.profile().base(orv::GC_HWIP, 0, s); }

bool Gc10Model::rlc_image_loaded() const {
  if (rlc_by_host_) return true;
  const FwCatalogueEntry* e = gpu_.fw_catalogue().find(kPspFwTypeRlcG);
  // `rfind` at position 0 is a starts-with test, so an entry of the right type whose tag is not an
  // RLC one does not count as loaded.
  return e && e->tag.rfind("RLC", 0) == 0;
}

// --- The scheduler firmware ---------------------------------------------------------------

// Bytes of the instruction image from a byte offset on, as the engine
// fetches them: from the security processor's copy when it loaded the
// image, otherwise from the GPU address in CP_MES_IC_BASE_LO/HI.  False
// when no image is there to fetch from.
bool Gc10Model::mes_fetch(uint64_t offset, size_t n, std::string* out) const {
  out->clear();
  if (const FwCatalogueEntry* e = gpu_.fw_catalogue().find(kPspFwTypeCpMes)) {
    // The offset is checked first so that the subtraction can't wrap, and comparing `n` with what
    // remains avoids an overflow in offset + n.
    if (offset > e->image.size() || n > e->image.size() - offset) return false;
    out->assign(reinterpret_cast<const char*>(e->image.data() + offset), n);
    return true;
  }
  const RegisterFile& r = gpu_.regs();
  const uint64_t ic = uint64_t(r.peek(at(gc10_CP_MES_IC_BASE_HI.seg, gc10_CP_MES_IC_BASE_HI.off))) << 32 |
                      r.peek(at(gc10_CP_MES_IC_BASE_LO.seg, gc10_CP_MES_IC_BASE_LO.off));
  // An address of 0 means the driver has not programmed the instruction base.
  if (!ic) return false;
  out->resize(n);
  return gpu_.gpu_read(ic + offset, out->data(), n);
}

bool Gc10Model::mes_image_arrived() const {
  if (const FwCatalogueEntry* e = gpu_.fw_catalogue().find(kPspFwTypeCpMes)) return e->tag.rfind("MES", 0) == 0;
  const std::string want = std::string(fixtures::kFwModelTag) + "MES";
  std::string got;
  return mes_fetch(0, want.size(), &got) && got == want;
}

// Only the change from stopped to running checks the image and the start address and clears an old
// error; writing the run bit again while running just looks at the ring once more.
void Gc10Model::mes_cntl(uint32_t v) {
  const bool run = (v & kMesRun) && !(v & kMesHalt);
  if (run && !mes_.running) {
    ++mes_.starts;
    mes_.image_ok = mes_image_arrived();
    mes_.error.clear();
    // It starts at the instruction CP_MES_PRGRM_CNTR_START names (in
    // dwords from the image's start); anywhere but the firmware's entry it
    // runs nothing it could answer with.
    const RegisterFile& r = gpu_.regs();
    // The counter is in dwords while mes_fetch takes bytes: a start of 0x40 is looked up at byte
    // 256.
    mes_.start_pc = r.peek(at(gc10_CP_MES_PRGRM_CNTR_START.seg, gc10_CP_MES_PRGRM_CNTR_START.off));
    const std::string mark(fixtures::kFwMesEntryMark);
    std::string got;
    if (mes_.image_ok && !(mes_fetch(4ull * mes_.start_pc, mark.size(), &got) && got == mark))
      mes_.error = "started at dword " + std::to_string(mes_.start_pc) + ", not at the firmware's entry";
  }
  // A stop forgets the hardware resources, so after a restart other messages go unanswered until
  // SET_HW_RESOURCES comes again.
  if (!run) mes_.resources_set = false;
  mes_.running = run;
  // `running` has to be set first, as mes_run returns at once without it. The call picks up
  // messages that were queued while the scheduler was stopped.
  if (run) mes_run();
}

void Gc10Model::mes_queue_start() {
  const RegisterFile& r = gpu_.regs();
  const CpEngine::Ring q = hqd_ring([&](gc10_reg g) { return r.peek(at(g.seg, g.off)); });
  mes_.ring_base = q.base;
  mes_.size_dw = q.size_dw;
  mes_.rptr_addr = q.rptr_addr;
  mes_.doorbell = q.doorbell;
  mes_.rptr = 0;
  mes_.wptr = 0;
  mes_.queue_active = true;
  // The hooks below are installed once per doorbell; restarting the queue on the same doorbell
  // reuses them, as a second pair would handle each ring twice.
  if (mes_.doorbell == ~0u || mes_hooked_doorbell_ == mes_.doorbell) return;
  mes_hooked_doorbell_ = mes_.doorbell;
  auto kick = [this](uint32_t index, uint64_t wptr) {
    // Hooks of an earlier doorbell stay installed, so a ring on an index that is no longer the
    // queue's is ignored here.
    if (index != mes_.doorbell || !mes_.queue_active) return;
    // Recorded even when a run is already scheduled, so several rings within the latency end in
    // one run that goes up to the newest write pointer.
    mes_.wptr = wptr;
    Machine* m = Machine::current();
    // A warm start dropped what the old machine had scheduled.
    if (!m || (mes_scheduled_ && mes_scheduled_on_ == m->serial())) return;
    mes_scheduled_ = true;
    mes_scheduled_on_ = m->serial();
    m->at_time(m->now_ns() + kMesLatencyNs, [this] {
      // Cleared before the run so that a doorbell rung from then on schedules a new one.
      mes_scheduled_ = false;
      mes_run();
    });
  };
  const uint32_t index = mes_.doorbell;
  gpu_.doorbells().on_write(4 * index, [kick, index](uint32_t, uint32_t v, uint32_t) { kick(index, v); });
  gpu_.doorbells().on_write64(4 * index, [kick, index](uint32_t, uint64_t v) { kick(index, v); });
}

// Consumes the scheduler's ring up to the write pointer and answers each message by writing its
// fence; the queues named in the messages are not started or stopped here. An error stays until
// the scheduler is halted and started again.
void Gc10Model::mes_run() {
  if (!mes_.running || !mes_.image_ok || !mes_.queue_active || !mes_.error.empty()) return;
  const uint32_t mask = mes_.size_dw - 1;
  // The doorbell value may run past the ring's end: with 1024 dwords a write pointer of 1088 means
  // position 64. The loop ends on equality, so the driver must advance the pointer by whole
  // 64-dword messages.
  const uint32_t wptr = uint32_t(mes_.wptr) & mask;
  while (mes_.rptr != wptr) {
    MesMessage msg;
    msg.dw.resize(kMesMsgDwords);
    for (uint32_t k = 0; k < kMesMsgDwords; ++k)
      gpu_.read_back32(mes_.ring_base + 4ull * ((mes_.rptr + k) & mask), &msg.dw[k]);
    const uint32_t hdr = msg.dw[0];
    // Header layout: type in bits 3-0, opcode in 11-4, size in dwords in 19-12, zeros above. An
    // ADD_QUEUE header is 1 | 2 << 4 | 64 << 12 = 0x40021.
    msg.opcode = (hdr >> 4) & 0xFF;
    msg.answered = false;
    if ((hdr & 0xF) != 1 || ((hdr >> 12) & 0xFF) != kMesMsgDwords || (hdr >> 20)) {
      mes_.error = "bad message header " + std::to_string(hdr);
      // The read pointer stays on the bad message and is not written back for this run.
      return;
    }
    // Dword index of the fence address; high address, low value and high value follow it. For
    // REMOVE_QUEUE the address is in dwords 5 and 6 and the value in 7 and 8.
    uint32_t fence_at = 0;
    switch (msg.opcode) {
      case kMesSetHwResources: fence_at = 26; break;
      case kMesAddQueue: fence_at = 30; break;
      case kMesRemoveQueue: fence_at = 5; break;
      case kMesQueryStatus: fence_at = 2; break;
      default:
        mes_.error = "unknown message opcode " + std::to_string(msg.opcode);
        return;
    }
    // The message counts as consumed even if it gets no answer below, so an unanswered one does
    // not block those behind it.
    mes_.rptr = (mes_.rptr + kMesMsgDwords) & mask;
    const bool ready = msg.opcode == kMesSetHwResources || mes_.resources_set;
    // A limit of 0 answers nothing, a positive one counts down to that, and a negative one never
    // runs out.
    if (ready && mes_.answer_limit != 0) {
      if (mes_.answer_limit > 0) --mes_.answer_limit;
      if (msg.opcode == kMesSetHwResources) mes_.resources_set = true;
      const uint64_t addr = uint64_t(msg.dw[fence_at + 1]) << 32 | msg.dw[fence_at];
      const uint64_t value = uint64_t(msg.dw[fence_at + 3]) << 32 | msg.dw[fence_at + 2];
      msg.answered = gpu_.gpu_write(addr, &value, 8);
    }
    // Unanswered messages are recorded as well, with `answered` false; the same goes for a fence
    // whose write failed.
    mes_.messages.push_back(std::move(msg));
  }
  if (mes_.rptr_addr) gpu_.write_back32(mes_.rptr_addr, mes_.rptr);
}

// Carries out one register access for the driver. SCRATCH_REG1 holds the request, with the kind in
// the top four bits and the register's dword offset in the low 20; SCRATCH_REG0 carries the data
// either way.
void Gc10Model::rlcg_doorbell() {
  RegisterFile& r = gpu_.regs();
  const uint32_t s0 = at(1, gc10_SCRATCH_REG0.off), s1 = at(1, gc10_SCRATCH_REG1.off);
  const uint32_t req = r.peek(s1);
  const uint32_t flag = req & 0xF0000000u;
  const uint32_t reg = req & 0x000FFFFFu;
  ++rlcg_accesses_;
  if (faults_.rlcg_error) {
    // The request flag is left standing beside the error bits, so the caller finds the access
    // refused rather than completed.
    r.poke(s1, req | (faults_.rlcg_error & 0x07000000u));
    return;
  }
  // A request of 0x10001234 reads dword 0x1234, byte offset 0x48D0, into SCRATCH_REG0, and
  // SCRATCH_REG1 ends as 0x00001234.
  if (flag == 0x10000000u) r.poke(s0, r.peek(4 * reg));   // a read
  else r.poke(4 * reg, r.peek(s0));                       // a write
  // Clearing the flag is the completion signal, so it comes after the data is in place.
  r.poke(s1, req & ~0xF0000000u);
}

}  // namespace sim
