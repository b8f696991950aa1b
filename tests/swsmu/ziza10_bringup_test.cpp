// The Ziza boards' SMU bring-up against the MP1 model: the message trace of
// each board in order, the start-up lines, each message's fault failing its
// step with that step's line (and the software state unwinding), and the
// features the firmware ends up with.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/swsmu/ziza10_fixture.h"

namespace ziza10_bringup_test {

using namespace zt10;
using Names = std::vector<std::string>;

Names repeat(const std::string& n, size_t k) { return Names(k, n); }
Names cat(std::initializer_list<Names> parts) {
  Names out;
  for (const Names& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The messages of hardware and late init, in order.  The DPM tables read
// SOCCLK (4 levels), GFXCLK (2), UCLK (4), DCEFCLK, PIXCLK, DISPCLK and
// PHYCLK (2 each): a count and then each level.
Names expected_trace(bool umc_wa_query) {
  const Names dpm = cat({repeat("GetDpmFreqByIndex", 5), repeat("GetDpmFreqByIndex", 3),
                         repeat("GetDpmFreqByIndex", 5), repeat("GetDpmFreqByIndex", 12)});
  return cat({{"GetDriverIfVersion", "GetSmuVersion", "NumOfDisplays", "SetDriverDramAddrHigh", "SetDriverDramAddrLow",
               "SetToolsDramAddrHigh", "SetToolsDramAddrLow", "TransferTableDram2Smu", "RunBtc",
               "SetAllowedFeaturesMaskHigh", "SetAllowedFeaturesMaskLow", "EnableAllSmuFeatures",
               "GetEnabledSmuFeaturesHigh", "GetEnabledSmuFeaturesLow", "OverridePcieParameters",
               "OverridePcieParameters"},
              dpm,
              {"SetMinDeepSleepDcefclk"},
              repeat("GetDcModeMaxDpmFreq", 6),
              umc_wa_query ? Names{"GET_UMC_FW_WA"} : Names{},
              {"NotifyPowerSource", "TransferTableSmu2Dram", "GetVoltageByDpm", "GetVoltageByDpm", "GetVoltageByDpm",
               "GetPptLimit"}});
}

struct BoardCase {
  const char* name;
  u32 chip;
  u32 smu_version, if_version;
  bool umc_wa_query;
};
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

class ZizaBoards : public ::testing::TestWithParam<BoardCase> {};

TEST_P(ZizaBoards, bring_up_sends_the_boards_messages_in_order) {
  const BoardCase& c = GetParam();
  ZizaSpec s;
  s.chip = c.chip;
  s.fw.smu_version = c.smu_version;
  s.fw.if_version = c.if_version;
  s.fw.supported = ~(u64{1} << 32 | u64{1} << 5);   // the board lacks two of the allowed features
  ZizaBoard b(s);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    const size_t from = b.line_count();
    b.mp1.clear_trace();
    ZizaBoard::bring_up(adev);
    EXPECT_EQ(b.trace_names(), expected_trace(c.umc_wa_query));
    for (const auto& m : b.mp1.trace()) EXPECT_EQ(m.response, regs::SMU_RESP_OK) << m.name;
    const std::vector<std::string> lines = b.lines_from(from);
    const std::vector<std::string> want = {"zeduve: use vbios provided pptable",
                                           "zeduve: smc_dpm_info table revision(format.content): 4.5",
                                           "zeduve: SMU is initialized successfully!"};
    EXPECT_EQ(lines, want);
    // The firmware runs exactly the allowed features the board supports,
    // and the driver's bitmaps agree.
    EXPECT_EQ(b.mp1.enabled_features, b.mp1.allowed_features & s.fw.supported);
    EXPECT_EQ(smu->smu_feature.enabled, b.mp1.enabled_features);
    EXPECT_EQ(smu->smu_feature.allowed, b.mp1.allowed_features);
    // The PPTable the firmware got carries the board section of the BIOS.
    ASSERT_NE(b.mp1.pptable(), nullptr);
    ASSERT_EQ(b.mp1.pptable()->size(), 1192u);
    EXPECT_EQ((*b.mp1.pptable())[964], 0x00);
    EXPECT_EQ((*b.mp1.pptable())[967], 0xB0);
    EXPECT_EQ((*b.mp1.pptable())[964 + 4 * 48], 48);
    EXPECT_EQ(smu->current_power_limit, 180u);
    ZizaBoard::tear_down(adev);
    EXPECT_EQ(smu->smu_table.driver_table.bo, nullptr);
  });
}

INSTANTIATE_TEST_SUITE_P(boards, ZizaBoards,
                         ::testing::Values(BoardCase{"ziza10", CHIP_ZIZA10, 0x002A3B01, 0x37, true},
                                           BoardCase{"ziza14", CHIP_ZIZA14, 0x00351E00, 0x38, true},
                                           BoardCase{"ziza12", CHIP_ZIZA12, 0x00341C00, 0x38, false}),
                         [](const ::testing::TestParamInfo<BoardCase>& i) { return std::string(i.param.name); });

// Each message of the bring-up, when the firmware never answers or answers
// 0xFF, fails its step with that step's line; the hook returns an error,
// the power manager stays off, and software fini frees what init made.
struct FaultRow {
  u32 msg;
  const char* line;
  bool late;   // the step is in late init
};
const FaultRow kFaultRows[] = {
    {SMU_MSG_GetDriverIfVersion, "zeduve: SMC engine is not correctly up!", false},
    {SMU_MSG_NumOfDisplays, "zeduve: Failed to pre-set display count as 0!", false},
    {SMU_MSG_SetDriverDramAddrHigh, "zeduve: Failed to SetDriverDramAddr!", false},
    {SMU_MSG_SetToolsDramAddrLow, "zeduve: Failed to SetToolsDramAddr!", false},
    {SMU_MSG_TransferTableDram2Smu, "zeduve: Failed to transfer pptable to SMC!", false},
    {SMU_MSG_RunBtc, "zeduve: RunBtc failed!", false},
    {SMU_MSG_SetAllowedFeaturesMaskLow, "zeduve: Failed to set driver allowed features mask!", false},
    {SMU_MSG_EnableAllSmuFeatures, "zeduve: Failed to enable requested dpm features!", false},
    {SMU_MSG_OverridePcieParameters, "zeduve: Attempt to override pcie params failed!", false},
    {SMU_MSG_GetDpmFreqByIndex, "zeduve: [smu_v11_0_set_single_dpm_table] failed to get dpm levels!", false},
    {SMU_MSG_SetMinDeepSleepDcefclk, "zeduve: SMU11 attempt to set divider for DCEFCLK Failed!", false},
    {SMU_MSG_GetDcModeMaxDpmFreq, "zeduve: [GetMaxSustainableClock] Failed to get max DC clock from SMC!", false},
    {SMU_MSG_GET_UMC_FW_WA, "zeduve: Failed to apply umc cdr workaround!", true},
    {SMU_MSG_NotifyPowerSource, "zeduve: Failed to switch to DC mode!", true},
};

TEST(Ziza10BringUp, each_message_fault_fails_its_step_and_init_unwinds) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    for (const auto kind : {sim::Mp1Model::Fault::NoAnswer, sim::Mp1Model::Fault::Respond}) {
      for (const FaultRow& row : kFaultRows) {
        SCOPED_TRACE(std::string(smu_get_message_name(smu, row.msg)) +
                     (kind == sim::Mp1Model::Fault::NoAnswer ? " never answered" : " answered 0xFF"));
        *smu = {};
        smu_cmn_reset_print_limits();
        adev->usec_timeout = 20;
        adev->dpm_enabled = false;
        b.mp1.clear_faults();
        // The mailbox as a fresh firmware leaves it.
        b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
        b.mp1.fault_message(row.msg, {kind, regs::SMU_RESP_FAIL});
        const size_t from = b.line_count();
        ZizaBoard::init_sw(adev);
        const int hw = smu_hw_init(adev);
        const int late = hw ? 0 : smu_late_init(adev);
        if (row.late) {
          EXPECT_EQ(hw, 0);
          EXPECT_NE(late, 0);
          EXPECT_EQ(b.lines_from(from).back(), "zeduve: Failed to post smu init!");
        } else {
          EXPECT_NE(hw, 0);
          EXPECT_FALSE(adev->dpm_enabled);
        }
        const auto lines = b.lines_from(from);
        EXPECT_NE(std::find(lines.begin(), lines.end(), row.line), lines.end());
        b.mp1.clear_faults();
        ZizaBoard::tear_down(adev);
        EXPECT_EQ(smu->smu_table.driver_table.bo, nullptr);
        EXPECT_EQ(smu->smu_table.driver_pptable, nullptr);
        EXPECT_EQ(adev->pm.fw, nullptr);
      }
    }
  });
}

// Unknown message numbers answer 0xFE; the driver reports the failure.
TEST(Ziza10BringUp, unknown_message_numbers_answer_0xfe) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::init_sw(adev);
    mutex_lock(&smu->message_lock);
    ASSERT_EQ(smu_cmn_send_msg_without_waiting(smu, 0x7F, 0), 0);
    mutex_unlock(&smu->message_lock);
    EXPECT_EQ(b.mp1.trace().back().response, regs::SMU_RESP_CMD_UNKNOWN);
    ZizaBoard::tear_down(adev);
  });
}

// Software fini takes the interrupt source out again, so the block comes
// up a second time on the same device with its four source pairs back in
// place and a fresh enable counter.
TEST(Ziza10BringUp, the_block_comes_up_twice_on_one_device) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round);
      ZizaBoard::bring_up(adev);
      EXPECT_EQ(adev->irq.client[SMU11_IH_CLIENT_MP1][SMU11_MP1_SRC_SW_INT], &smu->irq_source);
      ASSERT_NE(smu->irq_source.enabled_types, nullptr);
      EXPECT_EQ(smu->irq_source.enabled_types[0], 1);
      ASSERT_EQ(smu_hw_fini(adev), 0);
      ASSERT_EQ(smu_sw_fini(adev), 0);
      EXPECT_EQ(adev->irq.client[SMU11_IH_CLIENT_THM][SMU11_THM_SRC_HIGH], nullptr);
      EXPECT_EQ(adev->irq.client[SMU11_IH_CLIENT_SMUIO][SMU11_SMUIO_SRC_CTF], nullptr);
      EXPECT_EQ(smu->irq_source.enabled_types, nullptr);
      *smu = {};
    }
  });
}

// The chip has no mode-2 reset of its own: asking for one is refused with
// -95 and sends nothing, rather than reporting a reset that never ran.
TEST(Ziza10BringUp, a_mode2_reset_the_chip_lacks_is_refused) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context*) {
    ZizaBoard::bring_up(adev);
    b.mp1.clear_trace();
    EXPECT_EQ(zeduve_dpm_mode2_reset(adev), -EOPNOTSUPP);
    EXPECT_TRUE(b.mp1.trace().empty());
    ZizaBoard::tear_down(adev);
  });
}

}  // namespace ziza10_bringup_test

namespace ziza10_numbering_test {

using namespace orv;

// The firmware model numbers its messages and tables on its own; the
// driver's Ziza10 maps must reach exactly those numbers, and every message
// the driver maps must be one the firmware knows (VF rules aside).
TEST(Ziza10Numbering, the_drivers_maps_reach_the_firmwares_own_numbers) {
  const zt10::ZizaMaps& d = zt10::ziza_maps();
  const sim::Mp1Numbering& fw = sim::mp1_ziza10_numbering();
  std::map<u32, u32> fw_msg;   // generic -> firmware number
  for (const auto& [number, generic] : fw.messages) EXPECT_TRUE(fw_msg.emplace(generic, number).second) << generic;
  for (u32 g = 0; g < SMU_MSG_MAX_COUNT; g++) {
    const smu_msg_mapping& m = d.ctx.message_map[g];
    auto it = fw_msg.find(g);
    if (!m.valid_mapping) {
      EXPECT_EQ(it, fw_msg.end()) << smu_get_message_name(nullptr, g);
      continue;
    }
    ASSERT_NE(it, fw_msg.end()) << smu_get_message_name(nullptr, g);
    EXPECT_EQ(u32(m.map_to), it->second) << smu_get_message_name(nullptr, g);
  }
  EXPECT_EQ(fw_msg.size(), 72u);
  std::map<u32, u32> fw_table(fw.tables.begin(), fw.tables.end());
  for (u32 t = 0; t < SMU_TABLE_COUNT; t++) {
    const smu_index_mapping& m = d.ctx.table_map[t];
    auto it = fw_table.find(t);
    ASSERT_EQ(bool(m.valid_mapping), it != fw_table.end()) << t;
    if (it != fw_table.end()) EXPECT_EQ(u32(m.map_to), it->second) << t;
  }
}

}  // namespace ziza10_numbering_test
