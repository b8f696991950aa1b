// DCN 2.1 display clock generator: the DPP DTO in 10 MHz steps, the table
// and creation.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_dccg.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcn21_dccg {

using dcn20pipe::kSeg2;
using orv::u32;
namespace r = orv::regs::dcn20;

// Takes a register offset relative to segment 2 and gives the address that peek and poke use.
constexpr u32 reg(u32 rel) { return r::dccg_reg(kSeg2, rel); }

// Builds a clock generator through the real create call for each test. The register, shift and
// mask tables are members, so they stay in place from create until the destroy in TearDown.
class Dcn21Dccg : public dcn20pipe::Dcn20PipeTest {
 protected:
  orv::dccg_registers dregs{};
  orv::dccg_shift shift{};
  orv::dccg_mask mask{};
  orv::dccg* dccg = nullptr;

  void SetUp() override {
    Dcn20PipeTest::SetUp();
    orv::dcn20_dccg_regs_init(&dregs, kSeg2);
    orv::dcn20_dccg_shift_mask_init(&shift, &mask);
    machine.run_program([&] { dccg = orv::dccg21_create(&ctx, &dregs, &shift, &mask); });
    // A fatal failure here keeps the test body from running with a null dccg, but TearDown still
    // runs.
    ASSERT_NE(dccg, nullptr);
  }
  void TearDown() override {
    machine.run_program([&] { orv::dccg2_destroy(&dccg); });
    // The destroy gets the address of the pointer and has to null it as well.
    EXPECT_EQ(dccg, nullptr);
  }
};

TEST_F(Dcn21Dccg, create_fills_the_dcn21_table_over_dcn20_operations) {
  const orv::dccg_funcs* f = dccg->funcs;
  EXPECT_EQ(f->update_dpp_dto, orv::dccg21_update_dpp_dto);
  EXPECT_EQ(f->get_dccg_ref_freq, orv::dccg2_get_dccg_ref_freq);
  EXPECT_EQ(f->set_fifo_errdet_ovr_en, orv::dccg2_set_fifo_errdet_ovr_en);
  EXPECT_EQ(f->otg_add_pixel, orv::dccg2_otg_add_pixel);
  EXPECT_EQ(f->otg_drop_pixel, orv::dccg2_otg_drop_pixel);
  EXPECT_EQ(f->dccg_init, orv::dccg2_init);
  EXPECT_EQ(f->set_physymclk, nullptr);
  EXPECT_EQ(f->set_dtbclk_dto, nullptr);
  EXPECT_EQ(f->set_audio_dtbclk_dto, nullptr);
  EXPECT_EQ(f->slot9, nullptr);
  EXPECT_EQ(dccg->ctx, &ctx);
  // The reference is 0 until someone sets it, so a test that expects DTO writes must fill
  // ref_dppclk first.
  EXPECT_EQ(dccg->ref_dppclk, 0);
}

// ref and req are in kHz; phase and modulo are the expected register fields, in steps of 10000
// kHz.
struct DtoCase {
  int ref, req;
  u32 phase, modulo;
};

// The phase is the request divided by 10000 and rounded up, and the modulo is the reference
// divided by 10000 and rounded down: 290001 gives 30, 605000 gives 60. The largest int is in the
// table because adding 9999 to it for the rounding would not fit in 32 bits.
TEST_F(Dcn21Dccg, dto_phase_in_ten_megahertz_steps) {
  const DtoCase cases[] = {
      {600000, 300000, 30, 60},
      {600000, 290001, 30, 60},    // 1 kHz above a step rounds up
      {600000, 290000, 29, 60},
      {600000, 700000, 60, 60},    // above the reference: the modulo
      {600000, 0, 10, 60},         // nothing asked: the DTO keeps running
      {605000, 1, 1, 60},          // the modulo truncates
      {600000, 0x7FFFFFFF, 60, 60},
  };
  for (const DtoCase& c : cases) {
    dccg->ref_dppclk = c.ref;
    // The enables sit two bits apart, so pipe 2 owns bit 4: 0x041 | 0x010 gives the 0x051 expected
    // below.
    poke(reg(r::DCCG_DPPCLK_DTO_CTRL), 0x041);   // other pipes' enables stay
    poke(reg(r::DCCG_DPPCLK2_DTO_PARAM), 0xFFFF0000);
    machine.run_program([&] { dccg->funcs->update_dpp_dto(dccg, 2, c.req); });
    EXPECT_EQ(peek(reg(r::DCCG_DPPCLK2_DTO_PARAM)), c.phase | c.modulo << 8) << c.req;   // a whole write
    EXPECT_EQ(peek(reg(r::DCCG_DPPCLK_DTO_CTRL)), 0x051u) << c.req;
    // The request is kept as it was asked, in kHz, without the rounding or the limit applied to
    // the phase.
    EXPECT_EQ(dccg->pipe_dppclk_khz[2], c.req);
  }
}

// ref_dppclk is still 0 from creation, so there is nothing to divide by.
TEST_F(Dcn21Dccg, no_reference_writes_nothing_but_records_the_request) {
  cgs.writes.clear();
  machine.run_program([&] { dccg->funcs->update_dpp_dto(dccg, 3, 300000); });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_EQ(dccg->pipe_dppclk_khz[3], 300000);
}

TEST_F(Dcn21Dccg, instance_outside_the_dtos_is_refused) {
  // With a reference set, the absence of writes can only come from the instance check.
  dccg->ref_dppclk = 600000;
  cgs.writes.clear();
  const std::string board = on_board([&] {
    dccg->funcs->update_dpp_dto(dccg, 6, 300000);
    dccg->funcs->update_dpp_dto(dccg, -1, 300000);
  });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
}

// Requests of 100000 and 200000 kHz give phases 10 and 20 over modulo 60. The second call must
// keep the first one's enable: bit 0 and bit 6 together are 0x41.
TEST_F(Dcn21Dccg, instance_picks_its_own_register_and_enable) {
  dccg->ref_dppclk = 600000;
  poke(reg(r::DCCG_DPPCLK_DTO_CTRL), 0);
  machine.run_program([&] {
    dccg->funcs->update_dpp_dto(dccg, 0, 100000);
    dccg->funcs->update_dpp_dto(dccg, 3, 200000);
  });
  EXPECT_EQ(peek(reg(r::DCCG_DPPCLK0_DTO_PARAM)), 10u | 60u << 8);
  EXPECT_EQ(peek(reg(r::DCCG_DPPCLK3_DTO_PARAM)), 20u | 60u << 8);
  EXPECT_EQ(peek(reg(r::DCCG_DPPCLK_DTO_CTRL)), 0x41u);
}

}  // namespace dcn21_dccg
