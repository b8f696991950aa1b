// GFX8 RLC: the clear-state buffer, jump-table counts, safe mode, the
// save-and-restore list (with format arrays that do not fit refused) and
// the RLC resume by chip.
#include "tests/gfx/gfx8_fixture.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"

using namespace gfx8_test;
namespace g8 = orv::regs::gfx8;

TEST(Gfx8Rlc, clear_state_buffer_layout) {
  Gfx8Board b(kVivur);
  b.run([&] {
    Scratch s(orv::CHIP_VIVUR);
    // The size adds up as 5 opening dwords, 885 register values, 2 header dwords for each of the 7
    // extents, 4 for the raster pair and 4 to close: 5 + 885 + 14 + 4 + 4 = 912.
    EXPECT_EQ(orv::gfx_v8_0_get_csb_size(s.d), 912u);
    s.d->gfx.config.rb_config[0][0].raster_config = 0x16000012;
    s.d->gfx.config.rb_config[0][0].raster_config_1 = 0x2A;
    std::vector<u32> buf(912, 0xEEEEEEEE);
    orv::gfx_v8_0_get_csb_buffer(s.d, buf.data());
    EXPECT_EQ(std::vector<u32>(buf.begin(), buf.begin() + 5),
              (std::vector<u32>{0xC0004A00, 0x20000000, 0xC0012800, 0x80000000, 0x80000000}));
    // The first extent: 212 registers from 0xA000.
    EXPECT_EQ(buf[5], 0xC0D46900u);
    // This dword is the extent's offset from 0xA000, and the value of register 0xA000 + n follows
    // at buf[7 + n]. The count in the header, 0xD4, is the 212 registers.
    EXPECT_EQ(buf[6], 0u);
    EXPECT_EQ(buf[7 + 0x0D], 0x40004000u);
    EXPECT_EQ(buf[7 + 0x8C], 0xAA99AAAAu);
    EXPECT_EQ(buf[7 + 0x94], 0x80000000u);
    EXPECT_EQ(buf[7 + 0xB3], 0x40004000u);
    EXPECT_EQ(buf[7 + 0xD3], 0x3F800000u);
    // The second extent starts behind it.
    EXPECT_EQ(buf[7 + 212], 0xC1126900u);
    // The offset jumps from 0xD3 to 0xD6, leaving a gap for the two raster registers at 0xD4 and
    // 0xD5.
    EXPECT_EQ(buf[8 + 212], 0xD6u);
    // The raster pair is written after the fixed extents with the values stored for engine 0,
    // array 0, because it depends on the harvested backends and cannot come from a constant table.
    EXPECT_EQ(std::vector<u32>(buf.end() - 8, buf.end()),
              (std::vector<u32>{0xC0026900, 0xD4, 0x16000012, 0x2A, 0xC0004A00, 0x30000000, 0xC0001200, 0}));
  });
}

TEST(Gfx8Rlc, clear_state_extents_cover_885_registers_and_leave_the_raster_pair_out) {
  u32 total = 0;
  for (const orv::gfx_v8_0_cs_extent& e : orv::gfx_v8_0_cs_extents) {
    total += e.reg_count;
    // An extent covers the half-open range from reg_index to reg_index + reg_count. Listing the
    // raster register here would write it twice, once with a fixed value.
    EXPECT_FALSE(e.reg_index <= 0xA0D4 && 0xA0D4 < e.reg_index + e.reg_count);
  }
  EXPECT_EQ(total, 885u);
  // Values are indexed from the extent's first register, so 0xA317 in the extent that starts at
  // 0xA2A5 is entry 0x72.
  EXPECT_EQ(orv::gfx_v8_0_cs_extents[6].values[0xA317 - 0xA2A5], 0x20u);
  EXPECT_EQ(orv::gfx_v8_0_cs_extents[3].values[0xA295 - 0xA200], 0x100u);
  EXPECT_EQ(orv::gfx_v8_0_cs_extents[1].values[0xA1B6 - 0xA0D6], 0x2u);
}

TEST(Gfx8Rlc, jump_table_counts) {
  Gfx8Board b(kVivur);
  b.run([&] {
    for (auto [chip, n] : {std::pair<u32, int>{orv::CHIP_ZOZEDEZ, 5}, {orv::CHIP_RERADO, 4}, {orv::CHIP_VIVUR, 4}}) {
      Scratch s(chip);
      EXPECT_EQ(orv::gfx_v8_0_cp_jump_table_num(s.d), n);
    }
  });
}

TEST(Gfx8Rlc, safe_mode_words_come_from_rlc_cntl_and_a_stuck_rlc_does_not_hang) {
  Gfx8Board b(kVivur);
  b.run([&] {
    Scratch s(orv::CHIP_VIVUR);
    // The request word is built from this value: the stale bits 0x1E are cleared, leaving 0x1, and
    // entering safe mode adds 0x2 for 0x3. Leaving it sends 0x1 alone.
    b.poke(g8::mmRLC_CNTL, 0x1 | 0x1E);   // enabled, with stale message bits
    const u32 before = b.gc().safe_mode_requests();
    orv::gfx_v8_0_set_safe_mode(s.d);
    EXPECT_EQ(b.reg(g8::mmRLC_SAFE_MODE), 0x3u);
    orv::gfx_v8_0_unset_safe_mode(s.d);
    EXPECT_EQ(b.reg(g8::mmRLC_SAFE_MODE), 0x1u);
    EXPECT_EQ(b.gc().safe_mode_requests(), before + 2);
    b.gc().fault().safe_mode_stuck = true;
    // The simulated RLC does not acknowledge here, so the test passes only if the polling is
    // bounded.
    orv::gfx_v8_0_set_safe_mode(s.d);   // waits out the time-outs and returns
    b.gc().fault().safe_mode_stuck = false;
    b.poke(g8::mmRLC_CNTL, 0);
    EXPECT_FALSE(orv::gfx_v8_0_is_rlc_enabled(s.d));
  });
}

namespace {

// An empty scratch_tail means that the rewritten list is not compared for that case.
struct ListCase {
  const char* name;
  std::vector<u32> format;   // from dword 14 on
  int result;
  std::vector<u32> starts;   // the 10 start offsets written (empty: none written)
  std::vector<std::pair<u32, u32>> index_pairs;   // ADDR, DATA of the pairs written
  std::vector<u32> scratch_tail;                  // the modified array from dword 14
};

// The first 14 dwords are passed through unparsed. Parsing starts behind them, which is why the
// first start offset is 14 and not 0.
std::vector<u32> direct() {
  std::vector<u32> d;
  for (u32 i = 0; i < 14; ++i) d.push_back(0x100 + i);
  return d;
}

}  // namespace

TEST(Gfx8Rlc, save_restore_list_parse_and_programming) {
  const u32 F = 0xFFFFFFFF;
  // An item is three dwords, the last being an index register, and F closes an entry. In the
  // shared-index case the first entry has two items, 6 dwords plus F, so the second starts at 14 +
  // 7 = 21. Index registers are replaced by their slot: 0x3F001 gets 0, 0x3F002 gets 1, and the
  // repeated 0x3F001 reuses 0.
  const std::vector<ListCase> cases = {
      {"no_entries", {}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}},
      {"two_entries_shared_index",
       {0xA, 0, 0x3F001, 0xB, 0, 0x3F002, F, 0xC, 0, 0x3F001, F},
       0,
       {14, 21, 0, 0, 0, 0, 0, 0, 0, 0},
       {{0x3F001, 0}, {0x3F002, 0}},
       {0xA, 0, 0, 0xB, 0, 1, F, 0xC, 0, 0, F}},
      // The data word keeps the index register's bits 31-20, sign-extended.
      {"sign_extended", {0xA, 0, 0x80312345, F}, 0, {14, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0x12345, 0xFFFFF803}}, {}},
      // A zero index register takes a slot but is never written.
      {"zero_index", {0xA, 0, 0, 0xB, 0, 0x5, F}, 0, {14, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0x5, 0}}, {}},
      {"item_cut_off", {0xA, 0}, -EINVAL, {}, {}, {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    Gfx8Board b(kVivur);
    WriteLog log;
    std::vector<u32> idx_regs;
    for (u32 i = 0; i < 8; ++i) {
      idx_regs.push_back(g8::mmRLC_SRM_INDEX_CNTL_ADDR_0 + i);
      idx_regs.push_back(g8::mmRLC_SRM_INDEX_CNTL_DATA_0 + i);
    }
    log.watch(*b.gpu, idx_regs);
    log.watch(*b.gpu, {g8::mmRLC_GPM_SCRATCH_ADDR, g8::mmRLC_GPM_SCRATCH_DATA, g8::mmRLC_SRM_ARAM_DATA});
    b.run([&] {
      log.writes.clear();   // from here on: the boot wrote the same registers
      Scratch s(orv::CHIP_ZOZEDEZ, true);
      std::vector<u32> fmt = direct();
      fmt.insert(fmt.end(), c.format.begin(), c.format.end());
      const std::vector<u32> restore = {0x2200, 1, 0x2201, 2};
      // Both lists live in one block with the restore list directly behind the format list, and
      // the two pointers set below refer into it, so it must outlive the call.
      std::vector<u32> all = fmt;
      all.insert(all.end(), restore.begin(), restore.end());
      orv::zeduve_rlc& r = s.d->gfx.rlc;
      r.register_list_format = all.data();
      r.register_restore = all.data() + fmt.size();
      // The driver takes byte sizes, hence the factor of 4 on the dword counts.
      r.reg_list_format_size_bytes = u32(fmt.size() * 4);
      r.reg_list_size_bytes = u32(restore.size() * 4);
      r.reg_list_format_start = 0x200;
      r.reg_restore_list_size = 0x100;
      r.starting_offsets_start = 0x300;
      EXPECT_EQ(orv::gfx_v8_0_init_save_restore_list(s.d), c.result);
      if (c.result) {
        // The list has to be checked in full before the first register write, so that a refused
        // list leaves no half-programmed state.
        EXPECT_TRUE(log.writes.empty());
        return;
      }
      EXPECT_EQ(log.values_of(g8::mmRLC_SRM_ARAM_DATA), restore);
      // The address is written once per block (list, restore size, start offsets), and the data
      // writes that follow form one stream. Its length is therefore the list plus 1 plus 10, or 25
      // + 11 = 36 for the two-entry case.
      EXPECT_EQ(log.values_of(g8::mmRLC_GPM_SCRATCH_ADDR), (std::vector<u32>{0x200, 0x100, 0x300}));
      const std::vector<u32> data = log.values_of(g8::mmRLC_GPM_SCRATCH_DATA);
      ASSERT_EQ(data.size(), fmt.size() + 1 + 10);
      EXPECT_EQ(std::vector<u32>(data.begin(), data.begin() + 14), direct());
      if (!c.scratch_tail.empty())
        EXPECT_EQ(std::vector<u32>(data.begin() + 14, data.begin() + fmt.size()), c.scratch_tail);
      EXPECT_EQ(data[fmt.size()], 2u);   // restore pairs
      EXPECT_EQ(std::vector<u32>(data.end() - 10, data.end()), c.starts);
      std::vector<std::pair<u32, u32>> pairs;
      // The log keeps write order, so the DATA value is taken from the entry right after its ADDR
      // write.
      for (size_t i = 0; i + 1 < log.writes.size(); ++i)
        if (log.writes[i].reg >= g8::mmRLC_SRM_INDEX_CNTL_ADDR_0 && log.writes[i].reg < g8::mmRLC_SRM_INDEX_CNTL_DATA_0)
          pairs.push_back({log.writes[i].value, log.writes[i + 1].value});
      EXPECT_EQ(pairs, c.index_pairs);
    });
  }
}

// The start-offset table takes 9 entries and the index-register table 7
// distinct registers; a list that needs more is refused as a whole.
TEST(Gfx8Rlc, save_restore_lists_beyond_the_tables_are_refused) {
  // Items are counted per entry. The last case has 4 * 2 = 8 items but 7 distinct registers and is
  // accepted, which shows that the limit applies to distinct registers and not to items.
  struct Case {
    u32 entries, items, distinct;
    int result;
  } const cases[] = {{9, 1, 1, 0}, {10, 1, 1, -EINVAL}, {1, 7, 7, 0}, {1, 8, 8, -EINVAL}, {4, 2, 7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, " << c.distinct << " registers");
    Gfx8Board b(kVivur);
    WriteLog log;
    log.watch(*b.gpu, {g8::mmRLC_GPM_SCRATCH_DATA});
    b.run([&] {
      log.writes.clear();   // from here on: the boot wrote the same registers
      Scratch s(orv::CHIP_ZOZEDEZ, true);
      std::vector<u32> regs;
      for (u32 i = 0; i < c.distinct; ++i) regs.push_back(0x3F000 + i + 1);
      const sim::fixtures::Gfx8RlcLists l = sim::fixtures::gfx8_rlc_lists(c.entries, c.items, regs);
      std::vector<u32> all = l.format;
      all.insert(all.end(), l.restore.begin(), l.restore.end());
      orv::zeduve_rlc& r = s.d->gfx.rlc;
      r.register_list_format = all.data();
      r.register_restore = all.data() + l.format.size();
      r.reg_list_format_size_bytes = u32(l.format.size() * 4);
      r.reg_list_size_bytes = u32(l.restore.size() * 4);
      EXPECT_EQ(orv::gfx_v8_0_init_save_restore_list(s.d), c.result);
      // Both directions are checked: an accepted list must reach the scratch memory, and a refused
      // one must write nothing there.
      EXPECT_EQ(log.writes.empty(), c.result != 0);
    });
    // A refusal must be reported exactly once, and an accepted list must not produce the message.
    EXPECT_EQ(b.lines_with("RLC register list does not fit").size(), c.result ? 1u : 0u);
  }
}
