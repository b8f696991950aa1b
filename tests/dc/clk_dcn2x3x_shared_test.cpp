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

// Adds nothing to ClkRigTest; the separate name only groups the cross-generation tests. Each test
// gets its own Rig2, and TearDown destroys the manager that the last build() left in mgr.
class ClkDcn21To31 : public clk2x::ClkRigTest {};

// Copied from the hardware description, not from the header.
TEST_F(ClkDcn21To31, register_offsets_and_message_ids_are_the_documented_ones) {
  // One constant as the header defines it (got) beside the literal it must equal (want). The
  // literals stay written out: taking want from the header would make the comparison pass whatever
  // the header says.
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
  // EXPECT rather than ASSERT, so one run reports each wrong constant, and the name tells which it
  // was.
  for (const Pin& p : pins) EXPECT_EQ(p.got, p.want) << p.name;
}

// This test goes through dc_clk_mgr_create, which picks the generation from chip_family and
// hw_internal_rev, instead of the rig's build(), which calls a chosen constructor directly.
TEST_F(ClkDcn21To31, creation_builds_the_manager_of_each_generation_and_destruction_frees_it) {
  struct Want {
    orv::u32 family, rev;
    void (*update)(orv::clk_mgr*, orv::dc_state*, bool);
    int dprefclk;
    // A slot number is the position in filled[] below, counted from 1. For family 146, "1 2 4 5 7
    // 8" therefore means that set_low_power_state (3), get_clock (6) and everything from
    // notify_link_rate_change (9) on are null.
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
  // Rig2 attaches a video BIOS with integrated information. It is detached here for both loops, so
  // creation has to produce a manager, and non-null bw_params, without one.
  rig.ctx.dc_bios = nullptr;
  for (const Want& c : cases) {
    rig.ctx.asic_id.chip_family = c.family;
    rig.ctx.asic_id.hw_internal_rev = c.rev;
    orv::clk_mgr* m = nullptr;
    // The manager is kept in a local and not in mgr, so TearDown does not know it; the loop has to
    // destroy it itself before the next case.
    machine.run_program([&] { m = orv::dc_clk_mgr_create(&rig.ctx, &rig.pp3, nullptr); });
    ASSERT_NE(m, nullptr) << c.family << "/" << c.rev;
    EXPECT_EQ(m->funcs->update_clocks, c.update) << c.family;
    EXPECT_EQ(m->dprefclk_khz, c.dprefclk) << c.family;
    const orv::clk_mgr_funcs* f = m->funcs;
    // The order of this list defines the slot numbers used in the table above. A new operation
    // belongs at the end, together with the loop bound of 13, or the slot strings shift.
    const bool filled[] = {!!f->update_clocks, !!f->get_dp_ref_clk_frequency, !!f->set_low_power_state,
                           !!f->init_clocks, !!f->enable_pme_wa, !!f->get_clock, !!f->are_clock_states_equal,
                           !!f->notify_wm_ranges, !!f->notify_link_rate_change, !!f->set_hard_min_memclk,
                           !!f->set_hard_max_memclk, !!f->get_memclk_states_from_smu, !!f->is_smu_present};
    std::string slots;
    for (int i = 0; i < 13; i++)
      if (filled[i]) slots += (slots.empty() ? "" : " ") + std::to_string(i + 1);
    // Comparing the whole string catches an operation that is filled but should be null as well as
    // one that is missing.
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
      // Starts as a non-null dummy that is not dereferenced, so the null check below passes only
      // if creation really returned null.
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
  // Works with kWait to show that a wait is bounded: a wait that gives up leaves kNever - kWait
  // busy reads in the rig's counter. With a bound of 200,001 reads that is 299,999. An unbounded
  // wait would run the counter down to 0.
  constexpr int kNever = 500000;   // busy for longer than any wait
  constexpr int kWait = orv::CLK_MGR_SMU_WAIT_READS;
  struct Case {
    Gen gen;
    orv::u32 result;
    // busy_after is loaded into the busy counter by write2 when the message register is written,
    // so it delays the answer. busy_before is put in the counter ahead of the call, so it looks
    // like an earlier message still in progress.
    int busy_after, busy_before;
    long long ret;          // the transaction's result; for DCN 3.0 1/0 for true/false
    const char* written;    // the message seen by the SMU, "" when none
    int left_busy;          // busy reads not consumed
  };
  // The APU rows return the parameter register (777) even for codes 0xFE and 2 or after a timeout;
  // in this table -1 comes only from DCN 3.1, for code 0xFF or a mailbox that was busy beforehand.
  // The last row ends with 0 busy reads although its first wait times out, because sending the
  // message makes write2 reload the counter with busy_after, here 0. The DCN 3.1 row above it
  // sends nothing, so its leftover stays visible.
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
    // Building comes before the hooks and counters are set, because construction may itself talk
    // to the SMU. Its messages are then dropped from the trace, so that rig.smu() shows just the
    // transaction under test.
    build(c.gen);
    // Only message 4 gets the case's result and the reply 777. Other messages keep the default
    // answers, which matters because the next iteration's build() runs with these hooks still
    // installed.
    rig.result = [&](orv::u32 id, orv::u32) { return id == 4 ? c.result : 1u; };
    rig.reply = [](orv::u32 id, orv::u32 p) { return id == 4 ? 777u : p; };
    rig.busy_after_msg = c.busy_after;
    // The two mailboxes have separate busy counters: read2 consumes smu30_busy_reads on the DCN
    // 3.0 response register. Only the counter of the mailbox under test is loaded; the other is
    // held at 0.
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
          // Returns a bool and hands the reply back through out, unlike the other three, which
          // return the reply or -1. The reply is checked on success only, so nothing is required
          // of out after a failure.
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
    // What remains of the counter tells how many response reads the wait made. For an answer
    // delayed by 5 reads it must be 0, which shows that the wait went on until the SMU was ready.
    const int left = c.gen == Gen::dcn30 ? rig.smu30_busy_reads : rig.smu_busy_reads;
    EXPECT_EQ(left, c.left_busy) << what;
    // DCN 3.1 re-arms a mailbox whose message failed.
    if (c.gen == Gen::dcn31 && c.result == 0xFF) EXPECT_EQ(rig.regs[r::mmMP1_SMN_C2PMSG_91], 1u);
    // Without this reset, a case with kNever would make the SMU look stuck during the next
    // build(), and each message sent there would wait up to its bound.
    rig.busy_after_msg = 0;
    rig.smu_busy_reads = rig.smu30_busy_reads = 0;
  }
}

// The response must be cleared first because the register still holds the previous answer, 1 after
// a successful message; a wait for the new answer would accept that stale value at once. The
// message goes last because writing it is what makes the SMU read the parameter, as write2 models.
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
    // A fresh list for each generation. The spy reaches it through the static pointer, because
    // write_register is a plain function pointer and a lambda that captures cannot be converted to
    // one.
    std::vector<std::pair<orv::u32, orv::u32>> seen;
    writes = &seen;
    static constexpr orv::zeduve_cgs_ops kSpy = {
        .read_register = clk2x::Rig2::read2,
        .write_register = [](orv::zeduve_cgs_device* d, orv::u32 off, orv::u32 v) {
          writes->emplace_back(off, v);
          // Passing the write on keeps the simulated SMU answering. If it were only recorded, the
          // cleared response would stay 0 and the transaction would poll until its bound.
          clk2x::Rig2::write2(d, off, v);
        }};
    // Installed after build(), so construction's register writes are not recorded.
    rig.cgs.ops = &kSpy;
    machine.run_program([&] {
      if (g == Gen::dcn21) orv::vz_vbios_smu_send_msg_with_param(in(), 9, 123);
      if (g == Gen::dcn301) orv::dcn301_smu_send_msg_with_param(in(), 9, 123);
      if (g == Gen::dcn30) orv::dcn30_smu_send_msg_with_param(in(), 9, 123, nullptr);
      if (g == Gen::dcn31) orv::dcn31_smu_send_msg_with_param(in(), 9, 123);
    });
    // The normal hooks return before seen goes out of scope. Otherwise the next build() or the
    // teardown could write through a pointer to a destroyed vector.
    rig.cgs.ops = &clk2x::Rig2::kOps2;
    // The full sequence is compared, so an additional or repeated mailbox write fails as well as a
    // wrong order.
    const std::vector<std::pair<orv::u32, orv::u32>> want = {{resp, 0}, {param, 123}, {msg, 9}};
    EXPECT_EQ(seen, want) << clk2x::gen_name(g);
  }
}


// The display count that decides the display-off state, with each
// generation's rules.
TEST_F(ClkDcn21To31, display_off_count_follows_each_generations_rules) {
  // One stream at most, plus the state of the two links' DIGs (1 on, 0 off, -1 unknown), and the
  // count expected under each generation's rules.
  struct Case {
    orv::signal_type signal;   // NONE: no stream
    bool dpms_off;
    int dig0, dig1;
    int dcn21, dcn301, dcn31;
  };
  using S = orv::signal_type;
  // Two rows show how streams and DIGs combine. HDMI with one DIG on gives 1, not 2, so an HDMI
  // stream is not added on top of a running DIG. An eDP stream with one DIG on gives 1 under the
  // older rules but 2 on DCN 3.1, which adds the stream that is on to the DIG.
  const Case cases[] = {
      {S::SIGNAL_TYPE_NONE, false, 0, 0, 0, 0, 0},
      {S::SIGNAL_TYPE_HDMI_TYPE_A, false, 0, 0, 1, 1, 1},     // HDMI waiting for its link
      {S::SIGNAL_TYPE_DVI_SINGLE_LINK, true, 0, 0, 1, 1, 1},
      {S::SIGNAL_TYPE_DVI_DUAL_LINK, false, 0, 0, 1, 1, 1},
      {S::SIGNAL_TYPE_DISPLAY_PORT, false, 0, 0, 1, 0, 1},    // DP SST keeps DCN 2.1 up; DCN 3.1 counts it
      {S::SIGNAL_TYPE_DISPLAY_PORT, true, 0, 0, 1, 0, 0},
      {S::SIGNAL_TYPE_DISPLAY_PORT_MST, false, 0, 0, 0, 0, 1},
      {S::SIGNAL_TYPE_EDP, false, 0, 0, 0, 0, 1},
      {S::SIGNAL_TYPE_VIRTUAL, false, 0, 0, 0, 0, 0},
      {S::SIGNAL_TYPE_NONE, false, 1, 1, 2, 2, 2},            // two DIGs on
      {S::SIGNAL_TYPE_HDMI_TYPE_A, false, 1, 0, 1, 1, 1},
      {S::SIGNAL_TYPE_EDP, false, 1, 0, 1, 1, 2},
      {S::SIGNAL_TYPE_NONE, false, -1, -1, 0, 0, 0},          // encoders that cannot tell
  };
  // One manager serves all three rule sets, since the counting functions are called directly and
  // the rules come from the function and its options, not from the manager's generation.
  build(Gen::dcn31);
  for (const Case& c : cases) {
    // A new state for each case drops the stream of the case before, so SIGNAL_TYPE_NONE really
    // means no stream.
    rig.state = std::make_unique<orv::dc_state>();
    if (c.signal != S::SIGNAL_TYPE_NONE) rig.add_stream(0, c.signal, c.dpms_off);
    rig.dig[0] = c.dig0;
    rig.dig[1] = c.dig1;
    // DCN 2.1 and 3.01 share this function and differ by the option: with the flag set, a
    // DisplayPort SST stream counts as 1 even while its DIG is off and dpms_off is set.
    const int n21 = orv::clk_mgr_apu_get_active_display_cnt_wa(in(), &rig.dc, rig.state.get(),
                                                                {.dp_sst_keeps_mission_mode = true});
    const int n301 = orv::clk_mgr_apu_get_active_display_cnt_wa(in(), &rig.dc, rig.state.get(), {});
    const int n31 = orv::dcn31_get_active_display_cnt_wa(in(), &rig.dc, rig.state.get());
    EXPECT_EQ(n21, c.dcn21) << c.signal << " off " << c.dpms_off << " dig " << c.dig0 << c.dig1;
    EXPECT_EQ(n301, c.dcn301) << c.signal << " off " << c.dpms_off << " dig " << c.dig0 << c.dig1;
    EXPECT_EQ(n31, c.dcn31) << c.signal << " off " << c.dpms_off << " dig " << c.dig0 << c.dig1;
  }
}

// Watermark ranges from the bandwidth parameters: the DCF clock band of
// each row, a retraining row widening its predecessor, the ends spanning
// every clock.
TEST_F(ClkDcn21To31, watermark_ranges_cover_the_dcf_clock_bands_of_the_valid_rows) {
  struct Case {
    const char* name;
    bool valid[4];
    bool retraining_d;
    int sets;
    // The second pair, min_mem-max_mem, is the one that carries the DCF clock band;
    // min_clk-max_clk is the full 0-65535 in each expected row.
    const char* ranges;   // "inst type min_clk-max_clk min_mem-max_mem; ..."
  };
  // A band runs from the previous row's DCF clock plus 1 up to the row's own: with 400, 483 and
  // 602 MHz, row 1 covers 401-483 and row 2 covers 484-602. The first set then starts at 0 and the
  // last ends at 65535, so no clock falls outside. That is why row 3 ends at 65535 and not 738,
  // and why B alone, being both first and last, spans 0-65535.
  const Case cases[] = {
      {"all four", {true, true, true, true}, false, 4,
       "0 0 0-65535 0-400; 1 0 0-65535 401-483; 2 0 0-65535 484-602; 3 0 0-65535 603-65535"},
      {"A and B", {true, true, false, false}, false, 2, "0 0 0-65535 0-400; 1 0 0-65535 401-65535"},
      {"B only", {false, true, false, false}, false, 1, "1 0 0-65535 0-65535"},
      {"A, B and retraining D", {true, true, false, true}, true, 3,
       "0 0 0-65535 0-400; 1 0 0-65535 401-483; 3 1 0-65535 7-65535"},
  };
  for (const Case& c : cases) {
    orv::clk_bw_params bw{};
    const orv::u32 dcf[] = {400, 483, 602, 738};
    for (int i = 0; i < 4; i++) {
      bw.clk_table.entries[i].dcfclk_mhz = dcf[i];
      bw.wm_table[i].wm_inst = static_cast<orv::u32>(i);
      bw.wm_table[i].valid = c.valid[i];
    }
    // Only row D changes type. It becomes the third set built, at rows[2], while its wm_inst stays
    // 3: output positions count valid rows, not table rows.
    if (c.retraining_d) bw.wm_table[3].wm_type = orv::WM_TYPE_RETRAINING;
    // A retraining row keeps the drain range its set had.
    orv::clk_mgr_wm_row rows[4] = {};
    // Marker values in the slot that D takes in the last case. The 7 must survive as the lower
    // end, while the 9 is replaced by 65535 because D is the last set. With all four rows valid,
    // the same slot holds row C and both markers are overwritten by 484-602.
    rows[2].min_mem = 7;
    rows[2].max_mem = 9;
    int n = 0;
    machine.run_program([&] { n = orv::clk_mgr_apu_build_wm_rows(&bw, rows); });
    EXPECT_EQ(n, c.sets) << c.name;
    std::string got;
    for (int i = 0; i < n; i++) {
      got += (got.empty() ? "" : "; ") + std::to_string(rows[i].wm_inst) + " " + std::to_string(rows[i].wm_type) +
             " " + std::to_string(rows[i].min_clk) + "-" + std::to_string(rows[i].max_clk) + " " +
             std::to_string(rows[i].min_mem) + "-" + std::to_string(rows[i].max_mem);
    }
    EXPECT_EQ(got, c.ranges) << c.name;
  }
  // No valid row: a warning and nothing built (and nothing written outside).
  orv::clk_bw_params none{};
  orv::clk_mgr_wm_row rows[4] = {};
  // Starts at -1 so that the 0 expected below has to come from the call. With no sets there is no
  // last one to widen: index n - 1 would lie in front of the array.
  int n = -1;
  const std::string board = on_board([&] { n = orv::clk_mgr_apu_build_wm_rows(&none, rows); });
  EXPECT_EQ(n, 0);
  EXPECT_EQ(rows[0].max_clk, 0);
}

TEST_F(ClkDcn21To31, clock_rows_from_the_smu_make_watermark_rows_valid_below_the_row_count) {
  for (orv::u32 rows : {1u, 2u, 4u}) {
    for (bool lpddr4 : {false, true}) {
      orv::clk_bw_params bw{};
      // Put in beforehand to show that making row 3 the retraining row sets its type and p-state
      // latency but leaves the self-refresh exit time already in the table.
      bw.wm_table[3].sr_exit_time_us = 9.5;
      orv::clk_mgr_apu_set_wm_rows(&bw, rows, lpddr4);
      for (orv::u32 i = 0; i < 4; i++) {
        const auto& w = bw.wm_table[i];
        EXPECT_EQ(w.wm_inst, i);
        const bool retraining = lpddr4 && i == 3;
        // LPDDR4 makes row 3 valid whatever the row count: with 1 row and LPDDR4, rows 0 and 3 are
        // valid while 1 and 2 are not. With 4 rows, row 3 is valid either way, but LPDDR4 still
        // turns it into a retraining row.
        EXPECT_EQ(w.valid, i < rows || retraining) << rows << " " << lpddr4 << " row " << i;
        if (i < rows && !retraining) EXPECT_EQ(w.wm_type, orv::WM_TYPE_PSTATE_CHG);
        if (retraining) {
          EXPECT_EQ(w.wm_type, orv::WM_TYPE_RETRAINING);
          EXPECT_DOUBLE_EQ(w.pstate_latency_us, 4.977);
          EXPECT_DOUBLE_EQ(w.sr_exit_time_us, 9.5);
        }
      }
    }
  }
}

// The DENTIST VCO from each APU generation's CLK1 PLL request: the
// feedback multiplier times 48 MHz, floored; 0 takes the default where the
// generation has one.
TEST_F(ClkDcn21To31, vco_comes_from_the_generations_pll_request) {
  struct Case {
    Gen gen;
    orv::u32 pll_reg;
    orv::u32 value;
    int vco;
  };
  // The multiplier is fixed point: the low 9 bits are the integer part and the upper 16 bits a
  // fraction of 65536. So 80 with 0x4000 is 80.25, and 80.25 x 48,000 kHz = 3,852,000. The largest
  // value, 511 + 65535/65536, gives 24,575,999.27 kHz and shows the flooring.
  const Case cases[] = {
      {Gen::dcn21, r::mmCLK1_CLK_PLL_REQ, 75, 3600000},
      {Gen::dcn21, r::mmCLK1_CLK_PLL_REQ, 80 | 0x8000u << 16, 3864000},   // 80.5 x 48 MHz
      {Gen::dcn21, r::mmCLK1_CLK_PLL_REQ, 0, 3600000},
      {Gen::dcn21, r::mmCLK1_CLK_PLL_REQ, 0x1FF | 0xFFFFu << 16, 24575999},
      {Gen::dcn301, r::mmDCN301_CLK1_CLK_PLL_REQ, 80 | 0x4000u << 16, 3852000},
      {Gen::dcn301, r::mmDCN301_CLK1_CLK_PLL_REQ, 0, 3600000},
      {Gen::dcn31, r::mmDCN31_CLK1_CLK_PLL_REQ, 81, 3888000},
      {Gen::dcn31, r::mmDCN31_CLK1_CLK_PLL_REQ, 0, 0},   // no default on DCN 3.1
  };
  for (const Case& c : cases) {
    // Clearing removes the PLL value of the case before, but also the idle response that Rig2 set
    // up. The next line restores it, since a response of 0 would read as a busy SMU during
    // construction.
    rig.regs.clear();
    rig.regs[r::mmMP1_SMN_C2PMSG_91] = 1;
    rig.regs[c.pll_reg] = c.value;
    // Bits outside the multiplier fields are ignored.
    rig.regs[c.pll_reg] |= 0xFE00u;
    // Bits 9 to 15 are set by now, so in the cases with value 0 the register reads 0xFE00, not 0.
    // The default is still expected, which means the zero check has to look at the masked
    // multiplier and not at the raw register.
    build(c.gen);
    EXPECT_EQ(mgr->dentist_vco_freq_khz, c.vco) << clk2x::gen_name(c.gen) << " " << c.value;
  }
}

TEST_F(ClkDcn21To31, boot_snapshot_reads_the_generations_clk1_registers) {
  // The same ten quantities for each generation, held as register offsets, so one set of values
  // and expectations serves both.
  struct Regs {
    Gen gen;
    orv::u32 disp, dpp, dpref, dcf, disp_byp, dpp_byp, dpref_byp, dcf_byp, ds, allow;
  };
  const Regs gens[] = {
      {Gen::dcn21, r::mmCLK1_CLK0_CURRENT_CNT, r::mmCLK1_CLK1_CURRENT_CNT, r::mmCLK1_CLK2_CURRENT_CNT,
       r::mmCLK1_CLK3_CURRENT_CNT, r::mmCLK1_CLK0_BYPASS_CNTL, r::mmCLK1_CLK1_BYPASS_CNTL, r::mmCLK1_CLK2_BYPASS_CNTL,
       r::mmCLK1_CLK3_BYPASS_CNTL, r::mmCLK1_CLK3_DS_CNTL, r::mmCLK1_CLK3_ALLOW_DS},
      {Gen::dcn301, r::mmDCN301_CLK1_CLK0_CURRENT_CNT, r::mmDCN301_CLK1_CLK1_CURRENT_CNT,
       r::mmDCN301_CLK1_CLK2_CURRENT_CNT, r::mmDCN301_CLK1_CLK3_CURRENT_CNT, r::mmDCN301_CLK1_CLK0_BYPASS_CNTL,
       r::mmDCN301_CLK1_CLK1_BYPASS_CNTL, r::mmDCN301_CLK1_CLK2_BYPASS_CNTL, r::mmDCN301_CLK1_CLK3_BYPASS_CNTL,
       r::mmDCN301_CLK1_CLK3_DS_CNTL, r::mmDCN301_CLK1_CLK3_ALLOW_DS},
  };
  for (const Regs& g : gens) {
    // The counters are in tenths of a MHz and the snapshot keeps whole MHz, rounded down: 6009
    // becomes 600 and 4005 becomes 400. The deep-sleep value is divided the same way, 85 giving 8.
    rig.regs[g.disp] = 6009;    // 600.9 MHz counts as 600
    rig.regs[g.dpp] = 3000;
    rig.regs[g.dpref] = 6000;
    rig.regs[g.dcf] = 4005;
    rig.regs[g.ds] = 85;
    rig.regs[g.allow] = 1;
    // The four bypass values are chosen to give four different results (1, 4, 0 and 3), so reading
    // one clock's bypass register for another would show.
    rig.regs[g.disp_byp] = 0xF9;   // low 3 bits: 1
    rig.regs[g.dpp_byp] = 4;
    rig.regs[g.dpref_byp] = 5;     // above 4: counts as 0
    rig.regs[g.dcf_byp] = 3;
    // The registers must be filled before this call, because the snapshot is taken while the
    // manager is constructed.
    build(g.gen);
    const orv::clk_state_registers_and_bypass& s = mgr->boot_snapshot;
    const std::string name = clk2x::gen_name(g.gen);
    EXPECT_EQ(s.dispclk, 600u) << name;
    EXPECT_EQ(s.dppclk, 300u) << name;
    EXPECT_EQ(s.dprefclk, 600u) << name;
    EXPECT_EQ(s.dcfclk, 400u) << name;
    EXPECT_EQ(s.dcf_deep_sleep_divider, 8u) << name;
    EXPECT_EQ(s.dcf_deep_sleep_allow, 1u) << name;
    EXPECT_EQ(s.dispclk_bypass, 1u) << name;
    EXPECT_EQ(s.dppclk_bypass, 4u) << name;
    EXPECT_EQ(s.dprefclk_bypass, 0u) << name;
    EXPECT_EQ(s.dcfclk_bypass, 3u) << name;
  }
  // Index 5 lies past the last known bypass source and must give the name of entry 0 instead of
  // reading beyond the table.
  const char* names[] = {"0x0 DFS", "0x1 REFCLK", "0x2 ERROR", "0x3 400 FCH", "0x4 600 FCH", "0x0 DFS"};
  for (orv::u32 i = 0; i < 6; i++) EXPECT_STREQ(orv::clk_mgr_apu_bypass_name(i), names[i]);
}

}  // namespace clk2xshared
