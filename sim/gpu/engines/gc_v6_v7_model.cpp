// Graphics core model of the SI and CIK chips.
#include "sim/gpu/engines/gc_v6_v7_model.h"

#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx6.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "sim/fixtures/firmware.h"
#include "sim/fixtures/gfx67_firmware.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/named_dwords.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"

namespace sim {

namespace g6 = orv::regs::gfx6;
namespace g7 = orv::regs::gfx7;

namespace {

// Broadcast bits of GRBM_GFX_INDEX: a set bit makes bank_key() ignore the index field beside it
// and cover every shader engine or every shader array.
constexpr uint32_t kBroadcastSe = 1u << 31, kBroadcastSh = 1u << 29;
constexpr uint32_t kEopSource = 181;

// Ring size from a control word: bits 0-5 are log2 of the size in 8-byte units.
uint32_t ring_log2_dwords(uint32_t cntl) { return (cntl & 0x3F) + 1; }

}  // namespace

// Registers are keyed by dword offset and the first name given to an offset wins. The offsets
// already in the profile go into `known` first, so a second name for the same offset is dropped,
// and the header's list has precedence over the names added by hand after it.
void add_gc_v6_v7_regs(ChipProfile& p) {
  auto& r = p.regs;
  NamedDwords known(r);
  auto reg = [&](const char* n, uint32_t d) {
    if (known.has(d)) return;
    known.add(d);
    r.push_back({n, d, RegKind::Plain});
  };
  if (p.family == GpuFamily::SI) {
// The macro outlives this branch because the preprocessor ignores the if/else; the CIK list below
// expands through it as well, and only then is it undefined.
#define ORV_NAME_REG(name, offset) reg(#name, offset);
    ORV_GFX6_REGS(ORV_NAME_REG)
    reg("MC_ARB_RAMCFG", g6::mmMC_ARB_RAMCFG_GFX);
    for (uint32_t i = 0; i < g6::SCRATCH_REG_COUNT; ++i) reg("SCRATCH_REG", g6::mmSCRATCH_REG0 + i);
    for (uint32_t i = 0; i < g6::GB_TILE_MODE_COUNT; ++i) reg("GB_TILE_MODE", g6::mmGB_TILE_MODE0 + i);
    for (uint32_t i = 0; i < g6::CB_PERFCOUNTER_SELECT_COUNT; ++i)
      reg("CB_PERFCOUNTER_SELECT", g6::mmCB_PERFCOUNTER0_SELECT0 + i);
  } else {
    ORV_GFX7_REGS(ORV_NAME_REG)
#undef ORV_NAME_REG
    reg("MC_ARB_RAMCFG", g7::mmMC_ARB_RAMCFG_GFX);
    reg("SRBM_STATUS", g7::mmSRBM_STATUS_GFX);
    reg("SRBM_SOFT_RESET", g7::mmSRBM_SOFT_RESET_GFX);
    reg("SRBM_GFX_CNTL", orv::regs::vi_mmSRBM_GFX_CNTL);
    for (uint32_t i = 0; i < g7::SCRATCH_REG_COUNT; ++i) reg("SCRATCH_REG", g7::mmSCRATCH_REG0 + i);
    for (uint32_t i = 0; i < g7::GB_TILE_MODE_COUNT; ++i) reg("GB_TILE_MODE", g7::mmGB_TILE_MODE0 + i);
    for (uint32_t i = 0; i < g7::GB_MACROTILE_MODE_COUNT; ++i) reg("GB_MACROTILE_MODE", g7::mmGB_MACROTILE_MODE0 + i);
    // Base and size alternate, so their stride is 2 dwords, while GWS and OA hold one dword per
    // VMID: VMID 3 has its base at +6 from the first base but its GWS entry at +3.
    for (uint32_t v = 0; v < g7::GDS_VMID_COUNT; ++v) {
      reg("GDS_VMID_BASE", g7::mmGDS_VMID0_BASE + 2 * v);
      reg("GDS_VMID_SIZE", g7::mmGDS_VMID0_SIZE + 2 * v);
      reg("GDS_GWS_VMID", g7::mmGDS_GWS_VMID0 + v);
      reg("GDS_OA_VMID", g7::mmGDS_OA_VMID0 + v);
    }
  }
}

// Installs all register behaviour as hooks that capture `this`, so the model has to stay at its
// address for as long as the registers can be accessed. The chip family is settled here once and
// selects which set of hooks exists.
GcV6V7Model::GcV6V7Model(Gpu& gpu) : gpu_(gpu), si_(gpu.profile().family == GpuFamily::SI) {
  using fixtures::Gfx67Engine;
  // The order has to match the Engine enumerators, because the loop below fills tags_ by position
  // and hook_upload() looks a tag up by enumerator. A swapped pair would make correct microcode
  // fail its tag check.
  const Gfx67Engine map[kEngines] = {Gfx67Engine::PFP, Gfx67Engine::ME,   Gfx67Engine::CE,
                                     Gfx67Engine::MEC, Gfx67Engine::MEC2, Gfx67Engine::RLC};
  for (int e = 0; e < kEngines; ++e) tags_[e] = std::string(fixtures::kFwModelTag) + fixtures::gfx67_engine_tag(map[e]);
  RegisterFile& rf = gpu_.regs();

  if (si_) {
    hook_upload(PFP, g6::mmCP_PFP_UCODE_ADDR, g6::mmCP_PFP_UCODE_DATA);
    hook_upload(CE, g6::mmCP_CE_UCODE_ADDR, g6::mmCP_CE_UCODE_DATA);
    hook_upload(ME, g6::mmCP_ME_RAM_WADDR, g6::mmCP_ME_RAM_DATA);
    hook_upload(RLC, g6::mmRLC_UCODE_ADDR, g6::mmRLC_UCODE_DATA);
    // The RLC reports its idle state once it runs its microcode.
    rf.on_read(4 * g6::mmRLC_STAT, [](uint32_t, uint32_t stored) { return (stored & ~0xFu) | g6::RLC_STAT_GFX_IDLE_STATE; });
    // Its serdes masters finish each command at once: idle whenever the
    // RLC is, which it always reports.
    for (uint32_t d : {g6::mmRLC_SERDES_MASTER_BUSY_0, g6::mmRLC_SERDES_MASTER_BUSY_1})
      rf.on_read(4 * d, [this](uint32_t, uint32_t) { return fault_.serdes_busy ? 0xFFFFFFFFu : 0u; });
    // The stored value is ignored: the graphics block reads as idle at any time, unless a test
    // sets gui_busy to exercise the driver's wait loops.
    rf.on_read(4 * g6::mmGRBM_STATUS, [this](uint32_t, uint32_t) { return fault_.gui_busy ? g6::GRBM_STATUS_GUI_ACTIVE : 0u; });
    for (uint32_t d : {g6::mmCC_RB_BACKEND_DISABLE, g6::mmGC_USER_RB_BACKEND_DISABLE, g6::mmPA_SC_RASTER_CONFIG,
                       g6::mmCC_GC_SHADER_ARRAY_CONFIG, g6::mmGC_USER_SHADER_ARRAY_CONFIG, g6::mmSPI_STATIC_THREAD_MGMT_3})
      hook_banked(d);
    for (uint32_t d : {g6::mmCP_ME_CNTL, g6::mmRLC_CNTL})
      rf.on_write(4 * d, [this](uint32_t off, uint32_t v, uint32_t) {
        // Hooks receive byte offsets; the trace keeps dword offsets so that entries compare
        // directly with the register constants.
        trace_.push_back({off / 4, v});
        // Rings are created before gating, so that an engine made by this very write is held at
        // once if its microcode or the RLC is not ready. Gating reads the control registers back
        // through reg() and therefore relies on the new value being stored already.
        make_ring_engines();
        gate_engines();
      });
  } else {
    hook_upload(PFP, g7::mmCP_PFP_UCODE_ADDR, g7::mmCP_PFP_UCODE_DATA);
    hook_upload(CE, g7::mmCP_CE_UCODE_ADDR, g7::mmCP_CE_UCODE_DATA);
    hook_upload(ME, g7::mmCP_ME_RAM_WADDR, g7::mmCP_ME_RAM_DATA);
    hook_upload(MEC1, g7::mmCP_MEC_ME1_UCODE_ADDR, g7::mmCP_MEC_ME1_UCODE_DATA);
    hook_upload(MEC2, g7::mmCP_MEC_ME2_UCODE_ADDR, g7::mmCP_MEC_ME2_UCODE_DATA);
    hook_upload(RLC, g7::mmRLC_GPM_UCODE_ADDR, g7::mmRLC_GPM_UCODE_DATA);
    // GFX clock and power on, never busy.
    rf.on_read(4 * g7::mmRLC_GPM_STAT, [](uint32_t, uint32_t stored) { return (stored & ~7u) | g7::RLC_GPM_STAT_GFX_ON; });
    // The serdes masters (CU and non-CU) idle with the RLC.
    for (uint32_t d : {g7::mmRLC_SERDES_CU_MASTER_BUSY, g7::mmRLC_SERDES_NONCU_MASTER_BUSY})
      rf.on_read(4 * d, [this](uint32_t, uint32_t) { return fault_.serdes_busy ? 0xFFFFFFFFu : 0u; });
    // A safe-mode request is acknowledged by clearing its request bit.
    rf.on_write(4 * g7::mmRLC_GPR_REG2, [this, &rf](uint32_t off, uint32_t v, uint32_t) {
      // Only bit 0 is cleared and the rest of the message stays readable: a request of 0x3 reads
      // back as 0x2. With the fault set, the request bit stays and a polling driver has to time
      // out.
      if (!fault_.rlc_never_acks) rf.poke(off, v & ~1u);
    });
    rf.on_read(4 * g7::mmGRBM_STATUS, [this](uint32_t, uint32_t) { return fault_.gui_busy ? g7::GRBM_STATUS_GUI_ACTIVE : 0u; });
    for (uint32_t d : {g7::mmCC_RB_BACKEND_DISABLE, g7::mmGC_USER_RB_BACKEND_DISABLE, g7::mmPA_SC_RASTER_CONFIG,
                       g7::mmPA_SC_RASTER_CONFIG_1, g7::mmCC_GC_SHADER_ARRAY_CONFIG, g7::mmGC_USER_SHADER_ARRAY_CONFIG})
      hook_banked(d);
    for (uint32_t d : {g7::mmCP_ME_CNTL, g7::mmCP_MEC_CNTL, g7::mmRLC_CNTL})
      rf.on_write(4 * d, [this](uint32_t off, uint32_t v, uint32_t) {
        trace_.push_back({off / 4, v});
        make_ring_engines();
        gate_engines();
      });
    // Only CIK gets the banked compute queue registers, so on SI hqd_ stays empty.
    hook_hqd();
  }
  // The RLC's GPU clock counter (a 100 MHz reference): a write of 1 to the
  // capture register latches it into the two halves.
  const uint32_t capture = si_ ? g6::mmRLC_CAPTURE_GPU_CLOCK_COUNT : g7::mmRLC_CAPTURE_GPU_CLOCK_COUNT;
  const uint32_t lsb = si_ ? g6::mmRLC_GPU_CLOCK_COUNT_LSB : g7::mmRLC_GPU_CLOCK_COUNT_LSB;
  const uint32_t msb = si_ ? g6::mmRLC_GPU_CLOCK_COUNT_MSB : g7::mmRLC_GPU_CLOCK_COUNT_MSB;
  rf.on_write(4 * capture, [this, &rf, lsb, msb](uint32_t, uint32_t v, uint32_t) {
    if (!(v & 1)) return;
    Kernel* k = gpu_.kernel();
    // Ten time units make one tick, so a time of 1000 latches 100. Both halves come from one
    // sample and hold until the next capture, so a carry between the driver's two reads cannot
    // tear the value. Without a kernel the clock reads 0.
    const uint64_t latch = (k ? k->now : 0) / 10;
    rf.poke(4 * lsb, uint32_t(latch));
    rf.poke(4 * msb, uint32_t(latch >> 32));
  });
  // End-of-pipe vectors go out while the driver enables any ring's fence
  // interrupt.
  if (IhWriter* ih = gpu_.ih_writer()) {
    // The condition reads the enable registers each time it is evaluated, so a driver that toggles
    // an interrupt enable needs no new registration. One enabled ring is enough to let the vectors
    // of all rings through.
    ih->gate(0, kEopSource, [this] {
      const uint32_t ts = g7::CP_INT_CNTL_TIME_STAMP;
      if (si_) return ((reg(g6::mmCP_INT_CNTL_RING0) | reg(g6::mmCP_INT_CNTL_RING1) | reg(g6::mmCP_INT_CNTL_RING2)) & ts) != 0;
      uint32_t any = reg(g7::mmCP_INT_CNTL_RING0);
      // The four pipe controls of micro engine 1 are consecutive dwords, and are merged with the
      // graphics ring's so that compute fences count too.
      for (uint32_t p = 0; p < 4; ++p) any |= reg(g7::mmCP_ME1_PIPE0_INT_CNTL + p);
      return (any & ts) != 0;
    });
  }
}

GcV6V7Model::~GcV6V7Model() = default;

// Takes a dword offset, as the register constants are, and converts it to the byte offset the
// register file uses.
uint32_t GcV6V7Model::reg(uint32_t dword) const { return gpu_.regs().peek(4 * dword); }

// Models an index/data port. The address write only moves the index, and each data write is
// checked against the engine's tag, counted and followed by an increment. Only the tag at the
// image's start is compared; later words are just counted.
void GcV6V7Model::hook_upload(Engine e, uint32_t addr_reg, uint32_t data_reg) {
  RegisterFile& rf = gpu_.regs();
  rf.on_write(4 * addr_reg, [this, e](uint32_t, uint32_t v, uint32_t) { uploads_[e].last_addr = v; });
  rf.on_write(4 * data_reg, [this, e, addr_reg](uint32_t, uint32_t v, uint32_t) {
    Upload& u = uploads_[e];
    // The address register is the write index; it counts up with each word.
    const uint32_t index = u.last_addr;
    // A new upload begins with the data word at index 0, not with the address write. Resetting the
    // address to 0 after a load therefore keeps the finished image's count and tag result.
    if (index == 0) {
      ++u.uploads;
      u.dwords = 0;
      u.tag_ok = false;
    }
    const std::string& tag = tags_[e];
    // Rounded up to whole dwords: a 10-character tag needs (10 + 3) / 4 = 3 dwords, the last
    // holding two characters and two zero bytes.
    const uint32_t tag_dwords = uint32_t(tag.size() + 3) / 4;
    if (index < tag_dwords) {
      char want[4] = {};
      for (uint32_t b = 0; b < 4; ++b)
        if (4 * index + b < tag.size()) want[b] = tag[4 * index + b];
      uint32_t w;
      std::memcpy(&w, want, 4);
      // Bytes past the tag's end must be 0 only in the last tag dword.
      const bool ok = w == v;
      // The first word sets the result and later tag words can only lower it, so one mismatch
      // sticks until a word is written at index 0 again.
      if (index == 0) u.tag_ok = ok;
      else u.tag_ok = u.tag_ok && ok;
    }
    ++u.dwords;
    u.last_addr = index + 1;
    // Mirrors the index into the address register, so that the driver reads back the
    // auto-incremented position.
    gpu_.regs().poke(4 * addr_reg, index + 1);
  });
}

// Packs the selection as engine << 8 | array, with 0xFF for a broadcast. An index of 0x00010100
// gives 0x101; with both broadcast bits set the key is 0xFFFF.
uint32_t GcV6V7Model::bank_key() const {
  const uint32_t sel = reg(si_ ? g6::mmGRBM_GFX_INDEX : g7::mmGRBM_GFX_INDEX);
  const uint32_t se = (sel & kBroadcastSe) ? 0xFF : (sel >> 16) & 0xFF;
  const uint32_t sh = (sel & kBroadcastSh) ? 0xFF : (sel >> 8) & 0xFF;
  return se << 8 | sh;
}

// Gives a register one copy per shader engine and array, selected by GRBM_GFX_INDEX at the time of
// the access. The driver therefore has to set the index before it reads or writes, and restore
// broadcast afterwards if it wants to reach every bank.
void GcV6V7Model::hook_banked(uint32_t dword) {
  RegisterFile& rf = gpu_.regs();
  rf.on_write(4 * dword, [this, dword](uint32_t, uint32_t v, uint32_t) {
    const uint32_t k = bank_key();
    const uint32_t se = k >> 8, sh = k & 0xFF;
    // Logged once per register write, before the fan-out, so a broadcast leaves a single trace
    // entry.
    if (dword == (si_ ? g6::mmPA_SC_RASTER_CONFIG : g7::mmPA_SC_RASTER_CONFIG)) trace_.push_back({dword, v});
    // Broadcasts are expanded when written, so banks never hold a 0xFF key from here: key 0x1FF
    // stores into (1,0) and (1,1). Engine numbers above 3 or arrays above 1 match no bank and
    // store nothing.
    for (uint32_t s = 0; s < 4; ++s)
      for (uint32_t a = 0; a < 2; ++a)
        if ((se == 0xFF || se == s) && (sh == 0xFF || sh == a)) banked_[uint64_t(dword) << 32 | (s << 8 | a)] = v;
  });
  rf.on_read(4 * dword, [this, dword](uint32_t, uint32_t) {
    uint32_t k = bank_key();
    // A broadcast read answers from the first bank it covers.
    if ((k >> 8) == 0xFF) k &= 0xFF;
    // Engine first, then array: 0xFFFF becomes 0x00FF and then 0, while 0x1FF becomes 0x100. A
    // bank that was never written reads 0.
    if ((k & 0xFF) == 0xFF) k &= 0xFF00;
    auto it = banked_.find(uint64_t(dword) << 32 | k);
    return it == banked_.end() ? 0u : it->second;
  });
}

// Looks at one exact bank without consulting GRBM_GFX_INDEX; broadcast markers are not expanded
// here.
uint32_t GcV6V7Model::bank_value(uint32_t dword, uint32_t se, uint32_t sh) const {
  auto it = banked_.find(uint64_t(dword) << 32 | (se << 8 | sh));
  return it == banked_.end() ? 0u : it->second;
}

// Presets fused-off render backends straight in the bank, without a trace entry. The mask lands in
// bits 16-23, so 0x3 reads as 0x30000; a later driver write to the same bank replaces it.
void GcV6V7Model::set_rb_disable(uint32_t se, uint32_t sh, uint32_t bits) {
  banked_[uint64_t(si_ ? g6::mmCC_RB_BACKEND_DISABLE : g7::mmCC_RB_BACKEND_DISABLE) << 32 | (se << 8 | sh)] =
      (bits & 0xFF) << 16;
}

void GcV6V7Model::set_cu_disable(uint32_t se, uint32_t sh, uint32_t bits) {
  banked_[uint64_t(si_ ? g6::mmCC_GC_SHADER_ARRAY_CONFIG : g7::mmCC_GC_SHADER_ARRAY_CONFIG) << 32 |
          (se << 8 | sh)] = bits << 16;
}

// --- CIK queues --------------------------------------------------------------------------

uint32_t GcV6V7Model::srbm_key() const {
  // Decodes the selector into me << 8 | pipe << 4 | queue: 0x205 selects ME 1, pipe 1, queue 2 and
  // gives 0x112. The VMID in bits 4-7 is left out, so changing it does not switch queue banks.
  const uint32_t v = reg(orv::regs::vi_mmSRBM_GFX_CNTL);
  const uint32_t pipe = v & 3, me = (v >> 2) & 3, queue = (v >> 8) & 7;
  return me << 8 | pipe << 4 | queue;
}

// The VMID shares the selector register with the queue selection: 0x35 means VMID 3.
uint32_t GcV6V7Model::vmid() const { return (reg(orv::regs::vi_mmSRBM_GFX_CNTL) >> 4) & 0xF; }

// Gives the queue descriptor registers a copy per selected queue and turns writes to two of them
// into actions: a dequeue request stops the queue, and setting the active bit starts it. The
// selector is read at each access, so it has to be programmed beforehand.
void GcV6V7Model::hook_hqd() {
  RegisterFile& rf = gpu_.regs();
  // The pipe registers bank by micro engine and pipe, the queue registers
  // by micro engine, pipe and queue.
  for (uint32_t d = g7::mmCP_HPD_EOP_BASE_ADDR; d <= g7::mmCP_MQD_CONTROL; ++d) {
    const bool pipe_reg = d < g7::mmCP_MQD_BASE_ADDR;
    rf.on_write(4 * d, [this, d, pipe_reg](uint32_t, uint32_t v, uint32_t) {
      // Clearing the queue digit lets all queues of a pipe share one copy of its pipe registers:
      // 0x112 becomes 0x110.
      const uint32_t key = pipe_reg ? srbm_key() & ~0xFu : srbm_key();
      uint32_t& slot = srbm_banked_[uint64_t(d) << 32 | key];
      slot = v;
      // A dequeue finishes within the write: the active register reads 0 right after it. The
      // engine object stays in hqd_ for a later activation. With hqd_stuck set, nothing happens
      // and the queue keeps reading as active.
      if (d == g7::mmCP_HQD_DEQUEUE_REQUEST && (v & 1) && !fault_.hqd_stuck) {
        srbm_banked_[uint64_t(g7::mmCP_HQD_ACTIVE) << 32 | key] = 0;
        auto it = hqd_.find(key);
        if (it != hqd_.end()) it->second->deactivate();
      }
      // Activation takes a snapshot of the banked registers, so base, size, report address and
      // doorbell have to be written before the active bit.
      if (d == g7::mmCP_HQD_ACTIVE && (v & 1)) hqd_activated(key);
    });
    rf.on_read(4 * d, [this, d, pipe_reg](uint32_t, uint32_t) {
      const uint32_t key = pipe_reg ? srbm_key() & ~0xFu : srbm_key();
      auto it = srbm_banked_.find(uint64_t(d) << 32 | key);
      return it == srbm_banked_.end() ? 0u : it->second;
    });
  }
}

void GcV6V7Model::hqd_activated(uint32_t key) {
  auto bank = [&](uint32_t r) {
    auto it = srbm_banked_.find(uint64_t(r) << 32 | key);
    return it == srbm_banked_.end() ? 0u : it->second;
  };
  Machine* m = Machine::current();
  if (!m) return;
  // One engine per key, made on first activation and reused afterwards; activating again only
  // gives it the new ring.
  std::unique_ptr<CpEngine>& e = hqd_[key];
  if (!e) {
    CpEngine::Identity id;
    // Undoes srbm_key(): 0x112 becomes ME 1, pipe 1, queue 2.
    id.me = key >> 8;
    id.pipe = (key >> 4) & 0xF;
    id.queue = key & 0xF;
    e = std::make_unique<CpEngine>(*m, gpu_, CpEngine::Params{}, id);
  }
  CpEngine::Ring r;
  // The base registers hold the address in 256-byte units. The halves are joined before the shift
  // so that the low word's top bits carry into the high part; a low word of 0x1000 alone means
  // address 0x100000.
  r.base = (uint64_t(bank(g7::mmCP_HQD_PQ_BASE_HI)) << 32 | bank(g7::mmCP_HQD_PQ_BASE)) << 8;
  // A size field of 9 means 2^9 units of 8 bytes, which is 2^10 = 1024 dwords.
  r.size_dw = 1u << ring_log2_dwords(bank(g7::mmCP_HQD_PQ_CONTROL));
  // Only 16 bits of the high half belong to the address, giving 48 bits in all; this address is in
  // bytes and is not shifted.
  r.rptr_addr = uint64_t(bank(g7::mmCP_HQD_PQ_RPTR_REPORT_ADDR_HI) & 0xFFFF) << 32 | bank(g7::mmCP_HQD_PQ_RPTR_REPORT_ADDR);
  const uint32_t db = bank(g7::mmCP_HQD_PQ_DOORBELL_CONTROL);
  // The index in bits 2-22 counts dwords, hence the factor 4 in the bounds check. A disabled
  // doorbell, or one beyond the aperture, leaves the ring's default in place.
  if ((db & g7::DOORBELL_EN) && 4ull * ((db >> 2) & 0x1FFFFF) < gpu_.doorbells().size()) r.doorbell = (db >> 2) & 0x1FFFFF;
  e->configure(r);
  // Applies the current halt state to the new queue, which may be activated while the MEC is still
  // halted.
  gate_engines();
}

// Returns nullptr until the queue is first activated; after a dequeue the engine is still
// returned.
CpEngine* GcV6V7Model::hqd_engine(uint32_t me, uint32_t pipe, uint32_t queue) {
  auto it = hqd_.find(me << 8 | pipe << 4 | queue);
  return it == hqd_.end() ? nullptr : it->second.get();
}

// --- CP rings ------------------------------------------------------------------------------

void GcV6V7Model::make_ring_engines() {
  // Every ring is made in the same pass, so the first one tells whether the work is done. This
  // runs on every control write; if no machine is current yet, a later write tries again.
  if (rings_[0]) return;
  Machine* m = Machine::current();
  if (!m) return;
  CpEngine::Params params;
  // Only SI departs from the default parameters; the CIK ring and the compute queues use them
  // unchanged.
  if (si_) {
    params.type2_filler = true;
    params.ib_const_opcode = 0x31;
  }
  struct ring_regs {
    uint32_t base, base_hi, cntl, rptr_addr, rptr_addr_hi, wptr;
  };
  const ring_regs si[3] = {
      {g6::mmCP_RB0_BASE, 0, g6::mmCP_RB0_CNTL, g6::mmCP_RB0_RPTR_ADDR, g6::mmCP_RB0_RPTR_ADDR_HI, g6::mmCP_RB0_WPTR},
      {g6::mmCP_RB1_BASE, 0, g6::mmCP_RB1_CNTL, g6::mmCP_RB1_RPTR_ADDR, g6::mmCP_RB1_RPTR_ADDR_HI, g6::mmCP_RB1_WPTR},
      {g6::mmCP_RB2_BASE, 0, g6::mmCP_RB2_CNTL, g6::mmCP_RB2_RPTR_ADDR, g6::mmCP_RB2_RPTR_ADDR_HI, g6::mmCP_RB2_WPTR}};
  const ring_regs cik = {g7::mmCP_RB0_BASE,         g7::mmCP_RB0_BASE_HI,      g7::mmCP_RB0_CNTL,
                         g7::mmCP_RB0_RPTR_ADDR,    g7::mmCP_RB0_RPTR_ADDR_HI, g7::mmCP_RB0_WPTR};
  // SI has three CP rings, each with its own register set; on CIK only ring 0 is made here and
  // compute goes through hqd_activated().
  const int n = si_ ? 3 : 1;
  for (int i = 0; i < n; ++i) {
    const ring_regs& rr = si_ ? si[i] : cik;
    CpEngine::Identity id;
    id.pipe = uint32_t(i);   // SI's ring id is the CP ring
    rings_[i] = std::make_unique<CpEngine>(*m, gpu_, params, id);
    CpEngine::Regs r;
    r.base_lo = rr.base;
    r.base_hi = rr.base_hi;
    r.cntl = rr.cntl;
    r.wptr_lo = rr.wptr;
    r.rptr_addr_lo = rr.rptr_addr;
    r.rptr_addr_hi = rr.rptr_addr_hi;
    // The engine gets the decoder along with the register offsets, because the size field has to
    // be turned into a dword count: a field of 9 yields log2 10.
    r.size_log2 = ring_log2_dwords;
    rings_[i]->attach_regs(r);
  }
}

// Needs both the microcode and the enable bit. The graphics and compute checks build on this, so
// stopping the RLC holds every engine at the next gating.
bool GcV6V7Model::rlc_running() const {
  return loaded(RLC) && (reg(si_ ? g6::mmRLC_CNTL : g7::mmRLC_CNTL) & 1);
}

bool GcV6V7Model::gfx_running() const {
  const uint32_t halt = reg(si_ ? g6::mmCP_ME_CNTL : g7::mmCP_ME_CNTL);
  // Any single halt bit holds all graphics rings, since the three micro engines work on them
  // together.
  return loaded(PFP) && loaded(ME) && loaded(CE) && rlc_running() && !(halt & g7::CP_ME_CNTL_HALT_ALL);
}

bool GcV6V7Model::mec_running() const {
  if (si_) return false;
  // MEC1's image and halt bit 30 decide for every compute queue, whichever micro engine its key
  // names.
  return loaded(MEC1) && rlc_running() && !(reg(g7::mmCP_MEC_CNTL) & (1u << 30));
}

// Ownership stays with the model. Dequeued queues are included, since their engines are kept.
std::vector<CpEngine*> GcV6V7Model::engines() {
  std::vector<CpEngine*> out;
  for (auto& e : rings_)
    if (e) out.push_back(e.get());
  for (auto& [k, e] : hqd_) out.push_back(e.get());
  return out;
}

// A halted or unloaded micro engine holds its rings; starting it lets
// them run what was written meanwhile.
void GcV6V7Model::gate_engines() {
  // A stopped engine is stalled rather than destroyed, so its ring setup survives a halt. Only an
  // engine with the stall flag set is kicked; one that already runs is left alone.
  auto gate = [](CpEngine* e, bool run) {
    if (!e) return;
    if (!run) e->fault().stall = true;
    else if (e->fault().stall) e->kick();
  };
  // State is evaluated only when this function is called, on control writes and queue activations.
  // Finishing an upload does not call it, so the driver has to write a control register after
  // loading before the rings can move.
  const bool gfx = gfx_running();
  for (auto& e : rings_) gate(e.get(), gfx);
  const bool mec = mec_running();
  for (auto& [k, e] : hqd_) gate(e.get(), mec);
}

}  // namespace sim
