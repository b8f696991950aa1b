// Feature bitmaps, table transfers, the metrics cache, the GPU-metrics
// header, MP1 state requests and the version cache, against the model.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "include/kernel/firmware.h"
#include "include/kernel/pci.h"
#include "include/kernel/timer.h"
#include "tests/swsmu/swsmu_fixture.h"

namespace cmn_test {

using namespace swt;
using sim::Mp1Model;

// The test keeps one board through the whole sequence, so each step starts from the bitmap, trace
// and response register left by the one before; moving a block changes the numbers expected after
// it. The trace is cleared before a step that indexes it from 0.
TEST(SmuCmn, feature_bitmap_round_trips) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    b.mp1.enabled_features = 0x0000000500000003ull;
    b.mp1.clear_trace();
    // Empty bitmap: the firmware is asked, high word first.
    u32 m[2] = {};
    ASSERT_EQ(smu_cmn_get_enabled_mask(smu, m, 2), 0);
    EXPECT_EQ(m[0], 3u);
    EXPECT_EQ(m[1], 5u);
    EXPECT_EQ(b.mp1.generic_trace(),
              (std::vector<u32>{SMU_MSG_GetEnabledSmuFeaturesHigh, SMU_MSG_GetEnabledSmuFeaturesLow}));
    // The mask is two 32-bit words, so room for one is refused even though the same call with two
    // has just succeeded.
    EXPECT_EQ(smu_cmn_get_enabled_mask(smu, m, 1), -EINVAL);
    // Enabling: low word then high word, and the bitmap follows.
    b.mp1.clear_trace();
    ASSERT_EQ(smu_cmn_feature_update_enable_state(smu, 0x8000000100000010ull, true), 0);
    EXPECT_EQ(b.mp1.generic_trace(), (std::vector<u32>{SMU_MSG_EnableSmuFeaturesLow, SMU_MSG_EnableSmuFeaturesHigh}));
    EXPECT_EQ(b.mp1.trace()[0].arg, 0x10u);
    EXPECT_EQ(b.mp1.trace()[1].arg, 0x80000001u);
    // The mask 0x8000000100000010 is sent as 0x10 and 0x80000001. The bitmap then holds just bits
    // 4, 32 and 63, without the 3 and 5 the firmware reported above.
    EXPECT_EQ(smu->smu_feature.enabled, 0x8000000100000010ull);
    // A known bitmap answers without messages.
    b.mp1.clear_trace();
    ASSERT_EQ(smu_cmn_get_enabled_mask(smu, m, 2), 0);
    EXPECT_EQ(m[0], 0x10u);
    EXPECT_EQ(m[1], 0x80000001u);
    EXPECT_TRUE(b.mp1.trace().empty());
    // Generic features through the reversed map: generic 0 is chip bit 63.
    EXPECT_TRUE(smu_cmn_feature_is_enabled(smu, 0));
    // The reversed map sends generic n to chip bit 63 - n: generic 1 is bit 62 and generic 63 is
    // bit 0, both clear in this mask.
    EXPECT_FALSE(smu_cmn_feature_is_enabled(smu, 1));
    EXPECT_FALSE(smu_cmn_feature_is_enabled(smu, 94));   // unmapped
    EXPECT_FALSE(smu_cmn_feature_is_enabled(smu, 63));
    smu->smu_feature.supported = 1ull << 63 | 1;          // generic 0 and 63
    EXPECT_TRUE(smu_cmn_feature_is_supported(smu, 0));
    EXPECT_TRUE(smu_cmn_feature_is_supported(smu, 63));
    EXPECT_FALSE(smu_cmn_feature_is_supported(smu, 1));
    EXPECT_FALSE(smu_cmn_feature_is_supported(smu, 94));
    EXPECT_TRUE(smu_cmn_clk_dpm_is_enabled(smu, SMU_VCLK));
    EXPECT_FALSE(smu_cmn_clk_dpm_is_enabled(smu, SMU_SCLK));
    // The same mask sends nothing; another enables then disables the differences.
    ASSERT_EQ(smu_cmn_set_pp_feature_mask(smu, 0x8000000100000010ull), 0);
    // The trace was last cleared before the cached query, so this also shows that none of the
    // feature lookups in between sent a message.
    EXPECT_TRUE(b.mp1.trace().empty());
    ASSERT_EQ(smu_cmn_set_pp_feature_mask(smu, 0x0000000100000011ull), 0);
    // To enable is new & ~old = 1, to disable is old & ~new = 1 << 63. Each mask goes out as a low
    // and a high message even when one half is zero, which is why the disabled bit is looked for
    // in the fourth message.
    EXPECT_EQ(b.mp1.generic_trace(), (std::vector<u32>{SMU_MSG_EnableSmuFeaturesLow, SMU_MSG_EnableSmuFeaturesHigh,
                                                       SMU_MSG_DisableSmuFeaturesLow, SMU_MSG_DisableSmuFeaturesHigh}));
    EXPECT_EQ(b.mp1.trace()[0].arg, 1u);
    EXPECT_EQ(b.mp1.trace()[3].arg, 0x80000000u);
    // The model began with 0x0000000500000003, so it keeps bits the driver's bitmap never had:
    // adding 0x8000000100000010 and then dropping bit 63 leaves 0x0000000500000013.
    EXPECT_EQ(b.mp1.enabled_features, 0x0000000500000013ull);
    EXPECT_EQ(smu->smu_feature.enabled, 0x0000000100000011ull);
    // A failed message leaves the bitmap alone.
    b.mp1.fault_message(SMU_MSG_EnableSmuFeaturesHigh, {Mp1Model::Fault::Respond, 0xFF});
    // Generic 1 is chip bit 62, in the high word, and it is the high message that gets the failing
    // answer.
    EXPECT_EQ(smu_cmn_feature_set_enabled(smu, 1, true), -EIO);
    EXPECT_EQ(smu->smu_feature.enabled, 0x0000000100000011ull);
    b.mp1.clear_faults();
    // The response register is put back to OK by hand, so that the next steps do not start from
    // the failed answer.
    b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
    // All but BACO (chip bit 21) off; with the no-hardware flag, no message.
    b.mp1.clear_trace();
    ASSERT_EQ(smu_cmn_disable_all_features_with_exception(smu, true, SMU_FEATURE_BACO_BIT), 0);
    EXPECT_TRUE(b.mp1.trace().empty());
    // The bitmap was 0x0000000100000011, without bit 21, so nothing of it is left to keep and it
    // ends empty.
    EXPECT_EQ(smu->smu_feature.enabled, 0u);
    smu->smu_feature.enabled = 1ull << 21 | 1;
    EXPECT_TRUE(smu_cmn_feature_is_enabled(smu, 63));   // chip bit 0
    ASSERT_EQ(smu_cmn_disable_all_features_with_exception(smu, false, SMU_FEATURE_BACO_BIT), 0);
    // The low word names every bit but 21 (0xFFDFFFFF), not just bit 0, the other one that was on.
    EXPECT_EQ(b.mp1.trace()[0].arg, ~(1u << 21));
    EXPECT_EQ(smu->smu_feature.enabled, 1ull << 21);
    EXPECT_EQ(smu_cmn_disable_all_features_with_exception(smu, false, 94), -EINVAL);
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

TEST(SmuCmn, table_transfers_flush_and_invalidate_around_the_message) {
  SmuBoard b;
  // The hooks below are plain function pointers, so their lambdas can capture nothing and reach
  // the log and the model through statics. Both are set again on entry because statics outlive one
  // run of the test.
  static std::vector<std::string> order;
  static sim::Mp1Model* model;
  model = &b.mp1;
  order.clear();
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    // The SoC's HDP operations, recorded with the number of messages sent so far.
    static zeduve_asic_funcs rec_funcs;
    const zeduve_asic_funcs* saved = adev->asic_funcs;
    // The whole table is copied first, so that the hooks not replaced here go on working.
    rec_funcs = *saved;
    rec_funcs.flush_hdp = [](zeduve_device*, zeduve_ring*) { order.push_back("flush@" + std::to_string(model->trace().size())); };
    rec_funcs.invalidate_hdp = [](zeduve_device*, zeduve_ring*) {
      order.push_back("invalidate@" + std::to_string(model->trace().size()));
    };
    adev->asic_funcs = &rec_funcs;
    // The model is told directly where the driver table lies, without a message, and the trace is
    // then cleared so that the counts in the log start from 0.
    b.mp1.driver_table = smu->smu_table.driver_table.mc_address;
    b.mp1.clear_trace();
    // Towards the SMU.
    ASSERT_EQ(smu_cmn_write_pptable(smu), 0);
    ASSERT_EQ(b.mp1.trace().size(), 1u);
    EXPECT_EQ(b.mp1.trace()[0].generic, u32(SMU_MSG_TransferTableDram2Smu));
    EXPECT_EQ(b.mp1.trace()[0].arg, 5u);
    ASSERT_NE(b.mp1.pptable(), nullptr);
    EXPECT_EQ(*b.mp1.pptable(), std::vector<u8>(static_cast<u8*>(smu->smu_table.driver_pptable),
                                                 static_cast<u8*>(smu->smu_table.driver_pptable) + kPptableBytes));
    // The flush ran with no message sent yet: the table must have left the HDP path before the
    // firmware is told to read it.
    EXPECT_EQ(order, std::vector<std::string>{"flush@0"});
    // From the SMU, with the caller's argument in the high half.
    std::vector<u8> metrics(kMetricsBytes);
    // Neighbouring bytes differ, so a copy that is shifted or cut short does not compare equal.
    for (u32 i = 0; i < kMetricsBytes; i++) metrics[i] = u8(0xA0 ^ i);
    b.mp1.smu_tables[9] = metrics;
    std::vector<u8> out(kMetricsBytes);
    ASSERT_EQ(smu_cmn_update_table(smu, SMU_TABLE_SMU_METRICS, 3, out.data(), false), 0);
    EXPECT_EQ(b.mp1.trace()[1].generic, u32(SMU_MSG_TransferTableSmu2Dram));
    // The low half is the table's index in the model and the high half the caller's argument: 9 |
    // 3 << 16 = 0x30009.
    EXPECT_EQ(b.mp1.trace()[1].arg, 9u | 3u << 16);
    EXPECT_EQ(out, metrics);
    // The invalidate ran after the second message, so the CPU reads what the firmware has just
    // written and not older data.
    EXPECT_EQ(order, (std::vector<std::string>{"flush@0", "invalidate@2"}));
    // A failed transfer copies nothing out; refused tables send nothing.
    b.mp1.fault_message(SMU_MSG_TransferTableSmu2Dram, {Mp1Model::Fault::Respond, 0xFF});
    std::vector<u8> untouched(kMetricsBytes, 0x5A);
    EXPECT_EQ(smu_cmn_update_table(smu, SMU_TABLE_SMU_METRICS, 0, untouched.data(), false), -EIO);
    EXPECT_EQ(untouched, std::vector<u8>(kMetricsBytes, 0x5A));
    b.mp1.clear_faults();
    b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
    const size_t sent = b.mp1.trace().size();
    EXPECT_EQ(smu_cmn_update_table(smu, SMU_TABLE_OVERDRIVE, 0, out.data(), false), -EINVAL);
    EXPECT_EQ(smu_cmn_update_table(smu, SMU_TABLE_COUNT, 0, out.data(), false), -EINVAL);
    // A plain transfer needs a buffer; the metrics read in the next test does accept null.
    EXPECT_EQ(smu_cmn_update_table(smu, SMU_TABLE_SMU_METRICS, 0, nullptr, false), -EINVAL);
    // A table larger than the driver table is refused rather than overrun.
    smu->smu_table.tables[SMU_TABLE_WATERMARKS].size = smu->smu_table.driver_table.size + 4;
    // The buffer is as large as the size claimed, so the driver table is the one thing too small
    // here.
    std::vector<u8> big(smu->smu_table.driver_table.size + 4);
    EXPECT_EQ(smu_cmn_update_table(smu, SMU_TABLE_WATERMARKS, 0, big.data(), true), -EINVAL);
    smu->smu_table.tables[SMU_TABLE_WATERMARKS].size = kWatermarksBytes;
    EXPECT_EQ(b.mp1.trace().size(), sent);
    // The SoC's own hooks go back before the teardown, which then runs without the recorder.
    adev->asic_funcs = saved;
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

TEST(SmuCmn, metrics_are_read_once_per_tick) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    b.mp1.driver_table = smu->smu_table.driver_table.mc_address;
    b.mp1.smu_tables[9] = std::vector<u8>(kMetricsBytes, 0x11);
    // Counting this one message keeps any other traffic out of the result.
    auto transfers = [&] {
      size_t n = 0;
      for (const auto& m : b.mp1.trace()) n += m.generic == SMU_MSG_TransferTableSmu2Dram;
      return n;
    };
    // Two reads in one tick: one transfer (the tick is pinned by waiting for its start).
    msleep(10);
    std::vector<u8> out(kMetricsBytes);
    ASSERT_EQ(smu_cmn_get_metrics_table(smu, out.data(), false), 0);
    // With a null buffer the call still succeeds and copies nothing out; the count below shows
    // that it was answered from the cache.
    ASSERT_EQ(smu_cmn_get_metrics_table(smu, nullptr, false), 0);
    EXPECT_EQ(transfers(), 1u);
    EXPECT_EQ(out, std::vector<u8>(kMetricsBytes, 0x11));
    // Bypassing the cache, or two ticks later, reads again.
    ASSERT_EQ(smu_cmn_get_metrics_table(smu, nullptr, true), 0);
    EXPECT_EQ(transfers(), 2u);
    msleep(30);
    // The new fill tells a fresh read from the cached 0x11 bytes.
    b.mp1.smu_tables[9] = std::vector<u8>(kMetricsBytes, 0x22);
    ASSERT_EQ(smu_cmn_get_metrics_table(smu, out.data(), false), 0);
    EXPECT_EQ(transfers(), 3u);
    EXPECT_EQ(out, std::vector<u8>(kMetricsBytes, 0x22));
    b.mp1.fault_message(SMU_MSG_TransferTableSmu2Dram, {Mp1Model::Fault::Respond, 0xFF});
    // The cache is bypassed here, as a cached answer would never meet the fault.
    EXPECT_EQ(smu_cmn_get_metrics_table(smu, out.data(), true), -EIO);
    EXPECT_EQ(b.lines("zeduve: Failed to export SMU metrics table!"), 1u);
    b.mp1.clear_faults();
    b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

TEST(SmuCmn, versions_mp1_states_and_soft_metrics) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    b.mp1.clear_trace();
    u32 ifv = 0, fw = 0;
    EXPECT_EQ(smu_cmn_get_smc_version(smu, nullptr, nullptr), -EINVAL);
    ASSERT_EQ(smu_cmn_get_smc_version(smu, &ifv, &fw), 0);
    EXPECT_EQ(ifv, b.mp1.if_version);
    EXPECT_EQ(fw, b.mp1.smu_version);
    ASSERT_EQ(smu_cmn_get_smc_version(smu, &ifv, &fw), 0);
    // Two successful calls leave one pair of messages: the second was answered from the cached
    // versions.
    EXPECT_EQ(b.mp1.generic_trace(), (std::vector<u32>{SMU_MSG_GetDriverIfVersion, SMU_MSG_GetSmuVersion}));
    b.mp1.clear_trace();
    const u32 states[] = {0, 1, 2, 3, 4};
    // All five states return 0, but three of them send a message. State 2 is the unload one, as
    // the fault below shows.
    for (u32 s : states) EXPECT_EQ(smu_cmn_set_mp1_state(smu, s), 0);
    EXPECT_EQ(b.mp1.generic_trace(), (std::vector<u32>{SMU_MSG_PrepareMp1ForShutdown, SMU_MSG_PrepareMp1ForUnload,
                                                       SMU_MSG_PrepareMp1ForReset}));
    b.mp1.fault_message(SMU_MSG_PrepareMp1ForUnload, {Mp1Model::Fault::Respond, 0xFF});
    EXPECT_EQ(smu_cmn_set_mp1_state(smu, 2), -EIO);
    EXPECT_EQ(b.lines("zeduve: [PrepareMp1] Failed!"), 1u);
    b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
  struct Rev {
    u8 f, c;
    u16 size;   // 0: left untouched
  };
  const Rev revs[] = {{1, 0, 80}, {1, 1, 96}, {1, 2, 104}, {1, 3, 120}, {2, 0, 120},
                      {2, 1, 120}, {2, 2, 128}, {1, 4, 0}, {2, 3, 0}, {0, 0, 0}};
  for (const Rev& r : revs) {
    // The buffer is longer than the largest structure (128 bytes), so the byte just past the end
    // can be checked for every row.
    u8 t[160];
    memset(t, 0x33, sizeof(t));
    smu_cmn_init_soft_gpu_metrics(t, r.f, r.c);
    const metrics_table_header* h = reinterpret_cast<const metrics_table_header*>(t);
    if (!r.size) {
      EXPECT_EQ(t[0], 0x33) << int(r.f) << "." << int(r.c);
      continue;
    }
    EXPECT_EQ(h->structure_size, r.size);
    EXPECT_EQ(h->format_revision, r.f);
    EXPECT_EQ(h->content_revision, r.c);
    // The body is filled with 0xFF up to the stated size and no further: for revision 1.0, byte 79
    // is 0xFF and byte 80 still 0x33.
    EXPECT_EQ(t[4], 0xFF);
    EXPECT_EQ(t[r.size - 1], 0xFF);
    EXPECT_EQ(t[r.size], 0x33);
  }
  u8 map[32];
  for (int i = 0; i < 32; i++) map[i] = u8(63 - i);
  // Bit 0 maps to 63 and bit 31 to 63 - 31 = 32; the clear bits add nothing.
  EXPECT_EQ(smu_cmn_get_indep_throttler_status(0x80000001u, map), 1ull << 63 | 1ull << 32);
}

// A display clock request is served only with DCEFCLK or UCLK DPM on; it
// maps each display clock type and gives the frequency in whole MHz.
TEST(SmuCmn, display_clock_request_needs_dcefclk_or_uclk_dpm_and_maps_each_type) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    // Gives a feature's bit in this chip's numbering, which the enabled bitmap uses. The lambda
    // returns a value, so it cannot use ASSERT; an unmapped feature fails the EXPECT and yields 0
    // instead of a negative shift.
    auto bit = [&](u32 feature) {
      const int i = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_FEATURE, feature);
      EXPECT_GE(i, 0);
      return i >= 0 ? 1ull << i : 0ull;
    };
    const u64 dcefclk = bit(SMU_FEATURE_DPM_DCEFCLK_BIT), uclk = bit(SMU_FEATURE_DPM_UCLK_BIT);
    pp_display_clock_request q{zeduve_pp_mem_clock, 1999999};
    u32 clk = 77, mhz = 77;
    smu->smu_feature.enabled = 0;
    // With both features off the call returns 0 and writes neither output, so the 77s stay; 1
    // means that a clock and frequency were filled in.
    EXPECT_EQ(smu_cmn_display_clock_request(smu, &q, "t", &clk, &mhz), 0);
    EXPECT_EQ(clk, 77u);
    EXPECT_EQ(mhz, 77u);
    // Each feature is tried alone, to show that either one is enough.
    for (const u64 on : {dcefclk, uclk}) {
      smu->smu_feature.enabled = on;
      const struct {
        u32 type, khz, clk, mhz;
      } rows[] = {
          {zeduve_pp_disp_clock, 600000, SMU_DISPCLK, 600}, {zeduve_pp_dcef_clock, 800999, SMU_DCEFCLK, 800},
          {zeduve_pp_pixel_clock, 148500, SMU_PIXCLK, 148}, {zeduve_pp_phy_clock, 540000, SMU_PHYCLK, 540},
          {zeduve_pp_mem_clock, 1999999, SMU_UCLK, 1999},
      };
      // The division by 1000 rounds down: 800999 kHz gives 800 and 1999999 kHz gives 1999.
      for (const auto& r : rows) {
        q = {r.type, r.khz};
        EXPECT_EQ(smu_cmn_display_clock_request(smu, &q, "t", &clk, &mhz), 1) << r.type;
        EXPECT_EQ(clk, r.clk) << r.type;
        EXPECT_EQ(mhz, r.mhz) << r.type;
      }
      // The line count is taken in each round, so the refusal printed in the first is not counted
      // again in the second.
      const size_t from = b.board.machine->board_lines().size();
      q = {zeduve_pp_sys_clock, 100000};
      EXPECT_EQ(smu_cmn_display_clock_request(smu, &q, "t", &clk, &mhz), -EINVAL);
      EXPECT_EQ(b.smu_lines(from), (std::vector<std::string>{"zeduve: [t] Invalid Clock Type!"}));
    }
  });
}

// Releasing the SMC file clears the firmware list's entry only when it
// still points at that file.
TEST(SmuCmn, releasing_the_smc_file_clears_only_its_own_firmware_entry) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    b.board.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/cmn_test_smc.bin", std::string(64, 'x'));
    zeduve_firmware_info* u = &adev->firmware.ucode[ZEDUVE_UCODE_ID_SMC];
    for (const bool own : {false, true}) {
      const firmware* file = nullptr;
      ASSERT_EQ(request_firmware(&file, "zeduve/cmn_test_smc.bin", nullptr), 0);
      // The file held so far is released before its pointer is replaced. In the second round it is
      // already null, cleared by the call under test.
      release_firmware(adev->pm.fw);
      adev->pm.fw = file;
      adev->pm.fw_version = 0x123;
      // A stand-alone record whose address alone matters: the entry must still point at it
      // afterwards.
      firmware other{};
      u->fw = own ? file : &other;
      smu_cmn_fini_microcode(smu);
      EXPECT_EQ(adev->pm.fw, nullptr);
      EXPECT_EQ(adev->pm.fw_version, 0u);
      EXPECT_EQ(u->fw, own ? nullptr : &other) << own;
      // The entry is emptied before `other` goes out of scope with this round.
      u->fw = nullptr;
    }
  });
}

// The audio function is PCI function 1 of the GPU's bus: absent counts as
// enabled, present counts only while its enable count is above 0.
TEST(SmuCmn, audio_function_counts_when_absent_or_enabled) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context*) {
    pci_bus* bus = adev->pdev->bus;
    ASSERT_NE(bus, nullptr);
    // Function 1 must be missing to begin with, or the next check would not cover the absent case.
    ASSERT_EQ(pci_get_domain_bus_and_slot(0, bus->number, 1), nullptr);
    EXPECT_TRUE(smu_cmn_is_audio_func_enabled(adev));
    // A device on the stack, linked by hand at the head of the bus's list with just the fields set
    // here; devfn 1 is slot 0, function 1.
    pci_dev audio{};
    audio.bus = bus;
    audio.devfn = 1;
    audio.bus_next = bus->devices_first;
    bus->devices_first = &audio;
    for (const auto& [count, on] : {std::pair{0u, false}, std::pair{1u, true}, std::pair{2u, true}}) {
      audio.enable_cnt = count;
      EXPECT_EQ(smu_cmn_is_audio_func_enabled(adev), on) << count;
    }
    // The device is unlinked before it goes out of scope, as the bus would otherwise keep a
    // pointer to a dead stack object.
    bus->devices_first = audio.bus_next;
  });
}

}  // namespace cmn_test
