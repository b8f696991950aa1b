// DCN 2.0 display clock generator: DTO phases worked out by hand, the
// reference clock, the pixel-rate pulses and creation.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcn20pipe_dccg {

using dcn20pipe::kSeg2;
namespace r = orv::regs::dcn20;

// These tests build a clock generator on a register model, call it through its function table, and
// check the registers, the writes made on the way and the board text. The fixture creates the
// object before each test and destroys it afterwards, both inside the machine. Registers are
// preloaded with poke() so that a test can tell the bits a call owns from those it must keep.
constexpr orv::u32 reg(orv::u32 rel) { return r::dccg_reg(kSeg2, rel); }

class Dcn20PipeDccg : public dcn20pipe::Dcn20PipeTest {
 protected:
  orv::dccg_registers dregs{};
  orv::dccg_shift shift{};
  orv::dccg_mask mask{};
  orv::dccg* dccg = nullptr;

  // The register, shift and mask records have to be filled before dccg2_create, which is handed
  // their addresses; they are fixture members so that they outlive the object.
  void SetUp() override {
    Dcn20PipeTest::SetUp();
    orv::dcn20_dccg_regs_init(&dregs, kSeg2);
    orv::dcn20_dccg_shift_mask_init(&shift, &mask);
    machine.run_program([&] { dccg = orv::dccg2_create(&ctx, &dregs, &shift, &mask); });
    ASSERT_NE(dccg, nullptr);
  }
  void TearDown() override {
    machine.run_program([&] { orv::dccg2_destroy(&dccg); });
    EXPECT_EQ(dccg, nullptr);
  }
  orv::u32 rd(orv::u32 rel) const { return peek(reg(rel)); }
};

TEST_F(Dcn20PipeDccg, create_zeroes_the_state_and_fills_six_slots) {
  EXPECT_EQ(dccg->ref_dppclk, 0);
  EXPECT_EQ(dccg->pipe_dppclk_khz[5], 0);
  EXPECT_NE(dccg->funcs->dccg_init, nullptr);
  EXPECT_EQ(dccg->funcs->set_physymclk, nullptr);
}

struct DtoCase {
  int ref, req;
  orv::u32 phase;
  bool enabled;
  bool warns;
};

class Dcn20PipeDccgDto : public Dcn20PipeDccg, public ::testing::WithParamInterface<DtoCase> {};

// The phase is 255 x request / reference, rounded up so that a tiny request such as 1 does not
// become 0, and capped at 255. A zero request or a missing reference disables the DTO without
// writing its parameters.
TEST_P(Dcn20PipeDccgDto, dto_phase_rounds_up_and_is_capped) {
  const DtoCase c = GetParam();
  dccg->ref_dppclk = c.ref;
  // Six enable bits, two apart; pipe 2 owns bit 4 (0x10), the only one that switching it off may
  // clear.
  poke(reg(r::DCCG_DPPCLK_DTO_CTRL), 0x555);   // the other pipes' enables stay
  const std::string board = on_board([&] { dccg->funcs->update_dpp_dto(dccg, 2, c.req); });
  if (c.enabled) {
    EXPECT_EQ(rd(r::DCCG_DPPCLK2_DTO_PARAM), c.phase | 255u << 8) << c.req;
    EXPECT_EQ(rd(r::DCCG_DPPCLK_DTO_CTRL), 0x555u);
  } else {
    EXPECT_TRUE(writes_to(reg(r::DCCG_DPPCLK2_DTO_PARAM)).empty());
    EXPECT_EQ(rd(r::DCCG_DPPCLK_DTO_CTRL), 0x555u & ~0x10u);
  }
  // The request itself is recorded, even when the phase was capped: 600001, not 600000.
  EXPECT_EQ(dccg->pipe_dppclk_khz[2], c.req);
  EXPECT_EQ(board.find("WARNING") != std::string::npos, c.warns) << board;
}

INSTANTIATE_TEST_SUITE_P(Cases, Dcn20PipeDccgDto,
                         ::testing::Values(DtoCase{600000, 300000, 128, true, false},    // 127.5 rounded up
                                           DtoCase{600000, 600000, 255, true, false},
                                           DtoCase{600000, 600001, 255, true, true},     // above: capped, warned
                                           DtoCase{600000, 1, 1, true, false},
                                           DtoCase{600000, 0, 0, false, false},          // off, records 0
                                           DtoCase{0, 300000, 0, false, false}));        // no reference yet

TEST_F(Dcn20PipeDccg, reference_frequency_is_the_crystal) {
  unsigned int ref = 0;
  std::string board = on_board([&] { dccg->funcs->get_dccg_ref_freq(dccg, 100000, &ref); });
  EXPECT_EQ(ref, 100000u);
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  poke(reg(r::DCCG_REFCLK_CNTL), 1);
  board = on_board([&] { dccg->funcs->get_dccg_ref_freq(dccg, 27000, &ref); });
  EXPECT_EQ(ref, 27000u);
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
}

TEST_F(Dcn20PipeDccg, add_and_drop_pixel_clear_both_then_set_one) {
  // Both pulse bits start set, so the first write must be seen to clear them (0x100) before the
  // second sets one; bit 8 belongs to something else and must survive.
  poke(reg(r::DCCG_OTG3_PIXEL_RATE_CNTL), 0x3 | 0x100);
  machine.run_program([&] { dccg->funcs->otg_add_pixel(dccg, 3); });
  EXPECT_EQ(writes_to(reg(r::DCCG_OTG3_PIXEL_RATE_CNTL)), (std::vector<orv::u32>{0x100, 0x101}));
  cgs.writes.clear();
  machine.run_program([&] { dccg->funcs->otg_drop_pixel(dccg, 3); });
  EXPECT_EQ(writes_to(reg(r::DCCG_OTG3_PIXEL_RATE_CNTL)), (std::vector<orv::u32>{0x100, 0x102}));
  machine.run_program([&] {
    dccg->funcs->set_fifo_errdet_ovr_en(dccg, true);
    dccg->funcs->dccg_init(dccg);
  });
  EXPECT_EQ(rd(r::DCCG_DISPCLK_FREQ_CHANGE_CNTL), 1u);
}

// The valid pipes are 0 to 5. An index of 6 or -1 has to be stopped before it picks a register or
// a slot of the per-pipe array.
TEST_F(Dcn20PipeDccg, out_of_range_pipes_touch_no_register) {
  dccg->ref_dppclk = 600000;
  machine.run_program([&] {
    dccg->funcs->update_dpp_dto(dccg, 6, 300000);
    dccg->funcs->update_dpp_dto(dccg, -1, 300000);
    dccg->funcs->otg_add_pixel(dccg, 6);
  });
  EXPECT_TRUE(cgs.writes.empty());
}

}  // namespace dcn20pipe_dccg
