// JPEG 1.0 inside VCN 1.0 on a Daded board: its ring packets, the restart
// sequence its start writes behind the ring area, its interrupt and the
// interlock of its ring use with the VCN rings.
#include "tests/codec/vcn1_fixture.h"

#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/spinlock.h"

using namespace orv;
using namespace orv::regs;
using vcn1t::Vcn1Board;

namespace jpeg1tt {

using namespace orv;

// The type-0 header of a block register.
inline u32 P(zeduve_device* adev, u32 off) { return PACKETJ(Vcn1Board::reg(adev, off), 0, 0, PACKETJ_TYPE0); }
// Keeps the low 18 bits, the register field of a packet header, so that adding it to a constant
// such as 0x33000000 cannot spill into the condition and type bits above it.
inline u32 F(zeduve_device* adev, u32 off) { return Vcn1Board::reg(adev, off) & 0x3FFFF; }

// The four dwords of a register write of the restart sequence.
inline std::vector<u32> window_write(zeduve_device* adev, u32 off, u32 v) {
  // The direct ranges are given in byte addresses, while the register lookup yields dword offsets,
  // hence the factor of four here and the division when the offset goes into a header.
  const u32 b = Vcn1Board::reg(adev, off) * 4;
  // Both ranges include their ends. A register at byte 0x1F800 is named in the packet header as
  // dword 0x7E00 with an external base of 0; one at 0x22000 is outside, so the base carries
  // 0x22000 and the header's register field stays 0.
  const bool direct = (b >= 0x1F800 && b <= 0x21FFF) || (b >= 0x1E000 && b <= 0x1E1FF);
  if (direct) return {P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), 0, PACKETJ(b / 4, 0, 0, 0), v};
  return {P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), b, 0, v};
}

// Reads the buffer by absolute dword index and does not wrap at the ring size. The start tests
// depend on this: index 1024 of a 4096-byte ring is the first dword behind the ring area, where
// the restart sequence lies.
inline std::vector<u32> ring_words(zeduve_ring* ring, u64 from, u32 n) {
  std::vector<u32> out;
  for (u32 i = 0; i < n; ++i) out.push_back(u32(ring->ring[from + i]));
  return out;
}

// A fence whose wait fails, standing in for the last fence of a ring.
const char* bad_name(dma_fence*) { return "jpeg1-test"; }
// Returns the error at once instead of blocking, so a driver path that waits for this fence takes
// its failure branch without a real timeout.
long bad_wait(dma_fence*, bool, long) { return -EIO; }
// Nothing to free: the fence is a member of FailingLastFence and goes away with that object.
void bad_release(dma_fence*) {}
inline const dma_fence_ops bad_ops = {
    .get_driver_name = bad_name, .get_timeline_name = bad_name, .wait = bad_wait, .release = bad_release};

// While an object of this type lives, the ring seems to have one more emitted fence, and waiting
// for it fails. The ring holds a bare pointer to the member, so the object must outlive each use
// of the ring in its scope. Nothing may be emitted on the ring meanwhile, as the destructor finds
// its slot from sync_seq again.
struct FailingLastFence {
  zeduve_ring* ring;
  dma_fence fence{};
  spinlock_t lock{};
  dma_fence* saved = nullptr;
  explicit FailingLastFence(zeduve_ring* r) : ring(r) {
    spin_lock_init(&lock);
    dma_fence_init(&fence, &bad_ops, &lock, 0, 1);
    zeduve_fence_driver& d = ring->fence_drv;
    // The sequence number goes up first because it selects the slot: the fence table is a circular
    // array, and the newest fence sits at sync_seq masked with num_fences_mask. The previous entry
    // is kept, since a wrapped slot may still hold an older fence.
    d.sync_seq += 1;
    saved = d.fences[d.sync_seq & d.num_fences_mask];
    d.fences[d.sync_seq & d.num_fences_mask] = &fence;
  }
  ~FailingLastFence() {
    zeduve_fence_driver& d = ring->fence_drv;
    // The slot is restored before sync_seq is lowered; the other way round, the index would point
    // at the neighbouring slot and the table would keep a pointer to a dead fence.
    d.fences[d.sync_seq & d.num_fences_mask] = saved;
    d.sync_seq -= 1;
  }
};

}  // namespace jpeg1tt

// Compares whole packets word by word. The count given to grab is room to reserve, not the
// expected length: the result holds the words really written, as the odd no-op case shows with two
// words out of four.
TEST(Jpeg1, packets_carry_the_words_of_the_jpeg_ring_protocol) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    using jpeg1tt::F;
    using jpeg1tt::P;
    zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
    const u32 ext = P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE);
    EXPECT_EQ(Vcn1Board::grab(ring, 4, [&] { jpeg_v1_0_decode_ring_insert_start(ring); }),
              (std::vector<u32>{ext, 0x68E04, 0, 0x80010000}));
    // Start and end differ in bit 31 of the value alone: 0x80010000 against 0x00010000, written to
    // the same external address.
    EXPECT_EQ(Vcn1Board::grab(ring, 4, [&] { jpeg_v1_0_decode_ring_insert_end(ring); }),
              (std::vector<u32>{ext, 0x68E04, 0, 0x00010000}));
    zeduve_ib ib{};
    // An address with bits above 32, so that both halves are checked: 0x123456789000 must split
    // into 0x56789000 for the low register and 0x1234 for the high one.
    ib.gpu_addr = 0x123456789000ull;
    ib.length_dw = 16;
    zeduve_job job{};
    job.vmid = 3;
    // VMID 3 appears as 0x33 because it is placed in both the low nibble and the next one, 3 | 3
    // << 4. After the IB's address and size, the packet reads memory at the ring's own address and
    // then ends in a conditional read of the status register, with 2 as both reference and mask.
    EXPECT_EQ(Vcn1Board::grab(ring, 22, [&] { jpeg_v1_0_decode_ring_emit_ib(ring, &job, &ib, 0); }),
              (std::vector<u32>{P(adev, vcn1_mmUVD_JRBC_IB_VMID), 0x33, P(adev, vcn1_mmUVD_JPEG_VMID), 0x33,
                                P(adev, vcn1_mmUVD_JRBC_IB_BAR_LOW), 0x56789000, P(adev, vcn1_mmUVD_JRBC_IB_BAR_HIGH),
                                0x1234, P(adev, vcn1_mmUVD_JRBC_IB_SIZE), 16,
                                P(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW), u32(ring->gpu_addr),
                                P(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_HIGH), u32(ring->gpu_addr >> 32), 0x20000000, 0,
                                P(adev, vcn1_mmUVD_JRBC_RB_COND_RD_TIMER), 0x01400200,
                                P(adev, vcn1_mmUVD_JRBC_RB_REF_DATA), 2,
                                0x33000000 + F(adev, vcn1_mmUVD_JRBC_STATUS), 2}));
    // Without a job the IB runs in VMID 0.
    EXPECT_EQ(Vcn1Board::grab(ring, 22, [&] { jpeg_v1_0_decode_ring_emit_ib(ring, nullptr, &ib, 0); })[1], 0u);
    // The sequence number 7 appears three times: twice as data to be stored and once as the
    // reference of a read-back from the same address with a full mask. The read-back stands ahead
    // of the closing type 7 packet, so the stored value is checked before that packet is reached.
    EXPECT_EQ(Vcn1Board::grab(ring, 28, [&] { jpeg_v1_0_decode_ring_emit_fence(ring, 0x1FF12345678ull, 7, 0); }),
              (std::vector<u32>{P(adev, vcn1_mmUVD_JPEG_GPCOM_DATA0), 7, P(adev, vcn1_mmUVD_JPEG_GPCOM_DATA1), 7,
                                P(adev, vcn1_mmUVD_JRBC_RB_MEM_WR_BAR_LOW), 0x12345678,
                                P(adev, vcn1_mmUVD_JRBC_RB_MEM_WR_BAR_HIGH), 0x1FF,
                                P(adev, vcn1_mmUVD_JPEG_GPCOM_CMD), 8,
                                0x40000000 + F(adev, vcn1_mmUVD_JPEG_GPCOM_CMD), 0,
                                P(adev, vcn1_mmUVD_JRBC_RB_COND_RD_TIMER), 0x01400200,
                                P(adev, vcn1_mmUVD_JRBC_RB_REF_DATA), 7,
                                P(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW), 0x12345678,
                                P(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_HIGH), 0x1FF, 0x23000000, 0xFFFFFFFF, ext,
                                0x3FBC, 0, 1, 0x70000000, 0}));
    // A 64-bit fence warns and is written the same way.
    const size_t warns = vb.lines("WARNING: at");
    // Only the length is compared, since the words follow the layout checked above; the last
    // argument, 1, is the flag asking for a 64-bit fence.
    EXPECT_EQ(Vcn1Board::grab(ring, 28, [&] { jpeg_v1_0_decode_ring_emit_fence(ring, 0x1000, 9, 1); }).size(), 28u);
    EXPECT_EQ(vb.lines("WARNING: at"), warns + 1);
    // No-ops: pairs of type 6; an odd count warns and rounds down.
    EXPECT_EQ(Vcn1Board::grab(ring, 4, [&] { jpeg_v1_0_decode_ring_nop(ring, 4); }),
              (std::vector<u32>{0x60000000, 0, 0x60000000, 0}));
    // Three no-ops round down to one pair, so two words come back rather than four.
    EXPECT_EQ(Vcn1Board::grab(ring, 4, [&] { jpeg_v1_0_decode_ring_nop(ring, 3); }),
              (std::vector<u32>{0x60000000, 0}));
    // Two warnings since the count was taken: one from the 64-bit fence and one from the odd no-op
    // count. The even count added none.
    EXPECT_EQ(vb.lines("WARNING: at"), warns + 2);
  });
}

TEST(Jpeg1, register_writes_and_waits_go_direct_inside_the_window_and_through_it_outside) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
    const u32 ext = jpeg1tt::P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE);
    const u32 timer = jpeg1tt::P(adev, vcn1_mmUVD_JRBC_RB_COND_RD_TIMER);
    const u32 ref = jpeg1tt::P(adev, vcn1_mmUVD_JRBC_RB_REF_DATA);
    // Each edge of the two direct ranges is tested from both sides, one dword apart. The first row
    // covers 0x1E000 to 0x1E1FF, the second 0x1F800 to 0x21FFF.
    struct Case {
      u32 byte_addr;
      bool direct;
    } cases[] = {
        {0x1E000, true}, {0x1E1FC, true}, {0x1E200, false}, {0x1DFFC, false},
        {0x1F800, true}, {0x21FFC, true}, {0x22000, false}, {0x1F7FC, false},
    };
    for (const Case& c : cases) {
      // The emit functions take dword offsets: byte address 0x1E000 is passed as 0x7800, and that
      // same number is the whole type 0 header in the direct case.
      const u32 reg = c.byte_addr / 4;
      const auto w = Vcn1Board::grab(ring, 4, [&] { jpeg_v1_0_decode_ring_emit_wreg(ring, reg, 0xAB); });
      // The arguments are value, then mask, but they land far apart: 0xCD goes into the reference
      // register ahead of the read, and 0xF0 is the last word of the read packet. Swapping them
      // would still give eight words.
      const auto t = Vcn1Board::grab(ring, 8, [&] { jpeg_v1_0_decode_ring_emit_reg_wait(ring, reg, 0xCD, 0xF0); });
      if (c.direct) {
        EXPECT_EQ(w, (std::vector<u32>{ext, 0, reg, 0xAB})) << std::hex << c.byte_addr;
        EXPECT_EQ(t, (std::vector<u32>{timer, 0x01400200, ref, 0xCD, ext, 0, 0x30000000 + reg, 0xF0}));
      } else {
        EXPECT_EQ(w, (std::vector<u32>{ext, c.byte_addr, 0, 0xAB})) << std::hex << c.byte_addr;
        EXPECT_EQ(t, (std::vector<u32>{timer, 0x01400200, ref, 0xCD, ext, c.byte_addr, 0x30000000, 0xF0}));
      }
    }
    // The VM flush ends with a wait for the new page directory.
    const zeduve_vmhub& hub = adev->vmhub[1];
    // The low half of the page table base of VMID 2: one context stride per VMID, counted from
    // context 0.
    const u32 reg = hub.ctx0_pt_base_lo + 2 * hub.ctx_addr_stride;
    const auto out = Vcn1Board::grab(ring, ring->funcs->emit_frame_size,
                                     [&] { jpeg_v1_0_decode_ring_emit_vm_flush(ring, 2, 0x12345000ull); });
    // Must stop the test when it fails, because the subtraction below is unsigned and would wrap
    // for fewer than eight words.
    ASSERT_GE(out.size(), 8u);
    EXPECT_LE(out.size(), ring->funcs->emit_frame_size);
    const u32* t = &out[out.size() - 8];
    // The low twelve bits are left out of the comparison; the page directory address is page
    // aligned, so they carry no part of it.
    EXPECT_EQ(t[3] & ~0xFFFu, 0x12345000u);
    EXPECT_EQ(t[7], 0xFFFFFFFFu);
    const u32 b = reg * 4;
    // The same two ranges as in window_write, written as unsigned differences. An address below a
    // range wraps to a huge number and fails, and the limits admit the last aligned dword: 0x1F800
    // + 10236 is 0x21FFC, and 0x1E000 + 508 is 0x1E1FC.
    const bool direct = b - 0x1F800u < 10237u || b - 0x1E000u < 509u;
    EXPECT_EQ(t[4], ext);
    EXPECT_EQ(t[5], direct ? 0u : b);
    EXPECT_EQ(t[6], direct ? 0x30000000u + (reg & 0x3FFFF) : 0x30000000u);
  });
}

TEST(Jpeg1, a_static_start_programs_the_ring_and_writes_the_restart_sequence_behind_it) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
    ASSERT_EQ(ring->ring_size, 4096u);
    // The extra 256 bytes hold the 64 dwords of the restart sequence, which lies outside the 1024
    // dwords that the ring itself covers.
    EXPECT_GE(ring->ring_obj->tbo.base.size, 4096u + 256);
    // A nonzero value beforehand, so that the 0 read after the start can only come from a write by
    // the start.
    vb.poke(adev, vcn1_mmUVD_JRBC_RB_VMID, 7);
    jpeg_v1_0_start(adev, 0);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_VMID), 0u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_CNTL), 2u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_BAR_LOW), u32(ring->gpu_addr));
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_WPTR), 0u);
    EXPECT_EQ(ring->wptr, 0u);
    // Dwords 1024-1087: right behind the area submissions use.
    std::vector<u32> want;
    auto add = [&](const std::vector<u32>& v) { want.insert(want.end(), v.begin(), v.end()); };
    // The expected sequence in order: point the memory reads at the ring, three reads, set the
    // ring control to 0x13, poll it until bit 0 shows, pad with no-ops, zero the read pointer, and
    // write 0x12, which is the same value with bit 0 clear. The lengths are 4+4+6+4+4+8+26+4+4, in
    // all 64 dwords.
    add(jpeg1tt::window_write(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW, u32(ring->gpu_addr)));
    add(jpeg1tt::window_write(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_HIGH, u32(ring->gpu_addr >> 32)));
    add({0x20000000, 0, 0x20000000, 0, 0x20000000, 0});
    add(jpeg1tt::window_write(adev, vcn1_mmUVD_JRBC_RB_CNTL, 0x13));
    add(jpeg1tt::window_write(adev, vcn1_mmUVD_JRBC_RB_REF_DATA, 1));
    const u32 b = Vcn1Board::reg(adev, vcn1_mmUVD_JRBC_RB_CNTL) * 4;
    const bool direct = b - 0x1F800u < 10237u || b - 0x1E000u < 509u;
    // Polls the ring control with reference 1 and mask 1, so it passes once bit 0 of the 0x13
    // written before has taken effect.
    add({jpeg1tt::P(adev, vcn1_mmUVD_JRBC_RB_COND_RD_TIMER), 0x01400200, jpeg1tt::P(adev, vcn1_mmUVD_JRBC_RB_REF_DATA),
         1, jpeg1tt::P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), direct ? 0 : b,
         direct ? 0x30000000 + (b / 4 & 0x3FFFF) : 0x30000000, 1});
    // Thirteen pairs are 26 dwords, from dword 30 to 55. They put the final two writes at 56 to
    // 63, so the 0x12 ends up as the very last word, which the other tests look for.
    for (int i = 0; i < 13; ++i) add({0x60000000, 0});
    add(jpeg1tt::window_write(adev, vcn1_mmUVD_JRBC_RB_RPTR, 0));
    add(jpeg1tt::window_write(adev, vcn1_mmUVD_JRBC_RB_CNTL, 0x12));
    ASSERT_EQ(want.size(), 64u);
    EXPECT_EQ(jpeg1tt::ring_words(ring, 1024, 64), want);
    // The ring area itself is untouched (still the ring's no-op words).
    EXPECT_EQ(ring->ring[1023], 0x81FFu);
  });
}

TEST(Jpeg1, a_dynamic_start_keeps_the_ring_registers_and_follows_the_reported_write_pointer) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
    const u32 room = u32(ring->ring_obj->tbo.base.size / 4);
    vb.poke(adev, vcn1_mmUVD_JRBC_RB_CNTL, 0x55);
    vb.poke(adev, vcn1_mmUVD_JRBC_RB_BAR_LOW, 0x66);
    vb.poke(adev, vcn1_mmUVD_JRBC_RB_WPTR, 0x20);
    // Taken after the pokes, so that an equal count afterwards proves that the start itself wrote
    // no register.
    const u64 writes = vb.board.gpu->register_writes();
    jpeg_v1_0_start(adev, 1);
    EXPECT_EQ(vb.board.gpu->register_writes(), writes);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_CNTL), 0x55u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_BAR_LOW), 0x66u);
    EXPECT_EQ(ring->wptr, 0x20u);
    // The position is the ring's 1024 dwords plus the pointer: 1024 + 32 = 1056. The sequence
    // therefore moves along with the pointer and is not fixed at 1024.
    EXPECT_EQ(jpeg_v1_0_patch_position(ring, 0x20), 1024u + 0x20);
    const auto first = jpeg1tt::window_write(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW, u32(ring->gpu_addr));
    EXPECT_EQ(jpeg1tt::ring_words(ring, 1024 + 0x20, 4), first);
    EXPECT_EQ(ring->ring[1024 + 0x20 + 63], 0x12u);
    // A reported pointer that would put the sequence past the buffer's end:
    // nothing is written, a warning says so.
    const u32 last = room - 1024 - 64;   // the last pointer that fits
    // Fills the whole buffer, ring area included, so that a stray write at any index shows up in
    // the loops below.
    for (u32 i = 0; i < room; ++i) ring->ring[i] = 0xA5A5A5A5;
    // Two dwords too far, since the ring's words come in pairs. If the buffer had 2048 dwords,
    // last would be 960 and the sequence would fill 1984 to 2047; with 962 it would run to 2049.
    vb.poke(adev, vcn1_mmUVD_JRBC_RB_WPTR, last + 2);
    jpeg_v1_0_start(adev, 1);
    for (u32 i = 0; i < room; ++i) ASSERT_EQ(ring->ring[i], 0xA5A5A5A5u) << i;
    EXPECT_EQ(vb.lines("does not fit the ring buffer"), 1u) << vb.board.machine->board();
    // Far past the end, so that the room left would wrap.
    vb.poke(adev, vcn1_mmUVD_JRBC_RB_WPTR, 0xFFFFF000u);
    // Guards against a check done by subtraction. With 2048 dwords, 1024 - 0xFFFFF000 is 5120 in
    // 32 bits, which looks like ample room for 64.
    jpeg_v1_0_start(adev, 1);
    for (u32 i = 0; i < room; ++i) ASSERT_EQ(ring->ring[i], 0xA5A5A5A5u) << i;
    EXPECT_EQ(vb.lines("does not fit the ring buffer"), 2u);
    vb.poke(adev, vcn1_mmUVD_JRBC_RB_WPTR, last);
    jpeg_v1_0_start(adev, 1);
    // The boundary case is accepted: the last word of the sequence fills the last dword of the
    // buffer, and the warning count stays at two.
    EXPECT_EQ(ring->ring[room - 1], 0x12u);
    EXPECT_EQ(vb.lines("does not fit the ring buffer"), 2u);
  });
}

TEST(Jpeg1, the_trap_processes_the_jpeg_ring_and_other_sources_are_logged) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::up(adev), 0);
    zeduve_irq_src* src = &adev->jpeg.inst[0].irq;
    zeduve_iv_entry e{};
    e.client_id = 16;
    e.src_id = 127;
    e.src_data[0] = 9;
    // An unknown source is logged, yet the handler still returns 0; the log line is the only sign
    // of it.
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(vb.lines("*ERROR* Unhandled interrupt: 127 9"), 1u) << vb.board.machine->board();
    zeduve_ring* r = adev->jpeg.inst[0].ring_dec();
    const u32 before = r->fence_drv.last_seq;
    // Plays the part of the hardware finishing a job: one more fence is counted as emitted, and
    // its number is stored where the driver reads completed ones. The trap then has to carry
    // last_seq forward by exactly one, which requires that nothing was pending before.
    r->fence_drv.sync_seq += 1;
    *r->fence_drv.cpu_addr = r->fence_drv.sync_seq;
    e.src_id = 126;
    e.client_id = 3;   // the client is not looked at
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(r->fence_drv.last_seq, before + 1);
    EXPECT_EQ(src->funcs->set(adev, src, 0, 1), 0);
    // The pointer accessors.
    vcn_v1_0_wreg(adev, vcn1_mmUVD_JRBC_RB_RPTR, 0x30);
    // Has a bit above 32 set, to show that the register takes the low half alone. Reading back
    // gives 0x10 and not 0x100000010, so the getter uses the register and not the field.
    r->wptr = 0x100000010ull;
    // Set before the pointer is written, so that the read pointer still holds 0x30 when it is read
    // below.
    vb.model->fault().rings_stalled = true;
    r->funcs->set_wptr(r);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_WPTR), 0x10u);
    EXPECT_EQ(r->funcs->get_wptr(r), 0x10u);
    EXPECT_EQ(r->funcs->get_rptr(r), 0x30u);
  });
}

TEST(Jpeg1, a_jpeg_use_waits_for_the_vcn_rings_and_goes_on_when_one_cannot_drain) {
  vcn1t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  Vcn1Board vb(o);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::up(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    zeduve_ring* jpeg = adev->jpeg.inst[0].ring_dec();
    {
      // Both encode rings fail at once, to show that a failed wait on the first does not skip the
      // second. The decode ring has no such fence and must log nothing.
      jpeg1tt::FailingLastFence f0(in.ring_enc(0)), f1(in.ring_enc(1));
      jpeg->funcs->begin_use(jpeg);
      EXPECT_EQ(vb.lines("*ERROR* JPEG dec: vcn enc ring[0] may not be empty"), 1u) << vb.board.machine->board();
      EXPECT_EQ(vb.lines("*ERROR* JPEG dec: vcn enc ring[1] may not be empty"), 1u);
      EXPECT_EQ(vb.lines("JPEG dec: vcn dec ring may not be empty"), 0u);
      // The use went on: the JPEG part is paused, the mutex is held.
      EXPECT_EQ(in.pause_state.jpeg, 1u);
      // begin_use takes this mutex and end_use releases it, so the calls must be paired; a second
      // begin_use without the end would block.
      EXPECT_TRUE(mutex_is_locked(&adev->vcn.vcn1_jpeg1_workaround));
      jpeg->funcs->end_use(jpeg);
      EXPECT_FALSE(mutex_is_locked(&adev->vcn.vcn1_jpeg1_workaround));
    }
    {
      // The earlier fences are out of scope by now, so their rings are back to normal and only the
      // decode ring can fail.
      jpeg1tt::FailingLastFence fd(in.ring_dec());
      jpeg->funcs->begin_use(jpeg);
      jpeg->funcs->end_use(jpeg);
      EXPECT_EQ(vb.lines("*ERROR* JPEG dec: vcn dec ring may not be empty"), 1u);
    }
    {
      // A VCN use waits for the JPEG ring in the same way.
      jpeg1tt::FailingLastFence fj(jpeg);
      in.ring_dec()->funcs->begin_use(in.ring_dec());
      in.ring_dec()->funcs->end_use(in.ring_dec());
      EXPECT_EQ(vb.lines("*ERROR* VCN dec: jpeg dec ring may not be empty"), 1u);
    }
    // After a decode use with a JPEG fence outstanding the JPEG part stays
    // paused; with none it is unpaused.
    in.ring_dec()->funcs->begin_use(in.ring_dec());
    in.ring_dec()->funcs->end_use(in.ring_dec());
    EXPECT_EQ(in.pause_state.jpeg, 0u);
  });
}

TEST(Jpeg1, the_restart_sequence_writes_direct_inside_the_window_and_through_it_outside) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
    // The block's segment table, moved so that the sequence's registers land
    // in and out of the engine's direct windows.
    const u32* saved = adev->reg_offset[UVD_HWIP][0];
    // A private copy, so the device's shared table stays unchanged. It has two entries, so only
    // segments 0 and 1 may be looked up while it is installed.
    u32 table[2] = {saved[0], saved[1]};
    adev->reg_offset[UVD_HWIP][0] = table;
    const u32 ext_off = vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE;
    struct Case {
      u32 base;
      bool rd_low_direct, cntl_direct;
    } cases[] = {
        // The memory-read address register at 0x1F800, the ring control
        // below the window.
        {0x7E00 - vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW, true, false},
        // The memory-read address register at 0x1E1FC, the ring control
        // inside the small window.
        {(0x1E1FC / 4) - vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW, true, true},
        // Everything above the large window.
        {0x22000 / 4, false, false},
    };
    // In each case the base is the wanted dword address minus the register's own offset, which
    // places that register exactly on the edge: 0x7E00 is byte 0x1F800. The third base is itself
    // 0x8800, byte 0x22000, so even offset 0 lies past the window.
    for (const Case& c : cases) {
      table[1] = c.base;
      const u32 ext = PACKETJ(c.base + ext_off, 0, 0, PACKETJ_TYPE0);
      const u32 rd_low = (c.base + vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW) * 4;
      const u32 cntl = (c.base + vcn1_mmUVD_JRBC_RB_CNTL) * 4;
      // Repeated for each case because the register moves with the base. With a pointer of 0, the
      // dynamic start puts the sequence at dword 1024, and it writes no ring registers at the
      // shifted addresses.
      vcn_v1_0_wreg(adev, vcn1_mmUVD_JRBC_RB_WPTR, 0);
      jpeg_v1_0_start(adev, 1);
      const auto w = jpeg1tt::ring_words(ring, 1024, 64);
      if (c.rd_low_direct) EXPECT_EQ((std::vector<u32>(w.begin(), w.begin() + 4)),
                                     (std::vector<u32>{ext, 0, rd_low / 4, u32(ring->gpu_addr)}));
      else EXPECT_EQ((std::vector<u32>(w.begin(), w.begin() + 4)),
                     (std::vector<u32>{ext, rd_low, 0, u32(ring->gpu_addr)}));
      // The ring control's 0x13 write and its conditional read.
      if (c.cntl_direct) {
        // Words 14 to 17 follow two register writes and three two-word reads, 4+4+6. Words 26 to
        // 29 are the second half of the poll that starts at word 22.
        EXPECT_EQ((std::vector<u32>(w.begin() + 14, w.begin() + 18)), (std::vector<u32>{ext, 0, cntl / 4, 0x13}));
        EXPECT_EQ((std::vector<u32>(w.begin() + 26, w.begin() + 30)),
                  (std::vector<u32>{ext, 0, 0x30000000 + (cntl / 4), 1}));
      } else {
        EXPECT_EQ((std::vector<u32>(w.begin() + 14, w.begin() + 18)), (std::vector<u32>{ext, cntl, 0, 0x13}));
        EXPECT_EQ((std::vector<u32>(w.begin() + 26, w.begin() + 30)), (std::vector<u32>{ext, cntl, 0x30000000, 1}));
      }
      EXPECT_EQ(w[63], 0x12u);
    }
    // The local table dies with this function, so the pointer must go back before the board is
    // torn down. The loop uses EXPECT and not ASSERT, so a failed comparison cannot return early
    // and skip this.
    adev->reg_offset[UVD_HWIP][0] = saved;
  });
}
