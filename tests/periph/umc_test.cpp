// UMC ECC counting and error addresses per version, against the UMC model
// in the board's PCIe space: tables of (planted status -> counts, records).
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_umc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_umc.h"
#include "sim/gpu/memory/umc_model.h"
#include "tests/periph/periph_fixture.h"

namespace umc_test {

using namespace orv;
using namespace orv::regs;

struct Setup {
  zeduve_device* a;
  sim::UmcModel* m;
};

Setup make(zt::Board& b, uint32_t c) {
  zeduve_device* a = pt::chip(c);
  zeduve_umc_set_funcs(a);
  return {a, &sim::UmcModel::attach(*b.gpu, sim::UmcConfig::of_chip(c))};
}

constexpr uint32_t kChips[] = {CHIP_ZEDA20, CHIP_VOVUDARU, CHIP_DERARERIZ, CHIP_ROROZE_ZARUZOR};

}  // namespace umc_test

TEST(Umc, records_per_chip_follow_the_tables) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    struct Case {
      uint32_t chip;
      u32 per_query, channels, units, stride, first_entry;
      const zeduve_umc_ras_funcs* funcs;
    };
    const Case cases[] = {
        {CHIP_ZEDA20, 32, 4, 8, 0x800, 2, &umc_v6_1_ras_funcs},
        {CHIP_VOVUDARU, 32, 4, 8, 0x400, 2, &umc_v6_1_ras_funcs},
        {CHIP_DERARERIZ, 32, 8, 4, 0x400, 28, &umc_v6_7_ras_funcs},   // even die id: the second table
        {CHIP_ROROZE_ZARUZOR, 16, 2, 8, 0x400, 2, &umc_v8_7_ras_funcs},
    };
    for (const Case& c : cases) {
      zeduve_device* a = pt::chip(c.chip);
      zeduve_umc_set_funcs(a);
      EXPECT_EQ(a->umc.max_err_per_query, c.per_query) << c.chip;
      EXPECT_EQ(a->umc.channels_per_umc, c.channels);
      EXPECT_EQ(a->umc.umc_count, c.units);
      EXPECT_EQ(a->umc.channel_stride, c.stride);
      EXPECT_EQ(a->umc.channel_index_table[0], c.first_entry);
      EXPECT_EQ(a->umc.ras_funcs, c.funcs);
      st::drop(a);
    }
    zeduve_device* a = pt::chip(CHIP_DERARERIZ);
    a->gmc.xgmi.connected_to_cpu = true;
    zeduve_umc_set_funcs(a);
    EXPECT_EQ(a->umc.ras_funcs, nullptr) << "no UMC RAS with a CPU link";
    a->gmc.xgmi.connected_to_cpu = false;
    static const zeduve_smuio_funcs odd = {.get_die_id = [](zeduve_device*) { return 3u; }};
    a->smuio_funcs = &odd;
    zeduve_umc_set_funcs(a);
    EXPECT_EQ(a->umc.channel_index_table[0], 19u) << "odd die id: the first table";
    a->asic_type = CHIP_ZEDA10;
    zeduve_umc_set_funcs(a);
    EXPECT_EQ(a->umc.funcs, &umc_v6_0_funcs);
    EXPECT_EQ(a->umc.ras_funcs, nullptr);
    st::drop(a);
  });
}

// One planted status per case in channel (1, 1); the counts each version
// gives for it.
TEST(Umc, planted_statuses_give_the_counts_of_each_version) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    using namespace orv::regs;
    constexpr u64 V = MCA_STATUS_VAL;
    constexpr u64 ext6 = 6ull << MCA_STATUS_ERRCODEEXT_SHIFT;
    struct Case {
      const char* what;
      u64 status;
      unsigned long ce[4], ue[4];   // Zeda 20, Vovudaru, Derareriz, Roroze Zaruzor
    };
    const Case cases[] = {
        {"correctable, no extended code", V | MCA_STATUS_CECC, {0, 0, 1, 0}, {0, 0, 0, 0}},
        {"correctable, extended code 6", V | MCA_STATUS_CECC | ext6, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {"correctable without valid", MCA_STATUS_CECC | ext6, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"uncorrectable ECC", V | MCA_STATUS_UECC, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"deferred", V | MCA_STATUS_DEFERRED, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"processor context corrupt", V | MCA_STATUS_PCC, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"uncorrected", V | MCA_STATUS_UC, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"task context corrupt", V | MCA_STATUS_TCC, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"uncorrectable without valid", MCA_STATUS_UECC | MCA_STATUS_UC, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"both kinds", V | MCA_STATUS_CECC | ext6 | MCA_STATUS_UECC, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (int k = 0; k < 4; ++k) {
      auto s = umc_test::make(b, umc_test::kChips[k]);
      for (const Case& c : cases) {
        s.m->set_status(1, 1, c.status);
        zeduve_ras_err_data err{};
        s.a->umc.ras_funcs->query_ras_error_count(s.a, &err);
        EXPECT_EQ(err.ce_count, c.ce[k]) << c.what << " chip " << umc_test::kChips[k];
        EXPECT_EQ(err.ue_count, c.ue[k]) << c.what << " chip " << umc_test::kChips[k];
        EXPECT_EQ(s.m->status(1, 1), c.status) << "the count query leaves the status";
        s.m->set_status(1, 1, 0);
      }
      st::drop(s.a);
    }
  });
}

// The two chip-select counters add up; 6.7 and 8.7 clear them after the
// query, 6.1 keeps them; the counter init selects APIC interrupts and
// zeroes both.
TEST(Umc, counters_of_both_chip_selects_add_and_clear_per_version) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    for (uint32_t chip : umc_test::kChips) {
      auto s = umc_test::make(b, chip);
      const u32 last_u = s.a->umc.umc_count - 1, last_c = s.a->umc.channels_per_umc - 1;
      s.m->set_count(0, 0, 0, 3);
      s.m->set_count(0, 0, 1, 4);
      s.m->set_count(last_u, last_c, 1, 0x10005);   // only bits 0-15 count
      zeduve_ras_err_data err{.ue_count = 7, .ce_count = 2};
      s.a->umc.ras_funcs->query_ras_error_count(s.a, &err);
      EXPECT_EQ(err.ce_count, 2u + 3 + 4 + 5) << "adds to what the record held, chip " << chip;
      EXPECT_EQ(err.ue_count, 7u);
      const bool clears = chip != CHIP_ZEDA20 && chip != CHIP_VOVUDARU;
      EXPECT_EQ(s.m->count(0, 0, 0), clears ? 0u : 3u) << chip;
      EXPECT_EQ(s.m->count(0, 0, 1), clears ? 0u : 4u) << chip;
      if (s.a->umc.ras_funcs->err_cnt_init) {
        s.m->set_count(0, 1, 0, 9);
        s.m->set_count(0, 1, 1, 9);
        s.a->umc.ras_funcs->err_cnt_init(s.a);
        EXPECT_EQ(s.m->count(0, 1, 0), 0u);
        EXPECT_EQ(s.m->count(0, 1, 1), 0u);
        EXPECT_EQ(s.m->select(0, 1) & 0x300F, 0x1001u) << "APIC interrupts, higher chip selected last";
      } else {
        EXPECT_EQ(chip, uint32_t(CHIP_DERARERIZ));
      }
      st::drop(s.a);
    }
  });
}

// A planted uncorrectable error gives one record: the retired page follows
// the formula of the version and the channel table; correctable and
// uncounted statuses are cleared without a record.
TEST(Umc, planted_uncorrectable_error_gives_one_record_per_version) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    using namespace orv::regs;
    struct Case {
      uint32_t chip;
      u32 u, c;
      u64 mca_addr;   // bits 56-61: insignificant low bits
      u64 address;    // as recorded
      u64 page;
      u8 channel;
    };
    const u64 raw = 0x123456789ABull | (4ull << MCA_ADDR_LSB_SHIFT);
    const Case cases[] = {
        // 6.1: low 4 bits cleared; channel table 6.1 row 2 entry 3 = 24; shift 5.
        {CHIP_ZEDA20, 2, 3, raw, 0x123456789A0ull, (((0x123456789A0ull & ~0xFFull) << 5) | (24ull << 8) | 0xA0) >> 12, 24},
        {CHIP_VOVUDARU, 7, 0, raw, 0x123456789A0ull, (((0x123456789A0ull & ~0xFFull) << 5) | (15ull << 8) | 0xA0) >> 12, 15},
        // 6.7 keeps the low bits; second table row 1 entry 5 = 14.
        {CHIP_DERARERIZ, 1, 5, raw, 0x123456789ABull, (((0x123456789ABull & ~0xFFull) << 5) | (14ull << 8) | 0xAB) >> 12, 14},
        // 8.7 shifts by 4; table row 5 entry 1 = 5.
        {CHIP_ROROZE_ZARUZOR, 5, 1, raw, 0x123456789A0ull, (((0x123456789A0ull & ~0xFFull) << 4) | (5ull << 8) | 0xA0) >> 12, 5},
    };
    for (const Case& c : cases) {
      auto s = umc_test::make(b, c.chip);
      s.m->plant(c.u, c.c, sim::UmcModel::Kind::Uncorrectable, c.mca_addr);
      s.m->plant(0, 0, sim::UmcModel::Kind::Correctable, 0x5000, 6);
      s.m->set_status(0, 1, MCA_STATUS_UECC);   // not valid: cleared, not recorded
      std::vector<ras_bad_page_record> recs(s.a->umc.max_err_per_query);
      zeduve_ras_err_data err{};
      err.err_addr = recs.data();
      s.a->umc.ras_funcs->query_ras_error_address(s.a, &err);
      ASSERT_EQ(err.err_addr_cnt, 1u) << c.chip;
      EXPECT_EQ(recs[0].address, c.address) << c.chip;
      EXPECT_EQ(recs[0].retired_page, c.page) << c.chip;
      EXPECT_EQ(recs[0].err_type, 2u);
      EXPECT_EQ(recs[0].cu, 0u);
      EXPECT_EQ(recs[0].mem_channel, c.channel);
      EXPECT_EQ(recs[0].mcumc_id, c.u);
      EXPECT_EQ(s.m->status(c.u, c.c), 0u);
      EXPECT_EQ(s.m->status(0, 0), 0u);
      EXPECT_EQ(s.m->status(0, 1), 0u);
      st::drop(s.a);
    }
  });
}

// Without an address array every non-zero status is still cleared; with
// every channel planted no query writes more than max_err_per_query
// records.
TEST(Umc, statuses_clear_without_an_array_and_records_stay_within_the_bound) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    for (uint32_t chip : umc_test::kChips) {
      auto s = umc_test::make(b, chip);
      const zeduve_umc& u = s.a->umc;
      auto plant_all = [&] {
        for (u32 i = 0; i < u.umc_count; ++i)
          for (u32 c = 0; c < u.channels_per_umc; ++c)
            s.m->plant(i, c, sim::UmcModel::Kind::Uncorrectable, 0x1000 * (i + 1) + c);
      };
      auto all_clear = [&] {
        for (u32 i = 0; i < u.umc_count; ++i)
          for (u32 c = 0; c < u.channels_per_umc; ++c)
            if (s.m->status(i, c)) return false;
        return true;
      };
      plant_all();
      zeduve_ras_err_data none{};
      u.ras_funcs->query_ras_error_address(s.a, &none);
      EXPECT_EQ(none.err_addr_cnt, 0u);
      EXPECT_TRUE(all_clear()) << chip;
      plant_all();
      std::vector<ras_bad_page_record> recs(u.max_err_per_query);
      zeduve_ras_err_data err{};
      err.err_addr = recs.data();
      u.ras_funcs->query_ras_error_address(s.a, &err);
      EXPECT_EQ(err.err_addr_cnt, u.max_err_per_query) << "one record per channel, chip " << chip;
      EXPECT_TRUE(all_clear());
      // A record array smaller than the channel count (a lower bound set by
      // the caller) is never overrun: the rest is cleared unrecorded.
      s.a->umc.max_err_per_query = 3;
      plant_all();
      std::vector<ras_bad_page_record> three(3);
      zeduve_ras_err_data small{};
      small.err_addr = three.data();
      u.ras_funcs->query_ras_error_address(s.a, &small);
      EXPECT_EQ(small.err_addr_cnt, 3u);
      EXPECT_TRUE(all_clear());
      st::drop(s.a);
    }
  });
}

// Zeda 20 with index mode on: every operation runs with it off and leaves
// it on; with it off, it stays off.
TEST(Umc, index_mode_is_switched_off_for_an_operation_and_restored) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    std::vector<bool> seen;   // index mode at every count read
    sim::UmcModel* m = nullptr;
    // Ahead of the model's own hook, which answers the read.
    b.gpu->pcie().on_read([&](uint32_t a, uint32_t*) {
      if (m && a == 4 * (0x14000 + orv::regs::umc_v6_1_mmEccErrCnt)) seen.push_back(m->index_mode());
      return false;
    });
    auto s = umc_test::make(b, CHIP_ZEDA20);
    m = s.m;
    for (bool on : {true, false}) {
      m->set_index_mode(on);
      seen.clear();
      zeduve_ras_err_data err{};
      s.a->umc.ras_funcs->query_ras_error_count(s.a, &err);
      s.a->umc.ras_funcs->query_ras_error_address(s.a, &err);
      s.a->umc.ras_funcs->err_cnt_init(s.a);
      EXPECT_EQ(m->index_mode(), on);
      ASSERT_FALSE(seen.empty());
      for (bool v : seen) EXPECT_FALSE(v) << "counters read with index mode on";
    }
    st::drop(s.a);
  });
}

// Zeda 10's memory controller writes the UMC 6.0 start-up value into
// every channel at hardware init.
TEST(Umc, zeda10_hardware_init_programs_every_channel) {
  zt::Board b;
  b.run([&] {
    using namespace orv::regs;
    int seen = 0;
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t j = 0; j < 4; ++j) {
        const uint32_t byte = umc_v6_0_INIT_REG_BYTE + i * umc_v6_0_INIT_INSTANCE_BYTES + j * umc_v6_0_INIT_CHANNEL_BYTES;
        const uint32_t v = byte < b.gpu->regs().size() ? b.gpu->regs().peek(byte) : b.gpu->pcie().peek(byte);
        EXPECT_EQ(v, umc_v6_0_INIT_VALUE) << i << " " << j;
        ++seen;
      }
    EXPECT_EQ(seen, 16);
  });
}

// Vovudaru keeps the data fabric out of its C-states around every 6.1
// operation (disallow, then allow), and a refusal only warns; other chips
// leave them alone.  Channels past the record's counts are never read.
TEST(Umc, vovudaru_brackets_operations_with_df_cstates_and_stays_in_range) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    static std::vector<u32> calls;
    static int answer = 0;
    static zeduve_pm_funcs pm = {};
    pm.set_df_cstate = [](void*, u32 s) {
      calls.push_back(s);
      return answer;
    };
    for (uint32_t chip : {CHIP_VOVUDARU, CHIP_ZEDA20}) {
      auto s = umc_test::make(b, chip);
      s.a->pp_funcs = &pm;
      calls.clear();
      answer = 0;
      // Unit umc_count is outside the chip: its status stays as planted.
      s.m->set_status(s.a->umc.umc_count, 0, orv::regs::MCA_STATUS_VAL | orv::regs::MCA_STATUS_UECC);
      zeduve_ras_err_data err{};
      s.a->umc.ras_funcs->query_ras_error_count(s.a, &err);
      s.a->umc.ras_funcs->query_ras_error_address(s.a, &err);
      EXPECT_EQ(err.ue_count, 0u);
      EXPECT_NE(s.m->status(s.a->umc.umc_count, 0), 0u);
      EXPECT_EQ(calls, chip == CHIP_VOVUDARU ? (std::vector<u32>{0, 1, 0, 1}) : std::vector<u32>{}) << chip;
      answer = -5;
      const size_t from = b.machine->board_lines().size();
      s.a->umc.ras_funcs->query_ras_error_count(s.a, &err);
      const bool v = chip == CHIP_VOVUDARU;
      EXPECT_EQ(pt::lines_since(b, from, "[drm] Fail to disable DF-Cstate.").size(), v ? 1u : 0u);
      EXPECT_EQ(pt::lines_since(b, from, "[drm] Fail to enable DF-Cstate").size(), v ? 1u : 0u);
      st::drop(s.a);
    }
  });
}
