// The pipe combiner: blending-tree insertion and removal with the
// registers they leave, the tree walks, background colour, the rebuild
// from hardware, and the DCN 2.0 output stage (output gamma RAM
// alternation, output CSC sets, denormalisation).
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"
#include "tests/dc/dcn20_pixel_fixture.h"

namespace pixmpc {

using namespace orv::regs::dcn20;
using pixtest::kSeg;

// The fake register file and its write log are keyed by absolute offset, so the base of segment 2
// is added here; a bare mpcc_reg value would look up a key the blocks do not write.
orv::u32 mpcc_abs(int id, orv::u32 r) { return kSeg + mpcc_reg(static_cast<orv::u32>(id), r); }
orv::u32 opp_abs(int opp, orv::u32 r) { return kSeg + mpc_opp_reg(static_cast<orv::u32>(opp), r); }

// One combiner on the fake register file, with a single tree and blend configuration that the
// tests share. Operations go through the function table the constructor installed, so the same
// helpers serve both generations, and they run inside run() or on_board() so that they execute on
// the simulated machine. Checks then compare three views that must agree: the registers, the
// software list and the in-use mask.
class PixMpc : public pixtest::PixTest {
 protected:
  orv::dcn_mpc_registers regs{};
  orv::dcn10_mpc mpc{};
  orv::mpc_tree tree{};
  orv::mpcc_blnd_cfg cfg{};
  bool dcn20 = true;

  // The base set-up comes first because it points ctx at the fake registers, and build hands that
  // ctx to the constructor.
  void SetUp() override {
    PixTest::SetUp();
    orv::dcn20_mpc_regs_init(&regs, kSeg, 6, 6);
    build(true);
  }
  // May be called again in the middle of a test. It constructs the combiner in place and resets
  // the tree and cfg, but leaves fake.regs and the write log alone, so register values from before
  // the call are still there. The generations differ here in the constructor and in the MPCC
  // count: six for DCN 2.0, four for DCN 1.0.
  void build(bool gen20) {
    dcn20 = gen20;
    if (gen20)
      orv::dcn20_mpc_construct(&mpc, &ctx, &regs, &orv::dcn20_mpc_fields, 6);
    else
      orv::dcn10_mpc_construct(&mpc, &ctx, &regs, &orv::dcn20_mpc_fields, 4);
    // The empty tree belongs to OPP 1, which is why mux() reads the mux of OPP 1. Tests that need
    // a different OPP bring their own tree.
    tree = {.opp_id = 1, .opp_list = nullptr};
    cfg = {};
    cfg.global_alpha = 0xff;
    cfg.global_gain = 0xff;
  }
  orv::mpc* base() { return &mpc.base; }
  // Takes the DPP before the MPCC id, in the order insert_plane wants them. A null above puts the
  // plane at the bottom of the tree. The result comes out through a captured variable because
  // run() takes a function returning nothing; it is null when the insertion is refused.
  orv::mpcc* insert(int dpp, int id, orv::mpcc* above) {
    orv::mpcc* r = nullptr;
    run([&] { r = base()->funcs->insert_plane(base(), &tree, &cfg, nullptr, above, dpp, id); });
    return r;
  }
  void remove(orv::mpcc* m) {
    run([&] { base()->funcs->remove_mpcc(base(), &tree, m); });
  }
  // The values the tests meet are 1 for passthrough, 2 for top layer only and 3 for blending with
  // the MPCC below.
  orv::u32 mode_of(int id) { return PIX_FIELD(reg(mpcc_abs(id, mmMPCC_CONTROL)), MPCC_MODE); }
  orv::u32 bot_of(int id) { return reg(mpcc_abs(id, mmMPCC_BOT_SEL)); }
  orv::u32 mux() { return reg(opp_abs(1, mmMUX)); }
  // The tree as MPCC ids from the top.
  std::string chain() {
    std::string s;
    // The ids used run from 0 to 5, one digit each, so "021" can only mean 0 over 2 over 1. The
    // walk ends at a null bottom link and would not return from a list that loops back on itself.
    for (orv::mpcc* m = tree.opp_list; m; m = m->mpcc_bot) s += std::to_string(m->mpcc_id);
    return s;
  }
};

// DPP 2, MPCC 3 and OPP 1 are three different numbers on purpose of the checks: a register given
// the wrong one of them shows up. With nothing below, the bottom select holds 0xF, the value for
// no connection.
TEST_F(PixMpc, first_plane_of_an_empty_tree_is_top_layer_only_and_drives_the_opp) {
  orv::mpcc* m = insert(2, 3, nullptr);
  ASSERT_EQ(m, &mpc.base.mpcc_array[3]);
  EXPECT_EQ(chain(), "3");
  EXPECT_EQ(bot_of(3), 0xFu);
  EXPECT_EQ(mode_of(3), 2u);
  EXPECT_EQ(reg(mpcc_abs(3, mmMPCC_TOP_SEL)), 2u);
  EXPECT_EQ(reg(mpcc_abs(3, mmMPCC_OPP_ID)), 1u);
  EXPECT_EQ(reg(mpcc_abs(3, mmMPCC_UPDATE_LOCK_SEL)), 1u);
  EXPECT_EQ(mux(), 3u);
  EXPECT_EQ(mpc.mpcc_in_use_mask, 1 << 3);
  EXPECT_EQ(m->dpp_id, 2);
}

// Each case builds a tree by the inserts, then removes; what the
// registers and the list show at the end.
struct TreeCase {
  const char* name;
  std::vector<std::pair<int, int>> inserts;  // (mpcc id, insert above id or -1: bottom)
  std::vector<int> removes;
  const char* chain;
  orv::u32 mux;
  // May also list MPCCs that were removed, to show what removal leaves in their registers.
  std::vector<std::tuple<int, orv::u32, orv::u32>> mpcc_bot_mode;  // (id, bottom select, mode)
};

class PixMpcTree : public PixMpc, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(PixMpcTree, registers_follow_the_list) {
  const TreeCase& c = GetParam();
  // The id doubles as the DPP number. An insert-above id must name an MPCC already in the tree, or
  // the insertion returns null and the assertion ends the case.
  for (auto [id, above] : c.inserts)
    ASSERT_NE(insert(id, id, above < 0 ? nullptr : &mpc.base.mpcc_array[above]), nullptr);
  for (int id : c.removes) remove(&mpc.base.mpcc_array[id]);
  EXPECT_EQ(chain(), c.chain);
  EXPECT_EQ(mux(), c.mux);
  for (auto [id, bot, mode] : c.mpcc_bot_mode) {
    EXPECT_EQ(bot_of(id), bot) << "mpcc " << id;
    EXPECT_EQ(mode_of(id), mode) << "mpcc " << id;
  }
  // Rebuilds the mask from the list: chain "021" gives 1 + 4 + 2 = 7, and an empty chain gives 0.
  // An MPCC that left the list but kept its bit, or the reverse, fails here.
  int mask = 0;
  for (orv::mpcc* m = tree.opp_list; m; m = m->mpcc_bot) mask |= 1 << m->mpcc_id;
  EXPECT_EQ(mpc.mpcc_in_use_mask, mask);
}

// Take between_two: 0 goes in alone (bottom 0xF, mode 2), 1 goes below it (0 now selects 1 in mode
// 3), then 2 goes above 1, so 0 selects 2, 2 selects 1, and 1 stays last in mode 2. Removal resets
// the bottom select of the removed MPCC but not its mode: a removed top still shows 3, and a
// removed sole plane still shows 2. The mux follows the top, and reads 0xF once the tree is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixMpcTree,
    ::testing::Values(
        TreeCase{"bottom_of_one_switches_old_to_blending", {{0, -1}, {1, -1}}, {}, "01", 0, {{0, 1, 3}, {1, 0xF, 2}}},
        TreeCase{"above_the_top_becomes_top", {{0, -1}, {1, 0}}, {}, "10", 1, {{1, 0, 3}, {0, 0xF, 2}}},
        TreeCase{"between_two", {{0, -1}, {1, -1}, {2, 1}}, {}, "021", 0, {{0, 2, 3}, {2, 1, 3}, {1, 0xF, 2}}},
        TreeCase{"removing_the_bottom_of_two_leaves_passthrough", {{0, -1}, {1, -1}}, {1}, "0", 0, {{0, 0xF, 1}}},
        TreeCase{"removing_the_top_moves_the_mux", {{0, -1}, {1, -1}}, {0}, "1", 1, {{0, 0xF, 3}}},
        TreeCase{"removing_the_middle_links_around", {{0, -1}, {1, -1}, {2, -1}}, {1}, "02", 0, {{0, 2, 3}}},
        TreeCase{"removing_the_only_one_empties_the_tree", {{4, -1}}, {4}, "", 0xF, {{4, 0xF, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PixMpc, removed_mpcc_is_disconnected_and_forgotten) {
  insert(5, 0, nullptr);
  orv::mpcc* m = insert(4, 1, nullptr);
  remove(m);
  // All four selects of the removed MPCC must go to 0xF, the update lock included, so that it no
  // longer refers to a DPP, an MPCC or an OPP.
  for (orv::u32 r : {mmMPCC_TOP_SEL, mmMPCC_BOT_SEL, mmMPCC_OPP_ID, mmMPCC_UPDATE_LOCK_SEL})
    EXPECT_EQ(reg(mpcc_abs(1, r)), 0xFu) << r;
  EXPECT_EQ(m->dpp_id, 0xF);
  EXPECT_EQ(m->mpcc_bot, nullptr);
}

// MPCC 2 was never inserted, so it cannot serve as a position. The refusal has to come before the
// first register write and before the mask changes, otherwise a failed insertion would leave the
// hardware half programmed.
TEST_F(PixMpc, inserting_above_an_mpcc_outside_the_tree_changes_nothing) {
  insert(0, 0, nullptr);
  const size_t writes = fake.writes.size();
  EXPECT_EQ(insert(1, 1, &mpc.base.mpcc_array[2]), nullptr);
  EXPECT_EQ(fake.writes.size(), writes);
  EXPECT_EQ(chain(), "0");
  EXPECT_EQ(mpc.mpcc_in_use_mask, 1);
  // Into an empty tree with an insert-above MPCC, likewise.
  tree.opp_list = nullptr;
  // MPCC 0 still has its in-use bit and its DPP; what counts is that the tree's list is empty and
  // so does not contain it.
  EXPECT_EQ(insert(1, 1, &mpc.base.mpcc_array[0]), nullptr);
  EXPECT_EQ(fake.writes.size(), writes);
}

// The MPCC is looked up in the tree passed in, and the other tree is empty. Its registers are
// disconnected all the same, but the bookkeeping stays: the mask keeps bit 0, the DPP is still 0
// and the real tree still lists it. After such a call the list and the registers disagree until
// the MPCC is removed from its own tree.
TEST_F(PixMpc, removing_an_mpcc_of_no_tree_only_disconnects_it) {
  insert(0, 0, nullptr);
  orv::mpc_tree other{.opp_id = 2, .opp_list = nullptr};
  run([&] { base()->funcs->remove_mpcc(base(), &other, &mpc.base.mpcc_array[0]); });
  EXPECT_EQ(reg(mpcc_abs(0, mmMPCC_TOP_SEL)), 0xFu);
  EXPECT_EQ(mpc.mpcc_in_use_mask, 1);
  EXPECT_EQ(mpc.base.mpcc_array[0].dpp_id, 0);
  EXPECT_EQ(chain(), "0");
}

// The second insertion puts MPCC 0 under OPP 2 while OPP 1 still has it. The warning does not stop
// the operation.
TEST_F(PixMpc, inserting_an_mpcc_in_use_warns_once_and_goes_on) {
  insert(0, 0, nullptr);
  std::string board = on_board([&] {
    orv::mpc_tree t2{.opp_id = 2, .opp_list = nullptr};
    base()->funcs->insert_plane(base(), &t2, &cfg, nullptr, nullptr, 3, 0);
  });
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
  EXPECT_EQ(reg(opp_abs(2, mmMUX)), 0u);
}

TEST_F(PixMpc, dpp_lookup_stops_at_a_self_loop_and_dcn20_at_an_mpcc_without_dpp) {
  insert(7, 0, nullptr);
  insert(8, 1, nullptr);
  orv::mpcc* found = nullptr;
  // The lookup through the function table is the DCN 2.0 one. DPP 8 sits on the second MPCC, so
  // finding it takes one step down the list; DPP 9 is on neither, so the walk runs off the end and
  // gives null.
  run([&] { found = base()->funcs->get_mpcc_for_dpp(&tree, 8); });
  EXPECT_EQ(found, &mpc.base.mpcc_array[1]);
  run([&] { found = base()->funcs->get_mpcc_for_dpp(&tree, 9); });
  EXPECT_EQ(found, nullptr);

  // DCN 2.0 stops at the first MPCC without a DPP.
  mpc.base.mpcc_array[1].dpp_id = 0xF;
  run([&] { found = base()->funcs->get_mpcc_for_dpp(&tree, 9); });
  EXPECT_EQ(found, &mpc.base.mpcc_array[1]);
  // The same tree and DPP given to the DCN 1.0 lookup: it passes over the MPCC whose DPP is 0xF
  // and ends with null. A caller of the DCN 2.0 version therefore cannot take a non-null result as
  // proof that the DPP was found.
  run([&] { found = orv::mpc1_get_mpcc_for_dpp(&tree, 9); });
  EXPECT_EQ(found, nullptr);

  // MPCC 0 carries DPP 7, so a search for 9 has to follow its bottom link, which leads back to
  // itself. Without the self-loop check the walk would not end. The tree is unusable for chain()
  // from here on.
  mpc.base.mpcc_array[0].mpcc_bot = &mpc.base.mpcc_array[0];
  std::string board = on_board([&] { found = orv::mpc1_get_mpcc_for_dpp(&tree, 9); });
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
}

// The caller names MPCC 0, the top, and the colour lands on MPCC 2, the last of the chain 0, 1, 2.
// Components are shifted left by two: 0x3FF becomes 0xFFC, 0x100 becomes 0x400 and 1 becomes 4.
TEST_F(PixMpc, background_colour_goes_to_the_bottom_of_the_chain_times_four) {
  insert(0, 0, nullptr);
  insert(1, 1, nullptr);
  insert(2, 2, nullptr);
  // Drops the writes of the three insertions, so the count of three below proves that no other
  // MPCC received the colour.
  fake.writes.clear();
  orv::tg_color c{.color_r_cr = 0x3FF, .color_g_y = 0x100, .color_b_cb = 0x001};
  run([&] { base()->funcs->set_bg_color(base(), &c, 0); });
  EXPECT_EQ(reg(mpcc_abs(2, mmMPCC_BG_R_CR)), 0xFFCu);
  EXPECT_EQ(reg(mpcc_abs(2, mmMPCC_BG_G_Y)), 0x400u);
  EXPECT_EQ(reg(mpcc_abs(2, mmMPCC_BG_B_CB)), 0x004u);
  EXPECT_EQ(fake.writes.size(), 3u);
  // The named MPCC remembers the colour as it was given, before the shift.
  EXPECT_EQ(mpc.base.mpcc_array[0].blnd_cfg.black_color.color_r_cr, 0x3FF);
}

TEST_F(PixMpc, init_disconnects_every_mpcc_and_every_mux) {
  build(false);  // DCN 1.0: four MPCCs
  run([&] { base()->funcs->mpc_init(base()); });
  for (int id = 0; id < 4; ++id) EXPECT_EQ(reg(mpcc_abs(id, mmMPCC_TOP_SEL)), 0xFu) << id;
  // MPCC 4 lies past the four of DCN 1.0, so its register was not written and reads 0. The muxes
  // have their own count, and all six are released.
  EXPECT_EQ(reg(mpcc_abs(4, mmMPCC_TOP_SEL)), 0u);
  for (int opp = 0; opp < 6; ++opp) EXPECT_EQ(reg(opp_abs(opp, mmMUX)), 0xFu) << opp;
}

TEST_F(PixMpc, tree_is_rebuilt_from_what_firmware_left_running) {
  // Firmware: OPP 1 driven by MPCC 2 (DPP 0) above MPCC 0 (DPP 3); MPCC 1
  // belongs to OPP 0; MPCC 3 claims an out-of-range bottom.
  auto set = [&](int id, orv::u32 opp, orv::u32 top, orv::u32 bot) {
    // Stored directly rather than through pix_write, so the values stand as if they were there
    // before the driver ran and do not enter the write log.
    fake.regs[mpcc_abs(id, mmMPCC_OPP_ID)] = opp;
    fake.regs[mpcc_abs(id, mmMPCC_TOP_SEL)] = top;
    fake.regs[mpcc_abs(id, mmMPCC_BOT_SEL)] = bot;
  };
  set(0, 1, 3, 0);  // bottom select equal to itself counts as none
  set(1, 0, 1, 0xF);
  set(2, 1, 0, 0);
  set(3, 1, 5, 9);
  set(4, 0xF, 0xF, 0xF);
  set(5, 1, 4, 1);  // its bottom belongs to OPP 0: not linked
  fake.regs[opp_abs(1, mmMUX)] = 2;
  // The walk starts at the MPCC the mux names, 2. Its bottom select is 0, and MPCC 0 has the same
  // OPP, so it is linked; MPCC 0 selects itself, which ends the chain as "20".
  run([&] { base()->funcs->init_mpcc_list_from_hw(base(), &tree); });
  EXPECT_EQ(chain(), "20");
  EXPECT_EQ(mpc.base.mpcc_array[0].dpp_id, 3);
  EXPECT_EQ(mpc.base.mpcc_array[3].mpcc_bot, nullptr);
  EXPECT_EQ(mpc.base.mpcc_array[5].mpcc_bot, nullptr);
  // The mask is wider than the chain: it takes in the MPCCs whose OPP register says 1, which adds
  // 3 and 5 although nothing links to them. MPCC 1 (OPP 0) and MPCC 4 (OPP 0xF) stay out.
  EXPECT_EQ(mpc.mpcc_in_use_mask, (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5));

  // Nothing drives the OPP: nothing adopted.
  orv::mpc_tree t0{.opp_id = 0, .opp_list = nullptr};
  // MPCC 1 names OPP 0 as its output, but the mux decides: at 0xF there is no top to start from.
  fake.regs[opp_abs(0, mmMUX)] = 0xF;
  run([&] { base()->funcs->init_mpcc_list_from_hw(base(), &t0); });
  EXPECT_EQ(t0.opp_list, nullptr);
}

TEST_F(PixMpc, out_mux_of_an_opp_beyond_the_block_reads_none) {
  fake.regs[opp_abs(1, mmMUX)] = 4;
  fake.regs[opp_abs(0, mmMUX)] = 2;
  // The starting zeros differ from all four expected answers, so a call that did not deliver a
  // result would be noticed. OPP 6 is the first index past the six that exist.
  int a = 0, b = 0, z = 0, n = 0;
  run([&] {
    a = base()->funcs->get_mpc_out_mux(base(), 1);
    z = base()->funcs->get_mpc_out_mux(base(), 0);
    b = base()->funcs->get_mpc_out_mux(base(), 6);
    n = base()->funcs->get_mpc_out_mux(base(), -1);
  });
  EXPECT_EQ(a, 4);
  EXPECT_EQ(z, 2);
  EXPECT_EQ(b, 0xF);
  EXPECT_EQ(n, 0xF);
}

TEST_F(PixMpc, dcn20_blending_programs_the_gains_and_depth) {
  cfg.alpha_mode = 2;
  cfg.pre_multiplied_alpha = true;
  cfg.global_alpha = 0x80;
  cfg.background_color_bpc = 4;
  cfg.bottom_gain_mode = 1;
  cfg.top_gain = 0x1F000;
  cfg.bottom_inside_gain = 0x1E000;
  cfg.bottom_outside_gain = 0x1D000;
  insert(0, 0, nullptr);
  const orv::u32 c = reg(mpcc_abs(0, mmMPCC_CONTROL));
  EXPECT_EQ(PIX_FIELD(c, MPCC_ALPHA_BLND_MODE), 2u);
  EXPECT_EQ(PIX_FIELD(c, MPCC_ALPHA_MULTIPLIED_MODE), 1u);
  EXPECT_EQ(PIX_FIELD(c, MPCC_GLOBAL_ALPHA), 0x80u);
  // Comes from build(), the one blend setting here that this test does not set itself.
  EXPECT_EQ(PIX_FIELD(c, MPCC_GLOBAL_GAIN), 0xFFu);
  EXPECT_EQ(PIX_FIELD(c, MPCC_BG_BPC), 4u);
  EXPECT_EQ(PIX_FIELD(c, MPCC_BOT_GAIN_MODE), 1u);
  EXPECT_EQ(PIX_FIELD(c, MPCC_MODE), 2u);
  EXPECT_EQ(reg(mpcc_abs(0, mmMPCC_TOP_GAIN)), 0x1F000u);
  EXPECT_EQ(reg(mpcc_abs(0, mmMPCC_BOT_GAIN_INSIDE)), 0x1E000u);
  EXPECT_EQ(reg(mpcc_abs(0, mmMPCC_BOT_GAIN_OUTSIDE)), 0x1D000u);
  // The DCN 2.0 reset values.
  EXPECT_EQ(mpc.base.mpcc_array[5].blnd_cfg.top_gain, 0x1F000);
  // MPCC 5 was not inserted, so its configuration is what the constructor put there and not a copy
  // of cfg.
  EXPECT_EQ(mpc.base.mpcc_array[5].blnd_cfg.background_color_bpc, 4);
}

TEST_F(PixMpc, output_gamma_alternates_rams_and_writes_six_words_per_point) {
  // The hardware reports the RAM its output-gamma mode selects.
  fake.answer[mpcc_abs(2, mmMPCC_OGAM_LUT_RAM_CONTROL)] = [this](orv::u32 stored) {
    // Uses reg(), which looks straight into the stored values, so answering this read neither
    // triggers another answer nor adds to the read count.
    const orv::u32 mode = reg(mpcc_abs(2, mmMPCC_OGAM_MODE)) & 3;
    // Replaces the status field alone; the RAM select bits the driver wrote are kept, because the
    // checks below read them.
    return (stored & ~MPCC_OGAM_CONFIG_STATUS_MASK) | (mode << MPCC_OGAM_CONFIG_STATUS__SHIFT);
  };
  static orv::pwl_params curve;
  curve = {};
  curve.hw_points_num = 3;
  for (int i = 0; i < 3; ++i) curve.rgb_resulted[i].red_reg = 0x100u + i;
  curve.corner_points[0].red.custom_float_x = 0x1234;
  std::vector<orv::u32> modes;
  for (int n = 0; n < 3; ++n) {
    // The log is emptied each round so that 18 words, three points times six, are those of one
    // round. The stored registers must survive, since the next choice of RAM depends on the mode
    // left behind.
    fake.writes.clear();
    run([&] { base()->funcs->set_output_gamma(base(), 2, &curve); });
    modes.push_back(reg(mpcc_abs(2, mmMPCC_OGAM_MODE)));
    EXPECT_EQ(writes_to(mpcc_abs(2, mmMPCC_OGAM_LUT_DATA)).size(), 18u);
    const orv::u32 ram = modes.back() == 1 ? mmMPCC_OGAM_RAMA : mmMPCC_OGAM_RAMB;
    EXPECT_EQ(PIX_FIELD(reg(mpcc_abs(2, ram + CURVE_START_CNTL_R)), CURVE_REGION_START), 0x1234u);
    EXPECT_EQ(PIX_FIELD(reg(mpcc_abs(2, mmMPCC_OGAM_LUT_RAM_CONTROL)), MPCC_OGAM_LUT_RAM_SEL), modes.back() == 1 ? 0u : 1u);
    EXPECT_EQ(reg(mpcc_abs(2, mmMPCC_MEM_PWR_CTRL)), 1u);
  }
  // Mode 0 at the start counts as RAM B being free, giving 2. Then the status reports 2 and RAM A
  // is loaded, giving 1, and then B again. The RAM in use is thus not overwritten while it is
  // being shown.
  EXPECT_EQ(modes, (std::vector<orv::u32>{2, 1, 2}));
  EXPECT_EQ(writes_to(mpcc_abs(2, mmMPCC_OGAM_LUT_DATA))[0], 0x100u);

  // No curve: bypass.
  run([&] { base()->funcs->set_output_gamma(base(), 2, nullptr); });
  EXPECT_EQ(reg(mpcc_abs(2, mmMPCC_OGAM_MODE)), 0u);
}

TEST_F(PixMpc, output_csc_writes_the_set_not_in_use) {
  // The status of OPP 1 follows its programmed mode.
  const orv::u32 idx = kSeg + mpc_global_reg(mmMPC_OCSC_TEST_DEBUG_INDEX);
  fake.answer[kSeg + mpc_global_reg(mmMPC_OCSC_TEST_DEBUG_DATA)] = [this, idx](orv::u32) {
    // The status is read indirectly: the index register selects what the data register returns.
    // Answering 0 for other indexes makes a read without the right index look like bypass, and the
    // alternation below would fail. The mode is placed at bit 2, where the driver looks for it.
    return reg(idx) == MPC_OCSC_TEST_DEBUG_INDEX_STATUS ? (reg(opp_abs(1, mmMPC_OUT_CSC_MODE)) & 3) << 2 : 0u;
  };
  orv::u16 m[12];
  for (int i = 0; i < 12; ++i) m[i] = static_cast<orv::u16>(0x100 + i);
  std::vector<orv::u32> modes;
  for (int n = 0; n < 3; ++n) {
    // COEF_A is asked for in all three rounds, yet the second lands in set B: the request switches
    // the conversion on, and the status decides which set is loaded.
    run([&] { base()->funcs->set_output_csc(base(), 1, m, orv::MPC_OUTPUT_CSC_COEF_A); });
    modes.push_back(reg(opp_abs(1, mmMPC_OUT_CSC_MODE)));
  }
  EXPECT_EQ(modes, (std::vector<orv::u32>{1, 2, 1}));
  // Two coefficients share a register, the earlier one in the low half: 0x100 and 0x101 give
  // 0x01010100. Twelve coefficients fill six registers, so offset 5 holds the last pair, 0x10A and
  // 0x10B.
  EXPECT_EQ(reg(opp_abs(1, mmMPC_OUT_CSC_C11_C12_A)), 0x01010100u);
  EXPECT_EQ(reg(opp_abs(1, mmMPC_OUT_CSC_C11_C12_B + 5)), 0x010B010Au);

  // Mode 0 writes only the mode; no coefficients write nothing.
  fake.writes.clear();
  run([&] { base()->funcs->set_output_csc(base(), 1, m, orv::MPC_OUTPUT_CSC_DISABLE); });
  ASSERT_EQ(fake.writes.size(), 1u);
  EXPECT_EQ(fake.writes[0], std::make_pair(opp_abs(1, mmMPC_OUT_CSC_MODE), 0u));
  fake.writes.clear();
  std::string board = on_board([&] { base()->funcs->set_output_csc(base(), 1, nullptr, orv::MPC_OUTPUT_CSC_COEF_B); });
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_NE(board.find("():"), std::string::npos) << board;
}

// The pairs are colour depth and expected mode. Depths 0 and 9 lie on either side of the handled
// range and fall back to mode 0, as 5 and 6 do.
TEST_F(PixMpc, denormalisation_mode_by_colour_depth) {
  const std::pair<orv::u32, orv::u32> cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 6}, {5, 0},
                                                 {6, 0}, {7, 3}, {8, 5}, {0, 0}, {9, 0}};
  for (const auto& c : cases) {
    run([&] { base()->funcs->set_denorm(base(), 3, c.first); });
    EXPECT_EQ(PIX_FIELD(reg(opp_abs(3, mmDENORM_CONTROL)), DENORM_MODE), c.second) << c.first;
  }
  orv::mpc_denorm_clamp c{.clamp_max_r_cr = 0xFFF, .clamp_min_r_cr = 1, .clamp_max_g_y = 0xEEE,
                          .clamp_min_g_y = 2, .clamp_max_b_cb = 0xDDD, .clamp_min_b_cb = 3};
  run([&] { base()->funcs->set_denorm_clamp(base(), 3, c); });
  const orv::u32 ctl = reg(opp_abs(3, mmDENORM_CONTROL));
  EXPECT_EQ(PIX_FIELD(ctl, DENORM_CLAMP_MAX), 0xFFFu);
  EXPECT_EQ(PIX_FIELD(ctl, DENORM_CLAMP_MIN), 1u);
  // The R/Cr clamp shares its register with the mode. The last depth tried left mode 0, and
  // writing the clamp must not disturb it.
  EXPECT_EQ(PIX_FIELD(ctl, DENORM_MODE), 0u);
  EXPECT_EQ(PIX_FIELD(reg(opp_abs(3, mmDENORM_CLAMP_G_Y)), DENORM_CLAMP_MAX), 0xEEEu);
  EXPECT_EQ(PIX_FIELD(reg(opp_abs(3, mmDENORM_CLAMP_B_CB)), DENORM_CLAMP_MIN), 3u);
}

TEST_F(PixMpc, dcn20_idle_wait_returns_at_once_for_a_disabled_mpcc) {
  fake.regs[mpcc_abs(1, mmMPCC_STATUS)] = MPCC_DISABLED_MASK;
  fake.reads = 0;
  run([&] { base()->funcs->assert_idle_mpcc(base(), 1); });
  // One read finds the MPCC disabled and the wait is skipped. In the idle case that same read is
  // followed by the wait's first poll, hence two.
  EXPECT_EQ(fake.reads, 1);
  // Idle: the wait's single read succeeds.
  fake.regs[mpcc_abs(1, mmMPCC_STATUS)] = MPCC_IDLE_MASK;
  fake.reads = 0;
  std::string board = on_board([&] { base()->funcs->assert_idle_mpcc(base(), 1); });
  EXPECT_EQ(fake.reads, 2);
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos);
}

TEST_F(PixMpc, single_mpcc_init_frees_the_mux_only_of_a_valid_opp) {
  struct Case {
    orv::u32 opp_id;
    bool mux_written;
  };
  // 5 is the last OPP and 6 the first beyond it; 0xF is what a disconnected MPCC holds. For the
  // last two there is no mux to release, and writing one would hit a register outside the block's
  // OPPs.
  for (Case c : {Case{0, true}, Case{5, true}, Case{6, false}, Case{0xF, false}}) {
    fake.writes.clear();
    fake.regs[mpcc_abs(2, mmMPCC_OPP_ID)] = c.opp_id;
    // Set anew each round, so that 0xF afterwards is the work of this round's call.
    mpc.base.mpcc_array[2].dpp_id = 4;
    run([&] { base()->funcs->mpc_init_single_inst(base(), 2); });
    size_t mux_writes = 0, cur_writes = 0;
    for (int opp = 0; opp < 6; ++opp) {
      mux_writes += writes_to(opp_abs(opp, mmMUX)).size();
      cur_writes += writes_to(opp_abs(opp, mmCUR_UPDATE_LOCK)).size();
    }
    EXPECT_EQ(mux_writes, c.mux_written ? 1u : 0u) << c.opp_id;
    EXPECT_EQ(cur_writes, 0u) << c.opp_id;
    // Checked only where a write is expected, because fake.regs keeps the values of earlier
    // rounds.
    if (c.mux_written) EXPECT_EQ(reg(opp_abs(static_cast<int>(c.opp_id), mmMUX)), 0xFu);
    EXPECT_EQ(reg(mpcc_abs(2, mmMPCC_TOP_SEL)), 0xFu);
    EXPECT_EQ(mpc.base.mpcc_array[2].dpp_id, 0xF);
  }
}

TEST_F(PixMpc, idle_checks_before_connect_and_mpcc_ids_past_the_count_warn) {
  struct Case {
    orv::u32 top, status;
    int warnings;
  };
  // DCN 1.0: with nothing connected the MPCC must be idle and not busy.
  build(false);
  // The last case has DPP 3 connected, so the MPCC is allowed to be not idle and the status is not
  // judged.
  const Case dcn10[] = {{0xF, MPCC_IDLE_MASK, 0}, {0xF, 0, 1}, {0xF, MPCC_IDLE_MASK | MPCC_BUSY_MASK, 1}, {3, 0, 0}};
  for (const Case& c : dcn10) {
    build(false);
    fake.regs[mpcc_abs(1, mmMPCC_TOP_SEL)] = c.top;
    fake.regs[mpcc_abs(1, mmMPCC_STATUS)] = c.status;
    std::string board = on_board([&] { orv::mpc1_assert_mpcc_idle_before_connect(base(), 1); });
    // Together with the next check this means exactly the expected number: none for 0, one for 1.
    EXPECT_LE(dctest::count_of(board, "WARNING: at"), c.warnings) << c.top << "/" << c.status;
    if (c.warnings) EXPECT_GE(dctest::count_of(board, "WARNING: at"), 1) << board;
  }
  // MPCC 4 does not exist on DCN 1.0 (four MPCCs).
  std::string board = on_board([&] { orv::mpc1_get_mpcc(base(), 4); });
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
  board = on_board([&] { orv::mpc1_get_mpcc(base(), 3); });
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 0) << board;
}

}  // namespace pixmpc
