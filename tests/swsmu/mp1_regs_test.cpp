// The MP1 literals as the description gives them (copied from that text,
// not from the header), and the mailbox under the model's strict mode.
#include <gtest/gtest.h>

#include "tests/swsmu/swsmu_fixture.h"

namespace mp1_regs_test {

using namespace swt;

TEST(SmuMp1Regs, pins_every_literal) {
  // `header` is the value the code is built with and `text` is a number typed in here. Keeping
  // them apart is the point of the test: taking `text` from the header would make each comparison
  // true by itself.
  struct Pin {
    uint32_t header, text;
    const char* what;
  } pins[] = {
      {regs::mmMP1_SMN_C2PMSG_66, 0x282, "message register"},
      {regs::mmMP1_SMN_C2PMSG_82, 0x292, "argument register"},
      {regs::mmMP1_SMN_C2PMSG_90, 0x29a, "response register"},
      {regs::smnMP1_FIRMWARE_FLAGS, 0x3B10024, "firmware flags"},
      {regs::smnMP1_SRAM, 0x3C00000, "SRAM of the direct upload"},
      {regs::smnMP1_PUB_CTRL, 0x3B10B14, "public control register"},
      {regs::SMU_RESP_OK, 1, "done"},
      {regs::SMU_RESP_DEBUG_END, 0xFB, "debugging ended"},
      {regs::SMU_RESP_BUSY_OTHER, 0xFC, "busy"},
      {regs::SMU_RESP_PREREQ, 0xFD, "prerequisites"},
      {regs::SMU_RESP_CMD_UNKNOWN, 0xFE, "not recognised"},
      {regs::SMU_RESP_FAIL, 0xFF, "failed"},
      {sim::kPspFwTypeSmc, 18, "PSP firmware type of the SMC image"},
  };
  for (const Pin& p : pins) EXPECT_EQ(p.header, p.text) << p.what;
  // Generic numbers the description names.
  EXPECT_EQ(u32(SMU_MSG_GetEnabledSmuFeaturesHigh), 13u);
  EXPECT_EQ(u32(SMU_MSG_PrepareMp1ForShutdown), 82u);
  EXPECT_EQ(u32(SMU_MSG_GetDpmFreqByIndex), 38u);
  EXPECT_EQ(u32(SMU_MSG_spare), 146u);
  EXPECT_EQ(u32(SMU_OD_VDDGFX_OFFSET), 22u);
  EXPECT_EQ(u32(SMU_TABLE_I2C_COMMANDS), 12u);
  EXPECT_EQ(u32(SMU_FEATURE_BACO_BIT), 42u);
}

TEST(SmuMp1Regs, mailbox_registers_are_named_on_a_strict_board) {
  SmuBoard b;
  // Strict mode is switched on before the run, so it also covers the register accesses made by
  // init_sw.
  b.board.gpu->set_strict(true);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    u32 v = 0;
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetDriverIfVersion, &v), 0);
    EXPECT_EQ(v, b.mp1.if_version);
    // The DPM level tables: level 0xFF answers count - 1, min, max and DC max.
    b.mp1.dpm[3] = {{300, 600, 900}, 700};
    // The parameter carries the clock number in its upper 16 bits and the level in the lower ones,
    // so 3u << 16 | 1 asks for level 1 of clock 3 and gets 600. Level 0xFF is a query for the
    // highest index: three levels answer 2.
    const u32 q[][3] = {{SMU_MSG_GetDpmFreqByIndex, 3u << 16 | 0xFF, 2},
                        {SMU_MSG_GetDpmFreqByIndex, 3u << 16 | 1, 600},
                        {SMU_MSG_GetMinDpmFreq, 3u << 16, 300},
                        {SMU_MSG_GetMaxDpmFreq, 3u << 16, 900},
                        {SMU_MSG_GetDcModeMaxDpmFreq, 3u << 16, 700}};
    for (const auto& c : q) {
      EXPECT_EQ(smu_cmn_send_smc_msg_with_param(smu, c[0], c[1], &v), 0);
      EXPECT_EQ(v, c[2]) << c[0];
    }
    // The levels are 0 to 2, so 3 is the first one past the end and the model answers with a
    // failure.
    EXPECT_EQ(smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetDpmFreqByIndex, 3u << 16 | 3, &v), -EIO);
    b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
    // The limit is set by one message and read back by another, so the value passes through the
    // argument register in both directions.
    EXPECT_EQ(smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetPptLimit, 180, nullptr), 0);
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetPptLimit, &v), 0);
    EXPECT_EQ(v, 180u);
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

}  // namespace mp1_regs_test
