// The PM4 command processor of the GPU model: one instance runs one queue
// of a GFX block -- its graphics ring, one compute queue, or the KIQ.  It
// consumes the ring up to the write pointer whenever the write pointer or
// the queue's doorbell is written, executes the packets the driver's ring
// code, ring and IB tests, fences and queue management use, writes its read
// pointer back, and raises the block's interrupts through the GPU's
// interrupt-ring writer (sim/gpu/ih_writer.h).  Memory is reached by GPU
// address through the GPU's translator (apertures and GART for VMID 0, the
// VM contexts for an IB of another VMID), as the generic ring engine does.
//
// Packets: NOP (the one-dword filler 0xFFFF1000, or a NOP skipping its
// payload), the type-2 filler where the generation has it, WRITE_DATA to
// registers and memory, WAIT_REG_MEM (register or memory, equal or always,
// wait or write-then-wait; an unmet wait polls again later), EVENT_WRITE_EOP
// and RELEASE_MEM fences (32 or 64 bits, with or without interrupt),
// INDIRECT_BUFFER (an IB of the constant engine is counted, not run),
// COND_EXEC, COPY_DATA (register or GPU clock to memory or register), the
// SET_CONFIG/CONTEXT/SH/UCONFIG_REG register writes, and the KIQ packets
// SET_RESOURCES, MAP_QUEUES, UNMAP_QUEUES, QUERY_STATUS and INVALIDATE_TLBS.
// The state packets of a ring's start-up (CONTEXT_CONTROL, CLEAR_STATE,
// PREAMBLE_CNTL, SET_BASE, SWITCH_BUFFER, PFP_SYNC_ME, FRAME_CONTROL,
// EVENT_WRITE, ACQUIRE_MEM, SURFACE_SYNC, ME_INITIALIZE, DMA_DATA,
// DISPATCH_DIRECT, which only tells `on_dispatch`) are consumed without
// effect.  Any other packet stops the
// engine with an error a test can read.
//
// How a generation's GC model attaches an engine:
//  1. Fill `Params` for the generation (which filler words it knows, the
//     constant-engine IB opcode, the absolute bases of the SET_*_REG register
//     spaces, the interrupt client id and source ids, the KIQ's interrupt
//     trigger register) and `Identity` for the queue (ME, pipe, queue: the
//     ring id of its interrupts).
//  2. For a queue programmed through registers (the graphics ring), pass
//     `Regs`: the dword offsets of its base (low, high), control, read
//     pointer, write pointer (low, high), read-pointer write-back address
//     (low, high) and doorbell control, and how the control register gives
//     the ring size.  Writing the base resets the queue; writing the write
//     pointer runs it; reading the read pointer answers the engine's.
//  3. For a queue programmed from a queue descriptor (compute queues and the
//     KIQ, through the HQD registers or a KIQ MAP_QUEUES), decode the
//     descriptor and call `configure` with a `Ring`: base, size, read-pointer
//     write-back address, doorbell index.  The engine then runs on writes of
//     that doorbell (32- or 64-bit stores, the value is the write pointer).
//  4. On the KIQ engine, set `on_map` / `on_unmap` (what MAP_QUEUES and
//     UNMAP_QUEUES do to the target queue: the GC model reads the descriptor
//     at the given address and configures that queue's engine) and, if it
//     wants them, `on_invalidate_tlbs`.
// Interrupts go out as vectors {client, source, ring id} through
// `Gpu::ih_writer()`; the GC model gates them by the driver's enables with
// `IhWriter::gate`.
//
// Faults a test switches on: a stalled engine (consumes nothing until
// kicked), a hang (consumes nothing until the queue is reset or configured
// again), a lost interrupt (fences written, no vector), a wrong fence (every
// fence value, WRITE_DATA memory value and QUERY_STATUS value written is one
// less than the packet's).
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/gpu/gpu.h"

namespace sim {

class Machine;

class CpEngine {
 public:
  struct Params {
    bool type2_filler = false;            // GFX6: 0x80000000 is a one-dword filler
    uint32_t ib_const_opcode = 0x33;      // 0x31 on GFX6
    // Absolute dword offsets of the SET_*_REG spaces.
    uint32_t config_base = 0x2000, context_base = 0xA000, sh_base = 0x2C00, uconfig_base = 0xC000;
    // Interrupt vectors: client id and source ids.
    uint32_t client = 0;
    uint32_t eop_source = 181;            // end-of-pipe fences and QUERY_STATUS
    uint32_t generic_source = 177;        // the KIQ's interrupt trigger
    // A register whose write with `int_trigger_bit` set raises the
    // generic interrupt (0: none).
    uint32_t int_trigger_reg = 0;
    uint32_t int_trigger_bit = 1u << 29;
    // GFX8 lays out MAP_QUEUES with the queue, pipe and ME of the target in
    // dword 2 beside the doorbell (bits 28-26, 30-29 and 31: ME 2), and
    // dword 1 carries only the queue count.
    bool map_target_in_doorbell_word = false;
    uint64_t latency_ns = 20'000;         // from a write-pointer write to the run
    uint64_t fence_ns = 10'000;           // each fence completes this much later
    uint64_t poll_ns = 1'000;             // first re-poll of an unmet wait (doubling to 1 ms)
  };
  struct Identity {
    uint32_t me = 0, pipe = 0, queue = 0;
    uint32_t ring_id() const { return (pipe & 3) | (me & 3) << 2 | (queue & 7) << 4; }
  };
  struct Regs {
    uint32_t base_lo = 0, base_hi = 0, cntl = 0, rptr = 0, wptr_lo = 0, wptr_hi = 0;
    uint32_t rptr_addr_lo = 0, rptr_addr_hi = 0;
    uint32_t base_shift = 8;              // the base registers hold address >> base_shift
    // Base-2 logarithm of the ring size in dwords from the control word.
    std::function<uint32_t(uint32_t cntl)> size_log2;
  };
  struct Ring {
    uint64_t base = 0;                    // GPU address
    uint32_t size_dw = 0;                 // a power of two
    uint64_t rptr_addr = 0;               // read-pointer write-back (0: none)
    uint32_t doorbell = ~0u;              // doorbell index (dwords), ~0u: none
  };
  struct MapRequest {
    uint32_t me, pipe, queue, vmid, queue_sel, queue_type, engine_sel, num_queues;
    uint32_t doorbell;                    // doorbell index
    uint64_t mqd_addr, wptr_addr;
  };
  struct UnmapRequest {
    uint32_t action, queue_sel, engine_sel, num_queues, doorbell;
    uint64_t fence_addr;
    uint32_t fence_value;
  };
  struct Fault {
    bool stall = false;
    bool hang = false;
    bool lose_irq = false;
    bool wrong_fence = false;
  };
  // Packets executed, in order (opcode; payload length), for tests.
  struct Packet {
    uint32_t opcode;
    uint32_t payload;
    bool in_ib;
  };

  CpEngine(Machine& machine, Gpu& gpu, const Params& params, const Identity& id);
  ~CpEngine();
  CpEngine(const CpEngine&) = delete;
  CpEngine& operator=(const CpEngine&) = delete;

  // A queue programmed through registers (hooks them).
  void attach_regs(const Regs& regs);
  // A queue programmed from its descriptor: (re)starts it at read pointer 0.
  void configure(const Ring& ring);
  // Stops the queue (an unmapped or reset queue): nothing runs until it is
  // configured again.
  void deactivate();
  bool active() const { return active_; }
  // Whether the queue holds work it has not finished: active with its read
  // pointer behind the write pointer (stopped on an error, waiting, or not
  // yet run), as the command processor's busy status reports it.
  bool holds_work() const;
  const Ring& ring() const { return ring_; }
  const Identity& identity() const { return id_; }

  // A DISPATCH_DIRECT packet: its group counts and initiator.  The GC
  // model that attached the engine hears each one (to record the dispatch
  // state its registers hold then); the packet has no other effect.
  struct Dispatch {
    uint32_t x, y, z, initiator;
  };
  std::function<void(const Dispatch&)> on_dispatch;
  // While this answers true an end-of-pipe fence on the ring waits (polled
  // again later, as an unmet WAIT_REG_MEM is): the dispatches before it
  // still have waves running.
  std::function<bool()> eop_blocked;
  std::function<bool(const MapRequest&)> on_map;
  std::function<void(const UnmapRequest&)> on_unmap;
  std::function<void(uint32_t pasid, uint32_t flush_type, bool all_hub)> on_invalidate_tlbs;

  Fault& fault() { return fault_; }
  void kick();   // restarts a stalled engine

  // What the engine saw.
  uint32_t rptr() const { return rptr_; }
  uint64_t wptr() const { return wptr_; }
  const std::string& error() const { return error_; }
  uint64_t fences_written() const { return fences_; }
  uint64_t irqs_raised() const { return irqs_; }
  uint64_t irqs_refused() const { return irqs_refused_; }   // the writer refused the vector
  uint64_t ibs_run() const { return ibs_; }
  uint64_t ce_ibs() const { return ce_ibs_; }
  uint64_t fillers() const { return fillers_; }
  uint64_t waits_unmet() const { return waits_unmet_; }
  uint64_t queue_resets() const { return resets_; }
  uint64_t set_resources_mask() const { return queue_mask_; }
  uint32_t set_resources_count() const { return set_resources_; }
  const std::vector<MapRequest>& maps() const { return maps_; }
  const std::vector<UnmapRequest>& unmaps() const { return unmaps_; }
  const std::vector<Packet>& packets() const { return packets_; }
  void clear_packets() { packets_.clear(); }
  size_t packet_limit = 4096;   // keeps the last this many

 private:
  uint32_t reg(uint32_t dword) const { return gpu_.regs().peek(4 * dword); }
  void write_reg(uint32_t dword, uint32_t value);
  uint32_t read_reg(uint32_t dword);
  void on_base_write();
  void on_wptr(uint64_t wptr);
  void hook_doorbell(uint32_t index);
  void schedule(uint64_t delay_ns);
  void run();
  uint32_t read_ring(uint32_t dw) const;
  // 0 done, 1 wait unmet (retry later), -1 error.
  int exec(uint32_t hdr, const uint32_t* p, uint32_t n, bool in_ib);
  int run_ib(uint64_t addr, uint32_t length, uint32_t vmid);
  // Memory through the IB's VMID: the packets' own reads and writes come
  // from the engine's micro engine (the graphics one, or a compute one),
  // the IB's words from the fetcher (`fetch`): each a client of its own in
  // the hub's fault status.
  uint32_t vm_client_of(bool fetch);
  bool mem_read(uint64_t addr, uint32_t* v, bool fetch = false);
  bool mem_write(uint64_t addr, const void* data, uint32_t bytes);
  void fence_write(uint64_t addr, uint32_t data_sel, uint64_t value);
  void raise(uint32_t source);
  uint64_t gpu_clock() const;
  bool fail(const std::string& what);

  // The machine the engine runs in.  A warm start hands the GPU to a new
  // machine: the work the old one had scheduled went down with it, so the
  // engine schedules afresh on the new one's clock.
  Machine& machine() const;
  mutable Machine* machine_;
  mutable uint64_t machine_serial_;
  Gpu& gpu_;
  Params p_;
  Identity id_;
  Regs regs_{};
  bool has_regs_ = false;
  Ring ring_{};
  bool active_ = false;
  uint32_t hooked_doorbell_ = ~0u;
  uint32_t rptr_ = 0;
  uint64_t wptr_ = 0;
  mutable bool scheduled_ = false;
  mutable uint64_t busy_until_ = 0;
  uint64_t poll_backoff_ns_ = 0;
  uint32_t ib_vmid_ = 0;
  uint32_t skip_ = 0;   // dwords COND_EXEC discards
  Fault fault_;
  std::string error_;
  uint64_t fences_ = 0, irqs_ = 0, irqs_refused_ = 0, ibs_ = 0, ce_ibs_ = 0, fillers_ = 0, waits_unmet_ = 0;
  uint64_t resets_ = 0, queue_mask_ = 0;
  uint32_t set_resources_ = 0;
  std::vector<MapRequest> maps_;
  std::vector<UnmapRequest> unmaps_;
  std::vector<Packet> packets_;
  std::shared_ptr<bool> alive_;
};

}  // namespace sim
