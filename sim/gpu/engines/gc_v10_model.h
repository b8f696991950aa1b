// The GC 10 graphics block of the NV chips as the GFX10 driver block sees
// it: the registers it names, and the answers of the RLC and the CP
// micro engines to what the driver polls:
// - the RLC's boot-load status shows completion once the security
//   processor placed an RLC image whose tag is the RLC's ("RLC...");
// - the RLC acknowledges a safe-mode request while its core runs;
// - each CP instruction-cache invalidation completes at once;
// - the RLC-gated mailbox of a virtual function carries out the access
//   written to it (a read returns the register in scratch 0) unless a test
//   switches it to fail with an error bit;
// - the register-remapping probe reads back what the remapping table
//   routes once the table is written (before that the probe register
//   keeps its own value);
// - the registers the block programs per shader array (the UTCL0
//   invalidation-request and the GCRD target disables) keep one copy per
//   (shader engine, shader array) that GRBM_GFX_INDEX names when they are
//   written or read; a broadcast write sets every array's value (reads
//   under a broadcast index see array 0 of engine 0).
// The command processor's packets are the shared CP engine's (one engine a
// queue); this model starts them the way the block starts its queues:
// - the KIQ from the compute queue registers: writing 1 to CP_HQD_ACTIVE
//   starts the queue GRBM_GFX_CNTL selects with the ring base, size,
//   read-pointer report address and doorbell the registers hold; a
//   dequeue request (or writing 0 to CP_HQD_ACTIVE) stops it;
// - compute and graphics queues from the KIQ's MAP_QUEUES: the queue
//   descriptor at the packet's address gives base, size and read-pointer
//   report address, the packet the doorbell; UNMAP_QUEUES stops the queue
//   of the packet's doorbell, unless it only preempts (action 3).
// The scheduler firmware on micro engine 3 (the MES) as the MES block
// drives it:
// - it runs while CP_MES_CNTL has bit 26 set and the halt bit 30 clear, and
//   only once its instruction image arrived: loaded by the security
//   processor (an image of firmware type 33 whose tag is the scheduler's,
//   "MES...") or copied by the driver to the GPU address in
//   CP_MES_IC_BASE_LO/HI (the tag at the image's start, checked when the
//   engine starts);
// - it starts at the instruction CP_MES_PRGRM_CNTR_START names at that
//   moment, in dwords from the image's start; unless the firmware's entry
//   is there it stops with an error and answers nothing;
// - its queue is started from the compute queue registers with micro engine
//   3 selected (CP_HQD_ACTIVE as for the KIQ) and runs on writes of its
//   doorbell: it takes 64-dword messages (header type 1, size 64), writes
//   its read pointer back and answers each with the message's 64-bit
//   completion fence (SET_HW_RESOURCES at dword 26, ADD_QUEUE at 30,
//   REMOVE_QUEUE at 5, QUERY_SCHEDULER_STATUS at 2);
// - until SET_HW_RESOURCES arrived it answers no other message; a halt
//   forgets the resources;
// - a bad header or an unknown opcode stops it with an error a test reads;
//   a test can switch it to answer only its first few messages.
// End-of-pipe vectors (client 20, source 181) pass while any CP_INT_CNTL
// or pipe control enables the time-stamp interrupt, the KIQ's (178) while
// CPC_INT_CNTL enables GENERIC2; a GPU without an interrupt-ring writer
// gets one when the first queue starts.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class CpEngine;
class Gpu;
class IhWriter;
struct ChipProfile;

// Names every GC 10 register the driver block reaches on the profile's chip.
void add_gc_v10_regs(ChipProfile& p);

class Gc10Model {
 public:
  explicit Gc10Model(Gpu& gpu);
  ~Gc10Model();
  Gc10Model(const Gc10Model&) = delete;
  Gc10Model& operator=(const Gc10Model&) = delete;

  // The engine of a queue once it was started (ME 0 is the graphics
  // ring's), nullptr before.
  CpEngine* queue(uint32_t me, uint32_t pipe, uint32_t queue) const;
  // The queue that was started from the registers (the KIQ), nullptr before.
  CpEngine* kiq() const { return kiq_; }

  // The scheduler firmware: what it was sent and what it answered.
  struct MesMessage {
    uint32_t opcode;
    std::vector<uint32_t> dw;   // the 64 dwords
    bool answered;              // its fence was written
  };
  struct Mes {
    bool running = false;         // started and not halted
    bool image_ok = false;        // its instruction image arrived with the scheduler's tag
    bool queue_active = false;
    bool resources_set = false;   // SET_HW_RESOURCES was answered since the last start
    int answer_limit = -1;        // fault: answers at most this many messages (-1: every one)
    uint64_t ring_base = 0, rptr_addr = 0;
    uint32_t size_dw = 0, doorbell = ~0u, rptr = 0;
    uint64_t wptr = 0;
    uint32_t starts = 0;          // times the engine was started
    uint32_t start_pc = 0;        // CP_MES_PRGRM_CNTR_START (dwords) at the last start
    std::string error;
    std::vector<MesMessage> messages;
  };
  Mes& mes() { return mes_; }

  struct Faults {
    bool autoload_never_completes = false;   // the boot-load status never shows completion
    bool icache_never_invalidates = false;   // the invalidation-complete bit never comes
    bool rlc_ignores_safe_mode = false;      // the request bit is never cleared
    uint32_t rlcg_error = 0;                 // bits 24-26 the mailbox reports instead of carrying the access out
    bool remap_active = false;               // the probe reads back through an existing remapping
  };
  Faults& faults() { return faults_; }

  // What the driver did.
  uint32_t rlcg_accesses() const { return rlcg_accesses_; }
  uint32_t icache_invalidations() const { return icache_invalidations_; }
  uint32_t safe_mode_requests() const { return safe_mode_requests_; }
  bool remap_written() const { return remap_entries_ != 0; }
  uint32_t remap_entries() const { return remap_entries_; }
  // Dwords the driver wrote to the RLC's microcode port (direct load).
  uint32_t rlc_ucode_dwords() const { return rlc_ucode_dwords_; }
  // The DIDT registers behind the index/data pair (by index).
  const std::map<uint32_t, uint32_t>& didt() const { return didt_; }
  // The host of a virtual function has loaded the RLC's image (the guest
  // does not load it): the boot load completes as if the guest had.
  void set_rlc_by_host(bool on) { rlc_by_host_ = on; }
  // The values a per-array register (segment, offset) holds in the arrays
  // a write selected one by one, by (shader engine, shader array).
  using ArrayValues = std::map<std::pair<uint32_t, uint32_t>, uint32_t>;
  ArrayValues shader_array_values(uint32_t seg, uint32_t off) const;

 private:
  uint32_t seg(uint32_t s) const;
  uint32_t at(uint32_t s, uint32_t off) const { return 4 * (seg(s) + off); }
  bool rlc_image_loaded() const;
  bool rlc_by_host_ = false;
  void rlcg_doorbell();
  CpEngine* engine(uint32_t me, uint32_t pipe, uint32_t queue, bool kiq);
  void hqd_active(uint32_t v);
  void hqd_stop();
  bool map_queue(uint32_t me, uint32_t pipe, uint32_t queue, uint64_t mqd, uint32_t doorbell);
  // `preempt`: the queue is preempted (its state saved), not reset.
  void unmap_queue(uint32_t doorbell, bool preempt);
  bool irq_enabled(uint32_t bit) const;
  void mes_cntl(uint32_t v);
  void mes_queue_start();
  bool mes_fetch(uint64_t offset, size_t n, std::string* out) const;
  bool mes_image_arrived() const;
  void mes_run();
  // The array GRBM_GFX_INDEX selects; false under a broadcast.
  bool selected_array(std::pair<uint32_t, uint32_t>* se_sa, bool* all) const;
  struct PerArray {
    bool seen = false;     // written since the model started
    uint32_t all = 0;      // what a broadcast wrote last (the reset value before)
    ArrayValues arrays;
  };

  Gpu& gpu_;
  bool nv1x_;
  Faults faults_;
  uint32_t rlcg_accesses_ = 0, icache_invalidations_ = 0, safe_mode_requests_ = 0;
  bool autoload_started_rlc_ = false;   // the boot load has set the RLC core running
  uint32_t remap_entries_ = 0, rlc_ucode_dwords_ = 0;
  std::map<uint32_t, uint32_t> didt_;
  std::map<uint32_t, std::unique_ptr<CpEngine>> engines_;   // by ring id
  CpEngine* kiq_ = nullptr;
  std::unique_ptr<IhWriter> ih_;   // made when the GPU has no writer
  std::map<uint32_t, PerArray> per_array_;   // by byte offset
  Mes mes_;
  uint32_t mes_hooked_doorbell_ = ~0u;
  bool mes_scheduled_ = false;
  uint64_t mes_scheduled_on_ = 0;   // the serial of the machine that holds the run
};

}  // namespace sim
