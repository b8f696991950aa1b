// The memory controller of the SI, CIK and VI GPU models: the legacy VM
// registers (framebuffer location, AGP, system aperture, L1 TLB, context 0
// and 1, invalidate request and response, fault address/status/client)
// drive the GPU's one address translator (Gpu::set_mc_apertures): context 0
// translates through the GART table the driver programmed; an invalidate
// request for a client VMID loads that VMID's table base and context 1's
// geometry into the GPU's VM contexts.  Beside it the
// MC sequencer: control 0xA32 (8 reset, 0x10 writable, 8/4/1 back to
// active; bit 0 reads as running), the program port 0xA33 and the I/O-debug
// index/data pair record an upload; after a good upload (ucode starting
// with the model tag "ORVGFX-MODEL-FW:MC") the train wake-up control 0xA3A
// shows bit 30 and then bit 31 (Vivur), or MC miscellaneous 0 bit 7
// (Deduzuv), a few reads later.
//
// Faults a test switches on: a sequencer already running at power-on, one
// that never trains; a wrong tag never trains and is recorded as refused.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace sim {

class Gpu;
class VmContexts;

class LegacyMcModel {
 public:
  struct Fault {
    bool never_trains = false;
  };
  // One step of the sequencer protocol as the model saw it, in order:
  // "cntl:<v>", "pairs:<n>", "ucode:<n>" (runs of pair or ucode writes).
  explicit LegacyMcModel(Gpu& gpu);
  ~LegacyMcModel();
  Fault& fault() { return fault_; }
  void set_running(bool running) { running_ = running; }
  // The data register's answer for an I/O-debug index (others read 0).
  void set_io_debug(uint32_t index, uint32_t value);

  const std::vector<std::string>& trace() const { return trace_; }
  bool uploaded() const { return uploaded_; }
  bool refused() const { return refused_; }
  bool trained() const { return trained_; }
  const std::vector<std::pair<uint32_t, uint32_t>>& pairs() const { return pairs_; }
  uint32_t ucode_words() const { return uint32_t(ucode_.size()); }
  uint64_t invalidations() const { return invalidations_; }

 private:
  uint32_t reg(uint32_t dword) const;
  void update_apertures();
  void load_context(uint32_t vmid);
  void note(const std::string& kind);
  void cntl_write(uint32_t v);

  Gpu& gpu_;
  Fault fault_;
  bool deduzuv_ = false, writable_ = false, running_ = false;
  bool uploaded_ = false, refused_ = false, trained_ = false;
  uint32_t active_steps_ = 0, reads_since_active_ = 0, io_index_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> io_answers_;
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;
  std::vector<uint32_t> ucode_;
  std::vector<std::string> trace_;
  uint32_t run_count_ = 0;
  uint64_t invalidations_ = 0;
  std::unique_ptr<VmContexts> contexts_;   // the client VMIDs, made at their first flush
};

}  // namespace sim
