// The DCN 3.0 writeback block: enable, update and disable order, the
// update lock, capture and crop, stereo, denormalisation and capabilities;
// and its colour stage: HDR multiplier, gamut remap sets, and the output
// gamma's memory choice and upload.
#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dwb.h"
#include "tests/dcn30_out/dcn30_out_rig.h"

namespace dcn30out {
namespace {

using orv::u32;

// Drives the writeback block against the rig's register file and checks which registers it writes,
// in what order and with which bits. SetUp readies the rig, fills the register, shift and mask
// tables for instance 0 and constructs the block on them. The tests then adjust the shared params,
// call the block through its function table or the dwb3 functions directly, and read back stored
// values and the write log. A poke changes a register without logging it, so a logged write came
// from the block. The colour tests add status fields that move only when a test sets them or calls
// frame, which plays the hardware's switch between two memories.
class DwbTest : public Dcn30OutTest {
 protected:
  orv::dcn30_dwbc_registers regs{};
  orv::dcn30_dwbc_shift shift{};
  orv::dcn30_dwbc_mask mask{};
  orv::dcn30_dwbc dwb{};
  orv::dc_dwb_params params{};

  void SetUp() override {
    Dcn30OutTest::SetUp();
    orv::dcn30_dwbc_regs_init(&regs, kSeg2, 0);
    orv::dcn30_dwbc_shift_mask_init(&shift, &mask);
    orv::dcn30_dwbc_construct(&dwb, &ctx, &regs, &shift, &mask, 0);
    params.cnv_params.src_width = 1920;
    params.cnv_params.src_height = 1080;
    params.cnv_params.out_format = 0;
    params.cnv_params.out_denorm_mode = 2;
    params.cnv_params.out_max_pix_val = 0x3FF;
    params.cnv_params.out_min_pix_val = 0x40;
    params.cnv_format = 2;
  }
  orv::dwbc* base() { return &dwb.base; }
};

// Only the two ends of the write log are pinned: the clock control must come first and the two
// capture registers last, so capture cannot start on a half-programmed block. The stages in
// between may change without breaking this test.
TEST_F(DwbTest, enable_switches_the_block_on_first_and_capture_last) {
  const std::string board = on_board([&] { EXPECT_TRUE(base()->funcs->enable(base(), &params)); });
  const std::vector<u32> order = written_regs();
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order.front(), regs.DWB_ENABLE_CLK_CTRL);
  EXPECT_EQ(order[order.size() - 2], regs.DWB_CAPTURE_CTRL);
  EXPECT_EQ(order.back(), regs.DWB_CAPTURE_CTRL2);
  EXPECT_EQ(reg(regs.DWB_CAPTURE_CTRL2), 96u);
  EXPECT_EQ(reg(regs.DWB_ENABLE_CLK_CTRL), 1u);
  EXPECT_EQ(reg(regs.DWB_SOURCE_SIZE), (1080u << 16) | 1920u);
  EXPECT_EQ(field(reg(regs.DWB_CAPTURE_CTRL), 4, 0x30), 2u);
  EXPECT_EQ(field(reg(regs.DWB_CAPTURE_CTRL), 0, 1), 1u);
  EXPECT_NE(board.find("dwb3_enable dwb3_enabled at inst = 0"), std::string::npos);
  // Found in orv through its argument's type, so it needs no prefix. It reads the enables back
  // from the register file and so confirms the state that enable left behind.
  EXPECT_TRUE(dwb3_is_enabled(base()));
}

TEST_F(DwbTest, crop_window_only_when_cropping) {
  // Stale crop state is planted first: without cropping, the enable in bit 8 must be cleared,
  // while the old window may stay because nothing uses it.
  poke(regs.DWB_CROP_START, 0xFFFFFFFF);
  poke(regs.DWB_CAPTURE_CTRL, 1u << 8);
  run([&] { orv::dwb3_config_capture(base(), &params); });
  EXPECT_EQ(reg(regs.DWB_CAPTURE_CTRL) & (1u << 8), 0u);
  EXPECT_TRUE(writes_to(regs.DWB_CROP_START).empty());
  EXPECT_TRUE(writes_to(regs.DWB_CROP_SIZE).empty());

  // Drops the planted values so that the exact comparisons below see just the fields written by
  // this run. The log is not cleared, but it holds no crop window writes yet, so the count of 2
  // belongs to this run alone.
  fake.regs.clear();
  params.cnv_params.crop_en = true;
  params.cnv_params.crop_x = 16;
  params.cnv_params.crop_y = 8;
  params.cnv_params.crop_width = 1280;
  params.cnv_params.crop_height = 720;
  run([&] { orv::dwb3_config_capture(base(), &params); });
  EXPECT_EQ(reg(regs.DWB_CAPTURE_CTRL) & (1u << 8), 1u << 8);
  EXPECT_EQ(reg(regs.DWB_CROP_START), (8u << 16) | 16u);
  EXPECT_EQ(reg(regs.DWB_CROP_SIZE), (720u << 16) | 1280u);
  EXPECT_EQ(writes_to(regs.DWB_CROP_START).size(), 2u);   // x, then y
}

TEST_F(DwbTest, stereo_disabled_leaves_polarity_and_clears_selection) {
  // Starts with the polarity bit 16 and both selection bits 12 and 13 set. Disabling must turn
  // 0x13000 into 0x10000: the selection goes, and the polarity stays although the request carries
  // polarity 0.
  poke(regs.DWB_CAPTURE_CTRL, (1u << 16) | (3u << 12));
  orv::dwb_stereo_params st{};
  st.stereo_polarity = 0;
  const std::string off = on_board([&] { base()->funcs->set_stereo(base(), &st); });
  EXPECT_EQ(reg(regs.DWB_CAPTURE_CTRL), 1u << 16);
  EXPECT_NE(off.find("dwb3_set_stereo dwb stereo disabled"), std::string::npos);
  // Continues from the register as the disabled call left it. With stereo enabled the requested
  // polarity does count, so bit 16 is cleared and only eye selection 2 remains, giving 0x2000.
  st.stereo_enabled = true;
  st.stereo_eye_select = 2;
  st.stereo_polarity = 0;
  const std::string on = on_board([&] { base()->funcs->set_stereo(base(), &st); });
  EXPECT_EQ(reg(regs.DWB_CAPTURE_CTRL), 2u << 12);
  EXPECT_NE(on.find("dwb3_set_stereo dwb stereo enabled"), std::string::npos);
}

TEST_F(DwbTest, denormalisation_only_for_formats_0_and_1) {
  for (u32 fmt : {0u, 1u, 2u, 3u}) {
    // Each format starts from an empty register; otherwise the denormalisation fields set for
    // format 1 would still stand when format 2 leaves them alone.
    fake.regs.clear();
    clear_log();
    params.cnv_params.out_format = fmt;
    run([&] { orv::dwb3_set_denorm(base(), &params); });
    const u32 v = reg(regs.DWB_OUT_CTRL);
    EXPECT_EQ(field(v, 0, 0x3), fmt);
    // Formats 0 and 1 take the mode, maximum and minimum from params. For format 1 the fields
    // together make 0x0403FF21: format 1, mode 2 at bit 4, 0x3FF at bit 8 and 0x40 at bit 20.
    const bool denorm = fmt < 2;
    EXPECT_EQ(field(v, 4, 0x30), denorm ? 2u : 0u) << fmt;
    EXPECT_EQ(field(v, 8, 0x3FF00), denorm ? 0x3FFu : 0u) << fmt;
    EXPECT_EQ(field(v, 20, 0x3FF00000), denorm ? 0x40u : 0u) << fmt;
    // The four fields are written one at a time, so a denormalised format costs four writes to the
    // same register and the others just the one for the format.
    EXPECT_EQ(writes_to(regs.DWB_OUT_CTRL).size(), denorm ? 4u : 1u) << fmt;
  }
}

TEST_F(DwbTest, update_keeps_a_lock_the_caller_holds) {
  // The lock reads 0 here, so update takes it itself: 1 is its very first write and 0 its very
  // last, with all other programming in between.
  run([&] { EXPECT_TRUE(base()->funcs->update(base(), &params)); });
  EXPECT_EQ(writes_to(regs.DWB_UPDATE_CTRL), (std::vector<u32>{1, 0}));
  EXPECT_EQ(written_regs().front(), regs.DWB_UPDATE_CTRL);
  EXPECT_EQ(written_regs().back(), regs.DWB_UPDATE_CTRL);

  clear_log();
  // Now the lock is already held. Update must neither take nor release it, because releasing it
  // would let the caller's unfinished changes take effect early.
  poke(regs.DWB_UPDATE_CTRL, 1);
  const std::string board = on_board([&] { base()->funcs->update(base(), &params); });
  EXPECT_TRUE(writes_to(regs.DWB_UPDATE_CTRL).empty());
  EXPECT_EQ(reg(regs.DWB_UPDATE_CTRL), 1u);
  EXPECT_NE(board.find("dwb3_update dwb update, inst = 0"), std::string::npos);
  // Update does not touch the enables.
  EXPECT_TRUE(writes_to(regs.DWB_ENABLE_CLK_CTRL).empty());
  EXPECT_TRUE(writes_to(regs.DWB_CAPTURE_CTRL2).empty());
}

TEST_F(DwbTest, disable_stops_capture_before_the_block) {
  poke(regs.DWB_ENABLE_CLK_CTRL, 1);
  // Bit 8, the crop enable, is set beside the capture enable in bit 0. Disable may clear only bit
  // 0, so 0x101 becomes 0x100.
  poke(regs.DWB_CAPTURE_CTRL, 0x101);
  const std::string board = on_board([&] { EXPECT_TRUE(base()->funcs->disable(base())); });
  EXPECT_EQ(written_regs(), (std::vector<u32>{regs.DWB_CAPTURE_CTRL, regs.DWB_ENABLE_CLK_CTRL}));
  EXPECT_EQ(reg(regs.DWB_CAPTURE_CTRL), 0x100u);
  EXPECT_NE(board.find("dwb3_disable dwb3_disabled at inst = 0"), std::string::npos);
}

// The block counts as running only when the clock control and the capture control both have bit 0
// set, so either one alone must report false.
TEST_F(DwbTest, running_needs_both_enables) {
  struct Case {
    u32 enable, capture;
    bool running;
  } cases[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 1, true}};
  for (const Case& c : cases) {
    poke(regs.DWB_ENABLE_CLK_CTRL, c.enable);
    poke(regs.DWB_CAPTURE_CTRL, c.capture);
    EXPECT_EQ(base()->funcs->is_enabled(base()), c.running) << c.enable << c.capture;
  }
}

TEST_F(DwbTest, caps_fill_the_record_and_refuse_none) {
  EXPECT_FALSE(base()->funcs->get_caps(base(), nullptr));
  orv::dwb_caps caps;
  // Filling the record with ones shows which parts get_caps really writes: a field it skipped
  // would still read as all ones and fail the comparisons with 0.
  memset(&caps, 0xFF, sizeof(caps));
  EXPECT_TRUE(base()->funcs->get_caps(base(), &caps));
  EXPECT_EQ(caps.hw_version, 17u);
  EXPECT_EQ(caps.sw_version, 2u);
  for (u32 r : caps.reserved) EXPECT_EQ(r, 0u);
  EXPECT_EQ(caps.adapter_id, 0u);
  EXPECT_EQ(caps.num_pipes, 2u);
  u32 cap_word;
  // Copied out as a plain word so that single bits can be compared. From 0xFF only bit 3 is
  // cleared, which gives 0xF7; bits 5 to 7 are still the ones from the fill.
  memcpy(&cap_word, &caps.caps, sizeof(cap_word));
  EXPECT_EQ(cap_word & 0xFFu, 0xF7u);   // bits 0, 1, 2, 4 set, 3 clear, 5 to 7 as they were
  for (u32 r : caps.reserved2) EXPECT_EQ(r, 0u);
  // The query answers without touching the hardware.
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(DwbTest, new_content_and_host_read_rate) {
  run([&] { base()->funcs->set_new_content(base(), true); });
  EXPECT_EQ(reg(regs.DWB_CAPTURE_CTRL), 1u << 20);
  run([&] { base()->funcs->set_new_content(base(), false); });
  EXPECT_EQ(reg(regs.DWB_CAPTURE_CTRL), 0u);
  // The high byte is planted to show that the rate replaces only the low byte: 0xFF00 becomes
  // 0xFF3C.
  poke(regs.DWB_HOST_READ_CONTROL, 0xFF00);
  const std::string board = on_board([&] { orv::dwb3_set_host_read_rate_control(base(), 0x3C); });
  EXPECT_EQ(reg(regs.DWB_HOST_READ_CONTROL), 0xFF3Cu);
  EXPECT_NE(board.find("dwb3_set_host_read_rate_control dwb3_rate_control at inst = 0"), std::string::npos);
}

// --- colour stage ---

// The output gamma's status copies follow what the last load selected, as
// the hardware's do once the frame takes the new memory.
class DwbColourTest : public DwbTest {
 protected:
  // The lambdas below capture this and read these members at each register read, so a test can
  // change the reported state at any time after SetUp.
  u32 mode_in_use = 0, ram_in_use = 0, gamut_in_use = 0;
  void SetUp() override {
    // Must run first: it fills the register table, and before that both answers would be filed
    // under register 0.
    DwbTest::SetUp();
    // The mask 0x1300 covers the status fields in bits 8, 9 and 12. A read-modify-write stores the
    // answered status back, so the old copy is stripped before the current one goes in. Mode 2
    // with memory 1 reads as 0x1200 in those bits.
    fake.answer[regs.DWB_OGAM_CONTROL] = [this](u32 stored) {
      return (stored & ~0x1300u) | (mode_in_use << 8) | (ram_in_use << 12);
    };
    fake.answer[regs.DWB_GAMUT_REMAP_MODE] = [this](u32 stored) {
      return (stored & ~0x03000000u) | (gamut_in_use << 24);
    };
  }
  // Latches what the stage selected.
  void frame() {
    // reg returns the stored word and bypasses the answer, so the low bits are the block's own
    // selection and not the status it was told.
    const u32 c = reg(regs.DWB_OGAM_CONTROL);
    mode_in_use = c & 3;
    ram_in_use = (c >> 4) & 1;
    gamut_in_use = reg(regs.DWB_GAMUT_REMAP_MODE) & 3;
  }
  // Builds a straight ramp in fixed point with 32 fraction bits. A step of 1 << 22 is 1/1024, so
  // point 1024 is exactly 1.0. Without grey the green channel is halved, which makes the channels
  // differ and forces a separate upload for each.
  static std::unique_ptr<orv::dc_transfer_func> ramp(bool grey) {
    auto f = std::make_unique<orv::dc_transfer_func>();
    f->type = orv::TF_TYPE_DISTRIBUTED_POINTS;
    f->tf = orv::TRANSFER_FUNCTION_SRGB;
    for (int i = 0; i < orv::TRANSFER_FUNC_POINTS; ++i) {
      const long long v = static_cast<long long>(i) << 22;
      f->tf_pts.red[i] = orv::fixed31_32{v};
      f->tf_pts.green[i] = orv::fixed31_32{grey ? v : v / 2};
      f->tf_pts.blue[i] = orv::fixed31_32{v};
    }
    return f;
  }
  // Runs inside the simulated machine, since the load allocates memory there, and carries the
  // result out through the captured ok.
  bool load(const orv::dc_transfer_func* tf) {
    bool ok = false;
    run([&] { ok = base()->funcs->program_output_gamma(base(), tf); });
    return ok;
  }
};

TEST_F(DwbColourTest, no_transfer_function_keeps_the_output_gamma) {
  EXPECT_FALSE(load(nullptr));
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(DwbColourTest, loads_alternate_ram_b_then_ram_a) {
  auto tf = ramp(true);
  // The first load sees mode 0 and takes memory B, which is 1. After frame reports B in use the
  // next load takes A, and then B again, so the memory on display is not overwritten.
  const u32 expect_ram[] = {1, 0, 1};
  for (u32 want : expect_ram) {
    // The check that the other memory was left alone looks through the whole log, so the previous
    // round's writes must go first.
    clear_log();
    ASSERT_TRUE(load(tf.get()));
    EXPECT_EQ(field(reg(regs.DWB_OGAM_LUT_CONTROL), 4, 0x10), want);
    EXPECT_EQ(field(reg(regs.DWB_OGAM_CONTROL), 4, 0x10), want);
    EXPECT_EQ(reg(regs.DWB_OGAM_CONTROL) & 3, 2u);
    const u32 chosen_region = want ? regs.DWB_OGAM_RAMB_REGION_0_1 : regs.DWB_OGAM_RAMA_REGION_0_1;
    const u32 other_region = want ? regs.DWB_OGAM_RAMA_REGION_0_1 : regs.DWB_OGAM_RAMB_REGION_0_1;
    EXPECT_EQ(writes_to(chosen_region), std::vector<u32>{(3u << 12) | (8u << 16) | (4u << 28)});
    EXPECT_TRUE(writes_to(other_region).empty());
    EXPECT_FALSE(writes_to(want ? regs.DWB_OGAM_RAMB_END_CNTL2_R : regs.DWB_OGAM_RAMA_END_CNTL2_R).empty());
    // Without this step the status would stay at mode 0 and each round would choose memory B
    // again.
    frame();
  }
}

// In mode 0 memory B is chosen whatever the memory status says, and in mode 2 the one not in use.
// Modes 1 and 3 fall back to B and also leave a trace naming dwb3_get_ogam_current on the board.
TEST_F(DwbColourTest, memory_choice_by_status) {
  struct Case {
    u32 mode, ram, chosen;
    bool trace;
  } cases[] = {{0, 0, 1, false}, {0, 1, 1, false}, {2, 1, 0, false}, {2, 0, 1, false},
               {1, 0, 1, true},  {3, 1, 1, true}};
  auto tf = ramp(true);
  for (const Case& c : cases) {
    mode_in_use = c.mode;
    ram_in_use = c.ram;
    const std::string board = on_board([&] { base()->funcs->program_output_gamma(base(), tf.get()); });
    EXPECT_EQ(field(reg(regs.DWB_OGAM_LUT_CONTROL), 4, 0x10), c.chosen) << c.mode << c.ram;
    EXPECT_EQ(board.find("dwb3_get_ogam_current():") != std::string::npos, c.trace) << c.mode << c.ram;
  }
}

TEST_F(DwbColourTest, upload_order_and_channel_passes) {
  auto grey = ramp(true);
  ASSERT_TRUE(load(grey.get()));
  // Control mode first (whole), then the LUT control, then the index 0.
  const std::vector<u32> order = written_regs();
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], regs.DWB_OGAM_CONTROL);
  EXPECT_EQ(order[1], regs.DWB_OGAM_LUT_CONTROL);
  EXPECT_EQ(order[2], regs.DWB_OGAM_LUT_INDEX);
  // The selection is switched as the last write, after the table is complete, so the new memory is
  // not selected while still half loaded.
  EXPECT_EQ(order.back(), regs.DWB_OGAM_CONTROL);
  // With equal channels one pass serves all three: the write mask is 7, and 154 points plus the
  // end value make 155 data writes after a single index write.
  EXPECT_EQ(field(reg(regs.DWB_OGAM_LUT_CONTROL), 0, 0x7), 7u);
  EXPECT_EQ(writes_to(regs.DWB_OGAM_LUT_DATA).size(), 154u + 1u);   // one pass and its end value
  EXPECT_EQ(writes_to(regs.DWB_OGAM_LUT_INDEX).size(), 1u);

  frame();
  clear_log();
  auto colour = ramp(false);
  ASSERT_TRUE(load(colour.get()));
  EXPECT_EQ(writes_to(regs.DWB_OGAM_LUT_DATA).size(), 3u * 155u);
  // Index 0 before the load and again before green and blue.
  EXPECT_EQ(writes_to(regs.DWB_OGAM_LUT_INDEX), (std::vector<u32>{0, 0, 0}));
  // Different channels take three passes of 155 writes, 465 in all. The mask left behind is the
  // one of the last pass, blue alone.
  EXPECT_EQ(field(reg(regs.DWB_OGAM_LUT_CONTROL), 0, 0x7), 1u);
}

TEST_F(DwbColourTest, refused_curve_block_loads_nothing) {
  auto tf = ramp(true);
  // Starts true so that the false checked below must come from the call itself.
  bool ok = true;
  // Allocations fail from the first one on, with a count too large to run out during the call. The
  // fault is lifted straight after the run, before the results are checked. As the block fails
  // before its first register write, the gamma in use stays whole.
  machine.faults().fail_alloc_at = 0;   // the curve's temporary block cannot be had
  machine.faults().fail_alloc_count = 1ll << 40;
  run([&] { ok = base()->funcs->program_output_gamma(base(), tf.get()); });
  machine.faults().fail_alloc_at = -1;
  EXPECT_FALSE(ok);
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(DwbColourTest, gamut_other_than_software_matrix_writes_bypass_only) {
  poke(regs.DWB_GAMUT_REMAP_MODE, 0x1);
  // A hardware adjustment is not handled by this path, so the stage goes to bypass: the planted
  // mode 1 is overwritten with 0, and the coefficient format of 1 is not written.
  params.csc_params.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_HW;
  params.csc_params.gamut_coef_format = 1;
  run([&] { orv::dwb3_set_gamut_remap(base(), &params); });
  EXPECT_EQ(written_regs(), std::vector<u32>{regs.DWB_GAMUT_REMAP_MODE});
  EXPECT_EQ(writes_to(regs.DWB_GAMUT_REMAP_MODE), std::vector<u32>{0u});
}

TEST_F(DwbColourTest, bypass_or_missing_coefficients_write_only_mode_0) {
  const orv::u16 coeffs[12] = {0x2000, 1, 2, 3, 4, 0x2000, 6, 7, 8, 9, 0x2000, 11};
  poke(regs.DWB_GAMUT_REMAP_MODE, 0x2);
  run([&] {
    orv::dwb3_program_gamut_remap(base(), coeffs, 1, orv::DWB_GAMUT_REMAP_BYPASS);
    // Asking for set B without coefficients counts as bypass too; selecting the set anyway would
    // apply whatever its registers held.
    orv::dwb3_program_gamut_remap(base(), nullptr, 1, orv::DWB_GAMUT_REMAP_COEF_B);
  });
  EXPECT_EQ(written_regs(), (std::vector<u32>{regs.DWB_GAMUT_REMAP_MODE, regs.DWB_GAMUT_REMAP_MODE}));
  EXPECT_EQ(reg(regs.DWB_GAMUT_REMAP_MODE), 0u);
}

TEST_F(DwbColourTest, software_matrices_alternate_set_a_then_set_b) {
  params.csc_params.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_SW;
  params.csc_params.gamut_coef_format = 1;
  const long long one = 1ll << 32;
  orv::fixed31_32* m = params.csc_params.temperature_matrix;
  // Coefficients become 16-bit values with 13 fraction bits, two to a register with the first in
  // the low half. So 1.0 is 0x2000 and -0.5 is 0xF000, together 0xF0002000. The last entry, 4.0,
  // is limited to 3.0, or 0x6000, and shares its word with 1.0 as 0x60002000.
  m[0] = orv::fixed31_32{one};
  m[1] = orv::fixed31_32{-one / 2};
  m[5] = orv::fixed31_32{one};
  m[10] = orv::fixed31_32{one};
  m[11] = orv::fixed31_32{4 * one};   // clamped to 3
  run([&] { orv::dwb3_set_gamut_remap(base(), &params); });
  EXPECT_EQ(reg(regs.DWB_GAMUT_REMAP_MODE) & 3, 1u);
  EXPECT_EQ(reg(regs.DWB_GAMUT_REMAP_COEF_FORMAT), 1u);
  EXPECT_EQ(reg(regs.DWB_GAMUT_REMAPA_C11_C12), 0xF0002000u);
  EXPECT_EQ(reg(regs.DWB_GAMUT_REMAPA_C33_C34), 0x60002000u);
  EXPECT_TRUE(writes_to(regs.DWB_GAMUT_REMAPB_C11_C12).empty());
  // The mode is written after the coefficients, so the set is complete before it is selected.
  EXPECT_EQ(written_regs().back(), regs.DWB_GAMUT_REMAP_MODE);
  // Six coefficient registers of set A, consecutive.
  for (u32 r = regs.DWB_GAMUT_REMAPA_C11_C12; r <= regs.DWB_GAMUT_REMAPA_C33_C34; ++r)
    EXPECT_EQ(writes_to(r).size(), 1u) << r - regs.DWB_GAMUT_REMAPA_C11_C12;

  // Reports set A as in use, which makes the second call load and select set B and leave A's
  // registers alone.
  frame();
  clear_log();
  run([&] { orv::dwb3_set_gamut_remap(base(), &params); });
  EXPECT_EQ(reg(regs.DWB_GAMUT_REMAP_MODE) & 3, 2u);
  EXPECT_EQ(reg(regs.DWB_GAMUT_REMAPB_C11_C12), 0xF0002000u);
  EXPECT_TRUE(writes_to(regs.DWB_GAMUT_REMAPA_C11_C12).empty());
}

TEST_F(DwbColourTest, enable_runs_hdr_gamut_and_gamma_between_capture_and_denorm) {
  auto tf = ramp(true);
  // params holds a plain pointer, so tf has to outlive the enable call.
  params.out_transfer_func = tf.get();
  params.hdr_mult = 0x1F000;
  params.csc_params.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_BYPASS;
  run([&] { base()->funcs->enable(base(), &params); });
  EXPECT_EQ(reg(regs.DWB_HDR_MULT_COEF), 0x1F000u);
  // Repeated writes to the same marker register are folded into one entry. A stage that ran again
  // after another one would appear twice and fail the comparison.
  std::vector<u32> stages;
  for (u32 w : written_regs())
    if (w == regs.DWB_SOURCE_SIZE || w == regs.DWB_HDR_MULT_COEF || w == regs.DWB_GAMUT_REMAP_MODE ||
        w == regs.DWB_OGAM_LUT_INDEX || w == regs.DWB_OUT_CTRL)
      if (stages.empty() || stages.back() != w) stages.push_back(w);
  EXPECT_EQ(stages, (std::vector<u32>{regs.DWB_SOURCE_SIZE, regs.DWB_HDR_MULT_COEF, regs.DWB_GAMUT_REMAP_MODE,
                                      regs.DWB_OGAM_LUT_INDEX, regs.DWB_OUT_CTRL}));
}

}  // namespace
}  // namespace dcn30out
