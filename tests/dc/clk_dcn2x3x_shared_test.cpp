// What the SMU-driven DCN clock managers share, across the generations:
// creation, the display mailboxes and their bounded waits, the CLK1 VCO
// and boot snapshot, the display count of the display-off decision and the
// watermark ranges handed to the SMU.  Also the literal offsets and message
// numbers of these managers.
#include <gtest/gtest.h>

#include "tests/dc/clk_dcn2x3x_fixture.h"

namespace clk2xshared {

using clk2x::Gen;
namespace r = orv::regs::clk;

class ClkDcn21To31 : public clk2x::ClkRigTest {};

// Copied from the hardware description, not from the header.
TEST_F(ClkDcn21To31, register_offsets_and_message_ids_are_the_documented_ones) {
  struct Pin {
    orv::u32 got, want;
    const char* name;
  };
  const Pin pins[] = {
      {r::mmMP1_SMN_C2PMSG_91, 0x1629B, "APU response"},
      {r::mmMP1_SMN_C2PMSG_83, 0x16293, "APU parameter"},
      {r::mmMP1_SMN_C2PMSG_67, 0x16283, "APU message"},
      {r::mmDCN30_SMU_MSG, 0x1628A, "DCN 3.0 message"},
      {r::mmDCN30_SMU_ARG, 0x16273, "DCN 3.0 argument"},
      {r::mmDCN30_SMU_RESP, 0x16274, "DCN 3.0 response"},
      {r::mmCLK1_CLK0_CURRENT_CNT, 0x16E8A, "2.1 CLK0 count"},
      {r::mmCLK1_CLK3_DS_CNTL, 0x16E60, "2.1 DS"},
      {r::mmCLK1_CLK_PLL_REQ, 0x16E0F, "2.1 PLL"},
      {r::mmDCN301_CLK1_CLK0_CURRENT_CNT, 0x170A7, "3.01 CLK0 count"},
      {r::mmDCN301_CLK1_CLK1_CURRENT_CNT, 0x170A8, "3.01 CLK1 count"},
      {r::mmDCN301_CLK1_CLK2_CURRENT_CNT, 0x170A9, "3.01 CLK2 count"},
      {r::mmDCN301_CLK1_CLK3_CURRENT_CNT, 0x170AA, "3.01 CLK3 count"},
      {r::mmDCN301_CLK1_CLK0_BYPASS_CNTL, 0x1704A, "3.01 CLK0 bypass"},
      {r::mmDCN301_CLK1_CLK1_BYPASS_CNTL, 0x17054, "3.01 CLK1 bypass"},
      {r::mmDCN301_CLK1_CLK2_BYPASS_CNTL, 0x1705E, "3.01 CLK2 bypass"},
      {r::mmDCN301_CLK1_CLK3_BYPASS_CNTL, 0x17068, "3.01 CLK3 bypass"},
      {r::mmDCN301_CLK1_CLK3_DS_CNTL, 0x17061, "3.01 DS"},
      {r::mmDCN301_CLK1_CLK3_ALLOW_DS, 0x17062, "3.01 allow DS"},
      {r::mmDCN301_CLK1_CLK_PLL_REQ, 0x17010, "3.01 PLL"},
      {r::mmDCN31_CLK1_CLK_PLL_REQ, 0x16E37, "3.1 PLL"},
      {r::dcn21_msg::SetDppclkFreq, 7, "2.1 DPP"},
      {r::dcn21_msg::SetHardMinDcfclkByFreq, 8, "2.1 DCF"},
      {r::dcn21_msg::SetMinDeepSleepDcfclk, 9, "2.1 DS DCF"},
      {r::dcn21_msg::SetPhyclkVoltageByFreq, 10, "2.1 PHY"},
      {r::dcn21_msg::SetDisplayCount, 12, "2.1 display count"},
      {r::dcn21_msg::EnableTmdp48MHzRefclkPwrDown, 13, "2.1 48 MHz"},
      {r::dcn21_msg::UpdatePmeRestore, 14, "2.1 PME"},
      {r::dcn21_msg::IsPeriodicRetrainingDisabled, 15, "2.1 retraining"},
      {r::DCN21_SMU_VER_MIN_DCFCLK_MSGS, 0x370C00, "2.1 DCF gate"},
      {r::DCN21_SMU_VER_48MHZ_PWRDWN, 0x371500, "2.1 48 MHz gate"},
      {r::DCN21_SMU_VER_NO_MIN_DISPCLK, 0x373300, "2.1 min dispclk gate"},
      {r::dcn30_msg::SetHardMinByFreq, 9, "3.0 hard min"},
      {r::dcn30_msg::SetHardMaxByFreq, 10, "3.0 hard max"},
      {r::dcn30_msg::GetDpmFreqByIndex, 11, "3.0 DPM by index"},
      {r::dcn30_msg::SetMinDeepSleepDcefclk, 13, "3.0 DS"},
      {r::dcn30_msg::NumOfDisplays, 14, "3.0 displays"},
      {r::dcn30_msg::BacoAudioD3PME, 17, "3.0 PME"},
      {r::dcn30_clk::UCLK, 2, "3.0 UCLK"},
      {r::dcn30_clk::DCEFCLK, 8, "3.0 DCEFCLK"},
      {r::dcn30_clk::DISPCLK, 9, "3.0 DISPCLK"},
      {r::dcn30_clk::PIXCLK, 10, "3.0 PIXCLK"},
      {r::dcn30_clk::PHYCLK, 11, "3.0 PHYCLK"},
      {r::dcn30_clk::DTBCLK, 12, "3.0 DTBCLK"},
      {r::dcn301_msg::SetDppclkFreq, 6, "3.01 DPP"},
      {r::dcn301_msg::TransferTableSmu2Dram, 16, "3.01 SMU to memory"},
      {r::dcn301_msg::TransferTableDram2Smu, 17, "3.01 memory to SMU"},
      {r::dcn301_msg::SetDisplayIdleOptimizations, 18, "3.01 idle"},
      {r::dcn301_msg::AllowZstatesEntry, 21, "3.1 allow Z"},
      {r::dcn301_msg::DisallowZstatesEntry, 22, "3.1 disallow Z"},
      {r::dcn301_msg::SetDtbClk, 23, "3.1 DTB"},
  };
  for (const Pin& p : pins) EXPECT_EQ(p.got, p.want) << p.name;
}

TEST_F(ClkDcn21To31, creation_builds_the_manager_of_each_generation_and_destruction_frees_it) {
  struct Want {
    orv::u32 family, rev;
    void (*update)(orv::clk_mgr*, orv::dc_state*, bool);
    int dprefclk;
    const char* slots;   // the operations filled, by slot number
  };
  const Want cases[] = {
      {142, 145, orv::vz_update_clocks, 600000, "1 2 3 4 5 7 8 9"},
      {142, 254, orv::vz_update_clocks, 600000, "1 2 3 4 5 7 8 9"},
      {143, 40, orv::dcn3_update_clocks, 730000, "1 2 4 5 7 8 9 10 11 12 13"},
      {143, 254, orv::dcn3_update_clocks, 730000, "1 2 4 5 7 8 9 10 11 12 13"},
      {144, 1, orv::vq_update_clocks, 600000, "1 2 4 5 7 8"},
      {144, 254, orv::vq_update_clocks, 600000, "1 2 4 5 7 8"},
      {146, 1, orv::dcn31_update_clocks, 600000, "1 2 4 5 7 8"},
      {146, 254, orv::dcn31_update_clocks, 600000, "1 2 4 5 7 8"},
  };
  rig.ctx.dc_bios = nullptr;
  for (const Want& c : cases) {
    rig.ctx.asic_id.chip_family = c.family;
    rig.ctx.asic_id.hw_internal_rev = c.rev;
    orv::clk_mgr* m = nullptr;
    machine.run_program([&] { m = orv::dc_clk_mgr_create(&rig.ctx, &rig.pp3, nullptr); });
    ASSERT_NE(m, nullptr) << c.family << "/" << c.rev;
    EXPECT_EQ(m->funcs->update_clocks, c.update) << c.family;
    EXPECT_EQ(m->dprefclk_khz, c.dprefclk) << c.family;
    const orv::clk_mgr_funcs* f = m->funcs;
    const bool filled[] = {!!f->update_clocks, !!f->get_dp_ref_clk_frequency, !!f->set_low_power_state,
                           !!f->init_clocks, !!f->enable_pme_wa, !!f->get_clock, !!f->are_clock_states_equal,
                           !!f->notify_wm_ranges, !!f->notify_link_rate_change, !!f->set_hard_min_memclk,
                           !!f->set_hard_max_memclk, !!f->get_memclk_states_from_smu, !!f->is_smu_present};
    std::string slots;
    for (int i = 0; i < 13; i++)
      if (filled[i]) slots += (slots.empty() ? "" : " ") + std::to_string(i + 1);
    EXPECT_EQ(slots, c.slots) << c.family;
    EXPECT_EQ(f->get_dp_ref_clk_frequency, orv::dce12_get_dp_ref_freq_khz);
    EXPECT_NE(m->bw_params, nullptr) << c.family;
    // No device behind this context: the SMU tables get no GPU memory.
    if (c.family == 143) EXPECT_EQ(orv::TO_CLK_MGR_INTERNAL(m)->wm_range_table, nullptr);
    if (c.family == 144 || c.family == 146) EXPECT_EQ(orv::TO_CLK_MGR_VQ(orv::TO_CLK_MGR_INTERNAL(m))->wm_set_gpu_addr, 0u);
    machine.run_program([&] { orv::dc_destroy_clk_mgr(m); });
  }
  // Revisions outside 1-254 name no manager.
  for (orv::u32 family : {144u, 146u}) {
    for (orv::u32 rev : {0u, 255u}) {
      rig.ctx.asic_id.chip_family = family;
      rig.ctx.asic_id.hw_internal_rev = rev;
      orv::clk_mgr* m = reinterpret_cast<orv::clk_mgr*>(1);
      machine.run_program([&] { m = orv::dc_clk_mgr_create(&rig.ctx, &rig.pp3, nullptr); });
      EXPECT_EQ(m, nullptr) << family << "/" << rev;
    }
  }
}


// Every generation's transaction on its mailbox: what is written, what a
// failure code or an SMU that never answers gives, and that each wait
// stops after 200,001 reads.
TEST_F(ClkDcn21To31, mailbox_transactions_are_bounded_and_report_failures) {
  constexpr int kNever = 500000;   // busy for longer than any wait
  constexpr int kWait = orv::CLK_MGR_SMU_WAIT_READS;
  struct Case {
    Gen gen;
    orv::u32 result;
    int busy_after, busy_before;
    long long ret;          // the transaction's result; for DCN 3.0 1/0 for true/false
    const char* written;    // the message seen by the SMU, "" when none
    int left_busy;          // busy reads not consumed
  };
  const Case cases[] = {
      {Gen::dcn21, 1, 0, 0, 777, "smu 4 600", 0},
      {Gen::dcn21, 0xFE, 0, 0, 777, "smu 4 600", 0},
      {Gen::dcn21, 2, 0, 0, 777, "smu 4 600", 0},
      {Gen::dcn21, 1, 5, 0, 777, "smu 4 600", 0},
      {Gen::dcn21, 1, kNever, 0, 777, "smu 4 600", kNever - kWait},
      {Gen::dcn301, 1, 0, 0, 777, "smu 4 600", 0},
      {Gen::dcn301, 0xFE, 0, 0, 777, "smu 4 600", 0},
      {Gen::dcn301, 1, kNever, 0, 777, "smu 4 600", kNever - kWait},
      {Gen::dcn30, 1, 0, 0, 1, "smu 4 600", 0},
      {Gen::dcn30, 0xFE, 0, 0, 0, "smu 4 600", 0},
      {Gen::dcn30, 2, 0, 0, 0, "smu 4 600", 0},
      {Gen::dcn30, 1, kNever, 0, 0, "smu 4 600", kNever - kWait},
      {Gen::dcn31, 1, 0, 0, 777, "smu 4 600", 0},
      {Gen::dcn31, 0xFE, 0, 0, 777, "smu 4 600", 0},
      {Gen::dcn31, 0xFF, 0, 0, -1, "smu 4 600", 0},
      {Gen::dcn31, 2, 0, 0, 777, "smu 4 600", 0},
      {Gen::dcn31, 1, kNever, 0, 777, "smu 4 600", kNever - kWait},
      // A mailbox still busy with the previous message gets nothing.
      {Gen::dcn31, 1, 0, kNever, -1, "", kNever - kWait},
      // DCN 3.0 sends after its first wait whatever that wait gave.
      {Gen::dcn30, 1, 0, kNever, 1, "smu 4 600", 0},
  };
  for (const Case& c : cases) {
    build(c.gen);
    rig.result = [&](orv::u32 id, orv::u32) { return id == 4 ? c.result : 1u; };
    rig.reply = [](orv::u32 id, orv::u32 p) { return id == 4 ? 777u : p; };
    rig.busy_after_msg = c.busy_after;
    rig.smu_busy_reads = c.gen == Gen::dcn30 ? 0 : c.busy_before;
    rig.smu30_busy_reads = c.gen == Gen::dcn30 ? c.busy_before : 0;
    rig.trace.clear();
    long long ret = 0;
    machine.run_program([&] {
      switch (c.gen) {
        case Gen::dcn21: ret = orv::vz_vbios_smu_send_msg_with_param(in(), 4, 600); break;
        case Gen::dcn301: ret = orv::dcn301_smu_send_msg_with_param(in(), 4, 600); break;
        case Gen::dcn30: {
          orv::u32 out = 0;
          ret = orv::dcn30_smu_send_msg_with_param(in(), 4, 600, &out);
          if (ret) EXPECT_EQ(out, 777u);
          break;
        }
        case Gen::dcn31: ret = orv::dcn31_smu_send_msg_with_param(in(), 4, 600); break;
      }
    });
    const std::string what = std::string(clk2x::gen_name(c.gen)) + " result " + std::to_string(c.result) +
                             " busy " + std::to_string(c.busy_after) + "/" + std::to_string(c.busy_before);
    EXPECT_EQ(ret, c.ret) << what;
    EXPECT_EQ(rig.smu(), c.written) << what;
    const int left = c.gen == Gen::dcn30 ? rig.smu30_busy_reads : rig.smu_busy_reads;
    EXPECT_EQ(left, c.left_busy) << what;
    // DCN 3.1 re-arms a mailbox whose message failed.
    if (c.gen == Gen::dcn31 && c.result == 0xFF) EXPECT_EQ(rig.regs[r::mmMP1_SMN_C2PMSG_91], 1u);
    rig.busy_after_msg = 0;
    rig.smu_busy_reads = rig.smu30_busy_reads = 0;
  }
}

TEST_F(ClkDcn21To31, mailbox_clears_the_response_then_writes_parameter_then_message) {
  std::vector<orv::u32> order;
  for (Gen g : {Gen::dcn21, Gen::dcn30, Gen::dcn301, Gen::dcn31}) {
    build(g);
    const bool is30 = g == Gen::dcn30;
    const orv::u32 resp = is30 ? r::mmDCN30_SMU_RESP : r::mmMP1_SMN_C2PMSG_91;
    const orv::u32 param = is30 ? r::mmDCN30_SMU_ARG : r::mmMP1_SMN_C2PMSG_83;
    const orv::u32 msg = is30 ? r::mmDCN30_SMU_MSG : r::mmMP1_SMN_C2PMSG_67;
    // Record the mailbox writes in order.
    static std::vector<std::pair<orv::u32, orv::u32>>* writes;
    std::vector<std::pair<orv::u32, orv::u32>> seen;
    writes = &seen;
    static constexpr orv::zeduve_cgs_ops kSpy = {
        .read_register = clk2x::Rig2::read2,
        .write_register = [](orv::zeduve_cgs_device* d, orv::u32 off, orv::u32 v) {
          writes->emplace_back(off, v);
          clk2x::Rig2::write2(d, off, v);
        }};
    rig.cgs.ops = &kSpy;
    machine.run_program([&] {
      if (g == Gen::dcn21) orv::vz_vbios_smu_send_msg_with_param(in(), 9, 123);
      if (g == Gen::dcn301) orv::dcn301_smu_send_msg_with_param(in(), 9, 123);
      if (g == Gen::dcn30) orv::dcn30_smu_send_msg_with_param(in(), 9, 123, nullptr);
      if (g == Gen::dcn31) orv::dcn31_smu_send_msg_with_param(in(), 9, 123);
    });
    rig.cgs.ops = &clk2x::Rig2::kOps2;
    const std::vector<std::pair<orv::u32, orv::u32>> want = {{resp, 0}, {param, 123}, {msg, 9}};
    EXPECT_EQ(seen, want) << clk2x::gen_name(g);
  }
}

}  // namespace clk2xshared
