// MM hub SEC/DED counting and EA statuses per member, against the EA model
// of the board's register file: tables of (register values -> counts,
// lines).
#include <gtest/gtest.h>
#include <stdio.h>

#include "drivers/gpu/drm/dov/zeduve/mmhub_ras.h"
#include "sim/gpu/memory/ea_model.h"
#include "tests/periph/periph_fixture.h"

namespace mmhub_ras_test {

using namespace orv;

// Holds no destructor, so each test drops the device itself with st::drop. f is null for a chip
// that has no function table.
struct Setup {
  zeduve_device* a;
  sim::EaModel* m;
  const zeduve_mmhub_ras_funcs* f;
};

// With ras false, both the context flag and the enabled mask are off. The mask is otherwise 0x8,
// bit 3 alone.
Setup make(zt::Board& b, uint32_t c, bool ras = true) {
  zeduve_device* a = pt::chip(c);
  a->ras_context = ras;
  a->ras_enabled = ras ? 1u << 3 : 0;
  sim::EaModel& m = sim::EaModel::attach(*b.gpu, c);
  // The board is another chip: its own registers may sit where this
  // chip's EAs are.
  for (u32 ea = 0; ea < m.eas(); ++ea) {
    // The count query walks the EAs of the whole chip, so one leftover value in another register
    // would add to the counts and print an extra line.
    for (u32 k = 0; k < m.counters_per_ea(); ++k) m.set_counter(ea, k, 0);
    m.set_status(ea, 0);
  }
  return {a, &m, mmhub_ras_funcs_of(a)};
}

}  // namespace mmhub_ras_test

TEST(MmhubRas, tables_per_chip_and_list_sizes) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    struct Case {
      uint32_t chip;
      const zeduve_mmhub_ras_funcs* funcs;
      const mmhub_ras_lists* lists;
      u32 counters, statuses, fields;
    };
    // The totals are per-EA numbers times the EAs. On CHIP_VOVUDARU, 8 EAs with 3 counter
    // registers and 26 fields each give 24 and 208; on CHIP_DERARERIZ, 6 EAs with 3 and 25 give 18
    // and 150.
    const Case cases[] = {
        {CHIP_ZEDA20, &mmhub_v1_0_ras_funcs, &mmhub_v1_0_ras_lists, 4, 0, 30},
        {CHIP_VOVUDARU, &mmhub_v9_4_ras_funcs, &mmhub_v9_4_ras_lists, 24, 8, 208},
        {CHIP_DERARERIZ, &mmhub_v1_7_ras_funcs, &mmhub_v1_7_ras_lists, 18, 6, 150},
        {CHIP_ZEDA10, nullptr, nullptr, 0, 0, 0},
        {CHIP_ZEDA12, nullptr, nullptr, 0, 0, 0},
        {CHIP_DADED, nullptr, nullptr, 0, 0, 0},
        {CHIP_VAZEZI, nullptr, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
      zeduve_device* a = pt::chip(c.chip);
      EXPECT_EQ(mmhub_ras_funcs_of(a), c.funcs) << c.chip;
      // Rows with null lists check only that the lookup finds nothing; there is no list to walk.
      if (c.lists) {
        EXPECT_EQ(c.lists->num_cnt_regs, c.counters);
        EXPECT_EQ(c.lists->num_status_regs, c.statuses);
        EXPECT_EQ(c.lists->num_fields, c.fields);
        for (u32 i = 0; i < c.lists->num_fields; ++i) EXPECT_EQ(c.lists->fields[i].hwip, u32(MMHUB_HWIP));
      }
      st::drop(a);
    }
    EXPECT_STREQ(mmhub_v9_4_ras_lists.fields[208 - 1].name, "MMEA7_MAM_D3MEM");
    // With 25 fields per EA, index 44 is entry 19 of the second EA, so a wrong stride between EAs
    // shows up here and not in the first EA's entries.
    EXPECT_STREQ(mmhub_v1_7_ras_lists.fields[25 + 19].name, "MMEA1_DRAMRD_PAGEMEM");
    EXPECT_EQ(mmhub_v1_7_ras_lists.fields[25 + 19].reg_offset, 0x546u + 0xE);
    EXPECT_EQ(mmhub_v1_7_ras_funcs.reset_ras_error_status != nullptr, true);
    // These slots are empty, so a caller has to test them before the call. It is also why the
    // status test below leaves CHIP_ZEDA20 out.
    EXPECT_EQ(mmhub_v9_4_ras_funcs.reset_ras_error_status, nullptr);
    EXPECT_EQ(mmhub_v1_0_ras_funcs.query_ras_error_status, nullptr);
  });
}

// Planted counter values: the counts, the exact lines, and the record's
// earlier counts replaced.
TEST(MmhubRas, planted_counters_give_sec_and_ded_counts_and_lines) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    struct Case {
      uint32_t chip;
      u32 ea, reg, value;
      unsigned long ce, ue;
      std::vector<std::string> lines;
    };
    // Each field is two bits wide and so counts up to 3. In the second row 0x1 | 0x8 is 0b1001:
    // bits 0-1 give SEC 1 and bits 2-3 give DED 2, with the SEC line first. The two rows with 3u
    // << 24 show that the register matters as well: the same bits are a DED count in register 1
    // and a SEC count in register 0.
    const Case cases[] = {
        {CHIP_ZEDA20, 0, 0, 0xC, 0, 3, {"zeduve: MMHUB SubBlock MMEA0_DRAMRD_CMDMEM, DED 3"}},
        {CHIP_ZEDA20, 1, 1, 0x1 | 0x8, 1, 2,
         {"zeduve: MMHUB SubBlock MMEA1_GMIRD_CMDMEM, SEC 1", "zeduve: MMHUB SubBlock MMEA1_GMIRD_CMDMEM, DED 2"}},
        {CHIP_VOVUDARU, 3, 1, 3u << 24, 0, 3, {"zeduve: MMHUB SubBlock MMEA3_MAM_D0MEM, DED 3"}},
        {CHIP_VOVUDARU, 3, 0, 3u << 24, 3, 0, {"zeduve: MMHUB SubBlock MMEA3_IORD_CMDMEM, SEC 3"}},
        {CHIP_VOVUDARU, 6, 2, 2u << 12, 0, 2, {"zeduve: MMHUB SubBlock MMEA6_GMIWR_PAGEMEM, DED 2"}},
        {CHIP_DERARERIZ, 5, 0, 1u << 22, 0, 1, {"zeduve: MMHUB SubBlock MMEA5_IOWR_DATAMEM, DED 1"}},
        {CHIP_DERARERIZ, 2, 2, 3u << 10, 0, 3, {"zeduve: MMHUB SubBlock MMEA2_GMIWR_PAGEMEM, DED 3"}},
        {CHIP_DERARERIZ, 0, 1, 1u << 30, 0, 1, {"zeduve: MMHUB SubBlock MMEA0_MAM_D3MEM, DED 1"}},
    };
    for (const Case& c : cases) {
      auto s = mmhub_ras_test::make(b, c.chip);
      s.m->set_counter(c.ea, c.reg, c.value);
      const size_t from = b.machine->board_lines().size();
      // Non-zero starting values tell replacing from adding: the first row must end at ue 3 and ce
      // 0, where adding would give 43 and 50.
      zeduve_ras_err_data err{.ue_count = 40, .ce_count = 50};
      s.f->query_ras_error_count(s.a, &err);
      EXPECT_EQ(err.ce_count, c.ce) << c.chip << " " << c.value;
      EXPECT_EQ(err.ue_count, c.ue) << c.chip << " " << c.value;
      EXPECT_EQ(pt::lines_since(b, from, "MMHUB SubBlock"), c.lines);
      // The registers belong to the board, which all rows share, so the planted value is taken out
      // before the next chip is set up.
      s.m->set_counter(c.ea, c.reg, 0);
      st::drop(s.a);
    }
  });
}

// All-zero counters: counts 0 and no line; the query works without RAS and
// does not clear the v1.7 counters.
TEST(MmhubRas, zero_counters_and_the_query_ignores_the_ras_switch) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    auto s = mmhub_ras_test::make(b, CHIP_DERARERIZ, false);
    const size_t from = b.machine->board_lines().size();
    zeduve_ras_err_data err{.ue_count = 1, .ce_count = 1};
    s.f->query_ras_error_count(s.a, &err);
    // Both counts are unsigned, so a zero sum means that each is zero.
    EXPECT_EQ(err.ce_count + err.ue_count, 0u);
    EXPECT_TRUE(pt::lines_since(b, from, "MMHUB").empty());
    s.m->set_counter(4, 0, 1);
    s.f->query_ras_error_count(s.a, &err);
    EXPECT_EQ(err.ce_count, 1u);
    EXPECT_EQ(s.m->counter(4, 0), 1u);
    st::drop(s.a);
  });
}

// Reset: v1.0 and v9.4 read every counter (clear on read), v1.7 writes 0;
// nothing at all without MM hub RAS.
TEST(MmhubRas, counter_reset_per_member_and_nothing_without_ras) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    for (uint32_t chip : {CHIP_ZEDA20, CHIP_VOVUDARU, CHIP_DERARERIZ})
      for (bool ras : {false, true}) {
        auto s = mmhub_ras_test::make(b, chip, ras);
        // The values differ per EA, 0x10 for the first and 0x11 for the second, and none is zero,
        // so a skipped register or one changed without RAS is noticed.
        for (u32 ea = 0; ea < s.m->eas(); ++ea)
          for (u32 k = 0; k < s.m->counters_per_ea(); ++k) s.m->set_counter(ea, k, 0x10 + ea);
        // Sampled after planting so that only the reset is measured. On v1.7 a stray read would
        // leave the counters as they were, and only the access count would reveal it.
        const uint64_t acc = b.gpu->register_accesses();
        s.f->reset_ras_error_count(s.a);
        if (!ras) EXPECT_EQ(b.gpu->register_accesses(), acc) << chip;
        for (u32 ea = 0; ea < s.m->eas(); ++ea)
          for (u32 k = 0; k < s.m->counters_per_ea(); ++k)
            EXPECT_EQ(s.m->counter(ea, k), ras ? 0u : 0x10 + ea) << chip << " " << ea << " " << k;
        st::drop(s.a);
      }
    // Only the bit 3 of the enabled mask counts.
    auto s = mmhub_ras_test::make(b, CHIP_DERARERIZ);
    // Every other bit is set and the context stays on, so bit 3 alone decides; the planted 5 must
    // survive.
    s.a->ras_enabled = ~(1u << 3);
    s.m->set_counter(0, 0, 5);
    s.f->reset_ras_error_count(s.a);
    EXPECT_EQ(s.m->counter(0, 0), 5u);
    st::drop(s.a);
  });
}

// EA statuses: 0x800 prints nothing, any of bits 0-7 or 10 prints the EA
// line with its index; the v1.7 reset writes the clear bit.
TEST(MmhubRas, ea_statuses_print_and_clear) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    struct Case {
      u32 value;
      bool line;
    };
    // The printing bits form the mask 0x4FF. 0x1 and 0x80 are the ends of the low range, and 0x300
    // covers the gap of bits 8 and 9, which stays silent.
    const Case cases[] = {{0x800, false}, {0x400, true}, {0x1, true}, {0x80, true}, {0x300, false}, {0, false}};
    for (uint32_t chip : {CHIP_VOVUDARU, CHIP_DERARERIZ})
      for (const Case& c : cases) {
        auto s = mmhub_ras_test::make(b, chip);
        // Using the last EA proves that the walk reaches the end and that the printed index is the
        // EA's own: 7 on CHIP_VOVUDARU, 5 on CHIP_DERARERIZ.
        const u32 ea = s.m->eas() - 1;
        s.m->set_status(ea, c.value);
        const size_t from = b.machine->board_lines().size();
        s.f->query_ras_error_status(s.a);
        char want[96];
        ::snprintf(want, sizeof want, "zeduve: MMHUB EA err detected at instance: %u, status: 0x%x!", ea, c.value);
        EXPECT_EQ(pt::lines_since(b, from, "MMHUB EA"),
                  c.line ? std::vector<std::string>{want} : std::vector<std::string>{})
            << chip << " " << c.value;
        EXPECT_EQ(s.m->status(ea), c.value) << "the report clears nothing";
        st::drop(s.a);
      }
    auto s = mmhub_ras_test::make(b, CHIP_DERARERIZ);
    // 0x401 sets bits 0 and 10, one from each group of printing bits.
    for (u32 ea = 0; ea < 6; ++ea) s.m->set_status(ea, 0x401);
    s.f->reset_ras_error_status(s.a);
    for (u32 ea = 0; ea < 6; ++ea) EXPECT_EQ(s.m->status(ea), 0u);
    // The enabled mask still has bit 3 here, so a missing context is enough to turn status
    // handling off. Status 0x4 would print with RAS on; unlike the count query, the status query
    // obeys the switch.
    s.a->ras_context = false;
    s.m->set_status(2, 0x4);
    const size_t from = b.machine->board_lines().size();
    s.f->reset_ras_error_status(s.a);
    s.f->query_ras_error_status(s.a);
    EXPECT_EQ(s.m->status(2), 4u);
    EXPECT_TRUE(pt::lines_since(b, from, "MMHUB EA").empty());
    st::drop(s.a);
  });
}
