// The DCN hardware-state log, the comma-separated dump, the underflow
// clearing and the bounded formatter and time conversion behind them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "include/kernel/slab.h"
#include "tests/dc/dcn10_hwseq_init_rig.h"

namespace dcn10seq_log {
namespace {

using namespace orv;
using dcn10seq::Events;
using dcn10seq::g_dpg_blanked;
using dcn10seq::g_hub;
using dcn10seq::g_tg_enabled;
using dcn10seq::kOppDpgFuncs;

// Checks what the dump, the log, the status clearing and their two printing helpers do, against
// the rig's recording blocks. A test fills the preset of a block, which is what a read-back
// delivers, calls the function through run and compares the text or the recorded events with
// literal expectations. The dump has to leave the hardware as it was, while the log also clears
// the underflow of an enabled OTG it prints. The expected microsecond texts rest on the 100 MHz
// reference clock set in SetUp, and the dump helpers surround the output with guard characters so
// that a write past the given size shows.
class Dcn10HwseqLog : public dcn10seq::Dcn10SeqTest {
 protected:
  void SetUp() override {
    Dcn10SeqTest::SetUp();
    // At 100000 kHz a microsecond is 100 reference cycles, so a raw 1234 has to print as 12.340.
    // The watermark and TTU texts expected below depend on this value.
    pool.ref_clocks.dchub_ref_clock_inKhz = 100000;
  }

  // A HUBP that fetches: every field distinct.
  void live_hubp(int i) {
    // The values go into preset and not into base.state: a read-back delivers preset, while
    // base.state keeps what the last read left. The RQ-only dump test needs the two to differ.
    hubp_readback_state& s = b.hubps[i].preset;
    // Fields not set below must be zero, because the expected rows spell out those columns as 0.
    s = {};
    // HUBP 0 prints format a and HUBP 1 prints b, so a row built from the wrong block's state is
    // noticed.
    s.pixel_format = 0xA + u32(i);
    s.inuse_addr_hi = 0x12;
    s.inuse_addr_lo = 0x3400;
    s.viewport_width = 1920;
    s.viewport_height = 1080;
    s.rotation_angle = 1;
    s.h_mirror_en = 1;
    s.sw_mode = 0x19;
    s.dcc_en = 1;
    s.clock_en = 1;
    s.ttu_disable = 0;
    s.underflow_status = 1;
    s.min_ttu_vblank = 1234;   // 12.340 us at 100 MHz
    s.qos_level_low_wm = 100;  // 1.000
    s.qos_level_high_wm = 5;   // 0.050
    s.rq_regs.drq_expansion_mode = 0x21;
    // Together with drq_expansion_mode this marks the last and the first RQ column. A column lost,
    // added or moved breaks the run of zeros expected between 21 and 77.
    s.rq_regs.rq_regs_c.pte_row_height_linear = 0x77;
    // The three printed DLG markers sit at values 1, 34 and 42 of the 42 in a dump row.
    s.dlg_attr.refcyc_h_blank_end = 0x31;
    s.dlg_attr.refcyc_per_line_delivery_c = 0x34;
    s.dlg_attr.xfc_reg_remote_surface_flip_latency = 0x42;
    s.dlg_attr.dst_y_offset_cur0 = 0xBAD;  // not printed
    // The two TTU markers are the first and the last value of their row.
    s.ttu_attr.qos_level_low_wm = 0x51;
    s.ttu_attr.qos_ramp_disable_cur1 = 0x52;
  }
  // Makes a HUBP that the tables must skip. No live block uses format 0xEE, so finding ee in the
  // text would show that the blanked one was printed.
  void blanked_hubp(int i) {
    b.hubps[i].preset = {};
    b.hubps[i].preset.blank_en = 1;
    b.hubps[i].preset.pixel_format = 0xEE;
  }

  std::string dump(unsigned size, unsigned mask) {
    // The 16 extra characters lie past the size handed to the dump and must still be '#'
    // afterwards; the filling also shows which bytes inside the size were never written.
    std::string buf(size + 16, '#');
    run([&] { dcn10_get_hw_state(dc, buf.data(), size, mask); });
    return buf;
  }
  std::string text(unsigned size, unsigned mask) {
    const std::string raw = dump(size, mask);
    // Cuts at the first terminator. If the dump wrote none, the '#' filling stays in the result
    // and comparisons fail.
    return std::string(raw.c_str());
  }
  std::string log() {
    // An empty context has no buffer; the log call provides one and leaves the text length in pos.
    dc_log_buffer_ctx ctx_log{};
    std::string out;
    run([&] {
      dcn10_log_hw_state(dc, &ctx_log);
      out.assign(ctx_log.buf ? ctx_log.buf : "", ctx_log.pos);
      // The buffer belongs to the caller after the call, so it is freed here, once its text has
      // been copied out.
      kfree(ctx_log.buf);
    });
    return out;
  }
  // A plain substring search, which is why many needles start with a line break: it ties the match
  // to the start of a row.
  static bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }
};

// --- formatter and time values ------------------------------------------------

TEST_F(Dcn10HwseqLog, snprintf_count_reports_what_was_stored) {
  // The result is the number of characters stored, unlike the C snprintf, which returns the length
  // it would have needed. With size 3 and "abc", two characters and the terminator fit, so the
  // result is 2 and not 3. A caller can therefore add it to its position without running past the
  // buffer.
  struct Case {
    unsigned size;
    const char* arg;
    unsigned want;
    const char* stored;
  } cases[] = {
      {16, "abc", 3, "abc"},
      {4, "abc", 3, "abc"},     // exactly fits with its terminator
      {3, "abc", 2, "ab"},      // cut: size - 1
      {1, "abc", 0, ""},        // only the terminator
      {16, "", 0, ""},          // nothing formatted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buf[32];
    // Without the filling, a terminator left out by the formatter could be hidden by a zero
    // already on the stack.
    memset(buf, '#', sizeof(buf));
    unsigned got = 0;
    run([&] { got = dcn10_snprintf_count(buf, c.size, "%s", c.arg); });
    EXPECT_EQ(got, c.want);
    EXPECT_STREQ(buf, c.stored);
  }
}

TEST_F(Dcn10HwseqLog, snprintf_count_with_no_room_stores_and_reports_nothing) {
  // With size 0 there is not even room for the terminator, so the first byte must survive.
  char buf[4] = {'#', '#', '#', '#'};
  // Starts at 99 so that the expected 0 can only come from the call.
  unsigned got = 99;
  run([&] { got = dcn10_snprintf_count(buf, 0, "%s", "abc"); });
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(buf[0], '#');
}

TEST_F(Dcn10HwseqLog, print_microsec_prints_reference_cycles_as_microseconds) {
  // The clock is first cut to whole MHz and the cycles are then divided by it: 1500 kHz counts as
  // 1 MHz, so 3 cycles give 3.000 and not 2.000. Below 1000 kHz the divisor would be 0, and 0.000
  // is printed instead.
  struct Case {
    u32 ref_khz, cycles;
    const char* want;
  } cases[] = {
      {100000, 1234, "           12.340"},
      {100000, 5, "            0.050"},
      {27000, 27, "            1.000"},
      {1500, 3, "            3.000"},     // 1 MHz after truncation
      {999, 1234, "            0.000"},   // clock not set up
      {0, 1234, "            0.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref_khz);
    pool.ref_clocks.dchub_ref_clock_inKhz = c.ref_khz;
    // A fresh context for each case, so the text holds this one value alone.
    dc_log_buffer_ctx lc{};
    std::string out;
    run([&] {
      dcn10_print_microsec(&ctx, &lc, c.cycles);
      out.assign(lc.buf ? lc.buf : "", lc.pos);
      kfree(lc.buf);
    });
    EXPECT_EQ(out, c.want);
  }
}

// --- the dump -----------------------------------------------------------------

TEST_F(Dcn10HwseqLog, dump_with_mask_zero_and_no_room_writes_nothing) {
  // A live HUBP would be read if the HUBP section ran, so its read counter tells whether the dump
  // stopped early.
  live_hubp(0);
  const std::string raw = dump(0, 0);
  EXPECT_EQ(raw, std::string(16, '#'));
  EXPECT_EQ(b.hubps[0].reads, 0);
}

TEST_F(Dcn10HwseqLog, dump_with_no_room_runs_no_section) {
  live_hubp(0);
  // Bit 1 selects the HUBP section explicitly. Having no room must win over the mask, and it must
  // do so before the hardware is read.
  const std::string raw = dump(0, 0x2);
  EXPECT_EQ(raw, std::string(16, '#'));
  EXPECT_EQ(b.hubps[0].reads, 0);
}

TEST_F(Dcn10HwseqLog, dump_with_mask_zero_writes_every_section_without_addr_lo) {
  live_hubp(1);
  blanked_hubp(2);
  // The values after the set number follow the header: 1234, 100, 5, 0 and 27 cycles become
  // 12.340, 1.000, 0.050, 0.000 and 0.270.
  g_hub.wm.sets[0] = {0, 1234, 100, 5, 0, 27};
  // In order: enabled, IGAM mode 0, IGAM format 3, DGAM mode 1, RGAM mode 3, gamut mode 2 and the
  // six matrix words. The row prints the format before the IGAM mode, so the first two printed
  // columns are swapped against this list.
  b.dpps[0].preset = {1, 0, 0x3, 1, 3, 2, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
  // The first eight values appear in the row as they stand, with 0xF printed as f; the ninth has
  // no column.
  b.mpc.preset[3] = {0, 3, 0xF, 2, 1, 1, 0, 1, 0};
  g_tg_enabled = {1};
  otg_state(1, true, 1100, 2200, true);
  // Held in units of 100 Hz and printed in kHz, so 1485000 becomes 148500.
  dc->current_state->res_ctx.pipe_ctx[1].stream_res.pix_clk_params.requested_pix_clk_100hz = 1485000;
  dc->current_state->bw_ctx.bw.dcn.clk.dcfclk_khz = 600000;
  dc->current_state->bw_ctx.bw.dcn.clk.socclk_khz = 700000;
  const std::string t = text(8192, 0);

  // The second row also starts with 0: the number printed is the one stored in the set, which is
  // zero here, and not the position of the set.
  EXPECT_TRUE(has(t, "wm_set_index,data_urgent,pte_meta_urgent,sr_enter,sr_exit,dram_clk_chanage\n"
                     "0,12.340,1.000,0.050,0.000,0.270\n0,0.000,0.000,0.000,0.000,0.000\n"));
  EXPECT_TRUE(has(t, "instance,format,addr_hi,width,height,rotation,mirror,sw_mode,dcc_en,blank_en,ttu_dis,"
                     "underflow,min_ttu_vblank,qos_low_wm,qos_high_wm\n0,"));
  // Format, address and sw_mode are hexadecimal, the sizes decimal: 0xB prints as b and 0x19 as
  // 19, while 1920 stays 1920.
  EXPECT_TRUE(has(t, "\n1,b,12,1920,1080,1,1,19,1,0,0,1,12.340,1.000,0.050\n"));
  EXPECT_FALSE(has(t, "addr_lo"));
  // The zeroed, never-fetching HUBPs 0 and 3 read as not blanked; the
  // blanked HUBP 2 is missing from every HUBP section.
  EXPECT_TRUE(has(t, "\n0,0,0,0,0,0,0,0,0,0,0,0,0.000,0.000,0.000\n"));
  EXPECT_FALSE(has(t, "\n2,ee"));
  // In the RQ, DLG and TTU sections a wrongly printed HUBP 2 would show as zeros and not as ee,
  // hence this second search.
  EXPECT_FALSE(has(t, "\n2,0,"));
  EXPECT_TRUE(has(t, "\n1,21,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,77\n"));
  // Builds the 42 DLG values: 31, then 32 zeros, 34 as value 34, seven zeros and 42. The 0xBAD
  // field has no place among them, so printing it would break the match.
  std::string dlg = "\n1,31";
  for (int i = 1; i < 33; ++i) dlg += ",0";
  dlg += ",34";
  for (int i = 34; i < 41; ++i) dlg += ",0";
  dlg += ",42\n";
  EXPECT_TRUE(has(t, dlg)) << t;
  EXPECT_TRUE(has(t, "\n1,51,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,52\n"));
  EXPECT_TRUE(has(t, "instance,igam_format,igam_mode,dgam_mode,rgam_mode,gamut_mode,c11_c12,c13_c14,c21_c22,c23_c24,"
                     "c31_c32,c33_c34\n0,3,BypassFixed,sRGB,RAM,2,00000011,00000012,00000013,00000014,00000015,"
                     "00000016\n"));
  EXPECT_TRUE(has(t, "instance,opp,dpp,mpccbot,mode,alpha_mode,premult,overlap_only,idle\n3,0,3,f,2,1,1,0,1\n"));
  EXPECT_TRUE(has(t, ",underflow,pixelclk[khz]\n1,1100,0,0,0,0,0,0,0,0,0,0,0,0,0,2200,0,1,148500\n"));
  EXPECT_TRUE(has(t, "dcfclk,dcfclk_deep_sleep,dispclk,dppclk,fclk,socclk\n600000,0,0,0,0,700000\n"));
  // The dump changes nothing.
  EXPECT_TRUE(dcn10seq::only(events, "tg").empty());
  EXPECT_TRUE(dcn10seq::only(events, "hubp").empty());
}

TEST_F(Dcn10HwseqLog, dump_hubp_section_prints_addr_lo_unless_told_not_to) {
  live_hubp(0);
  const std::string with = text(4096, 0x2);
  EXPECT_TRUE(has(with, "instance,format,addr_hi,addr_lo,width,"));
  EXPECT_TRUE(has(with, "\n0,a,12,3400,1920,1080,1,1,19,1,0,0,1,12.340,1.000,0.050\n")) << with;
  // Bit 15 selects no section; it only drops the addr_lo column, in header and rows alike.
  const std::string without = text(4096, 0x8002);
  EXPECT_TRUE(has(without, "\n0,a,12,1920,1080,1,1,19,1,0,0,1,12.340,1.000,0.050\n")) << without;
}

TEST_F(Dcn10HwseqLog, dump_rq_alone_shows_the_last_read_back_without_reading) {
  live_hubp(0);
  // From here on preset says 0x21 and the stored state 0x99, so the row shows which of the two was
  // used.
  b.hubps[0].base.state = {};
  b.hubps[0].base.state.rq_regs.drq_expansion_mode = 0x99;  // what the last read left
  // Whether a HUBP is skipped is also decided by the stored state when the section runs alone.
  b.hubps[1].base.state.blank_en = 1;
  const std::string t = text(4096, 0x4);
  // The read belongs to the HUBP section, mask 0x2; selecting RQ alone must not trigger it.
  for (const auto& h : b.hubps) EXPECT_EQ(h.reads, 0);
  EXPECT_TRUE(has(t, "\n0,99,")) << t;
  EXPECT_FALSE(has(t, "\n1,")) << t;
  EXPECT_TRUE(has(t, "\n2,0,")) << t;  // never read: zeroed, not blanked
  EXPECT_FALSE(has(t, "wm_set_index"));
  EXPECT_FALSE(has(t, "instance,format"));
}

TEST_F(Dcn10HwseqLog, dump_cut_by_a_small_buffer_ends_with_a_terminator) {
  live_hubp(0);
  const std::string full = text(8192, 0);
  // The last size equals the text length, which is one byte short because the terminator needs
  // room: the final character is lost.
  for (unsigned size : {1u, 2u, 40u, 200u, unsigned(full.size())}) {
    SCOPED_TRACE(size);
    const std::string raw = dump(size, 0);
    const std::string t(raw.c_str());
    EXPECT_EQ(t.size(), size - 1);
    // A cut dump is an exact prefix of the full one. Sections that come after the cut must not add
    // anything.
    EXPECT_EQ(t, full.substr(0, size - 1));
    EXPECT_EQ(raw[size], '#');  // nothing past the buffer
  }
  // One byte more than the text length is the smallest buffer that holds everything.
  EXPECT_EQ(text(unsigned(full.size()) + 1, 0), full);
}

TEST_F(Dcn10HwseqLog, dpp_mode_texts) {
  // The same number goes to all three tables. IGAM has a table of its own, DGAM and RGAM share
  // one: mode 1 is BypassFloat for the first and sRGB for the others. Values past the end of a
  // table print Unknown.
  struct Case {
    u32 mode;
    const char* igam;
    const char* gam;
  } cases[] = {{0, "BypassFixed", "Bypass"}, {1, "BypassFloat", "sRGB"}, {2, "RAM", "Ycc"},
               {3, "RAM", "RAM"},           {4, "Unknown", "RAM"},      {5, "Unknown", "Unknown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    b.dpps[1].preset = {};
    b.dpps[1].preset.is_enabled = 1;
    b.dpps[1].preset.igam_lut_mode = c.mode;
    b.dpps[1].preset.dgam_lut_mode = c.mode;
    b.dpps[1].preset.rgam_lut_mode = c.mode;
    const std::string t = text(4096, 0x20);
    // The leading 1,0 is DPP 1 with IGAM format 0, and the 0 after the texts is the gamut mode.
    EXPECT_TRUE(has(t, "\n1,0," + std::string(c.igam) + "," + c.gam + "," + c.gam + ",0,")) << t;
  }
}

// --- the log ------------------------------------------------------------------

TEST_F(Dcn10HwseqLog, log_prints_every_table_in_order) {
  live_hubp(1);
  blanked_hubp(2);
  g_hub.wm.sets[1] = {1, 1234, 0, 0, 0, 0};
  b.dpps[0].preset = {1, 0, 0x3, 1, 3, 2, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
  b.dpps[1].preset = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // clock off: not printed
  b.mpc.preset[3] = {0, 3, 0xF, 2, 1, 1, 0, 1, 0};
  g_tg_enabled = {1};
  otg_state(1, true, 1100, 2200, true);
  // Disabled but with an underflow pending, to show that the log neither prints nor clears it.
  otg_state(2, false, 1, 2, true);
  dc->current_state->bw_ctx.bw.dcn.clk.dcfclk_khz = 600000;
  dc->current_state->bw_ctx.bw.dcn.clk.max_supported_dppclk_khz = 900000;
  // Five different values, so that a result printed under another register's name is caught.
  poke(R().MPC_CRC_RESULT_GB, 7);
  poke(R().MPC_CRC_RESULT_C, 8);
  poke(R().MPC_CRC_RESULT_AR, 9);
  poke(R().DPP_TOP0_DPP_CRC_VAL_R_G, 10);
  poke(R().DPP_TOP0_DPP_CRC_VAL_B_A, 11);
  const std::string t = log();

  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // log begins with these lines.
  EXPECT_EQ(t.rfind("[dtn begin]\nHUBBUB WM:      data_urgent  pte_meta_urgent         sr_enter          sr_exit  "
                    "dram_clk_change\nWM_Set[0]:            0.000",
                    0),
            0u)
      << t;
  EXPECT_TRUE(has(t, "\nWM_Set[1]:           12.340            0.000            0.000            0.000            "
                     "0.000\n"));
  EXPECT_TRUE(has(t, "            0.000\n\nHUBP:  format  addr_hi"));
  EXPECT_TRUE(has(t, "\n[ 1]:      bh      12h   1920    1080   1h   1h      19h       1         0         1        0"
                     "         1h           12.340            1.000            0.050\n"))
      << t;
  EXPECT_FALSE(has(t, "[ 2]:     eeh"));
  EXPECT_TRUE(has(t, "\n=========RQ========\nHUBP:  drq_exp_m"));
  EXPECT_TRUE(has(t, "[ 1]:        21h         0h"));
  EXPECT_TRUE(has(t, "========DLG========\nHUBP:  rc_hbe"));
  // Thirteenth and fourteenth DLG columns without a separator.
  EXPECT_TRUE(has(t, "[ 1]:        31h         0h         0h         0h         0h         0h         0h         0h"
                     "         0h         0h         0h         0h         0h       0h         0h"))
      << t;
  // Row 3 follows row 1 directly, which shows that the blanked HUBP 2 is left out here as well.
  EXPECT_TRUE(has(t, "        42h\n[ 3]:"));
  EXPECT_TRUE(has(t, "         0h\n========TTU========\nHUBP:  qos_ll_wm"));
  EXPECT_TRUE(has(t, "        52h\n[ 3]:"));
  EXPECT_TRUE(has(t, "         0h\n\nDPP:    IGAM format"));
  // The MPCC header follows the row of DPP 0 after one blank line, so DPP 1, whose clock is off,
  // has no row.
  EXPECT_TRUE(has(t, "[ 0]:            3h  BypassFixed  sRGB         RAM               2    00000011h 00000012h "
                     "00000013h 00000014h 00000015h 00000016h\n\nMPCC:"))
      << t;
  EXPECT_TRUE(has(t, "IDLE\n[ 3]:   0h   3h       fh     2           1        1             0     1\n\nOTG:"));
  EXPECT_TRUE(has(t, "blank_en\n[1]:  1100     0     0     0     0     0     0         0         0     0     0     0 "
                     "    0     0  2200     0          1        0\n\nDSC:"))
      << t;
  // No DSC blocks and no encoder read-back: the headers alone.
  EXPECT_TRUE(has(t, "\nDSC: CLOCK_EN  SLICE_WIDTH  Bytes_pp\n\n\nS_ENC: DSC_MODE  SEC_GSP7_LINE_NUM  "
                     "VBID6_LINE_REFERENCE  VBID6_LINE_NUM  SEC_GSP7_ENABLE  SEC_STREAM_ENABLE\n\n\nL_ENC: DPHY_FEC_EN  "
                     "DPHY_FEC_READY_SHADOW  DPHY_FEC_ACTIVE_STATUS  DP_LINK_TRAINING_COMPLETE\n\n\n\nCALCULATED "
                     "Clocks: dcfclk_khz:600000  dcfclk_deep_sleep_khz:0  dispclk_khz:0\ndppclk_khz:0  "
                     "max_supported_dppclk_khz:900000  fclk_khz:0  socclk_khz:0\n\n"
                     "MPC_CRC_RESULT_GB:7 MPC_CRC_RESULT_C:8 MPC_CRC_RESULT_AR:9\n"
                     "DPP_TOP0_DPP_CRC_VAL_B_A:11 DPP_TOP0_DPP_CRC_VAL_R_G:10\n[dtn end]\n"))
      << t;
  // Printing the enabled OTG cleared its underflow; the disabled one kept it.
  EXPECT_EQ(dcn10seq::only(events, "tg"), Events{"tg1:clear_underflow"});
}

TEST_F(Dcn10HwseqLog, log_prints_the_dcn20_blocks_and_leaves_out_absent_crc_registers) {
  b.caps.num_dsc = 1;
  // The third value is printed in decimal, so 0x80 appears as 128.
  b.dscs[0].preset = {1, 480, 0x80, 0, 0, 0};
  // An encoder gets a row when its function table offers the read-back; the others are passed
  // over.
  b.ses[1].base.funcs = &dcn10seq::kSeReadFuncs;
  // The second value, 99, has no column: the row goes from 1 straight to 2.
  b.ses[1].preset = {1, 99, 2, 3, 4, 1, 1};
  b.les[2].base.funcs = &dcn10seq::kLeReadFuncs;
  b.les[2].preset = {1, 1, 0, 1};
  // A register offset of 0 means the register is absent. One absent register drops the whole line
  // it would share, so the results with valid offsets are not printed either.
  b.hregs.regs.MPC_CRC_RESULT_GB = 0;
  b.hregs.regs.DPP_TOP0_DPP_CRC_VAL_B_A = 0;
  const std::string t = log();
  EXPECT_TRUE(has(t, "Bytes_pp\n[0]: 1         480          128       \n\n")) << t;
  EXPECT_TRUE(has(t, "SEC_STREAM_ENABLE\n[1  ]: 1         2                  3                     4               1    "
                     "            1                \n\n"))
      << t;
  EXPECT_TRUE(has(t, "DP_LINK_TRAINING_COMPLETE\n[2  ]: 1            1                      0                      1  "
                     "                      \n\n"))
      << t;
  EXPECT_FALSE(has(t, "CRC"));
}

TEST_F(Dcn10HwseqLog, log_takes_the_otg_blank_state_from_the_opp_pattern_generator_when_it_has_one) {
  g_tg_enabled = {0, 1};
  otg_state(0, true, 1, 2, false);
  otg_state(1, true, 1, 2, false);
  // Both OTGs claim to be blanked. OTG 0 must nevertheless end its row in 0, since its OPP has a
  // pattern generator to ask, while OTG 1 falls back to its own state and ends in 1.
  dcn10seq::g_tg_blanked = {0, 1};
  b.opps[0].funcs = &kOppDpgFuncs;  // opp 0: the pattern generator is not blanked
  const std::string t = log();
  EXPECT_TRUE(has(t, "\n[0]:     1     0     0     0     0     0     0         0         0     0     0     0     0   "
                     "  0     2     0          0        0\n"))
      << t;
  EXPECT_TRUE(has(t, "\n[1]:     1     0     0     0     0     0     0         0         0     0     0     0     0   "
                     "  0     2     0          0        1\n"))
      << t;
}

// --- clearing status ----------------------------------------------------------

TEST_F(Dcn10HwseqLog, clear_status_bits_clears_the_selected_blocks_that_run) {
  // Bit 0 selects the HUBPs and bit 1 the OTGs, and a mask of 0 means both. HUBPs come first. The
  // blanked HUBP 1 and the disabled OTG 2 are left alone in all cases.
  struct Case {
    unsigned mask;
    Events want;
  } cases[] = {
      {0, {"hubp0:clear_underflow", "hubp2:clear_underflow", "hubp3:clear_underflow", "tg1:clear_underflow"}},
      {1, {"hubp0:clear_underflow", "hubp2:clear_underflow", "hubp3:clear_underflow"}},
      {2, {"tg1:clear_underflow"}},
      {3, {"hubp0:clear_underflow", "hubp2:clear_underflow", "hubp3:clear_underflow", "tg1:clear_underflow"}},
  };
  blanked_hubp(1);
  otg_state(1, true, 1, 2, true);
  otg_state(2, false, 1, 2, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    events.clear();
    run([&] { dcn10_clear_status_bits(dc, c.mask); });
    EXPECT_EQ(events, c.want);
  }
}

TEST_F(Dcn10HwseqLog, a_three_pipe_pool_reads_nothing_past_its_counts) {
  // A three-pipe engine: the fourth blocks exist but are not the pool's.
  pool.pipe_count = 3;
  pool.timing_generator_count = 3;
  // The stream encoder table has its own count, so encoder 1 must vanish even though it can be
  // read back.
  pool.stream_enc_count = 1;
  live_hubp(3);
  b.dpps[3].preset = {1, 0, 0x3, 1, 3, 2, 0, 0, 0, 0, 0, 0};
  b.mpc.preset[3] = {0, 3, 0xF, 2, 1, 1, 0, 1, 0};
  g_tg_enabled = {3};
  otg_state(3, true, 1100, 2200, true);
  b.ses[1].base.funcs = &dcn10seq::kSeReadFuncs;
  // The labels differ by table: "[ 3]" in the HUBP, DPP and MPCC tables of the log, "[3]" for
  // OTGs, "[1  ]" for encoders and "3," at a line start in the dump.
  const std::string t = log() + text(8192, 0);
  EXPECT_FALSE(has(t, "[ 3]")) << t;
  EXPECT_FALSE(has(t, "[3]")) << t;
  EXPECT_FALSE(has(t, "[1  ]")) << t;
  EXPECT_FALSE(has(t, "\n3,")) << t;
  EXPECT_EQ(b.hubps[3].reads, 0);
  run([&] { dcn10_clear_status_bits(dc, 0); });
  EXPECT_TRUE(dcn10seq::only(events, "tg3").empty());
  EXPECT_TRUE(dcn10seq::only(events, "hubp3").empty());
}

TEST_F(Dcn10HwseqLog, log_without_a_hub_arbiter_or_sequencer_object_prints_zero_watermarks_and_no_crc) {
  // Without this object the watermark sets have to stay zeroed instead of being read through a
  // null pointer.
  pool.hubbub = nullptr;
  // The CRC register offsets are reached through this object, so both CRC lines disappear.
  dc->hwseq = nullptr;
  const std::string t = log();
  EXPECT_TRUE(has(t, "WM_Set[0]:            0.000            0.000            0.000            0.000            0.000\n"));
  EXPECT_FALSE(has(t, "CRC"));
  EXPECT_TRUE(has(text(4096, 0x1), "\n0,0.000,0.000,0.000,0.000,0.000\n"));
}

}  // namespace
}  // namespace dcn10seq_log
