/*
 * Gives the simulated VI graphics block its register names and its behaviour. The constructor
 * hooks the register file, so the driver's own reads and writes drive the model. Programming the
 * graphics ring leads to start_gfx() and setting a compute queue active leads to activate(); both
 * fill a Queue record and configure a CpEngine from it. A compute engine can call back into
 * map_queue() and unmap_queue(), which end in the same activate() and deactivate(). Register
 * banks, records and compute engines share one key made of ME, pipe and queue, so the SRBM
 * selection must be set before a queue register is touched.
 */
#include "sim/gpu/engines/gc_v8_model.h"
#include "sim/gpu/named_dwords.h"

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"

namespace sim {

using namespace orv::regs::gfx8;

// --- Register names -----------------------------------------------------------------------

void add_gfx8_regs(ChipProfile& p) {
  ProfileNamer named(p);
  // Names a run of registers by appending the index to the prefix. The stride is in dwords: with
  // stride 2, "GDS_VMID_BASE3" lands on the first base plus 6. The per-VMID GDS bases and sizes
  // below are both laid out this way.
  auto range = [&](const char* prefix, uint32_t first, uint32_t count, uint32_t stride = 1) {
    for (uint32_t i = 0; i < count; ++i) named(first + i * stride, std::string(prefix) + std::to_string(i));
  };
  static const std::pair<const char*, uint32_t> single[] = {
      {"GRBM_CNTL", mmGRBM_CNTL},
      {"GRBM_STATUS2", mmGRBM_STATUS2},
      {"GRBM_STATUS", mmGRBM_STATUS},
      {"GRBM_SOFT_RESET", mmGRBM_SOFT_RESET},
      {"GRBM_GFX_INDEX", mmGRBM_GFX_INDEX},
      {"GMCON_DEBUG", mmGMCON_DEBUG},
      {"MC_ARB_RAMCFG", mmMC_ARB_RAMCFG},
      {"MC_FUS_DRAM0_BANK_ADDR_MAPPING", mmMC_FUS_DRAM0_BANK_ADDR_MAPPING},
      {"MC_FUS_DRAM1_BANK_ADDR_MAPPING", mmMC_FUS_DRAM1_BANK_ADDR_MAPPING},
      {"HDP_ADDR_CONFIG", mmHDP_ADDR_CONFIG},
      {"DMIF_ADDR_CALC", mmDMIF_ADDR_CALC},
      {"VM_INVALIDATE_REQUEST", mmVM_INVALIDATE_REQUEST},
      {"GPU_HDP_FLUSH_REQ", mmGPU_HDP_FLUSH_REQ},
      {"GPU_HDP_FLUSH_DONE", mmGPU_HDP_FLUSH_DONE},
      {"GB_ADDR_CONFIG", mmGB_ADDR_CONFIG},
      {"CC_RB_BACKEND_DISABLE", mmCC_RB_BACKEND_DISABLE},
      {"GC_USER_RB_BACKEND_DISABLE", mmGC_USER_RB_BACKEND_DISABLE},
      {"PA_SC_RASTER_CONFIG", mmPA_SC_RASTER_CONFIG},
      {"PA_SC_RASTER_CONFIG_1", mmPA_SC_RASTER_CONFIG_1},
      {"CC_GC_SHADER_ARRAY_CONFIG", mmCC_GC_SHADER_ARRAY_CONFIG},
      {"GC_USER_SHADER_ARRAY_CONFIG", mmGC_USER_SHADER_ARRAY_CONFIG},
      {"SH_STATIC_MEM_CONFIG", mmSH_STATIC_MEM_CONFIG},
      {"SH_MEM_BASES", mmSH_MEM_BASES},
      {"SH_MEM_APE1_BASE", mmSH_MEM_APE1_BASE},
      {"SH_MEM_APE1_LIMIT", mmSH_MEM_APE1_LIMIT},
      {"SH_MEM_CONFIG", mmSH_MEM_CONFIG},
      {"PA_SC_FIFO_SIZE", mmPA_SC_FIFO_SIZE},
      {"SPI_ARB_PRIORITY", mmSPI_ARB_PRIORITY},
      {"DB_RENDER_CONTROL", mmDB_RENDER_CONTROL},
      {"GDS_COMPUTE_MAX_WAVE_ID", mmGDS_COMPUTE_MAX_WAVE_ID},
      {"SPI_RESOURCE_RESERVE_CU_0", mmSPI_RESOURCE_RESERVE_CU_0},
      {"SPI_RESOURCE_RESERVE_CU_1", mmSPI_RESOURCE_RESERVE_CU_1},
      {"SPI_RESOURCE_RESERVE_EN_CU_0", mmSPI_RESOURCE_RESERVE_EN_CU_0},
      {"SPI_RESOURCE_RESERVE_EN_CU_1", mmSPI_RESOURCE_RESERVE_EN_CU_1},
      {"VGT_RESET_DEBUG", mmVGT_RESET_DEBUG},
      {"DB_DEBUG2", mmDB_DEBUG2},
      {"TA_CNTL_AUX", mmTA_CNTL_AUX},
      {"TCC_CTRL", mmTCC_CTRL},
      {"PA_SC_ENHANCE", mmPA_SC_ENHANCE},
      {"TCP_CHAN_STEER_LO", mmTCP_CHAN_STEER_LO},
      {"TCP_CHAN_STEER_HI", mmTCP_CHAN_STEER_HI},
      {"TCP_ADDR_CONFIG", mmTCP_ADDR_CONFIG},
      {"SQ_CONFIG", mmSQ_CONFIG},
      {"MC_GOLDEN_CD4", mmMC_GOLDEN_CD4},
      {"CGTS_SM_CTRL_REG", mmCGTS_SM_CTRL_REG},
      {"CP_MEM_SLP_CNTL", mmCP_MEM_SLP_CNTL},
      {"RLC_MEM_SLP_CNTL", mmRLC_MEM_SLP_CNTL},
      {"RLC_CGTT_MGCG_OVERRIDE", mmRLC_CGTT_MGCG_OVERRIDE},
      {"RLC_CGCG_CGLS_CTRL", mmRLC_CGCG_CGLS_CTRL},
      {"RLC_CGCG_CGLS_CTRL_3D", mmRLC_CGCG_CGLS_CTRL_3D},
      {"RLC_SERDES_WR_CU_MASTER_MASK", mmRLC_SERDES_WR_CU_MASTER_MASK},
      {"RLC_SERDES_WR_NONCU_MASTER_MASK", mmRLC_SERDES_WR_NONCU_MASTER_MASK},
      {"RLC_SERDES_WR_CTRL", mmRLC_SERDES_WR_CTRL},
      {"RLC_SERDES_CU_MASTER_BUSY", mmRLC_SERDES_CU_MASTER_BUSY},
      {"RLC_SERDES_NONCU_MASTER_BUSY", mmRLC_SERDES_NONCU_MASTER_BUSY},
      {"RLC_CNTL", mmRLC_CNTL},
      {"RLC_SAFE_MODE", mmRLC_SAFE_MODE},
      {"RLC_JUMP_TABLE_RESTORE", mmRLC_JUMP_TABLE_RESTORE},
      {"RLC_PG_DELAY_2", mmRLC_PG_DELAY_2},
      {"RLC_GPU_CLOCK_COUNT_LSB", mmRLC_GPU_CLOCK_COUNT_LSB},
      {"RLC_GPU_CLOCK_COUNT_MSB", mmRLC_GPU_CLOCK_COUNT_MSB},
      {"RLC_CAPTURE_GPU_CLOCK_COUNT", mmRLC_CAPTURE_GPU_CLOCK_COUNT},
      {"RLC_GPM_STAT", mmRLC_GPM_STAT},
      {"RLC_PG_CNTL", mmRLC_PG_CNTL},
      {"RLC_PG_DELAY", mmRLC_PG_DELAY},
      {"RLC_PG_ALWAYS_ON_CU_MASK", mmRLC_PG_ALWAYS_ON_CU_MASK},
      {"RLC_AUTO_PG_CTRL", mmRLC_AUTO_PG_CTRL},
      {"RLC_GPM_SCRATCH_ADDR", mmRLC_GPM_SCRATCH_ADDR},
      {"RLC_GPM_SCRATCH_DATA", mmRLC_GPM_SCRATCH_DATA},
      {"RLC_SPM_VMID", mmRLC_SPM_VMID},
      {"RLC_SRM_CNTL", mmRLC_SRM_CNTL},
      {"RLC_SRM_ARAM_ADDR", mmRLC_SRM_ARAM_ADDR},
      {"RLC_SRM_ARAM_DATA", mmRLC_SRM_ARAM_DATA},
      {"RLC_CSIB_ADDR_LO", mmRLC_CSIB_ADDR_LO},
      {"RLC_CSIB_ADDR_HI", mmRLC_CSIB_ADDR_HI},
      {"RLC_CSIB_LENGTH", mmRLC_CSIB_LENGTH},
      {"RLC_CP_SCHEDULERS", mmRLC_CP_SCHEDULERS},
      {"CP_MEC_CNTL", mmCP_MEC_CNTL},
      {"CP_ME_CNTL", mmCP_ME_CNTL},
      {"CP_RB_WPTR_DELAY", mmCP_RB_WPTR_DELAY},
      {"CP_RB_WPTR_POLL_CNTL", mmCP_RB_WPTR_POLL_CNTL},
      {"CP_RB0_BASE", mmCP_RB0_BASE},
      {"CP_RB0_CNTL", mmCP_RB0_CNTL},
      {"CP_RB0_RPTR_ADDR", mmCP_RB0_RPTR_ADDR},
      {"CP_RB0_RPTR_ADDR_HI", mmCP_RB0_RPTR_ADDR_HI},
      {"CP_RB0_WPTR", mmCP_RB0_WPTR},
      {"CP_RB_WPTR_POLL_ADDR_LO", mmCP_RB_WPTR_POLL_ADDR_LO},
      {"CP_RB_WPTR_POLL_ADDR_HI", mmCP_RB_WPTR_POLL_ADDR_HI},
      {"CP_INT_CNTL", mmCP_INT_CNTL},
      {"CP_DEVICE_ID", mmCP_DEVICE_ID},
      {"CP_ENDIAN_SWAP", mmCP_ENDIAN_SWAP},
      {"CP_RB_VMID", mmCP_RB_VMID},
      {"CP_RB_DOORBELL_CONTROL", mmCP_RB_DOORBELL_CONTROL},
      {"CP_RB_DOORBELL_RANGE_LOWER", mmCP_RB_DOORBELL_RANGE_LOWER},
      {"CP_RB_DOORBELL_RANGE_UPPER", mmCP_RB_DOORBELL_RANGE_UPPER},
      {"CP_MEC_DOORBELL_RANGE_LOWER", mmCP_MEC_DOORBELL_RANGE_LOWER},
      {"CP_MEC_DOORBELL_RANGE_UPPER", mmCP_MEC_DOORBELL_RANGE_UPPER},
      {"CP_INT_CNTL_RING0", mmCP_INT_CNTL_RING0},
      {"CP_INT_CNTL_RING1", mmCP_INT_CNTL_RING1},
      {"CP_INT_CNTL_RING2", mmCP_INT_CNTL_RING2},
      {"GB_EDC_MODE", mmGB_EDC_MODE},
      {"CP_PQ_WPTR_POLL_CNTL", mmCP_PQ_WPTR_POLL_CNTL},
      {"CC_GC_EDC_CONFIG", mmCC_GC_EDC_CONFIG},
      {"CP_MAX_CONTEXT", mmCP_MAX_CONTEXT},
      {"CP_RB0_BASE_HI", mmCP_RB0_BASE_HI},
      {"CPC_INT_CNTL", mmCPC_INT_CNTL},
      {"CPC_INT_STATUS", mmCPC_INT_STATUS},
      {"CP_PQ_STATUS", mmCP_PQ_STATUS},
      {"SQ_INTERRUPT_MSG_CTRL", mmSQ_INTERRUPT_MSG_CTRL},
      {"SQ_IND_INDEX", mmSQ_IND_INDEX},
      {"SQ_IND_DATA", mmSQ_IND_DATA},
      {"SQ_CMD", mmSQ_CMD},
      {"SQ_EDC_INFO", mmSQ_EDC_INFO},
      {"SPI_WCL_PIPE_PERCENT_GFX", mmSPI_WCL_PIPE_PERCENT_GFX},
  };
  for (const auto& s : single) named(s.second, s.first);
  range("GB_TILE_MODE", mmGB_TILE_MODE0, 32);
  range("GB_MACROTILE_MODE", mmGB_MACROTILE_MODE0, 16);
  // The queue registers are named by their distance from kHqdFirst, which is also their index in a
  // bank of banks_.
  for (uint32_t r = kHqdFirst; r <= kHqdLast; ++r) named(r, "CP_HQD_REG_" + std::to_string(r - kHqdFirst));
  range("GDS_VMID_BASE", mmGDS_VMID0_BASE, 16, 2);
  range("GDS_VMID_SIZE", mmGDS_VMID0_SIZE, 16, 2);
  range("GDS_GWS_VMID", mmGDS_GWS_VMID0, 16);
  range("GDS_OA_VMID", mmGDS_OA_VMID0, 16);
  range("SCRATCH_REG", mmSCRATCH_REG0, kScratchRegs);
  range("RLC_SRM_INDEX_CNTL_ADDR_", mmRLC_SRM_INDEX_CNTL_ADDR_0, 8);
  range("RLC_SRM_INDEX_CNTL_DATA_", mmRLC_SRM_INDEX_CNTL_DATA_0, 8);
  range("CP_ME1_PIPE_INT_CNTL", mmCP_ME1_PIPE0_INT_CNTL, 4);
  range("CP_ME2_PIPE_INT_CNTL", mmCP_ME2_PIPE0_INT_CNTL, 4);
  range("SPI_WCL_PIPE_PERCENT_CS", mmSPI_WCL_PIPE_PERCENT_CS0, 4);
  range("CGTS_TREE_SHADE", mmCGTS_TREE_SHADE0, 40);
  // mmCGTT_LAST is itself part of the range, hence the + 1 in the count.
  range("CGTT_CLK_CTRL", mmCGTT_FIRST, mmCGTT_LAST - mmCGTT_FIRST + 1);
  for (uint32_t r : kSecDedCounterRegs) named(r, "EDC_COUNTER_" + std::to_string(r));
}

// --- The model ----------------------------------------------------------------------------

namespace {
// Register constants are dword indices while the register file takes byte offsets, so dword 0x10
// becomes offset 0x40. Leaving this out of an access would reach a different register.
constexpr uint32_t off(uint32_t dword) { return 4 * dword; }
}  // namespace

GcV8Model::GcV8Model(Gpu& gpu) : gpu_(gpu) {
  RegisterFile& r = gpu_.regs();
  // Reset values: 64 KB of GDS, the compute wave id limit, an idle block.
  r.set_reset(off(mmGDS_VMID0_SIZE), 0x10000);
  r.set_reset(off(mmGDS_COMPUTE_MAX_WAVE_ID), 0x7FF);
  // Both micro engine groups start halted, so gfx_running() and compute_running() stay false until
  // the driver clears the halt bits and turns the RLC on.
  r.set_reset(off(mmCP_ME_CNTL), CP_ME_CNTL_HALT_MASK);
  r.set_reset(off(mmCP_MEC_CNTL), CP_MEC_CNTL_HALT_MASK);
  // The reset values are also stored as the current ones, so that code peeking at these registers
  // finds them before the driver's first write.
  r.poke(off(mmGDS_VMID0_SIZE), 0x10000);
  r.poke(off(mmGDS_COMPUTE_MAX_WAVE_ID), 0x7FF);
  r.poke(off(mmCP_ME_CNTL), CP_ME_CNTL_HALT_MASK);
  r.poke(off(mmCP_MEC_CNTL), CP_MEC_CNTL_HALT_MASK);

  // The block is busy while the command processor holds work it has not
  // finished (a job it stopped on never finishes), as well as under the
  // busy fault.
  r.on_read(off(mmGRBM_STATUS), [this](uint32_t, uint32_t) {
    // The word is computed afresh on each read and the stored value is ignored. The fault and real
    // work are ORed together, so switching the fault off still leaves the block busy while an
    // engine holds work.
    uint32_t v = fault_.busy ? GRBM_STATUS_GUI_ACTIVE | 0x4000u : 0u;
    if (gfx_holds_work() || compute_holds_work()) v |= GRBM_STATUS_GUI_ACTIVE | GRBM_STATUS_CP_BUSY;
    return v;
  });
  r.on_read(off(mmGRBM_STATUS2), [this](uint32_t, uint32_t) {
    // Extra bits are laid over the idle pattern. CPF is shared by both sides: graphics work adds
    // CPF and CPG, compute work adds CPF and CPC, and the two together give all three.
    uint32_t v = fault_.busy ? GRBM_STATUS2_IDLE | GRBM_STATUS2_RLC_BUSY : GRBM_STATUS2_IDLE;
    if (gfx_holds_work()) v |= GRBM_STATUS2_CPF_BUSY | GRBM_STATUS2_CPG_BUSY;
    if (compute_holds_work()) v |= GRBM_STATUS2_CPF_BUSY | GRBM_STATUS2_CPC_BUSY;
    return v;
  });
  r.on_read(off(mmRLC_GPM_STAT), [this](uint32_t, uint32_t stored) {
    const uint32_t both = RLC_GPM_STAT_GFX_CLOCK_STATUS | RLC_GPM_STAT_GFX_POWER_STATUS;
    // Clock and power status follow the RLC enable bit at the moment of the read; the other bits
    // come from the stored value.
    return rlc_enabled() ? stored | both : stored & ~both;
  });
  r.on_write(off(mmRLC_SAFE_MODE), [this](uint32_t, uint32_t v, uint32_t) {
    // Requests are counted at the write, whether or not the RLC is running or the stuck fault is
    // set.
    if (v & RLC_SAFE_MODE_CMD) ++safe_mode_requests_;
  });
  // The RLC takes a request at once while it runs.
  r.on_read(off(mmRLC_SAFE_MODE), [this](uint32_t, uint32_t stored) {
    // The acknowledgement exists only in the value returned: the command bit is masked on the read
    // and stays set in the register. A request made while the RLC is off therefore reads as
    // pending, then as taken once the RLC is enabled.
    return rlc_enabled() && !fault_.safe_mode_stuck ? stored & ~RLC_SAFE_MODE_CMD : stored;
  });
  r.on_write(off(mmGRBM_SOFT_RESET), [this](uint32_t, uint32_t v, uint32_t old) {
    // Counts the rising edge of the reset bit: writing 1, 1, 0, 1 from a clear register counts two
    // resets, not three.
    if ((v & GRBM_SOFT_RESET_RLC) && !(old & GRBM_SOFT_RESET_RLC)) ++rlc_resets_;
  });
  r.on_write(off(mmRLC_CAPTURE_GPU_CLOCK_COUNT), [this](uint32_t, uint32_t v, uint32_t) {
    if (!(v & 1)) return;
    Kernel* k = gpu_.kernel();
    // Simulated time is in nanoseconds, so dividing by 10 gives 10 ns ticks: 1,000,000 ns is
    // latched as 100,000. Without a kernel the latch takes 0.
    clock_latch_ = (k ? k->now : 0) / 10;   // a 100 MHz reference
    // Both halves come from one latched value, so a driver reading the low and high words
    // separately cannot see a carry between them.
    gpu_.regs().poke(off(mmRLC_GPU_CLOCK_COUNT_LSB), uint32_t(clock_latch_));
    gpu_.regs().poke(off(mmRLC_GPU_CLOCK_COUNT_MSB), uint32_t(clock_latch_ >> 32));
  });

  // HQD registers: one bank per SRBM selection.
  for (uint32_t reg = kHqdFirst; reg <= kHqdLast; ++reg) {
    // The selection is looked up at access time, not when the hook is installed. Reading a queue
    // that has no bank yet creates one filled with zeros.
    r.on_read(off(reg), [this, reg](uint32_t, uint32_t) { return hqd(selection(), reg); });
    r.on_write(off(reg), [this, reg](uint32_t, uint32_t v, uint32_t) {
      const uint32_t sel = selection();
      // The old value must come from the bank, before it is overwritten, because the activation
      // test below compares this queue's previous state with the new one.
      const uint32_t before = hqd(sel, reg);
      hqd(sel, reg) = v;
      if (reg == mmCP_HQD_ACTIVE) {
        // Only a change from 0 to 1 starts the queue; writing 1 again to an active queue leaves it
        // running. Writing 0 needs no such test, since deactivate() tolerates a queue that is not
        // there.
        if ((v & 1) && !(before & 1)) activate(sel);
        if (!(v & 1)) deactivate(sel);
      }
      // Any of the low three request bits takes the queue down at once, so a driver polling the
      // active register sees it clear on its next read. With the fault set, the request is merely
      // stored and the queue keeps running.
      if (reg == mmCP_HQD_DEQUEUE_REQUEST && (v & 7) && !fault_.dequeue_stuck) {
        ++dequeues_;
        hqd(sel, mmCP_HQD_ACTIVE) &= ~1u;
        deactivate(sel);
      }
    });
  }

  // Graphics ring 0: programming any of its registers restarts its
  // command processor from them (the driver programs them all before the
  // ring's first use).
  auto program_gfx = [this](uint32_t, uint32_t, uint32_t) { start_gfx(); };
  // CP_RB0_WPTR is left out of this list on purpose of order: start_gfx() hands it to the engine,
  // and a restart on each write pointer update would put the ring back to its beginning.
  for (uint32_t reg : {mmCP_RB0_BASE, mmCP_RB0_BASE_HI, mmCP_RB0_CNTL, mmCP_RB0_RPTR_ADDR, mmCP_RB0_RPTR_ADDR_HI,
                       mmCP_RB_WPTR_POLL_ADDR_LO, mmCP_RB_WPTR_POLL_ADDR_HI, mmCP_RB_DOORBELL_CONTROL})
    r.on_write(off(reg), program_gfx);
  // A halted micro engine stops its queues.
  r.on_write(off(mmCP_ME_CNTL), [this](uint32_t, uint32_t v, uint32_t) {
    // Clearing the halt bits later does not bring the ring back; one of the ring registers above
    // has to be written again. Before the first start there is no engine to stop.
    if ((v & CP_ME_CNTL_HALT_MASK) && gfx_engine_) {
      gfx_engine_->deactivate();
      gfx_.active = false;
    }
  });
  r.on_write(off(mmCP_MEC_CNTL), [this](uint32_t, uint32_t v, uint32_t) {
    // Any one bit of the halt mask is enough to stop the compute queues, the KIQ among them.
    if (!(v & CP_MEC_CNTL_HALT_MASK)) return;
    for (auto& e : engines_) e.second->deactivate();
    // The active bits must be cleared along with the engines. If one stayed set, the driver's next
    // write of 1 would not be a 0 to 1 change and the queue would not start again.
    for (auto& b : banks_) b.second[mmCP_HQD_ACTIVE - kHqdFirst] &= ~1u;
    hqds_.clear();
  });
}

// Defined here because the header only declares CpEngine, and destroying the unique_ptr members
// needs the complete type.
GcV8Model::~GcV8Model() = default;

namespace {

CpEngine::Params cp_params() {
  CpEngine::Params p;
  p.client = 0;                 // the legacy interrupt ring's only client
  p.eop_source = kSrcEndOfPipe;
  p.generic_source = 177;
  p.int_trigger_reg = 0;        // the driver takes no generic CP interrupt
  p.map_target_in_doorbell_word = true;
  return p;
}

}  // namespace

// Rebuilds the graphics ring from the registers as they stand, with the read pointer at 0. It runs
// once per register write during setup, so early calls work from partly programmed registers and
// the last one settles the result. Without a current machine the gfx_ record is still updated, but
// no engine is made.
void GcV8Model::start_gfx() {
  auto reg = [this](uint32_t dword) { return gpu_.regs().peek(off(dword)); };
  // The base registers hold the address in 256-byte units: 0x1234 in the low register means
  // address 0x123400.
  gfx_.base = (uint64_t(reg(mmCP_RB0_BASE_HI)) << 32 | reg(mmCP_RB0_BASE)) << 8;
  const uint32_t b = reg(mmCP_RB0_CNTL) & 0x3F;   // log2 of the size in 8-byte units
  // The field counts 8-byte units and the record counts dwords, hence 2 rather than 1 as the
  // shifted value: 9 gives 1024 dwords, or 4 KB. Values of 23 and up give size 0.
  gfx_.size_dw = b < 23 ? 2u << b : 0;
  gfx_.rptr_addr = uint64_t(reg(mmCP_RB0_RPTR_ADDR_HI) & 0xFF) << 32 | reg(mmCP_RB0_RPTR_ADDR);
  gfx_.wptr_addr = uint64_t(reg(mmCP_RB_WPTR_POLL_ADDR_HI)) << 32 | reg(mmCP_RB_WPTR_POLL_ADDR_LO);
  const uint32_t db = reg(mmCP_RB_DOORBELL_CONTROL);
  gfx_.use_doorbell = db & CP_DOORBELL_EN;
  gfx_.doorbell = (db & CP_DOORBELL_OFFSET_MASK) >> 2;
  gfx_.rptr = 0;
  gfx_.active = true;
  Machine* m = Machine::current();
  if (!m) return;
  // The engine is built once and reconfigured on later calls, so its register attachment is made a
  // single time.
  if (!gfx_engine_) {
    gfx_engine_ = std::make_unique<CpEngine>(*m, gpu_, cp_params(), CpEngine::Identity{0, 0, 0});
    CpEngine::Regs rr;
    // The write pointer is the one register handed over here; base, size and doorbell reach the
    // engine through configure() below.
    rr.wptr_lo = mmCP_RB0_WPTR;
    gfx_engine_->attach_regs(rr);
  }
  // A doorbell of ~0u stands for a ring without one.
  gfx_engine_->configure({.base = gfx_.base,
                          .size_dw = gfx_.size_dw,
                          .rptr_addr = gfx_.rptr_addr,
                          .doorbell = gfx_.use_doorbell ? gfx_.doorbell : ~0u});
}

// A plain lookup that creates nothing: a queue that was never started gives null, while a stopped
// queue still gives its engine.
CpEngine* GcV8Model::engine(uint32_t me, uint32_t pipe, uint32_t queue) {
  auto it = engines_.find(key(me, pipe, queue));
  return it == engines_.end() ? nullptr : it->second.get();
}

bool GcV8Model::gfx_holds_work() const { return gfx_engine_ && gfx_engine_->holds_work(); }
bool GcV8Model::compute_holds_work() const {
  // Goes through the engines rather than hqds_, so an engine whose queue has already left the
  // active list is still asked.
  for (const auto& e : engines_)
    if (e.second->holds_work()) return true;
  return false;
}

bool GcV8Model::rlc_enabled() const { return gpu_.regs().peek(off(mmRLC_CNTL)) & RLC_CNTL_ENABLE; }
bool GcV8Model::gfx_running() const {
  return rlc_enabled() && !(gpu_.regs().peek(off(mmCP_ME_CNTL)) & CP_ME_CNTL_HALT_MASK);
}
bool GcV8Model::compute_running() const {
  return rlc_enabled() && !(gpu_.regs().peek(off(mmCP_MEC_CNTL)) & CP_MEC_CNTL_HALT_MASK);
}

// Decodes the pipe from bits 0-1, the ME from bits 2-3 and the queue from bits 8-10. For example
// 0x206 is pipe 2, ME 1, queue 2, which makes the key 0x122.
uint32_t GcV8Model::selection() const {
  const uint32_t v = gpu_.regs().peek(off(mmSRBM_GFX_CNTL));
  return key(v >> 2 & 3, v & 3, v >> 8 & 7);
}

// Creates a zeroed bank on first use. The index is not checked, so reg must lie between kHqdFirst
// and kHqdLast; hqd_reg() is the checked reader, which adds no bank.
uint32_t& GcV8Model::hqd(uint32_t sel, uint32_t reg) { return banks_[sel][reg - kHqdFirst]; }

uint32_t GcV8Model::hqd_reg(uint32_t me, uint32_t pipe, uint32_t queue, uint32_t reg) const {
  auto it = banks_.find(key(me, pipe, queue));
  return it == banks_.end() || reg < kHqdFirst || reg > kHqdLast ? 0 : it->second[reg - kHqdFirst];
}

// Turns a bank back into a queue record, undoing key() first: 0x122 gives ME 1, pipe 2, queue 2.
// It marks the record active without looking at the active register, which is for the caller to
// have set.
GcV8Model::Queue GcV8Model::queue_from_hqd(uint32_t sel) {
  Queue q;
  q.me = sel >> 8;
  q.pipe = sel >> 4 & 0xF;
  q.queue = sel & 0xF;
  q.base = (uint64_t(hqd(sel, mmCP_HQD_PQ_BASE_HI)) << 32 | hqd(sel, mmCP_HQD_PQ_BASE)) << 8;
  const uint32_t qs = hqd(sel, mmCP_HQD_PQ_CONTROL) & CP_HQD_PQ_CONTROL_QUEUE_SIZE_MASK;
  // Same encoding as the graphics ring: a field of 10 gives 2048 dwords. The limit of 30 keeps the
  // shift within 32 bits.
  q.size_dw = qs < 30 ? 2u << qs : 0;
  q.rptr_addr = uint64_t(hqd(sel, mmCP_HQD_PQ_RPTR_REPORT_ADDR_HI)) << 32 | hqd(sel, mmCP_HQD_PQ_RPTR_REPORT_ADDR);
  q.wptr_addr = uint64_t(hqd(sel, mmCP_HQD_PQ_WPTR_POLL_ADDR_HI)) << 32 | hqd(sel, mmCP_HQD_PQ_WPTR_POLL_ADDR);
  const uint32_t db = hqd(sel, mmCP_HQD_PQ_DOORBELL_CONTROL);
  q.use_doorbell = db & CP_DOORBELL_EN;
  q.doorbell = (db & CP_DOORBELL_OFFSET_MASK) >> 2;
  q.mqd = uint64_t(hqd(sel, mmCP_MQD_BASE_ADDR_HI)) << 32 | hqd(sel, mmCP_MQD_BASE_ADDR);
  q.active = true;
  return q;
}

// Reached from the active register's hook and from map_queue(), once the bank is filled. The
// record is stored before the machine is checked, so without a machine hqds() lists the queue
// while engine() gives null.
void GcV8Model::activate(uint32_t sel) {
  Queue q = queue_from_hqd(sel);
  q.rptr = hqd(sel, mmCP_HQD_PQ_RPTR);
  hqds_[sel] = q;
  Machine* m = Machine::current();
  if (!m) return;
  // This adds an empty entry that is filled just below. It has to come after the machine check,
  // since compute_holds_work() and the halt hook use the entries of engines_ without testing for
  // null.
  std::unique_ptr<CpEngine>& e = engines_[sel];
  if (!e) {
    e = std::make_unique<CpEngine>(*m, gpu_, cp_params(), CpEngine::Identity{q.me, q.pipe, q.queue});
    // Any compute queue may be the KIQ: its MAP_QUEUES and UNMAP_QUEUES
    // start and stop the target queues from their descriptors.
    e->on_map = [this](const CpEngine::MapRequest& r) {
      return map_queue(r.mqd_addr, r.wptr_addr, r.doorbell, r.me, r.pipe, r.queue);
    };
    // The result is dropped, so unmapping a doorbell that no active queue has does nothing.
    e->on_unmap = [this](const CpEngine::UnmapRequest& r) { (void)unmap_queue(r.doorbell); };
  }
  e->configure({.base = q.base, .size_dw = q.size_dw, .rptr_addr = q.rptr_addr,
                .doorbell = q.use_doorbell ? q.doorbell : ~0u});
}

// Does not touch the active bit in the bank; callers clear that themselves. The engine is kept so
// that a later activate() can configure it again.
void GcV8Model::deactivate(uint32_t sel) {
  hqds_.erase(sel);
  auto it = engines_.find(sel);
  if (it != engines_.end()) it->second->deactivate();
}

bool GcV8Model::map_queue(uint64_t mqd, uint64_t wptr_addr, uint32_t doorbell, uint32_t me, uint32_t pipe,
                          uint32_t queue) {
  uint32_t m[kMqdBytes / 4];
  // The whole descriptor is read before any bank is touched, so a failed read leaves the target
  // queue as it was.
  if (!gpu_.gpu_read(mqd, m, sizeof(m))) return false;
  const uint32_t sel = key(me, pipe, queue);
  // These stores go straight to the bank and bypass the register hooks, which is why activate() is
  // called explicitly below.
  for (uint32_t reg = kHqdFirst; reg <= kHqdLast; ++reg) hqd(sel, reg) = m[mqd_dword_of(reg)];
  hqd(sel, mmCP_HQD_ACTIVE) = 1;
  // The request's doorbell and write-pointer address rule over the
  // descriptor's.
  hqd(sel, mmCP_HQD_PQ_DOORBELL_CONTROL) = (doorbell << 2 & CP_DOORBELL_OFFSET_MASK) | CP_DOORBELL_EN;
  // The doorbell index was shifted into its field just above, so index 0x10 is stored as 0x40 plus
  // the enable bit and comes back as 0x10 in queue_from_hqd().
  hqd(sel, mmCP_HQD_PQ_WPTR_POLL_ADDR) = uint32_t(wptr_addr);
  hqd(sel, mmCP_HQD_PQ_WPTR_POLL_ADDR_HI) = uint32_t(wptr_addr >> 32);
  activate(sel);
  // Must follow activate(), which fills the record from the bank's own descriptor address; the
  // address in the request replaces it.
  hqds_[sel].mqd = mqd;
  return true;
}

bool GcV8Model::unmap_queue(uint32_t doorbell) {
  for (auto it = hqds_.begin(); it != hqds_.end(); ++it) {
    if (it->second.me == 0 || it->second.doorbell != doorbell) continue;
    // Copied because deactivate() erases the entry that the iterator points to. For the same
    // reason the loop returns right after it, having unmapped the first match.
    const uint32_t sel = it->first;
    hqd(sel, mmCP_HQD_ACTIVE) &= ~1u;
    deactivate(sel);
    return true;
  }
  return false;
}

}  // namespace sim
