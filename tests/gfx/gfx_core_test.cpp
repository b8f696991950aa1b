// The shared GFX services: queue-bitmap arithmetic and ownership policy, the
// scratch pool, the disabled-CU setting, the kernel compute queue count,
// GFXOFF counting with its delayed entry, the RLC safe-mode bracket, the CP
// jump table copy and the PM4 header encoding.
//
// The files of this folder are compiled as one translation unit: each keeps
// its helpers in a namespace of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/firmware.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace gfx_core_test {

using namespace orv;

// A device record outside any board, for the code that needs no OS
// services beyond the processor (run it through on_cpu).
std::unique_ptr<zeduve_device> bare_device() {
  // std::make_unique value-initialises the record, and tests build on that: the second device in
  // the graphics acquire test, for one, is expected to start with its queue and pipe counts at 0.
  auto d = std::make_unique<zeduve_device>();
  return d;
}

// Runs fn on a small simulated machine's kernel thread (interrupt masking
// and the other processor primitives exist only there).
void on_cpu(orvtest::CallRef<void()> fn) {
  // The machine is local, so each call starts from a fresh one and nothing on it outlives the
  // call. Devices made inside fn are separate records and are not attached to it.
  sim::MachineConfig c;
  c.memory_mb = 16;
  orvtest::Machine m(c);
  m.run_kernel(fn);
}

// Sets the queue geometry and clears the ownership bitmap. The clearing lets a test call it again
// on the same device and see just the bits of the next acquire, as the forced-policy test does.
void set_mec(zeduve_device* adev, u32 mecs, u32 pipes, u32 queues, u32 rings) {
  adev->gfx.mec.num_mec = mecs;
  adev->gfx.mec.num_pipe_per_mec = pipes;
  adev->gfx.mec.num_queue_per_pipe = queues;
  adev->gfx.num_compute_rings = rings;
  for (u32& w : adev->gfx.mec.queue_bitmap) w = 0;
}

// Lists the owned queues as bit numbers. The bitmap must hold at least four words (128 bits). The
// result is in ascending order, so expectations do not show the order in which an acquire set the
// bits.
std::vector<u32> set_bits(const u32* bitmap) {
  std::vector<u32> v;
  for (u32 i = 0; i < 128; i++)
    if (zeduve_gfx_bitmap_test(bitmap, i)) v.push_back(i);
  return v;
}

// --- PM4 header -------------------------------------------------------------------------

TEST(GfxPm4, header_encodes_type_count_and_opcode) {
  // The header is type 3 in bits 30-31, the payload count less one in bits 16-29 and the opcode in
  // bits 8-15. WRITE_DATA (0x37) with 4 payload dwords gives 0xC0000000 | 3 << 16 | 0x37 << 8 =
  // 0xC0033700.
  struct Case {
    u32 op, payload, header;
  } cases[] = {
      {PACKET3_WRITE_DATA, 4, 0xC0033700},      // four payload dwords
      {PACKET3_SWITCH_BUFFER, 1, 0xC0008B00},   // one payload dword: count 0
      {PACKET3_RELEASE_MEM, 7, 0xC0064900},
      {PACKET3_RELEASE_MEM, 6, 0xC0054900},
      {PACKET3_EVENT_WRITE_EOP, 5, 0xC0044700},
      {PACKET3_SET_RESOURCES, 7, 0xC006A000},
      {PACKET3_MAP_QUEUES, 6, 0xC005A200},
      {PACKET3_UNMAP_QUEUES, 5, 0xC004A300},
      {PACKET3_QUERY_STATUS, 6, 0xC005A400},
      {PACKET3_INVALIDATE_TLBS, 1, 0xC0009800},
      {PACKET3_INDIRECT_BUFFER, 3, 0xC0023F00},
      {PACKET3_INDIRECT_BUFFER_CONST, 3, 0xC0023300},
      {PACKET3_COPY_DATA, 5, 0xC0044000},
      {PACKET3_SET_UCONFIG_REG, 2, 0xC0017900},
  };
  for (const Case& c : cases) {
    // Checks both directions: the encoder against the literal word, then the decoders on that same
    // literal. An error shared by encoder and decoder would therefore still show.
    EXPECT_EQ(PACKET3_DW(c.op, c.payload), c.header) << std::hex << c.op;
    EXPECT_EQ(PM4_TYPE(c.header), 3u);
    EXPECT_EQ(PM4_OPCODE(c.header), c.op);
    EXPECT_EQ(PM4_COUNT(c.header) + 1, c.payload);
  }
  // The count is cut to its 14 bits: it never reaches the opcode or type.
  EXPECT_EQ(PACKET3(PACKET3_SET_CONTEXT_REG, 0x4001), PACKET3_SET_CONTEXT_REG_BASE_HDR | 1u << 16);
}

TEST(GfxPm4, fillers_and_opcodes_differ_by_generation_as_given) {
  // 0xFFFF1000 splits into type 3, count 0x3FFF (all 14 count bits set) and the NOP opcode, which
  // is why the two decoders are checked on it below.
  EXPECT_EQ(PM4_NOP_FILLER, 0xFFFF1000u);
  EXPECT_EQ(PM4_OPCODE(PM4_NOP_FILLER), PACKET3_NOP);
  EXPECT_EQ(PM4_COUNT(PM4_NOP_FILLER), 0x3FFFu);
  EXPECT_EQ(PACKET2, 0x80000000u);
  EXPECT_EQ(PM4_TYPE(PACKET2), 2u);
  EXPECT_EQ(PACKET3_INDIRECT_BUFFER_CONST_SI, 0x31u);
  EXPECT_EQ(PACKET3_INDIRECT_BUFFER_CONST, 0x33u);
  EXPECT_EQ(PACKET3_INDIRECT_BUFFER, 0x3Fu);
  // KIQ packet fields as the GFX9 layout pins them.
  EXPECT_EQ(INVALIDATE_TLBS_DST_SEL(1) | INVALIDATE_TLBS_ALL_HUB(1) | INVALIDATE_TLBS_PASID(0x8001) |
                INVALIDATE_TLBS_FLUSH_TYPE(2),
            0x40100031u);
  // Queue 3 at bit 13 is 0x6000, pipe 2 at bit 16 is 0x20000 and one queue at bit 29 is
  // 0x20000000. The values differ, so two swapped fields would change the sum.
  EXPECT_EQ(MAP_QUEUES_QUEUE(3) | MAP_QUEUES_PIPE(2) | MAP_QUEUES_NUM_QUEUES(1), 0x20026000u);
  // The offset field starts at bit 2: 0x10 << 2 = 0x40.
  EXPECT_EQ(MAP_QUEUES_DOORBELL_OFFSET(0x10), 0x40u);
  EXPECT_EQ(QUERY_STATUS_COMMAND(2), 0x80000000u);
  EXPECT_EQ(QUERY_STATUS_ENGINE_SEL(4), 0x08000000u);
  // The event type fills the low byte (0x14), index 5 sits at bit 8 (0x500), and the two action
  // flags together give 0x88000.
  EXPECT_EQ(EVENT_TYPE(CACHE_FLUSH_AND_INV_TS_EVENT) | EVENT_INDEX(5) | EOP_TC_WB_ACTION_EN | EOP_TC_NC_ACTION_EN,
            0x00088514u);
  // 2 << 29 is 0x40000000 and 2 << 24 is 0x02000000.
  EXPECT_EQ(DATA_SEL(2) | INT_SEL(2), 0x42000000u);
}

// --- queue bitmaps and policy -------------------------------------------------------------

TEST(GfxQueues, mec_bits_round_trip_through_the_triples) {
  on_cpu([&] {
    auto d = bare_device();
    // Two MECs of 4 pipes with 8 queues give 64 bits. A bit number is mec * 32 + pipe * 8 + queue.
    set_mec(d.get(), 2, 4, 8, 8);
    // The bits sit on the edges where a wrong divisor shows: 7 and 8 straddle a pipe, 31 and 32
    // straddle a MEC, and 63 is the last queue of this geometry.
    for (int bit : {0, 7, 8, 31, 32, 63}) {
      int mec, pipe, queue;
      zeduve_gfx_bit_to_mec_queue(d.get(), bit, &mec, &pipe, &queue);
      EXPECT_EQ(zeduve_gfx_mec_queue_to_bit(d.get(), mec, pipe, queue), bit);
    }
    int mec, pipe, queue;
    // 45 = 1 * 32 + 1 * 8 + 5, so MEC 1, pipe 1, queue 5. The three parts are then used to find
    // the same bit through the enabled check.
    zeduve_gfx_bit_to_mec_queue(d.get(), 45, &mec, &pipe, &queue);
    EXPECT_EQ(mec, 1);
    EXPECT_EQ(pipe, 1);
    EXPECT_EQ(queue, 5);
    zeduve_gfx_bitmap_set(d->gfx.mec.queue_bitmap, 45);
    EXPECT_TRUE(zeduve_gfx_is_mec_queue_enabled(d.get(), 1, 1, 5));
    EXPECT_FALSE(zeduve_gfx_is_mec_queue_enabled(d.get(), 1, 1, 4));
    // Bit 45 lies in the second 32-bit word, at position 45 - 32 = 13.
    EXPECT_EQ(d->gfx.mec.queue_bitmap[1], 1u << 13);
    EXPECT_EQ(zeduve_gfx_queue_bit_to_set_resource_bit(d.get(), 45), 32 + 8 + 5);
  EXPECT_FALSE(zeduve_gfx_is_mec_queue_enabled(d.get(), 0, 0, 0));
  zeduve_gfx_bitmap_set(d->gfx.mec.queue_bitmap, 0);
  EXPECT_TRUE(zeduve_gfx_is_mec_queue_enabled(d.get(), 0, 0, 0)) << "bit 0 is a queue too";
  // Bits past 127 name no queue: nothing is written behind the bitmap.
  u32 words[5] = {};
  // The fifth word is a guard behind a four-word bitmap. Bit 127 is the top bit of words[3]; bit
  // 128 would be the lowest bit of words[4], which must stay 0.
  zeduve_gfx_bitmap_set(words, 127);
  zeduve_gfx_bitmap_set(words, 128);
  EXPECT_EQ(words[3], 0x80000000u);
  EXPECT_EQ(words[4], 0u);
  EXPECT_FALSE(zeduve_gfx_bitmap_test(words, 128));
    // The graphics side on its own counts.
    d->gfx.me.num_me = 1;
    d->gfx.me.num_pipe_per_me = 2;
    d->gfx.me.num_queue_per_pipe = 1;
    // With 2 pipes of one queue, bit 1 is already the next pipe. The MEC geometry set above would
    // have made it queue 1 of pipe 0, so this shows that the ME counts are used.
    zeduve_gfx_bit_to_me_queue(d.get(), 1, &mec, &pipe, &queue);
    EXPECT_EQ(mec, 0);
    EXPECT_EQ(pipe, 1);
    EXPECT_EQ(queue, 0);
    EXPECT_EQ(zeduve_gfx_me_queue_to_bit(d.get(), 0, 1, 0), 1);
    EXPECT_FALSE(zeduve_gfx_is_me_queue_enabled(d.get(), 0, 1, 0));
    zeduve_gfx_bitmap_set(d->gfx.me.queue_bitmap, 0);
    EXPECT_TRUE(zeduve_gfx_is_me_queue_enabled(d.get(), 0, 0, 0));
    EXPECT_FALSE(zeduve_gfx_is_me_queue_enabled(d.get(), 0, 1, 0));
  });
}

// The expected bits depend on chip, MEC count and ring count. With 8 queues per pipe, spreading 8
// rings over 4 pipes takes queues 0 and 1 of every pipe: 0, 8, 16, 24 and then 1, 9, 17, 25,
// listed in sorted order. Packing fills pipe 0 first, bits 0 to 7. The test relies on the compute
// pipe policy setting not being forced, which is why tests that change it put it back.
TEST(GfxQueues, compute_acquire_spreads_or_packs_queues_by_policy) {
  on_cpu([&] {
    struct Case {
      u32 chip;
      u32 mecs;
      u32 rings;
      std::vector<u32> bits;
    } cases[] = {
        {CHIP_ZEDA10, 2, 8, {0, 1, 8, 9, 16, 17, 24, 25}},   // pipes 0-3 queue 0, then queue 1
        {CHIP_ZEDA10, 1, 8, {0, 1, 2, 3, 4, 5, 6, 7}},       // one MEC: all on pipe 0
        {CHIP_DEDUZUV11, 2, 8, {0, 1, 2, 3, 4, 5, 6, 7}},    // single pipe even with two MECs
        {CHIP_ZEDA10, 2, 1, {0}},
        {CHIP_ZEDA10, 2, 0, {}},
    };
    for (const Case& c : cases) {
      // A new device per row keeps the bits of one policy out of the next row's result.
      auto d = bare_device();
      d->asic_type = c.chip;
      set_mec(d.get(), c.mecs, 4, 8, c.rings);
      zeduve_gfx_compute_queue_acquire(d.get());
      EXPECT_EQ(set_bits(d->gfx.mec.queue_bitmap), c.bits) << c.chip << " " << c.mecs << " " << c.rings;
    }
    // More rings than the first MEC has queues: only its queues are taken.
    auto d = bare_device();
    d->asic_type = CHIP_ZEDA10;
    // The first MEC has 1 pipe * 2 queues, so bits 0 and 1 are its own. Bits 2 and 3 belong to the
    // second MEC and stay clear although 8 rings were asked for.
    set_mec(d.get(), 2, 1, 2, 8);
    zeduve_gfx_compute_queue_acquire(d.get());
    EXPECT_EQ(set_bits(d->gfx.mec.queue_bitmap), (std::vector<u32>{0, 1}));
  });
}

// The acquire also sets the ring count from what it took. With 8 queues per pipe, queue 0 of pipe
// 1 is bit 8, so two pipes give bits 0 and 8 and two rings.
TEST(GfxQueues, graphics_acquire_takes_queue_0_of_every_pipe_of_me_0) {
  on_cpu([&] {
    auto d = bare_device();
    d->gfx.me.num_me = 1;
    d->gfx.me.num_pipe_per_me = 2;
    d->gfx.me.num_queue_per_pipe = 8;
    zeduve_gfx_graphics_queue_acquire(d.get());
    EXPECT_EQ(set_bits(d->gfx.me.queue_bitmap), (std::vector<u32>{0, 8}));
    EXPECT_EQ(d->gfx.num_gfx_rings, 2u);
    // No queues: nothing owned, no division by zero.
    auto e = bare_device();
    zeduve_gfx_graphics_queue_acquire(e.get());
    EXPECT_EQ(e->gfx.num_gfx_rings, 0u);
    e->gfx.me.num_me = 1;
    // Together with the case above this covers a zero in either count, since decoding a bit
    // divides by the queue count and by the pipe count.
    e->gfx.me.num_queue_per_pipe = 1;   // queues, but no pipes
    zeduve_gfx_graphics_queue_acquire(e.get());
    EXPECT_EQ(e->gfx.num_gfx_rings, 0u);
  });
}

// The first check shows that being ring 0 is not enough: a lone compute ring has no other to be
// preferred over and stays at normal priority.
TEST(GfxQueues, only_ring_0_of_several_is_high_priority) {
  auto d = bare_device();
  d->gfx.num_compute_rings = 1;
  EXPECT_FALSE(zeduve_gfx_is_high_priority_compute_queue(d.get(), &d->gfx.compute_ring[0]));
  d->gfx.num_compute_rings = 2;
  EXPECT_TRUE(zeduve_gfx_is_high_priority_compute_queue(d.get(), &d->gfx.compute_ring[0]));
  EXPECT_FALSE(zeduve_gfx_is_high_priority_compute_queue(d.get(), &d->gfx.compute_ring[1]));
}

TEST(GfxScratch, takes_the_lowest_free_register_and_refuses_when_full) {
  auto d = bare_device();
  // Bit i of free_mask stands for register reg_base + i, and a set bit means free. Here 0xff makes
  // 0x2040 to 0x2047 available.
  d->gfx.scratch = {.num_reg = 8, .reg_base = 0x2040, .free_mask = 0xff};
  u32 a = 0, b = 0;
  ASSERT_EQ(zeduve_gfx_scratch_get(d.get(), &a), 0);
  ASSERT_EQ(zeduve_gfx_scratch_get(d.get(), &b), 0);
  EXPECT_EQ(a, 0x2040u);
  EXPECT_EQ(b, 0x2041u);
  zeduve_gfx_scratch_free(d.get(), a);
  // The mask has gone from 0xff to 0xfc by the two gets and to 0xfd by the free, so the lowest set
  // bit is 0 again and 0x2040 comes back. That leaves 0xfc for the checks below.
  ASSERT_EQ(zeduve_gfx_scratch_get(d.get(), &a), 0);
  EXPECT_EQ(a, 0x2040u);
  // A register outside the pool changes nothing.
  zeduve_gfx_scratch_free(d.get(), 0x2040 + 8);
  // One below the base. As an unsigned index, 0x203f - 0x2040 wraps to 0xffffffff, so an upper
  // bound check covers this side too.
  zeduve_gfx_scratch_free(d.get(), 0x203f);
  EXPECT_EQ(d->gfx.scratch.free_mask, 0xfcu);

  // A pool larger than the mask: a register behind bit 31 is never freed.
  d->gfx.scratch.num_reg = 40;
  // Index 32 is inside the enlarged pool but has no bit in a 32-bit mask, and shifting a 32-bit
  // value by 32 is undefined in C++.
  zeduve_gfx_scratch_free(d.get(), 0x2040 + 32);
  EXPECT_EQ(d->gfx.scratch.free_mask, 0xfcu);
  d->gfx.scratch.num_reg = 8;

  d->gfx.scratch.free_mask = 0;
  u32 r = 7;
  // -22 is -EINVAL. The caller's variable must keep its 7: a refused request writes no register
  // number.
  EXPECT_EQ(zeduve_gfx_scratch_get(d.get(), &r), -22);
  EXPECT_EQ(r, 7u);
  // A free bit beyond the register count is no register.
  d->gfx.scratch.free_mask = 0x100;
  EXPECT_EQ(zeduve_gfx_scratch_get(d.get(), &r), -22);
  EXPECT_EQ(d->gfx.scratch.free_mask, 0x100u);
}

// --- settings that log (on a board, whose log the test reads) ----------------------------------

struct Settings {
  // Guards the process-wide driver settings: the values are taken at construction and put back by
  // the destructor, also when an ASSERT leaves the test early. The tests declare it before the
  // board, so the settings are restored after the board is gone. The string is kept as a pointer,
  // not copied.
  const char* disable_cu = zeduve_disable_cu;
  int multipipe = zeduve_compute_multipipe;
  int kcq = zeduve_num_kcq;
  ~Settings() {
    zeduve_disable_cu = disable_cu;
    zeduve_compute_multipipe = multipipe;
    zeduve_num_kcq = kcq;
  }
};

TEST(GfxSettings, disable_cu_applies_good_entries_reports_bad_ones_and_stops_at_junk) {
  Settings keep;
  zt::Board b;
  b.run([&] {
    // Entries read se.sh.cu and are checked against 4 engines, 2 arrays and 16 units. 1.1.20 and
    // 0.1.16 fail on the unit, 0.2.1 on the array and 4.0.1 on the engine, each at or past its
    // limit. 0.1.15 is the highest valid unit. The last entry would be valid and is there to show
    // that parsing stops before it.
    zeduve_disable_cu = "0.0.3,1.1.20,0.2.1,4.0.1,0.1.16,0.1.15,x,2.0.1";
    unsigned mask[8];
    // Filling with a non-zero pattern makes the clearing visible: words without a valid entry must
    // read 0 afterwards.
    for (unsigned& m : mask) m = 0xdead;
    zeduve_gfx_parse_disable_cu(mask, 4, 2);
    // The word index is se * max_sh + sh, so 0.0.3 sets bit 3 of mask[0] and 0.1.15 sets bit 15 of
    // mask[1].
    EXPECT_EQ(mask[0], 1u << 3);
    EXPECT_EQ(mask[1], 1u << 15);
    for (int i = 2; i < 8; i++) EXPECT_EQ(mask[i], 0u) << i;
    zeduve_disable_cu = "";
    for (unsigned& m : mask) m = 0xdead;
    zeduve_gfx_parse_disable_cu(mask, 2, 2);
    for (int i = 0; i < 4; i++) EXPECT_EQ(mask[i], 0u);
    EXPECT_EQ(mask[4], 0xdeadu) << "only max_se * max_sh words are cleared";
  });
  EXPECT_EQ(b.lines_with("zeduve: disabling CU 0.0.3").size(), 1u) << b.machine->board();
  for (const char* e : {"1.1.20", "0.2.1", "4.0.1", "0.1.16"})
    EXPECT_EQ(b.lines_with(std::string("zeduve: disable_cu ") + e + " is out of range").size(), 1u) << e;
  EXPECT_EQ(b.lines_with("zeduve: could not parse disable_cu").size(), 1u);
  EXPECT_EQ(b.lines_with("2.0.1").size(), 0u) << "parsing ended at the junk entry";
}

TEST(GfxSettings, num_kcq_default_range_and_invalid_values) {
  Settings keep;
  zt::Board b;
  struct Case {
    int setting, result;
    bool warns;
  } cases[] = {{-1, 8, false}, {0, 0, false}, {1, 1, false}, {8, 8, false}, {9, 8, true}, {-2, 8, true}};
  const std::string warning = "zeduve: set kernel compute queue number to 8 due to invalid parameter provided by user";
  for (const Case& c : cases) {
    // One board serves all rows and its log keeps growing, so the check is on the lines added by
    // this row.
    const size_t before = b.lines_with(warning).size();
    b.run([&] {
      zeduve_num_kcq = c.setting;
      EXPECT_EQ(zeduve_gfx_get_num_kcq(zt::Board::adev()), c.result) << c.setting;
    });
    EXPECT_EQ(b.lines_with(warning).size() - before, c.warns ? 1u : 0u) << c.setting;
  }
}

TEST(GfxSettings, forced_compute_pipe_policy_overrides_the_chip_choice) {
  Settings keep;
  zt::Board b;
  b.run([&] {
    auto d = bare_device();
    // Both halves force the opposite of what the chip would choose with two MECs: this chip packs
    // and gets spread to bits 0 and 8, while the other one spreads and gets packed into bits 0 and
    // 1.
    d->asic_type = CHIP_DEDUZUV11;
    set_mec(d.get(), 2, 4, 8, 2);
    zeduve_compute_multipipe = 1;
    zeduve_gfx_compute_queue_acquire(d.get());
    EXPECT_EQ(set_bits(d->gfx.mec.queue_bitmap), (std::vector<u32>{0, 8}));
    set_mec(d.get(), 2, 4, 8, 2);
    d->asic_type = CHIP_ZEDA10;
    zeduve_compute_multipipe = 0;
    zeduve_gfx_compute_queue_acquire(d.get());
    EXPECT_EQ(set_bits(d->gfx.mec.queue_bitmap), (std::vector<u32>{0, 1}));
  });
  EXPECT_EQ(b.lines_with("zeduve: forcing compute pipe policy 1").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("zeduve: forcing compute pipe policy 0").size(), 1u);
}

// --- GFXOFF ---------------------------------------------------------------------------------------

// A power interface that records GFX gate and ungate requests and fails
// them on demand.
struct PowerLog {
  // Requests are logged in order and before the result is returned, so a request made to fail
  // still appears in the list.
  std::vector<bool> gates;   // true gate, false ungate
  int fail = 0;
};
// The callback is a plain function pointer without a capture, so it finds its log through this
// global. GfxOff::run sets it and clears it again.
PowerLog* power_log;
int record_powergating(void*, u32 block, bool gate) {
  // Requests for other blocks are left out of the log but still get the configured result.
  if (block == DOV_IP_BLOCK_TYPE_GFX) power_log->gates.push_back(gate);
  return power_log->fail;
}
// Members not named here are null. The state change test uses this table as one that lacks the
// gfx_state_change_set slot.
constexpr zeduve_pm_funcs kRecordingPm = {.set_powergating_by_smu = record_powergating};
int spm_golden_calls;
void count_spm_golden(zeduve_device*) { spm_golden_calls++; }
constexpr zeduve_gfx_funcs kSpmFuncs = {.init_spm_golden = count_spm_golden};

// Fixture for the GFXOFF counting. A test picks a starting count and state, drives
// zeduve_gfx_off_ctrl, and then reads the count, the state flag, the pending work and the logged
// power calls. The count is the number of holders that need GFX powered: ctrl(false) raises it,
// ctrl(true) lowers it.
class GfxOff : public ::testing::Test {
 protected:
  zt::Board board;
  PowerLog log;
  // Runs fn on the booted board with the recording power interface, GFXOFF
  // available, the count at `count` and the state `state`.
  void run(u32 count, bool state, orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      // A failure here leaves before anything on the device has been changed, so there is nothing
      // to put back.
      ASSERT_NE(adev, nullptr);
      const zeduve_pm_funcs* pp = adev->pp_funcs;
      const zeduve_gfx_funcs* funcs = adev->gfx.funcs;
      const u32 feature = adev->pm.pp_feature;
      (void)cancel_delayed_work_sync(&adev->gfx.gfx_off_delay_work);
      // The delayed work is cancelled first, because an entry left over from boot could otherwise
      // write into this log or change the state preset below.
      power_log = &log;
      spm_golden_calls = 0;
      adev->pp_funcs = &kRecordingPm;
      adev->gfx.funcs = &kSpmFuncs;
      adev->pm.pp_feature |= ZEDUVE_PP_GFXOFF_MASK;
      adev->gfx.gfx_off_req_count = count;
      adev->gfx.gfx_off_state = state;
      // The power state record is set to match the flag, so the driver does not start from two
      // contradicting answers about whether GFX is on.
      adev->pm.pwr_state[DOV_IP_BLOCK_TYPE_GFX] = state ? POWER_STATE_OFF : POWER_STATE_ON;
      // An ASSERT inside fn returns from fn alone, so the cancel and the restoring below still
      // run.
      fn(adev);
      (void)cancel_delayed_work_sync(&adev->gfx.gfx_off_delay_work);
      // This must follow the second cancel: an entry still queued by fn would otherwise run
      // against the restored tables or find power_log already null.
      adev->pp_funcs = pp;
      adev->gfx.funcs = funcs;
      adev->pm.pp_feature = feature;
      power_log = nullptr;
    });
  }
};

TEST_F(GfxOff, without_the_feature_bit_no_request_counts) {
  run(1, false, [&](zeduve_device* adev) {
    adev->pm.pp_feature &= ~ZEDUVE_PP_GFXOFF_MASK;
    zeduve_gfx_off_ctrl(adev, true);
    // Starting from 1, a counted release would give 0 and a counted request 2, so either one would
    // show.
    EXPECT_EQ(adev->gfx.gfx_off_req_count, 1u);
    zeduve_gfx_off_ctrl(adev, false);
    EXPECT_EQ(adev->gfx.gfx_off_req_count, 1u);
    // Twice the ten-tick entry delay, long enough for a wrongly queued entry to reach the log.
    schedule_timeout_uninterruptible(20);
    EXPECT_TRUE(log.gates.empty());
  });
}

TEST_F(GfxOff, last_release_enters_after_ten_ticks) {
  run(1, false, [&](zeduve_device* adev) {
    zeduve_gfx_off_ctrl(adev, true);
    // The count drops at once while the power call waits in the delayed work. The state flag
    // follows when that work has run.
    EXPECT_EQ(adev->gfx.gfx_off_req_count, 0u);
    EXPECT_TRUE(work_pending(&adev->gfx.gfx_off_delay_work.work));
    schedule_timeout_uninterruptible(9);
    EXPECT_TRUE(log.gates.empty()) << "not before the delay";
    // Twelve ticks in total: the delay of ten plus a little room for the worker to run.
    schedule_timeout_uninterruptible(3);
    EXPECT_EQ(log.gates, (std::vector<bool>{true}));
    EXPECT_TRUE(adev->gfx.gfx_off_state);
  });
}

TEST_F(GfxOff, request_inside_the_delay_cancels_the_entry_without_power_calls) {
  run(1, false, [&](zeduve_device* adev) {
    zeduve_gfx_off_ctrl(adev, true);
    schedule_timeout_uninterruptible(5);
    zeduve_gfx_off_ctrl(adev, false);
    EXPECT_EQ(adev->gfx.gfx_off_req_count, 1u);
    // By now 25 ticks have passed since the release. The first entry would have fired at ten if
    // the request had not cancelled it.
    schedule_timeout_uninterruptible(20);
    EXPECT_TRUE(log.gates.empty());
    EXPECT_FALSE(adev->gfx.gfx_off_state);
  });
}

TEST_F(GfxOff, request_while_off_ungates_and_reapplies_spm_golden) {
  run(0, true, [&](zeduve_device* adev) {
    // The count goes from 0 to 1 while GFX is off, and this transition is what powers it up. The
    // golden SPM settings are applied again as part of it.
    zeduve_gfx_off_ctrl(adev, false);
    EXPECT_EQ(log.gates, (std::vector<bool>{false}));
    EXPECT_FALSE(adev->gfx.gfx_off_state);
    EXPECT_EQ(spm_golden_calls, 1);
    EXPECT_EQ(adev->gfx.gfx_off_req_count, 1u);
    // A nested request only counts.
    zeduve_gfx_off_ctrl(adev, false);
    EXPECT_EQ(adev->gfx.gfx_off_req_count, 2u);
    EXPECT_EQ(log.gates.size(), 1u);
  });
}

TEST_F(GfxOff, failed_ungate_keeps_the_state_and_still_counts) {
  run(0, true, [&](zeduve_device* adev) {
    log.fail = -5;
    zeduve_gfx_off_ctrl(adev, false);
    EXPECT_TRUE(adev->gfx.gfx_off_state);
    // The caller holds its request even though the power call failed, so its later release still
    // balances.
    EXPECT_EQ(adev->gfx.gfx_off_req_count, 1u);
    EXPECT_EQ(spm_golden_calls, 0);
    // Back at 0 with the state still set, the next request tries again.
    log.fail = 0;
    // The count is set by hand, since a release through zeduve_gfx_off_ctrl would exercise the
    // release path as well.
    adev->gfx.gfx_off_req_count = 0;
    zeduve_gfx_off_ctrl(adev, false);
    EXPECT_FALSE(adev->gfx.gfx_off_state);
    // Both entries are ungates: the failed one and the retry.
    EXPECT_EQ(log.gates, (std::vector<bool>{false, false}));
  });
}

TEST_F(GfxOff, last_release_while_already_off_queues_no_entry) {
  run(1, true, [&](zeduve_device* adev) {
    // The count reaches 0, which normally queues the delayed entry, but the state flag says GFX is
    // off already.
    zeduve_gfx_off_ctrl(adev, true);
    EXPECT_EQ(adev->gfx.gfx_off_req_count, 0u);
    EXPECT_FALSE(work_pending(&adev->gfx.gfx_off_delay_work.work));
    schedule_timeout_uninterruptible(20);
    EXPECT_TRUE(log.gates.empty());
  });
}

TEST_F(GfxOff, ungate_without_the_spm_golden_slot_only_powers_up) {
  run(0, true, [&](zeduve_device* adev) {
    // The whole table is absent here, not just the slot. GfxOff::run puts the saved table back
    // afterwards.
    adev->gfx.funcs = nullptr;
    zeduve_gfx_off_ctrl(adev, false);
    EXPECT_FALSE(adev->gfx.gfx_off_state);
    EXPECT_EQ(spm_golden_calls, 0);
  });
}

TEST_F(GfxOff, unbalanced_release_warns_once_and_changes_nothing) {
  run(0, false, [&](zeduve_device* adev) {
    // The prefix stops before the file's extension, and the lines are counted before and after so
    // that warnings from boot do not matter.
    const size_t before = board.lines_with("WARNING: at drivers/gpu/drm/dov/zeduve/zeduve_gfx").size();
    zeduve_gfx_off_ctrl(adev, true);
    // With the count at 0 another decrement of the unsigned counter would wrap to 0xffffffff, so
    // both releases must leave it alone.
    zeduve_gfx_off_ctrl(adev, true);
    EXPECT_EQ(adev->gfx.gfx_off_req_count, 0u);
    EXPECT_FALSE(adev->gfx.gfx_off_state);
    EXPECT_FALSE(work_pending(&adev->gfx.gfx_off_delay_work.work));
    const size_t after = board.lines_with("WARNING: at drivers/gpu/drm/dov/zeduve/zeduve_gfx").size();
    EXPECT_EQ(after - before, 1u) << "one warning for both releases";
  });
}

TEST_F(GfxOff, entering_s0ix_gates_at_once) {
  run(1, false, [&](zeduve_device* adev) {
    adev->in_s0ix = true;
    zeduve_gfx_off_ctrl(adev, true);
    // No waiting before this check: the gate request has to be made inside the call itself, not by
    // the delayed work.
    EXPECT_EQ(log.gates, (std::vector<bool>{true}));
    EXPECT_TRUE(adev->gfx.gfx_off_state);
    EXPECT_FALSE(work_pending(&adev->gfx.gfx_off_delay_work.work));
    // GfxOff::run does not save this flag, so the test must clear it before the board is used
    // again or shut down.
    adev->in_s0ix = false;
  });
}

// --- GFX state change ---------------------------------------------------------------------------------

std::vector<u32> state_changes;
int record_state_change(void*, u32 state) {
  state_changes.push_back(state);
  return 0;
}
constexpr zeduve_pm_funcs kStatePm = {.gfx_state_change_set = record_state_change};

TEST(GfxStateChange, forwards_the_state_when_power_management_has_the_slot) {
  zt::Board b;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    const zeduve_pm_funcs* pp = adev->pp_funcs;
    // The list is global because the callback has no capture, so it is emptied before use.
    state_changes.clear();
    adev->pp_funcs = &kStatePm;
    zeduve_gfx_state_change_set(adev, ZEDUVE_GFX_STATE_S0IX_ENTRY);
    zeduve_gfx_state_change_set(adev, ZEDUVE_GFX_STATE_S0IX_EXIT);
    adev->pp_funcs = &kRecordingPm;   // no slot: nothing happens
    zeduve_gfx_state_change_set(adev, ZEDUVE_GFX_STATE_S0IX_ENTRY);
    adev->pp_funcs = nullptr;
    zeduve_gfx_state_change_set(adev, ZEDUVE_GFX_STATE_S0IX_ENTRY);
    adev->pp_funcs = pp;
    // Four calls leave two records: 2 for the entry and 1 for the exit. The calls without the slot
    // and without a table add nothing.
    EXPECT_EQ(state_changes, (std::vector<u32>{2, 1}));
  });
}

// --- RLC safe mode -----------------------------------------------------------------------------------

int safe_enters, safe_exits;
bool rlc_on = true;
bool rlc_enabled(zeduve_device*) { return rlc_on; }
void rlc_set_safe(zeduve_device*) { safe_enters++; }
void rlc_unset_safe(zeduve_device*) { safe_exits++; }
// The callbacks just count, and the answer about the running RLC comes from rlc_on, so each row
// can choose it without a new table.
constexpr zeduve_rlc_funcs kSafeRlc = {
    .is_rlc_enabled = rlc_enabled, .set_safe_mode = rlc_set_safe, .unset_safe_mode = rlc_unset_safe};

TEST(GfxRlc, safe_mode_bracket_nests_once_and_needs_a_running_rlc_and_gating) {
  on_cpu([&] {
    struct Case {
      bool running;
      u32 cg_flags;
      int enters, exits;
    } cases[] = {
        {true, ZEDUVE_CG_SUPPORT_GFX_MGCG, 1, 1},
        {true, ZEDUVE_CG_SUPPORT_GFX_CGCG, 1, 1},
        {true, ZEDUVE_CG_SUPPORT_GFX_3D_CGCG, 1, 1},
        {true, 1u << 1, 0, 0},   // another gating kind does not need safe mode
        {false, ZEDUVE_CG_SUPPORT_GFX_MGCG, 0, 0},
    };
    for (const Case& c : cases) {
      auto d = bare_device();
      d->gfx.rlc.funcs = &kSafeRlc;
      d->cg_flags = c.cg_flags;
      rlc_on = c.running;
      safe_enters = safe_exits = 0;
      zeduve_gfx_rlc_enter_safe_mode(d.get());
      zeduve_gfx_rlc_enter_safe_mode(d.get());   // nested: nothing more
      // For rows that expect no enter, the flag must stay false too. Otherwise the exit would call
      // the hardware for a mode that was never entered.
      EXPECT_EQ(d->gfx.rlc.in_safe_mode, c.enters == 1) << c.cg_flags;
      // Safe mode is a flag, not a depth: two enters are undone by this one exit, and the second
      // exit finds nothing to leave. Callers cannot rely on an outer bracket surviving an inner
      // one.
      zeduve_gfx_rlc_exit_safe_mode(d.get());
      EXPECT_FALSE(d->gfx.rlc.in_safe_mode) << "the first exit leaves safe mode";
      zeduve_gfx_rlc_exit_safe_mode(d.get());
      EXPECT_EQ(safe_enters, c.enters) << c.cg_flags << " " << c.running;
      EXPECT_EQ(safe_exits, c.exits) << c.cg_flags << " " << c.running;
    }
    // Without RLC operations the bracket does nothing.
    auto d = bare_device();
    d->cg_flags = ZEDUVE_CG_SUPPORT_GFX_MGCG;
    zeduve_gfx_rlc_enter_safe_mode(d.get());
    EXPECT_FALSE(d->gfx.rlc.in_safe_mode);
    // The last row left this false. It goes back to its initial value for whatever runs next.
    rlc_on = true;
  });
}

// --- CP jump table ----------------------------------------------------------------------------------

// A CP firmware image: header, then `pad` payload dwords before a jump table
// of `jt` dwords valued base + i.
std::vector<u8> cp_image(u32 pad, u32 jt, u32 base, u32 claimed_jt = ~0u) {
  // jt_offset and jt_size are in dwords, with the offset counted from the start of the payload and
  // not of the file. For pad 2 the table begins at byte hdr + 8. The default claimed_jt of ~0
  // records the true size; another value makes the header lie while the file keeps its real
  // length.
  const u32 hdr = sizeof(gfx_firmware_header_v1_0);
  std::vector<u8> f(hdr + 4 * (pad + jt));
  gfx_firmware_header_v1_0 h{};
  h.header.size_bytes = static_cast<u32>(f.size());
  h.header.ucode_array_offset_bytes = hdr;
  h.jt_offset = pad;
  h.jt_size = claimed_jt == ~0u ? jt : claimed_jt;
  memcpy(f.data(), &h, sizeof(h));
  for (u32 i = 0; i < jt; i++) {
    const u32 v = base + i;
    // The vector holds bytes, so the dword is copied in and not stored through a cast pointer.
    memcpy(f.data() + hdr + 4 * (pad + i), &v, 4);
  }
  return f;
}
int cp_tables = 5;
int cp_table_num(zeduve_device*) { return cp_tables; }
constexpr zeduve_rlc_funcs kCpTableRlc = {.get_cp_table_num = cp_table_num};

TEST(GfxRlc, cp_table_concatenates_the_engines_jump_tables_in_order) {
  auto d = bare_device();
  std::vector<u8> ce = cp_image(2, 3, 0xCE00), pfp = cp_image(0, 2, 0xF000), me = cp_image(1, 1, 0xEE00),
                  mec = cp_image(4, 2, 0xC000), mec2 = cp_image(0, 1, 0xC200);
  // The entries point into the vectors above, which must stay alive and unresized until the copy
  // is done.
  firmware f[5] = {{static_cast<u32>(ce.size()), ce.data(), nullptr},   {static_cast<u32>(pfp.size()), pfp.data(), nullptr},
                   {static_cast<u32>(me.size()), me.data(), nullptr},   {static_cast<u32>(mec.size()), mec.data(), nullptr},
                   {static_cast<u32>(mec2.size()), mec2.data(), nullptr}};
  d->gfx.ce_fw = &f[0];
  d->gfx.pfp_fw = &f[1];
  d->gfx.me_fw = &f[2];
  d->gfx.mec_fw = &f[3];
  d->gfx.mec2_fw = &f[4];
  u32 table[16];
  for (u32& w : table) w = 0x5a5a5a5a;
  d->gfx.rlc.funcs = &kCpTableRlc;
  d->gfx.rlc.cp_table_ptr = table;
  d->gfx.rlc.cp_table_size = sizeof(table);
  cp_tables = 4;   // MEC2 not asked for
  zeduve_gfx_rlc_setup_cp_table(d.get());
  // The tables are 3, 2, 1 and 2 dwords long, 8 in total. The ninth value is the fill pattern,
  // which shows that the MEC2 table was not copied behind them.
  const u32 want[] = {0xCE00, 0xCE01, 0xCE02, 0xF000, 0xF001, 0xEE00, 0xC000, 0xC001, 0x5a5a5a5a};
  for (u32 i = 0; i < 9; i++) EXPECT_EQ(table[i], want[i]) << i;
  cp_tables = 5;
}

TEST(GfxRlc, cp_table_skips_a_jump_table_outside_its_file_or_the_buffer) {
  auto d = bare_device();
  // Claims 1000 dwords of a 2-dword table: past the end of the file.
  std::vector<u8> liar = cp_image(0, 2, 0x1000, 1000), good = cp_image(0, 2, 0x2000), big = cp_image(0, 8, 0x3000);
  firmware f[3] = {{static_cast<u32>(liar.size()), liar.data(), nullptr},
                   {static_cast<u32>(good.size()), good.data(), nullptr},
                   {static_cast<u32>(big.size()), big.data(), nullptr}};
  d->gfx.ce_fw = &f[0];
  d->gfx.pfp_fw = &f[1];
  d->gfx.me_fw = &f[2];   // 8 dwords do not fit behind 2 in a 6-dword buffer
  u32 table[8];
  for (u32& w : table) w = 0;
  d->gfx.rlc.funcs = &kCpTableRlc;
  d->gfx.rlc.cp_table_ptr = table;
  // The device is told of 6 dwords while the array has 8, so a write past the declared size lands
  // in checked memory.
  d->gfx.rlc.cp_table_size = 6 * 4;
  cp_tables = 3;
  zeduve_gfx_rlc_setup_cp_table(d.get());
  // The rejected CE table leaves no gap: the next good one starts at index 0. The ME table is then
  // dropped whole and not cut to the 4 dwords that remain.
  EXPECT_EQ(table[0], 0x2000u);
  EXPECT_EQ(table[1], 0x2001u);
  for (u32 i = 2; i < 8; i++) EXPECT_EQ(table[i], 0u) << i;
  cp_tables = 5;
}

// --- RAS callback and hooks --------------------------------------------------------------------------

int counted_queries;
int count_query(zeduve_device*, zeduve_ras_err_data* e) {
  counted_queries++;
  // Assigned, not added, so the count is still 3 after two queries.
  e->ue_count = 3;
  return 0;
}
constexpr zeduve_gfx_ras_funcs kQueryRas = {.query_ras_error_count = count_query};

TEST(GfxRas, data_callback_counts_and_asks_for_one_recovery) {
  on_cpu([&] {
    auto d = bare_device();
    d->gfx.ras_funcs = &kQueryRas;
    counted_queries = 0;
    zeduve_ras_err_data err{};
    EXPECT_EQ(zeduve_gfx_process_ras_data_cb(d.get(), &err, nullptr), 0);
    EXPECT_EQ(zeduve_gfx_process_ras_data_cb(d.get(), &err, nullptr), 0);
    EXPECT_EQ(counted_queries, 2);
    EXPECT_EQ(err.ue_count, 3u);
    // The first callback marks the recovery as running, and that mark is what keeps the second
    // from raising the request count to 2.
    EXPECT_EQ(d->ras_in_recovery, 1);
    EXPECT_EQ(d->ras_recovery_requests, 1u) << "the second request finds the recovery pending";
  // Without a hook table only the recovery is asked for; the hardware
  // ability alone (no RAS state) does not hand the error to the core.
  auto e = bare_device();
  e->ras_hw_enabled = 1u << ZEDUVE_RAS_BLOCK__GFX;
  EXPECT_EQ(zeduve_gfx_process_ras_data_cb(e.get(), &err, nullptr), 0);
  EXPECT_EQ(e->ras_recovery_requests, 1u);
  });
}

TEST(GfxRas, cp_ecc_interrupt_before_late_init_is_ignored) {
  auto d = bare_device();
  zeduve_iv_entry e{};
  // ras_if is still null on a bare device, and the handler must cope with that and return 0.
  EXPECT_EQ(zeduve_gfx_cp_ecc_error_irq(d.get(), &d->gfx.cp_ecc_error_irq, &e), 0);
}

TEST(GfxRas, fini_undoes_only_a_registration_that_exists) {
  zt::Board b;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    const u32 enabled = adev->ras_enabled;
    // RAS on for GFX but no descriptor: nothing to undo.
    adev->ras_enabled |= 1u << ZEDUVE_RAS_BLOCK__GFX;
    zeduve_gfx_ras_fini(adev);
    EXPECT_EQ(adev->gfx.ras_if, nullptr);
    // A descriptor while RAS is off for GFX (no RAS state): kept.
    auto* head = static_cast<zeduve_ras_block_if*>(kzalloc(sizeof(zeduve_ras_block_if), GFP_KERNEL));
    ASSERT_NE(head, nullptr);
    // Planted by hand to stand for a registration. It is a zeroed block with no RAS state behind
    // it, so fini must not touch it.
    adev->gfx.ras_if = head;
    zeduve_gfx_ras_fini(adev);
    EXPECT_EQ(adev->gfx.ras_if, head);
    // So far the GFX bit was still set. The next call repeats the check with the board's own mask.
    adev->ras_enabled = enabled;
    zeduve_gfx_ras_fini(adev);
    EXPECT_EQ(adev->gfx.ras_if, head);
    // As fini left the descriptor alone, the test frees it, and detaches it first so that the
    // device holds no dangling pointer.
    adev->gfx.ras_if = nullptr;
    kfree(head);
  });
}

TEST(GfxRas, late_init_without_memory_for_the_descriptor_fails) {
  zt::Board b;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    // Makes the very next slab allocation fail, which is the descriptor. -12 is -ENOMEM. The
    // trigger is cleared directly after the call so that later allocations succeed.
    slab_fail_at = slab_allocations + 1;
    EXPECT_EQ(zeduve_gfx_ras_late_init(adev), -12);
    slab_fail_at = 0;
    EXPECT_EQ(adev->gfx.ras_if, nullptr);
  });
}

TEST(GfxRas, late_init_with_ras_off_gives_the_descriptor_back) {
  zt::Board b;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_EQ(adev->gfx.ras_if, nullptr);
    // Success with no descriptor left behind: RAS being off is not an error, but nothing may stay
    // registered. The fini that follows must accept the null pointer.
    EXPECT_EQ(zeduve_gfx_ras_late_init(adev), 0);
    EXPECT_EQ(adev->gfx.ras_if, nullptr);
    zeduve_gfx_ras_fini(adev);   // nothing to undo
    EXPECT_EQ(adev->gfx.ras_if, nullptr);
  });
}

// The RAS core reaches the GFX hooks: a status query calls slots 3 and 5,
// a reset slots 4 and 6, an injection slot 2.
std::vector<int> ras_slots;
int slot_inject(zeduve_device*, ras_inject_info*) {
  ras_slots.push_back(2);
  return 0;
}
int slot_query(zeduve_device*, zeduve_ras_err_data* e) {
  ras_slots.push_back(3);
  e->ce_count = 0;
  return 0;
}
void slot_reset_count(zeduve_device*) { ras_slots.push_back(4); }
void slot_query_status(zeduve_device*) { ras_slots.push_back(5); }
void slot_reset_status(zeduve_device*) { ras_slots.push_back(6); }
constexpr zeduve_gfx_ras_funcs kSlotRas = {.ras_error_inject = slot_inject,
                                           .query_ras_error_count = slot_query,
                                           .reset_ras_error_count = slot_reset_count,
                                           .query_ras_error_status = slot_query_status,
                                           .reset_ras_error_status = slot_reset_status};

TEST(GfxRas, the_ras_core_calls_the_gfx_hooks_in_slot_order) {
  zt::Board b;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    zeduve_ras* saved = adev->ras;
    const u32 enabled = adev->ras_enabled;
    // A minimal RAS state built by hand. kzalloc leaves its list head zeroed, which is not a valid
    // empty list, so INIT_LIST_HEAD is needed, and the GFX object is marked in use so that the
    // core finds it.
    auto* con = static_cast<zeduve_ras*>(kzalloc(sizeof(zeduve_ras), GFP_KERNEL));
    ASSERT_NE(con, nullptr);
    INIT_LIST_HEAD(&con->head);
    con->adev = adev;
    con->objs[ZEDUVE_RAS_BLOCK__GFX].use = 1;
    con->objs[ZEDUVE_RAS_BLOCK__GFX].head.block = ZEDUVE_RAS_BLOCK__GFX;
    adev->ras = con;
    adev->ras_enabled = 1u << ZEDUVE_RAS_BLOCK__GFX;
    adev->gfx.ras_funcs = &kSlotRas;
    ras_slots.clear();
    ras_query_info q = {};
    q.head.block = ZEDUVE_RAS_BLOCK__GFX;
    EXPECT_EQ(zeduve_ras_query_error_status(adev, &q), 0);
    EXPECT_EQ(zeduve_ras_reset_error_status(adev, ZEDUVE_RAS_BLOCK__GFX), 0);
    ras_inject_info in = {};
    in.head.block = ZEDUVE_RAS_BLOCK__GFX;
    EXPECT_EQ(zeduve_ras_error_inject(adev, &in), 0);
    // The order covers three calls: the query reads counts and then status (3, 5), the reset
    // clears them in the same order (4, 6), and the injection comes last (2).
    EXPECT_EQ(ras_slots, (std::vector<int>{3, 5, 4, 6, 2}));
    // Without a table the injection is refused.
    adev->gfx.ras_funcs = nullptr;
    EXPECT_EQ(zeduve_ras_error_inject(adev, &in), -22);
    // The board's own state goes back before con is freed, otherwise the device would keep a
    // pointer to freed memory.
    adev->ras = saved;
    adev->ras_enabled = enabled;
    kfree(con);
  });
}

}  // namespace gfx_core_test
