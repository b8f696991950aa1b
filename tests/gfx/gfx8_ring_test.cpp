// GFX8 ring operations word by word: fences of the three ring kinds,
// context control, GDS switch, HDP flush masks, wave limits, conditional
// execution (also wrapped), pipeline sync, IBs and the KIQ queue packets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"

namespace {

using orv::u32;
using orv::u64;

// A ring of 1024 dwords in host memory on a blank device record.
struct FakeRing {
  // The device record is plain zeroed memory, so a test sets just the fields its packets depend
  // on. Four pipes per compute engine are preset because the wave-limit test relies on that count.
  // buf_mask is 1024 - 1, which keeps a masked write pointer inside buf. The ring points into this
  // object's own buf, so the object must stay where it was built.
  explicit FakeRing(const orv::zeduve_ring_funcs* funcs, u32 me = 0, u32 pipe = 0) {
    adev = static_cast<orv::zeduve_device*>(calloc(1, sizeof(orv::zeduve_device)));
    adev->gfx.mec.num_pipe_per_mec = 4;
    std::memset(buf, 0, sizeof(buf));
    ring.adev = adev;
    ring.funcs = funcs;
    ring.ring = buf;
    ring.ring_size = sizeof(buf);
    ring.buf_mask = 1023;
    ring.ptr_mask = 0xFFFFFFFF;
    // No test reserves ring space before it emits, so the dword budget is set far above what one
    // test writes.
    ring.count_dw = 1 << 20;
    ring.me = me;
    ring.pipe = pipe;
  }
  ~FakeRing() { free(adev); }
  // The unmasked write pointer serves as the end index, so this holds while wptr is at most 1024.
  // The test that wraps reads buf directly instead.
  std::vector<u32> words() const { return std::vector<u32>(buf + start, buf + ring.wptr); }
  // After this call words() starts at the current write pointer, so one ring can serve several
  // expectations in turn.
  void mark() { start = static_cast<u32>(ring.wptr); }
  orv::zeduve_device* adev;
  orv::zeduve_ring ring{};
  u32 buf[1024];
  u32 start = 0;
};

using V = std::vector<u32>;

TEST(Gfx8Ring, graphics_fence_writes_two_events_with_the_previous_sequence_first) {
  FakeRing r(&orv::gfx_v8_0_ring_funcs_gfx);
  // The low half of the sequence is 0 so that subtracting one has to borrow: the first event
  // carries 0xffffffff and 0x55667787, the second 0 and 0x55667788. The word before the data joins
  // the upper address (1) with the data select: 0x20000000 in the first event even for a 64-bit
  // fence, 0x40000000 in the second.
  orv::gfx_v8_0_ring_emit_fence_gfx(&r.ring, 0x1'0000'1004ull, 0x55667788'00000000ull, orv::ZEDUVE_FENCE_FLAG_64BIT);
  EXPECT_EQ(r.words(), (V{0xc0044700, 0x38514, 0x1004, 0x20000001, 0xffffffff, 0x55667787, 0xc0044700, 0x38514,
                          0x1004, 0x40000001, 0, 0x55667788}));
}

TEST(Gfx8Ring, graphics_fence_with_interrupt_selects_it_in_the_second_event_only) {
  FakeRing r(&orv::gfx_v8_0_ring_funcs_gfx);
  // The first event still holds the previous sequence (4), so an interrupt tied to it would
  // announce a value that has not been reached. Bit 0x02000000 therefore belongs in the second
  // event, next to sequence 5.
  orv::gfx_v8_0_ring_emit_fence_gfx(&r.ring, 0x2000, 5, orv::ZEDUVE_FENCE_FLAG_INT);
  const V w = r.words();
  ASSERT_EQ(w.size(), 12u);
  EXPECT_EQ(w[3], 0x20000000u);
  EXPECT_EQ(w[9], 0x22000000u);   // 32-bit data, interrupt
  EXPECT_EQ(w[4], 4u);
  EXPECT_EQ(w[10], 5u);
}

TEST(Gfx8Ring, compute_fence_carries_both_selects_and_the_unmasked_high_address) {
  FakeRing r(&orv::gfx_v8_0_ring_funcs_compute, 1, 0);
  // The address ends in 7 to show that its low two bits are dropped (0x1004), while all of
  // 0xABCDEF survives in the upper word. One packet does the whole job here: 0x42000000 is the
  // 64-bit select 0x40000000 plus the interrupt select 0x02000000.
  orv::gfx_v8_0_ring_emit_fence_compute(&r.ring, 0xAB'CDEF'0000'1007ull, 0x1'0000'0002ull,
                                        orv::ZEDUVE_FENCE_FLAG_64BIT | orv::ZEDUVE_FENCE_FLAG_INT);
  EXPECT_EQ(r.words(), (V{0xc0054900, 0x38514, 0x42000000, 0x1004, 0xABCDEF, 2, 1}));
}

TEST(Gfx8Ring, kiq_fence_writes_32_bits_and_raises_the_generic_interrupt_on_request) {
  FakeRing r(&orv::gfx_v8_0_ring_funcs_kiq, 2, 1);
  // The 64-bit flag is passed on purpose along with a sequence above 32 bits: just the low half,
  // 9, reaches the ring.
  orv::gfx_v8_0_ring_emit_fence_kiq(&r.ring, 0x3'0000'0010ull, 0x1'0000'0009ull, orv::ZEDUVE_FENCE_FLAG_64BIT);
  EXPECT_EQ(r.words(), (V{0xc0033700, 0x100500, 0x10, 3, 9}));
  r.mark();
  // The interrupt is a second packet, a write of 0x20000000 to register 0x30b5. It has to follow
  // the memory write so that the sequence is queued ahead of the interrupt.
  orv::gfx_v8_0_ring_emit_fence_kiq(&r.ring, 0x10, 7, orv::ZEDUVE_FENCE_FLAG_INT);
  EXPECT_EQ(r.words(), (V{0xc0033700, 0x100500, 0x10, 0, 7, 0xc0033700, 0x100000, 0x30b5, 0, 0x20000000}));
}

TEST(Gfx8Ring, context_control_word_by_flags) {
  // Flag 4 picks the branch. With it, the flush events are emitted and 0x01018003 is added to the
  // base 0x80000000; flag 1 then adds 0x10000000 and flag 2 has no effect (6 gives the same word
  // as 4). Without it the roles swap: flag 2 adds 0x10000000 and flag 1 changes nothing.
  struct Case {
    u32 flags;
    u32 word;
    bool flushes;
  } const cases[] = {{5, 0x91018003, true}, {6, 0x81018003, true}, {4, 0x81018003, true},
                     {2, 0x90000000, false}, {1, 0x80000000, false}, {0, 0x80000000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    FakeRing r(&orv::gfx_v8_0_ring_funcs_gfx);
    orv::gfx_v8_0_ring_emit_cntxcntl(&r.ring, c.flags);
    const V w = r.words();
    const V tail = {0xc0012800, c.word, 0};
    if (c.flushes) EXPECT_EQ(w, (V{0xc0004600, 0x40f, 0xc0004600, 0x24, 0xc0012800, c.word, 0}));
    else EXPECT_EQ(w, tail);
  }
}

TEST(Gfx8Ring, context_control_on_a_virtual_function_writes_the_ce_metadata_first) {
  FakeRing r(&orv::gfx_v8_0_ring_funcs_gfx);
  r.adev->virt.caps = orv::ZEDUVE_SRIOV_CAPS_IS_VF;
  // Flags of 0 keep the context control at its bare three words, so the rest of the length is
  // metadata. The header's count field is one less than the payload: 6 means 7 payload words and 8
  // in all, and 0xc with chained IBs means 14 in all.
  orv::gfx_v8_0_ring_emit_cntxcntl(&r.ring, 0);
  V w = r.words();
  ASSERT_EQ(w.size(), 8u + 3u);
  EXPECT_EQ(w[0], 0xc0063700u);
  EXPECT_EQ(w[1], 0x80100800u);
  r.adev->virt.chained_ib_support = true;
  r.mark();
  orv::gfx_v8_0_ring_emit_cntxcntl(&r.ring, 0);
  w = r.words();
  ASSERT_EQ(w.size(), 14u + 3u);
  EXPECT_EQ(w[0], 0xc00c3700u);
}

TEST(Gfx8Ring, gds_switch_writes_the_vmid_registers_and_masks) {
  FakeRing r(&orv::gfx_v8_0_ring_funcs_gfx);
  // VMID 3 selects the registers. Base and size alternate, so they sit at 0x3300 + 2 * 3 and the
  // one after it; the other two tables have one register per VMID (0x3320 + 3 and 0x3330 + 3).
  // 0x60005 packs size 6 above base 5, and 0x3c is a mask of four ones starting at bit 2, from the
  // last two arguments.
  orv::gfx_v8_0_ring_emit_gds_switch(&r.ring, 3, 0x100, 0x200, 5, 6, 2, 4);
  EXPECT_EQ(r.words(), (V{0xc0033700, 0, 0x3306, 0, 0x100, 0xc0033700, 0, 0x3307, 0, 0x200, 0xc0033700, 0, 0x3323, 0,
                          0x60005, 0xc0033700, 0, 0x3333, 0, 0x3c}));
}

TEST(Gfx8Ring, hdp_flush_mask_by_engine_and_pipe) {
  // Graphics waits on bit 0. Engine 1 starts at 0x4 and engine 2 at 0x40, shifted left by the
  // pipe: engine 1 pipe 3 gives 0x20, engine 2 pipe 2 gives 0x100. The control word also differs,
  // with 0x100 set for graphics alone.
  struct Case {
    const orv::zeduve_ring_funcs* f;
    u32 me, pipe, ctl, mask;
  } const cases[] = {{&orv::gfx_v8_0_ring_funcs_gfx, 0, 0, 0x143, 1},
                     {&orv::gfx_v8_0_ring_funcs_compute, 1, 3, 0x43, 0x20},
                     {&orv::gfx_v8_0_ring_funcs_compute, 2, 2, 0x43, 0x100},
                     {&orv::gfx_v8_0_ring_funcs_compute, 1, 0, 0x43, 0x4}};
  for (const Case& c : cases) {
    FakeRing r(c.f, c.me, c.pipe);
    orv::gfx_v8_0_ring_emit_hdp_flush(&r.ring);
    EXPECT_EQ(r.words(), (V{0xc0053c00, c.ctl, 0x1537, 0x1538, c.mask, c.mask, 0x20})) << c.me << "." << c.pipe;
  }
  // Engine 3 has no flush bit assigned, so the function must leave the ring untouched rather than
  // emit a wait.
  FakeRing other(&orv::gfx_v8_0_ring_funcs_compute, 3, 0);
  orv::gfx_v8_0_ring_emit_hdp_flush(&other.ring);
  EXPECT_TRUE(other.words().empty());
}

TEST(Gfx8Ring, wave_limit_skips_the_rings_own_pipe) {
  FakeRing r(&orv::gfx_v8_0_ring_funcs_compute, 1, 1);
  orv::gfx_v8_0_emit_wave_limit(&r.ring, true);
  V regs, vals;
  const V w = r.words();
  // A register write takes five words, with the register at offset 2 and the value at offset 4.
  for (size_t i = 0; i + 4 < w.size() + 1; i += 5) {
    regs.push_back(w[i + 2]);
    vals.push_back(w[i + 4]);
  }
  // The graphics register comes first, then those of the compute pipes from 0x31c9 up. 0x31ca is
  // absent because it belongs to pipe 1, the ring's own, which must not throttle itself.
  EXPECT_EQ(regs, (V{0x31c7, 0x31c9, 0x31cb, 0x31cc}));
  EXPECT_EQ(vals, (V{0x1f, 1, 1, 1}));
  r.mark();
  orv::gfx_v8_0_emit_wave_limit(&r.ring, false);
  // Lifting the limit uses a wider full-scale value for graphics (word 4) than for a compute pipe
  // (word 9).
  EXPECT_EQ(r.words()[4], 0x7ffffffu);
  EXPECT_EQ(r.words()[9], 0x7fu);
}

TEST(Gfx8Ring, register_write_control_by_ring_kind) {
  struct Case {
    const orv::zeduve_ring_funcs* f;
    u32 ctl;
  } const cases[] = {{&orv::gfx_v8_0_ring_funcs_gfx, 0x40100000},
                     {&orv::gfx_v8_0_ring_funcs_compute, 0x00100000},
                     {&orv::gfx_v8_0_ring_funcs_kiq, 0x00010000}};
  for (const Case& c : cases) {
    // All three rings get the same engine and pipe, so a difference in the control word can come
    // only from the function table.
    FakeRing r(c.f, 1, 0);
    orv::gfx_v8_0_ring_emit_wreg(&r.ring, 0x1234, 0xCAFE);
    EXPECT_EQ(r.words(), (V{0xc0033700, c.ctl, 0x1234, 0, 0xCAFE}));
  }
}

TEST(Gfx8Ring, conditional_execution_patch_counts_the_words_after_it_also_across_the_end) {
  FakeRing r(&orv::gfx_v8_0_ring_funcs_gfx);
  r.ring.cond_exe_gpu_addr = 0x5'0000'0040ull;
  r.ring.wptr = 10;
  // Five words go to 10 through 14, and the returned index is that of the last one, a placeholder
  // to be overwritten once the frame's length is known.
  const u32 at = orv::gfx_v8_0_ring_emit_init_cond_exec(&r.ring);
  EXPECT_EQ(at, 14u);
  EXPECT_EQ(r.buf[10], 0xc0032200u);
  EXPECT_EQ(r.buf[11], 0x40u);
  EXPECT_EQ(r.buf[12], 5u);
  EXPECT_EQ(r.buf[14], 0x55aa55aau);
  // Moving the pointer is enough, since the patch is worked out from positions and not from
  // contents: the last word is at 20, and 20 - 14 is 6.
  r.ring.wptr += 6;   // six words of the frame follow
  orv::gfx_v8_0_ring_emit_patch_cond_exec(&r.ring, at);
  EXPECT_EQ(r.buf[at], 6u);
  // The patch word is the buffer's last: its index is 1023, and the three
  // words after it (at 0, 1 and 2) are counted across the end.
  FakeRing w(&orv::gfx_v8_0_ring_funcs_gfx);
  w.ring.wptr = 1019;
  const u32 at2 = orv::gfx_v8_0_ring_emit_init_cond_exec(&w.ring);
  EXPECT_EQ(at2, 1023u);
  EXPECT_EQ(w.buf[1023], 0x55aa55aau);
  w.ring.wptr += 3;
  orv::gfx_v8_0_ring_emit_patch_cond_exec(&w.ring, at2);
  EXPECT_EQ(w.buf[at2], 3u);
  // Patched from a word in the middle while the frame wrapped past the end.
  FakeRing m(&orv::gfx_v8_0_ring_funcs_gfx);
  m.ring.wptr = 1000;
  const u32 at3 = orv::gfx_v8_0_ring_emit_init_cond_exec(&m.ring);
  EXPECT_EQ(at3, 1004u);
  m.ring.wptr = 1024 + 10;   // last word at 10
  orv::gfx_v8_0_ring_emit_patch_cond_exec(&m.ring, at3);
  // wptr stands one past the last word, so that word is at (1034 - 1) & 1023 = 9. The count is 19
  // words from 1005 to the buffer's end plus 10 from index 0 to 9, which is 29.
  EXPECT_EQ(m.buf[at3], 1024u - 1004u + 9u);
}

TEST(Gfx8Ring, ib_packets_of_graphics_and_compute_rings) {
  orv::zeduve_ib ib{};
  // The low two address bits are set here and must be gone from the packet. The final word joins
  // the length with the VMID at bit 24.
  ib.gpu_addr = 0x12'3456'7893ull;
  ib.length_dw = 16;
  orv::zeduve_job job{};
  job.vmid = 3;
  FakeRing g(&orv::gfx_v8_0_ring_funcs_gfx);
  g.ring.funcs->emit_ib(&g.ring, &job, &ib, 0);
  EXPECT_EQ(g.words(), (V{0xc0023f00, 0x34567890, 0x12, 16 | 3 << 24}));
  ib.flags = orv::ZEDUVE_IB_FLAG_CE;
  g.mark();
  // Without a job the VMID counts as 0, so the last word is the bare length.
  g.ring.funcs->emit_ib(&g.ring, nullptr, &ib, 0);
  EXPECT_EQ(g.words(), (V{0xc0023300, 0x34567890, 0x12, 16}));
  FakeRing c(&orv::gfx_v8_0_ring_funcs_compute, 1, 0);
  c.adev->gds_compute_max_wave_id = 0x7ff;
  // This flag puts a three-word register write, carrying the device's wave limit, in front of the
  // IB packet.
  ib.flags = orv::ZEDUVE_IB_FLAG_RESET_GDS_MAX_WAVE_ID;
  c.ring.funcs->emit_ib(&c.ring, &job, &ib, 0);
  EXPECT_EQ(c.words(), (V{0xc0016800, 0x1348, 0x7ff, 0xc0023f00, 0x34567890, 0x12, 16 | 3 << 24 | 0x800000}));
}

// On a virtual function a preemptible draw IB of a VM is preceded by the
// draw-engine metadata record at the context save area's 0x100: 20 payload
// dwords (30 with chained IBs), all 0 but the GDS backup address (the area
// + 4096) at words 12 and 13 (22 and 23); a kernel IB, a constant-engine IB
// or an IB not preemptible gets none, and neither does a bare-metal device.
TEST(Gfx8Ring, preemptible_draw_ib_on_a_virtual_function_writes_the_draw_engine_metadata_first) {
  struct Case {
    const char* what;
    bool vf, chained;
    u32 vmid, ib_flags;
    bool meta;
  } const cases[] = {
      {"virtual function", true, false, 3, orv::ZEDUVE_IB_FLAG_PREEMPT, true},
      {"chained IBs", true, true, 3, orv::ZEDUVE_IB_FLAG_PREEMPT, true},
      {"kernel IB", true, false, 0, orv::ZEDUVE_IB_FLAG_PREEMPT, false},
      {"constant-engine IB", true, false, 3, orv::ZEDUVE_IB_FLAG_PREEMPT | orv::ZEDUVE_IB_FLAG_CE, false},
      {"not preemptible", true, false, 3, 0, false},
      {"bare metal", false, false, 3, orv::ZEDUVE_IB_FLAG_PREEMPT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRing r(&orv::gfx_v8_0_ring_funcs_gfx);
    // The context save area's address is derived from the size of the address space, which is 0 on
    // the blank device.
    r.adev->vm_manager.max_pfn = 1ull << 28;   // a 40-bit address space
    if (c.vf) r.adev->virt.caps = orv::ZEDUVE_SRIOV_CAPS_IS_VF;
    r.adev->virt.chained_ib_support = c.chained;
    const u64 csa = orv::zeduve_csa_vaddr(r.adev);
    orv::zeduve_ib ib{};
    ib.gpu_addr = 0x12'3456'7890ull;
    ib.length_dw = 16;
    ib.flags = c.ib_flags;
    orv::zeduve_job job{};
    job.vmid = c.vmid;
    r.ring.funcs->emit_ib(&r.ring, &job, &ib, 0);
    V want;
    if (c.meta) {
      const u32 payload = c.chained ? 30 : 20, at = c.chained ? 22 : 12;
      // The header and three payload words go here, so the zero-filled remainder is payload - 3
      // long and the backup address is indexed within it. The count field is payload - 1: 20 gives
      // 0xC0133700.
      want = {0xC0003700u | (payload - 1) << 16, 0x40100800, u32(csa + 0x100), u32((csa + 0x100) >> 32)};
      V data(payload - 3, 0);
      data[at] = u32(csa + 4096);
      data[at + 1] = u32((csa + 4096) >> 32);
      want.insert(want.end(), data.begin(), data.end());
    }
    const bool ce = c.ib_flags & orv::ZEDUVE_IB_FLAG_CE;
    // The preemption bit depends on the virtual function and the IB flag alone, so a kernel or
    // constant-engine IB carries it even though it gets no metadata.
    const u32 preempt = c.vf && (c.ib_flags & orv::ZEDUVE_IB_FLAG_PREEMPT) ? 0x200000u : 0u;
    const V tail = {ce ? 0xc0023300u : 0xc0023f00u, 0x34567890, 0x12, 16 | c.vmid << 24 | preempt};
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(r.words(), want);
  }
}

TEST(Gfx8Ring, pipeline_sync_waits_for_the_last_sequence_on_the_rings_engine) {
  FakeRing g(&orv::gfx_v8_0_ring_funcs_gfx);
  // The wait address is rounded down to a dword, 0x106 to 0x104, and the comparison uses the full
  // 32-bit mask.
  g.ring.fence_drv.gpu_addr = 0x9'0000'0106ull;
  g.ring.fence_drv.sync_seq = 77;
  g.ring.funcs->emit_pipeline_sync(&g.ring);
  EXPECT_EQ(g.words(), (V{0xc0053c00, 0x113, 0x104, 9, 77, 0xffffffff, 4}));
  FakeRing c(&orv::gfx_v8_0_ring_funcs_compute, 1, 0);
  c.ring.fence_drv.gpu_addr = 0x100;
  c.ring.funcs->emit_pipeline_sync(&c.ring);
  EXPECT_EQ(c.words()[1], 0x13u);
}

TEST(Gfx8Ring, kiq_map_and_unmap_packets) {
  FakeRing k(&orv::gfx_v8_0_ring_funcs_kiq, 2, 1);
  orv::gfx_v8_0_kiq_set_resources(&k.ring, 0x0101'0101'0000'00ffull);
  EXPECT_EQ(k.words(), (V{0xc006a000, 0, 0xff, 0x01010101, 0, 0, 0, 0}));
  orv::zeduve_ring target{};
  // The unmap packet names the queue by doorbell alone, 0x11 << 2 = 0x44. Engine, pipe and queue
  // are non-zero so that they would show if they leaked into the packet.
  target.doorbell_index = 0x11;
  target.me = 2;
  target.pipe = 3;
  target.queue = 5;
  k.mark();
  orv::gfx_v8_0_kiq_unmap_queues(&k.ring, &target);
  EXPECT_EQ(k.words(), (V{0xc004a300, 0x20000001, 0x44, 0, 0, 0}));
}

TEST(Gfx8Ring, ring_kinds_have_the_table_values) {
  const orv::zeduve_ring_funcs* kinds[] = {&orv::gfx_v8_0_ring_funcs_gfx, &orv::gfx_v8_0_ring_funcs_compute,
                                           &orv::gfx_v8_0_ring_funcs_kiq};
  // The IB sizes agree with the packets tested above: 4 words for a graphics IB, and 3 + 4 for a
  // compute IB with the wave-limit write in front.
  const u32 types[] = {0, 1, 9}, frames[] = {172, 109, 77}, ibs[] = {4, 7, 7};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kinds[i]->type, types[i]);
    EXPECT_EQ(kinds[i]->align_mask, 0xffu);
    EXPECT_EQ(kinds[i]->nop, 0xffff1000u);
    EXPECT_EQ(kinds[i]->emit_frame_size, frames[i]);
    EXPECT_EQ(kinds[i]->emit_ib_size, ibs[i]);
  }
  // A null entry marks an operation that the ring kind does not offer.
  EXPECT_EQ(orv::gfx_v8_0_ring_funcs_kiq.emit_ib, nullptr);
  EXPECT_NE(orv::gfx_v8_0_ring_funcs_kiq.emit_rreg, nullptr);
  EXPECT_EQ(orv::gfx_v8_0_ring_funcs_gfx.emit_rreg, nullptr);
  EXPECT_NE(orv::gfx_v8_0_ring_funcs_compute.emit_wave_limit, nullptr);
  EXPECT_EQ(orv::gfx_v8_0_ring_funcs_gfx.emit_wave_limit, nullptr);
}

}  // namespace
