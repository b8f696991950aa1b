// The "sdma_v2_4" block of Ruzor and the VI SDMA pieces the "sdma_v3_0"
// block reuses: the packet emitters of the VI engines (the older encodings:
// counts not minus one, a one-packet pipeline sync on the fence memory), the
// ring and IB tests, the engine switch and the firmware request.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"

namespace orv {

extern const zeduve_ip_block_version sdma_v2_4_ip_block;
extern const zeduve_ring_funcs sdma_v2_4_ring_funcs;
extern const zeduve_buffer_funcs sdma_v2_4_buffer_funcs;
extern const zeduve_vm_pte_funcs sdma_v2_4_vm_pte_funcs;

// Interrupt sources of the VI engines (legacy client 0).
inline constexpr u32 SDMA_VI_SRCID_TRAP = 224;
inline constexpr u32 SDMA_VI_SRCID_ILLEGAL_INST = 241;
inline constexpr u32 SDMA_VI_SRCID_ILLEGAL_INST2 = 247;
// Types of the trap source.
inline constexpr u32 SDMA_VI_TRAP_TYPES = 8;

// The dword offset of an engine's register (engine 1 at + 0x200).
u32 sdma_vi_reg(u32 engine, u32 off);

// --- IB builders (the VI encodings) ------------------------------------------------------------
void sdma_v2_4_emit_copy_buffer(zeduve_ib* ib, u64 src, u64 dst, u32 byte_count, bool tmz);
void sdma_v2_4_emit_fill_buffer(zeduve_ib* ib, u32 pattern, u64 dst, u32 byte_count);
void sdma_v2_4_vm_copy_pte(zeduve_ib* ib, u64 pe, u64 src, unsigned count);
void sdma_v2_4_vm_write_pte(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr);
void sdma_v2_4_vm_set_pte_pde(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags);
void sdma_v2_4_ring_pad_ib(zeduve_ring* ring, zeduve_ib* ib);

// --- Ring emitters -------------------------------------------------------------------------------
void sdma_v2_4_ring_insert_nop(zeduve_ring* ring, u32 count);
void sdma_v2_4_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void sdma_v2_4_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void sdma_v2_4_ring_emit_hdp_flush(zeduve_ring* ring);
void sdma_v2_4_ring_emit_pipeline_sync(zeduve_ring* ring);
void sdma_v2_4_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr);
void sdma_v2_4_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);
[[nodiscard]] int sdma_v2_4_ring_test_ring(zeduve_ring* ring);
[[nodiscard]] int sdma_v2_4_ring_test_ib(zeduve_ring* ring, long timeout);
u64 sdma_v2_4_ring_get_rptr(zeduve_ring* ring);

// The ring kind of the VI engines with a generation's write-pointer accessors.
constexpr zeduve_ring_funcs sdma_vi_make_ring_funcs(u64 (*get_wptr)(zeduve_ring*), void (*set_wptr)(zeduve_ring*)) {
  zeduve_ring_funcs f{};
  f.type = ZEDUVE_RING_TYPE_SDMA;
  f.align_mask = 0xf;
  f.nop = 0;
  f.support_64bit_ptrs = false;
  f.vmhub = 0;   // GFX hub 0
  f.get_rptr = sdma_v2_4_ring_get_rptr;
  f.get_wptr = get_wptr;
  f.set_wptr = set_wptr;
  // HDP flush 6, pipeline sync 6, the VM flush (register writes of 3 and a
  // wait of 6) and 2 fences of 10.
  f.emit_frame_size = 60;
  f.emit_ib_size = 7 + 6;
  f.emit_ib = sdma_v2_4_ring_emit_ib;
  f.emit_fence = sdma_v2_4_ring_emit_fence;
  f.emit_pipeline_sync = sdma_v2_4_ring_emit_pipeline_sync;
  f.emit_vm_flush = sdma_v2_4_ring_emit_vm_flush;
  f.emit_hdp_flush = sdma_v2_4_ring_emit_hdp_flush;
  f.test_ring = sdma_v2_4_ring_test_ring;
  f.test_ib = sdma_v2_4_ring_test_ib;
  f.insert_nop = sdma_v2_4_ring_insert_nop;
  f.pad_ib = sdma_v2_4_ring_pad_ib;
  f.emit_wreg = sdma_v2_4_ring_emit_wreg;
  return f;
}

// --- Engine control shared with SDMA 3.0 ----------------------------------------------------------
// Rings and IBs off (buffer moves off first when a ring carries them), then
// every engine halted; on: every engine unhalted.
void sdma_v2_4_enable(zeduve_device* adev, bool on);
// The ring tests of every engine, buffer moves on after the copy ring's.
[[nodiscard]] int sdma_v2_4_test_rings(zeduve_device* adev);
// Writes 0 to the virtual address and APE1 control of each of the 16
// VMIDs of an engine, under "&adev->srbm_mutex".
void sdma_v2_4_clear_vmids(zeduve_device* adev, u32 engine);
// Requests "zeduve/%s_sdma.bin" (engine 0) and "zeduve/%s_sdma1.bin"
// (engine 1) for the first `n` engines, validates them and takes their
// versions; with `table` the firmware-table entries and total size follow.
// A failure is named with the block's `who`, every image is released and
// the error returned.
[[nodiscard]] int sdma_vi_init_microcode(zeduve_device* adev, const char* who, const char* chip, u32 n, bool table);
// Pulses the given bits in the SRBM soft-reset register.
void sdma_vi_pulse_soft_reset(zeduve_device* adev, u32 bits);
// The illegal-instruction and trap process hooks; the illegal-instruction
// hook of SDMA 2.4 and 3.0 reports the fault only for queue 0 of engine 0
// or 1.
int sdma_vi_process_trap_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int sdma_vi_set_trap_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int sdma_vi_process_illegal_inst_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
// The trap source's 8 types and both sources' functions (early init).
void sdma_vi_set_irq_funcs(zeduve_device* adev);
// Registers sources 224, 241 and 247 of the legacy client.
[[nodiscard]] int sdma_vi_add_irqs(zeduve_device* adev);

// For tests: the soft reset of SDMA 2.4.
int sdma_v2_4_soft_reset(zeduve_device* adev);

}  // namespace orv
