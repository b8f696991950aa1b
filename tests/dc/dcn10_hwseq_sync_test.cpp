// The DCN sequencer's synchronisation, DRR, static-screen, stereo,
// vertical-interrupt, clock, underflow and DCC operations on recording
// blocks.
#include <numeric>
#include <gtest/gtest.h>

#include "tests/dc/dcn10_hwseq_sync_rig.h"

namespace dcn10sync {
namespace {

using V = std::vector<std::string>;

// --- Reset trigger -------------------------------------------------------------

TEST_F(Dcn10HwseqSync, reset_wait_reports_frames_waited_a_timeout_or_a_stopped_counter) {
  struct Case {
    bool moving;
    int reset_after;
    bool want;
    int want_waits;
    const char* want_line;
    const char* absent_line;
  };
  // The reset is checked before each wait, and there are at most ten waits. A reset due after 1
  // frame fails the first check, waits once and passes the second. One due after 10 frames comes
  // too late: the checks see 0 to 9 frames waited, and the tenth wait ends in the time-out. A
  // stopped counter gives up without waiting at all.
  const Case cases[] = {
      {true, 0, true, 0, "GSL: reset occurred at wait count: 0\n", "Timeout"},
      {true, 1, true, 1, "GSL: reset occurred at wait count: 1\n", "Timeout"},
      {true, 10, false, 10, "GSL: Timeout on reset trigger!\n", "reset occurred"},
      {true, -1, false, 10, "GSL: Timeout on reset trigger!\n", "not moving"},
      {false, 0, false, 0, "TG counter is not moving!\n", "reset occurred"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_line);
    // A new fake brings the wait count back to 0, but it also wipes the function table and the
    // instance, which therefore have to be set again.
    tgs[1] = FakeTg{};
    tgs[1].base.funcs = &kTgFuncs;
    tgs[1].base.inst = 1;
    tgs[1].moving = c.moving;
    tgs[1].reset_after_waits = c.reset_after;
    // Starting from the opposite answer makes the check fail if the call does not store a result.
    bool got = !c.want;
    const std::string board = run([&] { got = dcn10_wait_for_reset_trigger(&tgs[1].base); });
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(tgs[1].waits, c.want_waits);
    EXPECT_NE(board.find(c.want_line), std::string::npos) << board;
    EXPECT_EQ(board.find(c.absent_line), std::string::npos) << board;
  }
  // A stopped counter also ends with the time-out line.
  tgs[2].moving = false;
  const std::string board = run([&] { dcn10_wait_for_reset_trigger(&tgs[2].base); });
  EXPECT_LT(board.find("TG counter is not moving!"), board.find("GSL: Timeout on reset trigger!"));
}

// --- Timing synchronisation ----------------------------------------------------

TEST_F(Dcn10HwseqSync, timing_sync_triggers_the_followers_on_the_master_and_waits_on_the_first) {
  // The first entry is the master, here pipe 2, and the rest follow it. Pipe order and group order
  // differ on purpose, so the expected events show that the group's order counts.
  pipe_ctx* group[3] = {&pipes[2], &pipes[0], &pipes[3]};
  tgs[0].reset_after_waits = 2;
  tgs[3].reset_after_waits = -1;  // never waited on
  // A size unlike the other pipes' shows that each pattern generator gets its own OTG's active
  // size. The stretched height is twice the active height plus one: 2 x 720 + 1 = 1441 here, and 2
  // x 1080 + 1 = 2161 for pipe 3.
  tgs[0].active_w = 1280;
  tgs[0].active_h = 720;
  // Set on all four streams so that the checks below can tell the group's streams, which are
  // cleared, from stream 1, which is left as it was.
  for (auto& s : streams) s->vblank_synchronized = true;
  const std::string board = run([&] { dcn10_enable_timing_synchronization(&dc_, 0, 3, group); });
  // Every follower is stretched before any trigger is armed, and the triggers come off only after
  // the wait. Disarming and restoring then go follower by follower. The master, OTG 2, appears
  // only as the trigger source and gets no call of its own that is recorded.
  EXPECT_EQ(events, (V{"opp0:dpg:1280:1441", "opp3:dpg:1920:2161", "tg0:reset_on:2", "tg3:reset_on:2",
                       "tg0:reset_off", "opp0:dpg:1280:720", "tg3:reset_off", "opp3:dpg:1920:1080"}));
  EXPECT_EQ(tgs[0].waits, 2);
  EXPECT_EQ(tgs[3].waits, 0);
  EXPECT_EQ(tgs[2].waits, 0);
  EXPECT_FALSE(streams[2]->vblank_synchronized);
  EXPECT_FALSE(streams[0]->vblank_synchronized);
  EXPECT_FALSE(streams[3]->vblank_synchronized);
  EXPECT_TRUE(streams[1]->vblank_synchronized);  // not in the group
  const size_t a = board.find("Setting up OTG reset trigger\n");
  const size_t b = board.find("Waiting for trigger\n");
  const size_t c = board.find("GSL: reset occurred at wait count: 2");
  const size_t d = board.find("Sync complete\n");
  // find returns npos, the largest size_t, for a missing line, and that would satisfy c < d below;
  // the last line must therefore be known to exist before the order is compared.
  ASSERT_NE(d, std::string::npos) << board;
  EXPECT_TRUE(a < b && b < c && c < d) << board;
}

TEST_F(Dcn10HwseqSync, timing_sync_of_one_pipe_only_logs) {
  // With the master alone there is no follower to stretch, arm or wait on. The start and end lines
  // are still written, but no "GSL:" line, which the wait would have produced.
  pipe_ctx* group[1] = {&pipes[1]};
  const std::string board = run([&] { dcn10_enable_timing_synchronization(&dc_, 0, 1, group); });
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(tgs[1].waits, 0);
  EXPECT_NE(board.find("Setting up OTG reset trigger"), std::string::npos);
  EXPECT_NE(board.find("Sync complete"), std::string::npos);
  EXPECT_EQ(board.find("GSL:"), std::string::npos);
}

TEST_F(Dcn10HwseqSync, per_frame_reset_arms_every_pipe_that_can_and_waits_on_each) {
  pipe_ctx* group[3] = {&pipes[0], &pipes[1], &pipes[2]};
  tgs[1].base.funcs = &kTgFuncsNoAlign;  // no per-frame reset slot
  tgs[0].reset_after_waits = 1;
  // Pipe 1 cannot be armed, so its fake reports the reset at once and the wait on it costs no
  // frames.
  tgs[1].reset_after_waits = 0;
  tgs[2].reset_after_waits = 3;
  const std::string board = run([&] { dcn10_enable_per_frame_crtc_position_reset(&dc_, 3, group); });
  EXPECT_EQ(events, (V{"tg0:crtc_reset:0", "tg2:crtc_reset:0"}));
  // Unlike timing synchronisation, this waits on the first pipe too, and on each pipe for its own
  // number of frames.
  EXPECT_EQ(tgs[0].waits, 1);
  EXPECT_EQ(tgs[2].waits, 3);
  const size_t a = board.find("Setting up\n");
  const size_t b = board.find("Waiting for trigger\n");
  const size_t c = board.find("Multi-display sync is complete\n");
  ASSERT_NE(c, std::string::npos) << board;
  EXPECT_TRUE(a < b && b < c);
}

// --- Fraction reduction ----------------------------------------------------------

TEST_F(Dcn10HwseqSync, fraction_reduction_divides_common_primes_and_tells_whether_32_bits_suffice) {
  struct Case {
    const char* name;
    u64 num, den;
    bool stop32;
    u64 want_num, want_den;
    bool want;
  };
  // The 32-bit stop is tested before the first prime, between primes and after the last, not after
  // each division. That is why 6/4 stays as it is, while 3 x 2^33 over 5 x 2^33 goes all the way
  // down to 3/5 although it would fit earlier. 997 x 2^23 is above 2^32 and shares only 997 with
  // its denominator, so the last prime tried decides that row. 3486784401 is 3^20, which has no
  // factor in common with 2^40.
  const Case cases[] = {
      {"small values are reduced fully without the 32-bit stop", 6 * 49, 4 * 49, false, 3, 2, true},
      {"with the stop, values that already fit are left alone", 6, 4, true, 6, 4, true},
      {"powers of two go first", 3ull << 33, 5ull << 33, true, 3, 5, true},
      {"coprime values that do not fit fail", 1ull << 40, 3486784401ull * 3, true, 1ull << 40, 3486784401ull * 3,
       false},
      {"without the stop, coprime values still answer true", 1ull << 40, 10460353203ull, false, 1ull << 40,
       10460353203ull, true},
      {"a fit reached only by the last prime counts", 997ull << 23, 997ull * 3, true, 1ull << 23, 3, true},
      {"the largest prime below 1000 is used, 1009 is not", 1009ull << 23, 1009ull * 3, true, 1009ull << 23,
       1009ull * 3, false},
      {"two zeros end at once", 0, 0, false, 0, 0, true},
      {"a zero numerator reduces the denominator", 0, 12, false, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function reduces its arguments in place, so each case works on copies.
    u64 n = c.num, d = c.den;
    EXPECT_EQ(dcn10_reduce_size_and_fraction(&n, &d, c.stop32), c.want);
    EXPECT_EQ(n, c.want_num);
    EXPECT_EQ(d, c.want_den);
  }
}

// --- DP DTO alignment and vblank synchronisation -------------------------------

// Embedded panel: 148.5 MHz, 2200 x 1125.
constexpr u64 kDto = 1485000ull | (2200ull << 32) | (1125ull << 48);

TEST_F(Dcn10HwseqSync, dto_alignment_makes_the_embedded_pipe_master_and_retunes_the_others) {
  // kDto packs the panel's clock in units of 100 Hz into bits 0 to 31, the horizontal total from
  // bit 32 and the vertical total from bit 48.
  dc_.config.vblank_alignment_dto_params = kDto;
  // The signal type is what marks the embedded pipe. It stands second in the group, so a master of
  // 1 is not just the first entry.
  streams[1]->signal = SIGNAL_TYPE_EDP;
  // Pipe 2: a 4:2:0 stream; pipe 3: a 30 Hz stream (refresh halved by the
  // low-refresh factor) whose hardware timing is 2000 wide.
  streams[2]->timing.pixel_encoding = PIXEL_ENCODING_YCBCR420;
  streams[3]->timing.pix_clk_100hz = 742500;
  // The stream still says 2200, so a result built from 2000 proves that the frame size is read
  // from the hardware.
  tgs[3].hw.h_total = 2000;
  // Small, distinct rates that match no expected clock: the stream clocks below can come only from
  // a read after the override.
  for (int i = 0; i < 4; ++i) dp_cs.pclk[i] = 1000 + i;
  pipe_ctx* group[4] = {&pipes[0], &pipes[1], &pipes[2], &pipes[3]};
  int master = -2;
  run([&] { master = dcn10_align_pixel_clocks(&dc_, 4, group); });
  EXPECT_EQ(master, 1);
  const V overrides = events_of("cs:override:");
  // The loop below indexes three entries, so a different count has to end the test here.
  ASSERT_EQ(overrides.size(), 3u);  // not the embedded pipe
  // Each DTO is (embedded clock x this pipe's frame) / divider over
  // (reference x the embedded frame), reduced to 32 bits.
  struct Want {
    int inst;
    u64 num, den;  // the ratio phase / modulo must equal num / den
    u32 stream_clk;
  };
  // Pipe 2's DTO runs at half the rate for 4:2:0, and the rate read back is doubled again for the
  // stream: 742500 x 2 = 1485000. Pipe 3 gets 1485000 x 2000 / 2200 = 1350000, halved by its
  // refresh factor of 2 to 675000. Pipe 0 has the panel's own timing and so ends at the panel's
  // clock.
  const Want wants[] = {
      {0, 1485000ull * 2200 * 1125, 8100000ull * 2200 * 1125, 1485000},
      {2, 1485000ull * 2200 * 1125 / 2, 8100000ull * 2200 * 1125, 742500 * 2},
      {3, 1485000ull * 2000 * 1125 / 2, 8100000ull * 2200 * 1125, 675000},
  };
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // The %llu conversion needs exactly unsigned long long, whatever type u64 is.
    unsigned long long inst = 0, phase = 0, modulo = 0;
    ASSERT_EQ(sscanf(overrides[k].c_str(), "cs:override:%llu:%llu:%llu", &inst, &phase, &modulo), 3);
    EXPECT_EQ(int(inst), wants[k].inst);
    // Compared in lowest terms: the cross products overflow 64 bits.
    const u64 g = std::gcd(u64(phase), u64(modulo)), w = std::gcd(wants[k].num, wants[k].den);
    // The gcd is 0 only when phase and modulo are both 0, and the divisions below would then
    // divide by zero.
    ASSERT_NE(g, 0u);
    EXPECT_EQ(phase / g, wants[k].num / w);
    EXPECT_EQ(modulo / g, wants[k].den / w);
    EXPECT_EQ(streams[wants[k].inst]->timing.pix_clk_100hz, wants[k].stream_clk);
  }
  EXPECT_EQ(streams[1]->timing.pix_clk_100hz, 1485000u);  // the embedded stream is left alone
}

TEST_F(Dcn10HwseqSync, dto_alignment_without_an_embedded_pipe_takes_the_first_retuned_one) {
  dc_.config.vblank_alignment_dto_params = kDto;
  // Pipe 0's DTO cannot be reduced to 32 bits (a frame of a prime size
  // above 1000 squared): it is marked and left out.
  tgs[0].hw.h_total = 1000003;
  // The numerator is 1485000 x 1000003^2, about 1.5 x 10^18, which still fits 64 bits. No prime
  // below 1000 divides 1000003, so even cancelling all of 1485000 would leave about 10^12, far
  // above 2^32.
  tgs[0].hw.v_total = 1000003;
  pipe_ctx* group[2] = {&pipes[0], &pipes[2]};
  int master = -2;
  const std::string board = run([&] { master = dcn10_align_pixel_clocks(&dc_, 2, group); });
  EXPECT_TRUE(streams[0]->has_non_synchronizable_pclk);
  EXPECT_NE(board.find("Failed to reduce DTO parameters\n"), std::string::npos) << board;
  // The result is an index into the group, not a pipe number: entry 1 is pipe 2, the first one
  // that was retuned.
  EXPECT_EQ(master, 1);
  EXPECT_EQ(events_of("cs:override:").size(), 1u);
  EXPECT_EQ(events_of("cs:override:2:").size(), 1u);
}

TEST_F(Dcn10HwseqSync, dto_alignment_needs_panel_parameters_an_override_and_pipes) {
  pipe_ctx* group[2] = {&pipes[0], &pipes[1]};
  struct Case {
    const char* name;
    u64 dto;
    const clock_source_funcs* cs;
    int size;
  };
  // Each row takes away one precondition and keeps the other two, so each is shown to be enough by
  // itself to stop the alignment.
  const Case cases[] = {
      {"no panel parameters", 0, &kCsFuncs, 2},
      {"no DTO override", kDto, &kCsFuncsNoOverride, 2},
      {"empty group", kDto, &kCsFuncs, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    dc_.config.vblank_alignment_dto_params = c.dto;
    dp_cs.base.funcs = c.cs;
    // 0 would be a valid master index, so the -1 checked below must come from the call.
    int master = 0;
    run([&] { master = dcn10_align_pixel_clocks(&dc_, c.size, group); });
    EXPECT_EQ(master, -1);
    EXPECT_TRUE(events.empty());
  }
}

TEST_F(Dcn10HwseqSync, vblank_sync_aligns_every_synchronisable_follower_to_the_master) {
  dc_.config.vblank_alignment_dto_params = kDto;
  streams[1]->signal = SIGNAL_TYPE_EDP;
  // Pipe 3 heads an ODM chain of two: its dividers double.
  pipe_ctx odm{};
  // odm has no next pipe itself, so the chain is two pipes long and OTG 3 is aligned with a
  // divider of 2 where OTG 0 has 1.
  pipes[3].next_odm_pipe = &odm;
  streams[2]->has_non_synchronizable_pclk = true;  // stale; cleared first
  // With no alignment slot, OTG 2 is missing from the align events below, while its pattern
  // generator is still stretched and restored.
  tgs[2].base.funcs = &kTgFuncsNoAlign;            // a DCN 1.0 OTG
  pipe_ctx* group[4] = {&pipes[1], &pipes[0], &pipes[2], &pipes[3]};
  const std::string board = run([&] { dcn10_enable_vblanks_synchronization(&dc_, 0, 4, group); });
  // Both clocks are 1485000 because the DTOs are aligned first: the followers have the panel's
  // frame size and so end at the panel's clock. The 1 after "align" is the embedded pipe's OTG,
  // the first entry of the group.
  EXPECT_EQ(events_of("tg"), (V{"tg0:align:1:1485000:1485000:1:1", "tg3:align:1:1485000:1485000:1:2"}));
  // The flag is set on the master's stream as well, and on stream 2, whose OTG records no align
  // event.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(streams[i]->vblank_synchronized) << i;
  EXPECT_FALSE(streams[2]->has_non_synchronizable_pclk);
  // Followers' pattern generators are stretched before and restored after.
  EXPECT_EQ(events_of("opp"), (V{"opp0:dpg:1920:2161", "opp2:dpg:1920:2161", "opp3:dpg:1920:2161",
                                 "opp0:dpg:1920:1080", "opp2:dpg:1920:1080", "opp3:dpg:1920:1080"}));
  const size_t a = board.find("Aligning DP DTOs\n");
  const size_t b = board.find("Synchronizing VBlanks\n");
  const size_t c = board.find("Sync complete\n");
  ASSERT_NE(c, std::string::npos) << board;
  EXPECT_TRUE(a < b && b < c);
}

TEST_F(Dcn10HwseqSync, vblank_sync_without_a_master_aligns_nothing_and_restores_the_generators) {
  // The panel parameters are left at 0 here, so the pixel clock alignment returns -1 and there is
  // no master to align to.
  pipe_ctx* group[2] = {&pipes[0], &pipes[1]};
  streams[0]->vblank_synchronized = true;
  const std::string board = run([&] { dcn10_enable_vblanks_synchronization(&dc_, 0, 2, group); });
  EXPECT_TRUE(events_of("tg").empty());
  EXPECT_FALSE(streams[0]->vblank_synchronized);
  EXPECT_FALSE(streams[1]->vblank_synchronized);
  // The first entry's generator is not touched even without a master. The stretch and the restore
  // are paired around the whole operation, whether or not it aligned anything.
  EXPECT_EQ(events_of("opp"), (V{"opp1:dpg:1920:2161", "opp1:dpg:1920:1080"}));
  EXPECT_EQ(board.find("Sync complete"), std::string::npos);
}

// --- DRR, position and static screen --------------------------------------------

TEST_F(Dcn10HwseqSync, drr_programs_the_range_and_arms_the_flip_event_only_for_a_full_range) {
  struct Case {
    u32 min, max;
    bool event;
  };
  // A full range means that both the minimum and the maximum are nonzero; if either is 0 the DRR
  // values are still programmed, but no event is armed.
  const Case cases[] = {{1125, 2250, true}, {0, 2250, false}, {1125, 0, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min * 10000 + c.max);
    events.clear();
    pipe_ctx* group[2] = {&pipes[0], &pipes[2]};
    // The last two values are the middle total and its frame number. They are the same in every
    // case and must pass through unchanged.
    dc_crtc_timing_adjust adj = {c.min, c.max, 1500, 3};
    run([&] { dcn10_set_drr(group, 2, adj); });
    const std::string drr = ":drr:" + s_(c.min) + ":" + s_(c.max) + ":1500:3";
    V want = {"tg0" + drr};
    if (c.event) want.push_back("tg0:static:2048:2");
    // The calls are grouped by pipe: pipe 0 gets its range and its event before pipe 2 gets its
    // range.
    want.push_back("tg2" + drr);
    if (c.event) want.push_back("tg2:static:2048:2");
    EXPECT_EQ(events, want);
  }
}

TEST_F(Dcn10HwseqSync, static_screen_events_map_each_trigger_to_its_bit) {
  struct Case {
    bool force, cursor, surface, overlay;
    u32 mask;
  };
  // The overlay trigger has no bit, so alone it gives a mask of 0, and all four together give 0x1
  // + 0x2 + 0x80 = 0x83.
  const Case cases[] = {{false, false, false, false, 0},  {true, false, false, false, 0x1},
                        {false, true, false, false, 0x2}, {false, false, true, false, 0x80},
                        {false, false, false, true, 0},   {true, true, true, true, 0x83}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    events.clear();
    dc_static_screen_params p = {};
    p.triggers = {c.force, c.cursor, c.surface, c.overlay};
    // The frame count is handed on as it is, to every pipe in the group.
    p.num_frames = 5;
    pipe_ctx* group[2] = {&pipes[1], &pipes[3]};
    run([&] { dcn10_set_static_screen_control(group, 2, &p); });
    EXPECT_EQ(events, (V{"tg1:static:" + s_(c.mask) + ":5", "tg3:static:" + s_(c.mask) + ":5"}));
  }
}

TEST_F(Dcn10HwseqSync, position_is_the_last_pipes) {
  // Both pipes write to the same output, so pipe 0's values are overwritten by those of pipe 2,
  // the last in the group.
  tgs[0].pos = {10, 20, 30};
  tgs[2].pos = {40, 50, 60};
  pipe_ctx* group[2] = {&pipes[0], &pipes[2]};
  crtc_position pos = {};
  run([&] { dcn10_get_position(group, 2, &pos); });
  EXPECT_EQ(pos.vertical_count, 40);
  EXPECT_EQ(pos.horizontal_count, 50);
  EXPECT_EQ(pos.nominal_vcount, 60);
}

// --- Stereo ------------------------------------------------------------------------

TEST_F(Dcn10HwseqSync, stereo_flags_follow_format_view_dongle_and_eye_polarity) {
  // These follow the bit order of the rig's flag_byte.
  constexpr u8 PROG = 1, POL = 2, RIGHT = 4, PACKED = 8, NO_DP_SYNC = 16;
  struct Case {
    const char* name;
    dc_timing_3d_format fmt;
    view_3d_format view;
    display_dongle_type dongle;
    bool right_eye;
    u8 want;
    // The fake service fails each look-up, so an enable that finds no pin is followed by the
    // disable and counts twice. Of the formats below, only side-band FA tries the enable.
    int gpio_lookups;  // 2: enable tried, then disabled; 1: disabled
  };
  // The flags need both a suitable 3D format and the frame sequential view; without them even the
  // right eye polarity is dropped, as the first row shows. The DP sync is switched off for the FA
  // formats behind a VGA, DVI or HDMI converter. Frame packing behind the same HDMI converter
  // keeps it, and so does FA behind a passive dongle.
  const Case cases[] = {
      {"no 3D", TIMING_3D_FORMAT_NONE, VIEW_3D_FORMAT_FRAME_SEQUENTIAL, DISPLAY_DONGLE_NONE, true, 0, 1},
      {"side by side", TIMING_3D_FORMAT_SIDE_BY_SIDE, VIEW_3D_FORMAT_FRAME_SEQUENTIAL, DISPLAY_DONGLE_NONE, false, 0,
       1},
      {"top and bottom", TIMING_3D_FORMAT_TOP_AND_BOTTOM, VIEW_3D_FORMAT_FRAME_SEQUENTIAL, DISPLAY_DONGLE_NONE, false,
       0, 1},
      {"not frame sequential", TIMING_3D_FORMAT_HW_FRAME_PACKING, VIEW_3D_FORMAT_SIDE_BY_SIDE, DISPLAY_DONGLE_NONE,
       false, 0, 1},
      {"frame packing", TIMING_3D_FORMAT_HW_FRAME_PACKING, VIEW_3D_FORMAT_FRAME_SEQUENTIAL,
       DISPLAY_DONGLE_DP_HDMI_CONVERTER, false, PROG | POL | PACKED, 1},
      {"in-band FA with right eye", TIMING_3D_FORMAT_INBAND_FA, VIEW_3D_FORMAT_FRAME_SEQUENTIAL, DISPLAY_DONGLE_NONE,
       true, PROG | POL | RIGHT, 1},
      {"DP/HDMI in-band FA behind a VGA converter", TIMING_3D_FORMAT_DP_HDMI_INBAND_FA,
       VIEW_3D_FORMAT_FRAME_SEQUENTIAL, DISPLAY_DONGLE_DP_VGA_CONVERTER, false, PROG | POL | NO_DP_SYNC, 1},
      {"in-band FA behind a DVI converter", TIMING_3D_FORMAT_INBAND_FA, VIEW_3D_FORMAT_FRAME_SEQUENTIAL,
       DISPLAY_DONGLE_DP_DVI_CONVERTER, false, PROG | POL | NO_DP_SYNC, 1},
      {"in-band FA behind a passive HDMI dongle keeps the sync", TIMING_3D_FORMAT_INBAND_FA,
       VIEW_3D_FORMAT_FRAME_SEQUENTIAL, DISPLAY_DONGLE_DP_HDMI_DONGLE, false, PROG | POL, 1},
      {"side-band FA behind an HDMI converter", TIMING_3D_FORMAT_SIDEBAND_FA, VIEW_3D_FORMAT_FRAME_SEQUENTIAL,
       DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, PROG | POL | RIGHT | NO_DP_SYNC, 2},
      {"side-band FA without stereo view still drives the GPIO", TIMING_3D_FORMAT_SIDEBAND_FA, VIEW_3D_FORMAT_NONE,
       DISPLAY_DONGLE_NONE, false, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    g_gpio_lookups = 0;
    streams[0]->timing.timing_3d_format = c.fmt;
    streams[0]->timing.flags.RIGHT_EYE_3D_POLARITY = c.right_eye;
    streams[0]->view_format = c.view;
    // Pipe 0's stream reaches this through links[0], so the dongle is changed without touching the
    // stream.
    ddcs[0].dongle_type = c.dongle;
    run([&] { dcn10_setup_stereo(&pipes[0], &dc_); });
    // & binds tighter than ?:, so the OPP's enable is 1 exactly when the wanted byte has PROG set.
    // The OPP is programmed before the OTG.
    EXPECT_EQ(events, (V{"opp0:stereo:" + s_(c.want & PROG ? 1 : 0), "tg0:stereo:" + s_(c.want)}));
    EXPECT_EQ(g_gpio_lookups, c.gpio_lookups);
  }
}

// --- VUPDATE offset and vertical interrupts ---------------------------------------

TEST_F(Dcn10HwseqSync, vupdate_offset_counts_the_blank_after_a_minimum_front_porch) {
  struct Case {
    const char* name;
    u32 fp, top, bottom;
    bool interlace;
    u32 vstartup;
    // Signed, because a VSTARTUP beyond the end of the blank gives a negative offset, such as 41 -
    // 60 + 1 = -18.
    int want;
  };
  // Blank end = (1125 - 1080 - bottom - fp - top) x interlace; result =
  // blank end - VSTARTUP + 1.
  const Case cases[] = {
      {"progressive", 4, 0, 0, false, 30, 41 - 30 + 1},
      {"borders count", 4, 2, 3, false, 30, 36 - 30 + 1},
      {"progressive front porch 0 counts as 1", 0, 0, 0, false, 30, 44 - 30 + 1},
      {"interlaced front porch 0 counts as 2", 0, 0, 0, true, 30, 86 - 30 + 1},
      {"interlaced front porch 1 counts as 2", 1, 0, 0, true, 30, 86 - 30 + 1},
      {"interlaced front porch 3 stays", 3, 0, 0, true, 30, 84 - 30 + 1},
      {"late VSTARTUP goes negative", 4, 0, 0, false, 60, 41 - 60 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dc_crtc_timing& t = streams[0]->timing;
    t.v_front_porch = c.fp;
    t.v_border_top = c.top;
    t.v_border_bottom = c.bottom;
    t.flags.INTERLACE = c.interlace;
    pipes[0].pipe_dlg_param.vstartup_start = c.vstartup;
    EXPECT_EQ(dcn10_get_vupdate_offset_from_vsync(&pipes[0]), c.want);
    EXPECT_EQ(t.v_front_porch, c.fp);  // the stream's own timing is untouched
  }
}

TEST_F(Dcn10HwseqSync, periodic_interrupt_lines_follow_the_reference_point) {
  // VUPDATE offset of the rig's timing with VSTARTUP 30: 12 lines.
  pipes[0].pipe_dlg_param.vstartup_start = 30;
  struct Case {
    const char* name;
    vertical_interrupt_ref_point ref;
    int offset;
    u32 vstartup;
    u32 want_start, want_end;
  };
  // Relative to VUPDATE an offset loses one line of its size, so 5 adds 4, -3 takes away 2, and
  // -1, 0 and 1 all mean VUPDATE itself. The end is two lines after the start. An offset of -20
  // gives 12 - 19 = -7, which wraps to 1125 - 7 - 1 = 1117 and ends at 1119. For -14 the start is
  // 1123, and the end, reaching the total of 1125, becomes 2.
  const Case cases[] = {
      {"VUPDATE with offset 0 starts at VUPDATE", START_V_UPDATE, 0, 30, 12, 14},
      {"VUPDATE with offset 1 starts there too", START_V_UPDATE, 1, 30, 12, 14},
      {"VUPDATE with offset 5 starts 4 lines later", START_V_UPDATE, 5, 30, 16, 18},
      {"VUPDATE with offset -1 starts at VUPDATE", START_V_UPDATE, -1, 30, 12, 14},
      {"VUPDATE with offset -3 starts 2 lines earlier", START_V_UPDATE, -3, 30, 10, 12},
      {"before the frame start wraps to the previous frame", START_V_UPDATE, -20, 30, 1125 - 7 - 1, 1119},
      {"an end at the total wraps", START_V_UPDATE, -14, 30, 1125 - 1 - 1, 2},
      {"an end just below the total stays", START_V_UPDATE, -15, 30, 1125 - 2 - 1, 1124},
      {"VSYNC takes the offset as it is", START_V_SYNC, 7, 30, 7, 9},
      {"an unknown reference programs line 0", INVALID_POINT, 7, 30, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    streams[0]->periodic_interrupt0 = {c.ref, c.offset};
    pipes[0].pipe_dlg_param.vstartup_start = c.vstartup;
    run([&] { dcn10_setup_periodic_interrupt(&dc_, &pipes[0]); });
    EXPECT_EQ(events, (V{"tg0:vint0:" + s_(c.want_start) + ":" + s_(c.want_end)}));
  }
}

TEST_F(Dcn10HwseqSync, periodic_interrupt_position_asks_the_table_for_the_vupdate_offset) {
  // The sequencer's own function would give 31 here, for a front porch of 4 and with the startup
  // line left at 0 plus borders of 0, so 100 can come only from the replaced table entry.
  dc_.hwss.get_vupdate_offset_from_vsync = [](pipe_ctx*) { return 100; };
  streams[0]->periodic_interrupt0 = {START_V_UPDATE, 0};
  u32 start = 0, end = 0;
  dcn10_calc_vupdate_position(&dc_, &pipes[0], &start, &end);
  EXPECT_EQ(start, 100u);
  EXPECT_EQ(end, 102u);
}

TEST_F(Dcn10HwseqSync, vupdate_interrupt_starts_at_the_offset_never_before_line_0) {
  struct Case {
    u32 vstartup;
    const timing_generator_funcs* funcs;
    V want;
  };
  const Case cases[] = {
      {30, &kTgFuncs, {"tg0:vint2:12"}},
      {60, &kTgFuncs, {"tg0:vint2:0"}},   // offset -18
      {30, &kTgFuncsNoAlign, {}},         // no interrupt 2 on this OTG
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vstartup);
    events.clear();
    tgs[0].base.funcs = c.funcs;
    pipes[0].pipe_dlg_param.vstartup_start = c.vstartup;
    run([&] { dcn10_setup_vupdate_interrupt(&dc_, &pipes[0]); });
    EXPECT_EQ(events, c.want);
  }
}

// --- Clocks ----------------------------------------------------------------------

TEST_F(Dcn10HwseqSync, set_clock_checks_the_limits_and_changes_nothing_on_failure) {
  struct Case {
    const char* name;
    dc_clock_type type;
    u32 khz;
    dc_status want;
  };
  // The limits are inclusive: each failing row misses its limit by 1 kHz, and the last two rows
  // sit exactly on one. The unknown clock asks for 600000, which is inside all the limits, so its
  // type alone makes it fail.
  const Case cases[] = {
      {"above the maximum", DC_CLOCK_TYPE_DISPCLK, 1200001, DC_FAIL_CLK_EXCEED_MAX},
      {"below the minimum", DC_CLOCK_TYPE_DISPCLK, 99999, DC_FAIL_CLK_BELOW_MIN},
      {"below the required clock", DC_CLOCK_TYPE_DPPCLK, 399999, DC_FAIL_CLK_BELOW_CFG_REQUIRED},
      {"an unknown clock", dc_clock_type(2), 600000, DC_ERROR_UNEXPECTED},
      {"the maximum itself", DC_CLOCK_TYPE_DISPCLK, 1200000, DC_OK},
      {"the required clock itself", DC_CLOCK_TYPE_DPPCLK, 400000, DC_OK},
  };
  // In order: the maximum, the minimum, the required clock and the current clock, in kHz.
  clk.cfg = {1200000, 100000, 400000, 600000};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    dc_clocks& clks = current->bw_ctx.bw.dcn.clk;
    // Marker values: a failure must leave both as they are, and a success must change only the
    // clock that was asked for.
    clks.dispclk_khz = 7;
    clks.dppclk_khz = 8;
    dc_status got = DC_OK;
    run([&] { got = dcn10_set_clock(&dc_, c.type, c.khz, 0); });
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(clk.asked_for, current.get());
    const bool ok = c.want == DC_OK;
    EXPECT_EQ(clks.dispclk_khz, ok && c.type == DC_CLOCK_TYPE_DISPCLK ? c.khz : 7u);
    EXPECT_EQ(clks.dppclk_khz, ok && c.type == DC_CLOCK_TYPE_DPPCLK ? c.khz : 8u);
    // The limits are read even for the unknown type, but the clock manager is told to update only
    // after a success, with lowering allowed.
    V want = {"clk:get:" + s_(c.type)};
    if (ok) want.push_back("clk:update:1");
    EXPECT_EQ(events, want);
  }
}

TEST_F(Dcn10HwseqSync, clock_requests_without_a_clock_reader_are_unsupported) {
  clk.base.funcs = &kClkFuncsNoGet;
  // Nonzero values, so that a get_clock call that cannot be served is seen to leave the caller's
  // struct alone.
  dc_clock_config cfg = {1, 2, 3, 4};
  EXPECT_EQ(dcn10_set_clock(&dc_, DC_CLOCK_TYPE_DISPCLK, 1000, 0), DC_FAIL_UNSUPPORTED_1);
  dcn10_get_clock(&dc_, DC_CLOCK_TYPE_DISPCLK, &cfg);
  EXPECT_EQ(cfg.current_clock_khz, 4u);
  // The second way to have no reader: no clock manager at all. It must be noticed before its
  // function table is read.
  dc_.clk_mgr = nullptr;
  EXPECT_EQ(dcn10_set_clock(&dc_, DC_CLOCK_TYPE_DISPCLK, 1000, 0), DC_FAIL_UNSUPPORTED_1);
  dcn10_get_clock(&dc_, DC_CLOCK_TYPE_DISPCLK, &cfg);
  EXPECT_TRUE(events.empty());
}

TEST_F(Dcn10HwseqSync, get_clock_passes_the_current_state_and_type) {
  clk.cfg = {1200000, 100000, 400000, 600000};
  dc_clock_config cfg = {};
  run([&] { dcn10_get_clock(&dc_, DC_CLOCK_TYPE_DPPCLK, &cfg); });
  EXPECT_EQ(cfg.max_clock_khz, 1200000u);
  EXPECT_EQ(cfg.current_clock_khz, 600000u);
  EXPECT_EQ(clk.asked_for, current.get());
  EXPECT_EQ(events, (V{"clk:get:1"}));
}

// --- Underflow and DCC bits --------------------------------------------------------

TEST_F(Dcn10HwseqSync, underflow_is_cleared_where_it_was_seen) {
  struct Case {
    const char* name;
    bool otg;
    u32 hubp;
    const hubp_funcs* funcs;
    bool want;
    V events;
  };
  // In the first row both blocks report an underflow, but only the OTG is cleared: the HUBP is
  // looked at only if the OTG shows none. In the last row the HUBP's underflow goes unseen because
  // its table has no status read.
  const Case cases[] = {
      {"OTG", true, 1, &kHubpFuncs, true, {"tg1:clear_underflow"}},
      {"HUBP", false, 1, &kHubpFuncs, true, {"hubp1:clear_underflow"}},
      {"none", false, 0, &kHubpFuncs, false, {}},
      {"a HUBP without a status read", false, 1, &kHubpFuncsNoStatus, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    tgs[1].underflow = c.otg;
    hubps[1].underflow = c.hubp;
    hubps[1].base.funcs = c.funcs;
    bool got = !c.want;
    run([&] { got = dcn10_did_underflow_occur(&dc_, &pipes[1]); });
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(events, c.events);
  }
}

TEST_F(Dcn10HwseqSync, dcc_bits_are_read_for_unblanked_pipes_only) {
  hubps[0].dcc_en = 1;
  hubps[1].dcc_en = 0;
  hubps[2].dcc_en = 1;
  hubps[2].blank_en = 1;
  hubps[3].dcc_en = 0;
  hubps[3].blank_en = 1;
  // 7 is neither of the values a DCC bit can take, so an entry that still holds it was not
  // written. Blanked pipes 2 and 3 keep it whatever their DCC bit says, and a caller therefore has
  // to fill the array beforehand.
  int bits[kPipes] = {7, 7, 7, 7};
  run([&] { dcn10_get_dcc_en_bits(&dc_, bits); });
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[1], 0);
  EXPECT_EQ(bits[2], 7);
  EXPECT_EQ(bits[3], 7);
}

}  // namespace
}  // namespace dcn10sync
