// The CIK SDMA block: the older counts of its packets, its ring emitters,
// the phase quantum, and the engines on booted CIK boards (microcode
// upload, start, traps, illegal instructions, soft reset, gating, idle,
// buffer moves, and the firmware files missing or broken).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/cik_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_legacy_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/kernel/dma-fence.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/gpu/engines/legacy_sdma_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace cik_sdma_test {

using namespace orv;
using W = std::vector<uint32_t>;

// A device held only in plain memory, for checking the words the emitters write: two ring
// structures backed by host buffers and one indirect buffer. No board is booted and no engine
// reads these words, so a test compares them exactly as written. Tests that need registers or a
// running engine use Board instead.
struct Rig {
  static constexpr uint32_t kDwords = 1024;
  std::unique_ptr<zeduve_device> adev{new zeduve_device{}};
  std::vector<uint32_t> buf[2] = {std::vector<uint32_t>(kDwords), std::vector<uint32_t>(kDwords)};
  // Room for 64 dwords, which is the most a builder may append before a test sets ib.length_dw
  // back to 0. ib.ptr points into this storage, so it must not be resized.
  std::vector<uint32_t> ibw = std::vector<uint32_t>(64);
  zeduve_ib ib{};
  explicit Rig(bool burst = true) {
    adev->sdma.num_instances = 2;
    for (uint32_t i = 0; i < 2; ++i) {
      zeduve_ring* r = ring(i);
      r->adev = adev.get();
      r->funcs = &cik_sdma_ring_funcs;
      r->me = i;
      r->ring = buf[i].data();
      // The mask turns a running position into a buffer index, which works because kDwords is a
      // power of two: position 1030 lands at 1030 & 1023 = 6.
      r->buf_mask = kDwords - 1;
      r->ptr_mask = ~0ull;
      // The packet tests call the emitters without reserving ring space first, so the budget is
      // set by hand, far above what they write.
      r->count_dw = 1 << 20;
      zeduve_sdma_of(adev.get())->instance[i].burst_nop = burst;
    }
    ib.ptr = ibw.data();
  }
  // The ring lives inside the device's SDMA state, not in Rig, so the pointer is good only as long
  // as adev.
  zeduve_ring* ring(uint32_t i = 0) { return &zeduve_sdma_of(adev.get())->instance[i].ring; }
  // Returns what was emitted on ring i since position from. A test saves wptr before a call and
  // passes it here to see that call's words alone. The span must stay within 1024 dwords, since
  // older words are overwritten beyond that.
  W written(uint32_t i = 0, uint64_t from = 0) {
    W out;
    for (uint64_t p = from; p < ring(i)->wptr; ++p) out.push_back(buf[i][p & (kDwords - 1)]);
    return out;
  }
  W ib_words() const { return W(ibw.begin(), ibw.begin() + ib.length_dw); }
};

zt::BoardConfig zuvadiv() { return zt::BoardConfig{.device = 0x6649, .live_sdma = true}; }
// The block lookup is dereferenced unchecked, so call this only after the board is known to have
// booted with its SDMA block, as the tests do by asserting adev first.
const zeduve_ip_funcs* funcs(zeduve_device* a) { return zeduve_device_find_ip_block(a, DOV_IP_BLOCK_TYPE_SDMA)->version->funcs; }
u32 rd(zeduve_device* a, u32 reg) { return zeduve_device_rreg(a, reg, 0); }
// Added to an engine 0 register index to reach the same register of the engine with that number.
constexpr u32 kOff[2] = {0, regs::LEGACY_DMA_ENGINE1_DELTA};

}  // namespace cik_sdma_test

namespace cs = cik_sdma_test;
using cs::W;
using namespace orv;
using namespace orv::regs;
using zt::Board;
namespace pk = orv::sdma_pkt;

// The IB builders: counts themselves, not minus one.
TEST(CikSdmaPackets, copy_fill_and_pte_packets_carry_their_counts_themselves) {
  cs::Rig rig;
  // The addresses go out low word first, source before destination: 0x12'3456'7890 becomes
  // 0x34567890, 0x12. The count is the largest 21-bit value, and the final true leaves no mark in
  // the header.
  cik_sdma_emit_copy_buffer(&rig.ib, 0x12'3456'7890ull, 0xAB'CDEF'0000ull, 0x1fffff, true);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_COPY, 0x1fffffu, 0u, 0x34567890u, 0x12u, 0xCDEF0000u, 0xABu}));
  // Builders append at length_dw, so it goes back to 0 to make the next packet start at word 0.
  rig.ib.length_dw = 0;
  cik_sdma_emit_fill_buffer(&rig.ib, 0xA5A5A5A5u, 0x3F'0000'1000ull, 4096);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_CONST_FILL, 0x1000u, 0x3Fu, 0xA5A5A5A5u, 4096u}));
  rig.ib.length_dw = 0;
  // The destination is passed first but the packet carries the source first. Three entries of 8
  // bytes each give the byte count 24.
  cik_sdma_vm_copy_pte(&rig.ib, 0x1'0000'2000ull, 0x2'0000'3000ull, 3);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_COPY, 24u, 0u, 0x3000u, 2u, 0x2000u, 1u}));
  rig.ib.length_dw = 0;
  // Two entries of two dwords each give the count 4. The second value is 0xfffff001 + 0x1000 =
  // 0x1'0000'0001, so the step has to carry into the high word.
  cik_sdma_vm_write_pte(&rig.ib, 0x1234'0000'8000ull, 0xfffff001ull, 2, 0x1000);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_WRITE, 0x8000u, 0x1234u, 4u, 0xfffff001u, 0u, 0x00000001u, 1u}));
  rig.ib.length_dw = 0;
  // Here the count is in entries, not bytes or dwords, and goes out as 600000 in the last word.
  // Flags, start address and step each take a low and a high word before it.
  cik_sdma_vm_set_pte_pde(&rig.ib, 0x10000, 0x4000'0000ull, 600000, 0x1000, 0x61);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_PTEPDE, 0x10000u, 0u, 0x61u, 0u, 0x40000000u, 0u, 0x1000u, 0u, 600000u}));
}

// Padding: with burst NOPs one header counting the rest; without, zeros.
TEST(CikSdmaPackets, pad_ib_and_insert_nop_with_and_without_burst) {
  for (bool burst : {true, false}) {
    cs::Rig rig(burst);
    rig.ib.length_dw = 9;
    // From 9 dwords the next multiple of 8 is 16, so 7 are added. The burst header is one of them
    // and counts the other 6 from bit 16 up, which gives 0x00060000. The 3 ring NOPs below give 2
    // << 16 in the same way.
    cik_sdma_ring_funcs.pad_ib(rig.ring(), &rig.ib);
    EXPECT_EQ(rig.ib.length_dw, 16u);
    EXPECT_EQ(rig.ibw[9], burst ? 0x00060000u : 0u);
    for (u32 k = 10; k < 16; ++k) EXPECT_EQ(rig.ibw[k], 0u);
    cik_sdma_ring_funcs.insert_nop(rig.ring(), 3);
    EXPECT_EQ(rig.written(), (W{burst ? 0x00020000u : 0u, 0u, 0u}));
  }
}

// emit_ib: (4 - wptr) & 7 NOPs, then 4 dwords ending on an 8-dword boundary.
TEST(CikSdmaPackets, emit_ib_ends_on_an_eight_dword_boundary) {
  // The starts cover no padding (4 and 12), the longest padding (5) and a fresh ring (0). From 5
  // the unsigned difference wraps and (4 - 5) & 7 = 7, so the packet ends at 5 + 7 + 4 = 16.
  for (u32 start : {4u, 5u, 12u, 0u}) {
    cs::Rig rig(false);
    rig.ring()->wptr = start;
    zeduve_ib ib{};
    ib.gpu_addr = 0x12'3456'789Full;
    ib.length_dw = 24;
    zeduve_job job{};
    job.vmid = 0x13;
    cik_sdma_ring_funcs.emit_ib(rig.ring(), &job, &ib, 0);
    const W w = rig.written(0, start);
    const u32 nops = (4 - start) & 7;
    ASSERT_EQ(w.size(), nops + 4) << start;
    EXPECT_EQ(rig.ring()->wptr % 8, 0u);
    // The low four bits of VMID 0x13 leave 3 in the header from bit 16 up. The buffer address
    // loses its low five bits, so 0x3456789F goes out as 0x34567880.
    EXPECT_EQ(W(w.begin() + nops, w.end()), (W{pk::SDMA_OP_INDIRECT | 3u << 16, 0x34567880u, 0x12u, 24u})) << start;
  }
}

// Fences (9 dwords for 64 bits, the trap always), the HDP flush bit of
// each engine, the pipeline sync, the VM flush's own wait and the register
// write.
TEST(CikSdmaPackets, fence_hdp_flush_sync_and_register_packets) {
  cs::Rig rig;
  // The address is chosen so that the second fence, 4 bytes on, crosses a 4 GiB line:
  // 0x1'ffff'fffc + 4 = 0x2'0000'0000. The first fence carries the low half of the sequence
  // number, 9, and the second the high half, 7.
  cik_sdma_ring_funcs.emit_fence(rig.ring(), 0x1'ffff'fffcull, 0x7'0000'0009ull, ZEDUVE_FENCE_FLAG_64BIT);
  EXPECT_EQ(rig.written(), (W{pk::SDMA_OP_FENCE, 0xfffffffcu, 1u, 9u, pk::SDMA_OP_FENCE, 0u, 2u, 7u, pk::SDMA_OP_TRAP}));
  u64 at = rig.ring()->wptr;
  cik_sdma_ring_funcs.emit_fence(rig.ring(), 0x1000, 5, 0);
  EXPECT_EQ(rig.written(0, at), (W{pk::SDMA_OP_FENCE, 0x1000u, 0u, 5u, pk::SDMA_OP_TRAP}));
  for (u32 i = 0; i < 2; ++i) {
    at = rig.ring(i)->wptr;
    cik_sdma_ring_funcs.emit_hdp_flush(rig.ring(i));
    // The bit follows ring->me, which Rig sets to the engine number, and it goes out twice.
    const u32 bit = i ? 0x800u : 0x400u;
    EXPECT_EQ(rig.written(i, at), (W{0x34000008u, 0x54e0u, 0x54dcu, bit, bit, 0x0fff000au})) << i;
  }
  // The low two bits of the fence address are dropped in the packet, so 0x004001c3 becomes
  // 0x004001c0. The sequence number to wait for comes from sync_seq.
  rig.ring()->fence_drv.gpu_addr = 0xff'0040'01c3ull;
  rig.ring()->fence_drv.sync_seq = 42;
  at = rig.ring()->wptr;
  cik_sdma_ring_funcs.emit_pipeline_sync(rig.ring());
  EXPECT_EQ(rig.written(0, at), (W{0xb0000008u, 0x004001c0u, 0xffu, 42u, 0xffffffffu, 0x0fff0004u}));
  at = rig.ring()->wptr;
  cik_sdma_ring_funcs.emit_wreg(rig.ring(), 0x51e, 4);
  EXPECT_EQ(rig.written(0, at), (W{0xf000000eu, 0x51eu, 4u}));
}

// The phase quantum: the default, a value halved once, one that needs
// more than 15 halvings (clamped, warned once).
TEST(CikSdma, phase_quantum_in_both_registers_and_the_clamp_warned_once) {
  Board b(cs::zuvadiv());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    struct Case {
      u32 setting, word;
    } cases[] = {{32, 0x2000}, {100000, 0xc35001}, {0xffffffffu, 0xffff0f}, {0xfffffff0u, 0xffff0f}};
    for (const Case& c : cases) {
      zeduve_sdma_phase_quantum_setting = c.setting;
      cik_ctx_switch_enable(a, true);
      for (u32 o : cs::kOff) {
        EXPECT_EQ(cs::rd(a, cik_sdma_mmPHASE0_QUANTUM + o), c.word) << c.setting;
        EXPECT_EQ(cs::rd(a, cik_sdma_mmPHASE1_QUANTUM + o), c.word) << c.setting;
        EXPECT_TRUE(cs::rd(a, cik_sdma_mmCNTL + o) & cik_SDMA_AUTO_CTXSW_ENABLE);
      }
    }
    // Two settings were clamped, each reaching both engines, yet the log holds a single line.
    EXPECT_EQ(b.lines_with("clamping sdma_phase_quantum to").size(), 1u) << b.machine->board();
    // A setting of 0 writes no quantum; off clears the switch.
    zeduve_sdma_phase_quantum_setting = 0;
    cik_ctx_switch_enable(a, true);
    // The register still holds the clamped word of the last case, which shows that nothing was
    // written over it.
    EXPECT_EQ(cs::rd(a, cik_sdma_mmPHASE0_QUANTUM), 0xffff0fu);
    cik_ctx_switch_enable(a, false);
    EXPECT_FALSE(cs::rd(a, cik_sdma_mmCNTL) & cik_SDMA_AUTO_CTXSW_ENABLE);
    // The setting is a global that outlives this board, so the default is put back for later
    // tests.
    zeduve_sdma_phase_quantum_setting = 32;
    cik_ctx_switch_enable(a, true);
  });
}

// The booted board: both files loaded and their microcode written through
// the registers (the firmware version left in the address register), the
// rings programmed, the tests passing, buffer moves on engine 0.
TEST(CikSdma, the_board_uploads_the_microcode_and_starts_both_engines) {
  Board b(cs::zuvadiv());
  // Engine 1's file says a version of its own: each engine loads its file.
  b.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/zuvadiv_sdma1.bin",
                        sim::fixtures::sdma_firmware_file(0x00010204, 19));
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    EXPECT_EQ(b.lines_with("add ip block number 4 <cik_sdma>").size(), 1u);
    EXPECT_EQ(a->mman.buffer_funcs, &cik_sdma_buffer_funcs);
    EXPECT_EQ(a->mman.buffer_funcs_ring, &s->instance[0].ring);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    EXPECT_EQ(a->vm_manager.vm_pte_funcs, &cik_sdma_vm_pte_funcs);
    EXPECT_EQ(a->vm_manager.vm_pte_num_scheds, 2u);
    for (u32 i = 0; i < 2; ++i) {
      const u32 o = cs::kOff[i];
      const zeduve_sdma_instance& in = s->instance[i];
      const u32 version = i ? 0x00010204u : 0x00010203u;
      EXPECT_EQ(in.fw_version, version);
      EXPECT_EQ(in.feature_version, i ? 19u : sim::fixtures::kSdmaFeatureVersion);
      EXPECT_EQ(in.burst_nop, i == 0);   // from feature version 20 on
      EXPECT_EQ(cs::rd(a, cik_sdma_mmUCODE_ADDR + o), version) << i;
      // Running the buffer test here again, after boot, shows that each engine still takes work.
      EXPECT_EQ(in.ring.funcs->test_ib(const_cast<zeduve_ring*>(&in.ring), 100), 0) << i;
      const sim::LegacySdmaEngine& e = b.gpu->legacy_sdma()->engine(i);
      EXPECT_TRUE(e.firmware_ok()) << i;
      // The count is in dwords: the fixture's 1024 bytes of microcode make 256 register writes.
      EXPECT_EQ(e.ucode_words().size(), 1024u / 4) << i;
      EXPECT_EQ(e.error(), "");
      EXPECT_GE(e.ibs(), 1u);
      EXPECT_GE(e.traps(), 1u);
      EXPECT_EQ(e.traps_lost(), 0u);
      EXPECT_EQ(e.poll_failures(), 0u);
      if (i == 0) EXPECT_GE(e.burst_nops(), 1u);
      EXPECT_EQ(cs::rd(a, cik_sdma_mmGFX_RB_CNTL + o), 0x1017u) << i;   // 2048 dwords
      EXPECT_EQ(cs::rd(a, cik_sdma_mmGFX_IB_CNTL + o), 1u) << i;
      EXPECT_EQ(cs::rd(a, cik_sdma_mmF32_CNTL + o) & cik_SDMA_F32_HALT, 0u) << i;
      EXPECT_EQ(cs::rd(a, cik_sdma_mmTILING_CONFIG + o), a->gfx.config.gb_addr_config & 0x70u) << i;
      // The base register takes the ring address in units of 256 bytes, hence the shift by 8.
      EXPECT_EQ(cs::rd(a, cik_sdma_mmGFX_RB_BASE + o), u32(in.ring.gpu_addr >> 8)) << i;
      EXPECT_EQ(cs::rd(a, cik_sdma_mmPHASE0_QUANTUM + o), 0x2000u);
    }
    zeduve_ring* r1 = &s->instance[1].ring;
    // Equal pointers mean engine 1 has consumed everything put on its ring so far.
    EXPECT_EQ(r1->funcs->get_rptr(r1), r1->funcs->get_wptr(r1));
    EXPECT_EQ(b.lines_with("test failed").size(), 0u) << b.machine->board();
    // A copy through the memory manager runs on engine 0 as an SDMA copy.
    sim::LegacySdmaEngine& e0 = b.gpu->legacy_sdma()->engine(0);
    // Boot may already have recorded copies, so the record is emptied to leave only the one made
    // below.
    e0.clear_copy_packets();
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8192, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, &gpu, &cpu), 0);
    // Source and destination are the two halves of one 8192-byte buffer. Only the first is filled,
    // and the check reads the last byte of the second, so a copy that stops short is noticed.
    memset(cpu, 0x22, 4096);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_copy_buffer(a->mman.buffer_funcs_ring, gpu, gpu + 4096, 4096, nullptr, &f, true, false, false), 0);
    // The copy runs asynchronously, so the fence must signal before the destination is read. The
    // fence reference is then dropped here.
    EXPECT_GT(dma_fence_wait_timeout(f, false, 100), 0);
    dma_fence_put(f);
    EXPECT_EQ(static_cast<u8*>(cpu)[4096 + 4095], 0x22);
    ASSERT_GE(e0.copy_packets().size(), 1u);
    EXPECT_EQ(e0.copy_packets().back().op, pk::SDMA_OP_COPY);
    EXPECT_EQ(e0.copy_packets().back().bytes, 4096u);
    zeduve_bo_free_kernel(&bo, &gpu, &cpu);
  });
}

// Traps: the engine from ring id bits 0-1, queue 0 only; the trap state
// switches bit 0 of the engine's control.
TEST(CikSdma, traps_by_ring_id_and_the_trap_state) {
  Board b(cs::zuvadiv());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    // Engine 1 is stalled so that it cannot complete the fence itself. The CPU then writes the
    // sequence number into the fence memory, which leaves the fence ready but unsignaled until the
    // trap handler looks at the right ring.
    b.gpu->legacy_sdma()->engine(1).fault().stall = true;
    zeduve_ring* ring = &s->instance[1].ring;
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_fence_emit(ring, &f, nullptr, 0), 0);
    zeduve_ring_commit(ring);
    *ring->fence_drv.cpu_addr = ring->fence_drv.sync_seq;
    struct Case {
      u32 ring_id;
      bool signals;
    } cases[] = {{0, false}, {5, false}, {2, false}, {3, false}, {1, true}};
    for (const Case& c : cases) {
      zeduve_iv_entry e{};
      e.src_id = CIK_SDMA_TRAP_SRCID;
      e.ring_id = c.ring_id;
      EXPECT_EQ(s->trap_irq.funcs->process(a, &s->trap_irq, &e), 0);
      EXPECT_EQ(dma_fence_is_signaled(f), c.signals) << c.ring_id;
    }
    dma_fence_put(f);
    b.gpu->legacy_sdma()->engine(1).kick();
    const u32 c1 = cik_sdma_mmCNTL + cs::kOff[1];
    EXPECT_EQ(s->trap_irq.funcs->set(a, &s->trap_irq, 1, 0), 0);
    EXPECT_EQ(cs::rd(a, c1) & 1u, 0u);
    // Type 2 matches neither engine. The call still returns 0, and engine 1's bit stays as the
    // call before left it.
    EXPECT_EQ(s->trap_irq.funcs->set(a, &s->trap_irq, 2, 1), 0);
    EXPECT_EQ(cs::rd(a, c1) & 1u, 0u);
    EXPECT_EQ(s->trap_irq.funcs->set(a, &s->trap_irq, 1, 1), 0);
    EXPECT_EQ(cs::rd(a, c1) & 1u, 1u);
    // An illegal instruction names itself as a DRM error; an engine id with
    // no engine faults no scheduler.
    zeduve_iv_entry e{};
    e.src_id = CIK_SDMA_ILLEGAL_SRCID0;
    e.ring_id = 3;
    EXPECT_EQ(s->illegal_inst_irq.funcs->process(a, &s->illegal_inst_irq, &e), 0);
    EXPECT_EQ(b.lines_with("*ERROR* Illegal instruction in SDMA command stream").size(), 1u) << b.machine->board();
  });
}

// Soft reset: both engines halted, the two reset bits set (the value
// logged) and cleared again; resume restarts the engines behind it.
TEST(CikSdma, soft_reset_pulses_both_engines_reset_bits_and_resume_restarts) {
  Board b(cs::zuvadiv());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = cs::funcs(a);
    std::vector<u32> writes;
    // The hook is keyed by byte address, so the register index is multiplied by 4. It records each
    // value written, in order.
    b.gpu->regs().on_write(4 * cik_mmSRBM_SOFT_RESET, [&](uint32_t, uint32_t v, uint32_t) { writes.push_back(v); });
    ASSERT_EQ(f->soft_reset(a), 0);
    // The hook holds a reference to the local vector, and the resumes below write this register
    // again, so it is replaced before the count is checked.
    b.gpu->regs().on_write(4 * cik_mmSRBM_SOFT_RESET, [](uint32_t, uint32_t, uint32_t) {});
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0] & 0x100040u, 0x100040u);
    EXPECT_EQ(writes[1] & 0x100040u, 0u);
    EXPECT_EQ(b.lines_with("SRBM_SOFT_RESET=0x").size(), 1u);
    // Soft reset leaves the engines halted; starting them again is left to resume.
    for (u32 o : cs::kOff) EXPECT_TRUE(cs::rd(a, cik_sdma_mmF32_CNTL + o) & cik_SDMA_F32_HALT);
    ASSERT_EQ(f->hw_fini(a), 0);
    EXPECT_FALSE(a->mman.buffer_funcs_enabled);
    for (u32 o : cs::kOff) {
      EXPECT_EQ(cs::rd(a, cik_sdma_mmGFX_RB_CNTL + o) & DMA_RB_ENABLE, 0u);
      EXPECT_EQ(cs::rd(a, cik_sdma_mmGFX_IB_CNTL + o), 0u);
      EXPECT_FALSE(cs::rd(a, cik_sdma_mmCNTL + o) & cik_SDMA_AUTO_CTXSW_ENABLE);
    }
    ASSERT_EQ(f->resume(a), 0);
    // Resume pulses the reset itself, which is the second logged line. It also uploads the
    // microcode again, so engine 1 counts two uploads: boot and this one.
    EXPECT_EQ(b.lines_with("SRBM_SOFT_RESET=0x").size(), 2u);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    for (u32 o : cs::kOff) EXPECT_EQ(cs::rd(a, cik_sdma_mmF32_CNTL + o) & cik_SDMA_F32_HALT, 0u);
    EXPECT_EQ(b.gpu->legacy_sdma()->engine(1).ucode_uploads(), 2u);
    // Buffer moves come back once engine 0's ring passed, even when
    // engine 1's test then fails.
    ASSERT_EQ(f->hw_fini(a), 0);
    sim::LegacySdmaEngine& e1 = b.gpu->legacy_sdma()->engine(1);
    e1.fault().stall = true;
    const u32 t = a->usec_timeout;
    // A short timeout keeps the failing ring test brief. The old value is restored before the
    // resume that has to succeed.
    a->usec_timeout = 50;
    EXPECT_EQ(f->resume(a), -ETIMEDOUT);
    a->usec_timeout = t;
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    e1.kick();
    ASSERT_EQ(f->resume(a), 0);
  });
}

// Clock gating: medium-grain and light sleep each by its flag.
TEST(CikSdma, clock_gating_by_flags) {
  Board b(cs::zuvadiv());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = cs::funcs(a);
    const u32 flags = a->cg_flags;
    struct Case {
      u32 flags;
      dov_clockgating_state state;
      u32 clk, ls;
    } cases[] = {{ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS, DOV_CG_STATE_GATE, 0x100, 0x100},
                 {ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS, DOV_CG_STATE_UNGATE, 0xff000100u, 0},
                 {ZEDUVE_CG_SUPPORT_SDMA_MGCG, DOV_CG_STATE_GATE, 0x100, 0},
                 {ZEDUVE_CG_SUPPORT_SDMA_LS, DOV_CG_STATE_GATE, 0xff000100u, 0x100}};
    for (const Case& c : cases) {
      a->cg_flags = c.flags;
      ASSERT_EQ(f->set_clockgating_state(a, c.state), 0);
      for (u32 o : cs::kOff) {
        EXPECT_EQ(cs::rd(a, cik_sdma_mmCLK_CTRL + o), c.clk) << c.flags << " " << c.state;
        EXPECT_EQ(cs::rd(a, cik_sdma_mmPOWER_CNTL + o) & cik_SDMA_MEM_POWER_OVERRIDE, c.ls) << c.flags;
      }
    }
    // The loop overwrote the device's own flags, so they are restored before the board goes on to
    // shut down.
    a->cg_flags = flags;
    EXPECT_EQ(f->set_powergating_state(a, DOV_PG_STATE_GATE), 0);
  });
}

// Idle and a stalled engine: wait_for_idle gives -110, a ring test -110.
TEST(CikSdma, a_busy_engine_times_out_idle_waits_and_ring_tests) {
  Board b(cs::zuvadiv());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = cs::funcs(a);
    EXPECT_TRUE(f->is_idle(a));
    sim::LegacySdmaEngine& e = b.gpu->legacy_sdma()->engine(1);
    e.fault().stall = true;
    zeduve_ring* ring = &zeduve_sdma_of(a)->instance[1].ring;
    const u32 t = a->usec_timeout;
    a->usec_timeout = 20;
    // The failed ring test is also what makes the engine busy: its packet stays unread on the
    // stalled ring, and the status and idle checks below depend on that.
    EXPECT_EQ(ring->funcs->test_ring(ring), -ETIMEDOUT);
    // The mask covers both engines, so equality with engine 1's bit also shows engine 0 to be
    // idle.
    EXPECT_EQ(cs::rd(a, cik_mmSRBM_STATUS2) & SRBM_STATUS2_DMA_BUSY, SRBM_STATUS2_DMA1_BUSY);
    EXPECT_FALSE(f->is_idle(a));
    EXPECT_EQ(f->wait_for_idle(a), -ETIMEDOUT);
    a->usec_timeout = t;
    // The kick lets the engine work off the waiting packet, after which the same idle wait
    // succeeds.
    e.kick();
    EXPECT_EQ(f->wait_for_idle(a), 0);
  });
}

// A missing file of either engine, or engine 0's file inconsistent with
// its size while engine 1's is sound: the file is named, sw_init fails.
TEST(CikSdma, a_missing_or_inconsistent_file_fails_software_init) {
  struct Case {
    const char* file;
    bool remove;
  } cases[] = {{"zuvadiv_sdma1.bin", true}, {"zuvadiv_sdma.bin", false}};
  for (const Case& c : cases) {
    Board b(cs::zuvadiv());
    const std::string path = std::string("/orvaleos/drivers/gpu/firmware/zeduve/") + c.file;
    if (c.remove) {
      b.machine->write_file(path, "");
      b.machine->faults().missing_files.push_back(path);
    } else {
      std::string fw = sim::fixtures::sdma_firmware_file();
      // Cutting one dword off the end leaves a file shorter than its contents claim, so it is
      // found but does not pass validation.
      fw.resize(fw.size() - 4);
      b.machine->write_file(path, fw);
    }
    // No body is passed, since the checks need only the boot log. Each case boots a board of its
    // own, so every message is expected exactly once.
    b.run();
    EXPECT_EQ(b.lines_with(std::string("cik_sdma: Failed to load firmware \"zeduve/") + c.file + "\"").size(), 1u)
        << b.machine->board();
    EXPECT_EQ(b.lines_with("*ERROR* Failed to load sdma firmware!").size(), 1u);
    EXPECT_EQ(b.lines_with("sw_init of IP block <cik_sdma> failed").size(), 1u);
  }
}
