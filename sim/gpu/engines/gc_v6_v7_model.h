// The graphics core of the SI (GFX 6) and CIK (GFX 7) chips as the GFX
// blocks meet it: the RLC (status, safe-mode acknowledgement, serdes, its
// microcode), the CP's microcode uploads with their model tags, the halt
// bits, the ring buffers the driver programs (SI: CP rings 0-2; CIK: ring 0
// and the compute queues written into the SRBM-banked HQD registers and
// kicked through doorbells), the render-backend and CU harvest the per-bank
// registers report, and the GRBM idle status.
//
// The rings' packets run on the GPU model's PM4 command processor
// (sim/gpu/engines/cp_engine.h), one engine per ring or queue.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class CpEngine;
class Gpu;
struct ChipProfile;

// Names the GFX block's registers in a SI or CIK chip profile.
void add_gc_v6_v7_regs(ChipProfile& p);

class GcV6V7Model {
 public:
  explicit GcV6V7Model(Gpu& gpu);
  ~GcV6V7Model();

  // Microcode engines and what their uploads showed.
  enum Engine { PFP, ME, CE, MEC1, MEC2, RLC, kEngines };
  struct Upload {
    uint32_t dwords = 0;      // data writes since the address was last set to 0
    bool tag_ok = false;      // the first dwords carry the engine's model tag
    uint32_t last_addr = 0;   // the last value the address register took
    uint32_t uploads = 0;     // uploads started
  };
  const Upload& upload(Engine e) const { return uploads_[e]; }
  bool loaded(Engine e) const { return uploads_[e].tag_ok; }

  // The command processors of the rings (the shared PM4 engine): SI's CP
  // rings 0-2 and CIK's graphics ring, programmed through their registers,
  // and CIK's compute queues, started when the driver activates an HQD.
  // Each exists once the driver first touched the CP controls.  A ring
  // runs only while its micro engine is loaded and running.
  CpEngine* ring_engine(int i) { return i >= 0 && i < 3 ? rings_[i].get() : nullptr; }
  CpEngine* hqd_engine(uint32_t me, uint32_t pipe, uint32_t queue);
  std::vector<CpEngine*> engines();
  bool gfx_running() const;
  bool mec_running() const;
  bool rlc_running() const;

  // --- harvest and faults ---------------------------------------------------------
  // RBs fused off in bank (se, sh): bits 16-23 of CC_RB_BACKEND_DISABLE.
  void set_rb_disable(uint32_t se, uint32_t sh, uint32_t bits);
  // CUs fused off in bank (se, sh): bits 16 and up of CC_GC_SHADER_ARRAY_CONFIG.
  void set_cu_disable(uint32_t se, uint32_t sh, uint32_t bits);
  struct Fault {
    bool hqd_stuck = false;        // an active queue never leaves the active state
    bool rlc_never_acks = false;   // safe-mode requests are never acknowledged
    bool gui_busy = false;         // GRBM status shows the engine busy
    bool serdes_busy = false;      // the RLC serdes masters never go idle
  };
  Fault& fault() { return fault_; }

  // The per-bank value of a banked register (se, sh of the selection) as
  // the driver last wrote it, for tests.
  uint32_t bank_value(uint32_t dword, uint32_t se, uint32_t sh) const;
  // Writes of a register, in order (the tracked registers only: raster
  // configuration, CP and RLC controls).
  const std::vector<std::pair<uint32_t, uint32_t>>& trace() const { return trace_; }

 private:
  uint32_t reg(uint32_t dword) const;
  void hook_upload(Engine e, uint32_t addr_reg, uint32_t data_reg);
  void hook_banked(uint32_t dword);
  void hook_hqd();
  void make_ring_engines();
  void hqd_activated(uint32_t key);
  void gate_engines();
  uint32_t bank_key() const;      // the GRBM selection
  uint32_t srbm_key() const;      // the SRBM selection (me, pipe, queue)
  uint32_t vmid() const;

  Gpu& gpu_;
  bool si_;
  Upload uploads_[kEngines];
  std::unique_ptr<CpEngine> rings_[3];
  std::map<uint32_t, std::unique_ptr<CpEngine>> hqd_;   // by srbm key
  std::map<uint64_t, uint32_t> banked_;              // (dword << 32 | bank key) -> value
  std::map<uint64_t, uint32_t> srbm_banked_;         // (dword << 32 | srbm key) -> value
  Fault fault_;
  std::vector<std::pair<uint32_t, uint32_t>> trace_;
  std::string tags_[kEngines];
};

}  // namespace sim
