// DCN 3.0 and 3.1 display clock generators: creation and tables, the DCN
// 3.1 DTB clock DTOs worked out by hand, the PHY symbol clocks, the audio
// DTO and the clock-change mode.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_dccg.h"
#include "include/kernel/slab.h"
#include "tests/dcn3x_tg/tg_rig.h"

namespace dcn3xdccg {

using dcn3xtg::kSeg2;
namespace r20 = orv::regs::dcn20;
namespace r31 = orv::regs::dcn31;

// Each test creates a clock generator on the simulated board, calls its operations through the
// function table inside machine.run_program or on_board, and then compares registers, the access
// log and the clocks cached in the dccg object. peek and poke reach registers from the test side,
// while writes, write_order and writes_to look at what the driver did. Because the log
// accumulates, a test that checks a second step clears cgs.log first. The DTB and audio operations
// depend on ref_dtbclk_khz, so it has to be set before they are called; a zero reference takes the
// switch-off path.
constexpr orv::u32 reg(orv::u32 rel) { return r31::dccg_reg(kSeg2, rel); }
constexpr orv::u32 pixel_rate(int k) { return reg(r20::DCCG_OTG0_PIXEL_RATE_CNTL + orv::u32(k)); }

// The generator keeps pointers to dregs, shift and mask instead of copies, so these records live
// in the fixture and must stay in place until TearDown has destroyed it.
class Dccg3x : public dcn3xtg::TgTest {
 protected:
  orv::dccg_registers dregs{};
  orv::dccg_shift shift{};
  orv::dccg_mask mask{};
  orv::dccg* dccg = nullptr;

  // Runs for every test, including the failed-allocation one, which leaves dccg null. Destroy
  // takes the address of the pointer, and the check expects it to be null afterwards.
  void TearDown() override {
    machine.run_program([&] { orv::dccg2_destroy(&dccg); });
    EXPECT_EQ(dccg, nullptr);
  }
  // The records are filled before the create call, which receives just their addresses. The DCN
  // 3.1 tests call this themselves, since the fixture also serves DCN 3.0 and a test with no
  // generator at all.
  void create31() {
    ctx.dce_version = orv::DCN_VERSION_3_1;
    orv::dcn31_dccg_regs_init(&dregs, kSeg2);
    orv::dcn31_dccg_shift_mask_init(&shift, &mask);
    machine.run_program([&] { dccg = orv::dccg31_create(&ctx, &dregs, &shift, &mask); });
    ASSERT_NE(dccg, nullptr);
  }
  orv::u32 rd(orv::u32 rel) const { return peek(reg(rel)); }
};

TEST_F(Dccg3x, dcn30_create_stores_the_records_and_fills_the_six_dcn20_slots) {
  orv::dcn30_dccg_regs_init(&dregs, kSeg2);
  orv::dcn30_dccg_shift_mask_init(&shift, &mask);
  machine.run_program([&] { dccg = orv::dccg30_create(&ctx, &dregs, &shift, &mask); });
  ASSERT_NE(dccg, nullptr);
  const orv::dcn_dccg* d = orv::TO_DCN_DCCG(dccg);
  EXPECT_EQ(dccg->ctx, &ctx);
  EXPECT_EQ(d->regs, &dregs);
  EXPECT_EQ(d->dccg_shift, &shift);
  EXPECT_EQ(d->dccg_mask, &mask);
  EXPECT_EQ(dregs.OTG2_PIXEL_RATE_CNTL, r20::dccg_reg(kSeg2, r20::DCCG_OTG2_PIXEL_RATE_CNTL));
  EXPECT_EQ(dregs.DTBCLK_DTO0_MODULO, 0u);   // DCN 3.1's registers are absent
  const orv::dccg_funcs* f = dccg->funcs;
  EXPECT_EQ(f->update_dpp_dto, orv::dccg2_update_dpp_dto);
  EXPECT_EQ(f->get_dccg_ref_freq, orv::dccg2_get_dccg_ref_freq);
  EXPECT_EQ(f->set_fifo_errdet_ovr_en, orv::dccg2_set_fifo_errdet_ovr_en);
  EXPECT_EQ(f->otg_add_pixel, orv::dccg2_otg_add_pixel);
  EXPECT_EQ(f->otg_drop_pixel, orv::dccg2_otg_drop_pixel);
  EXPECT_EQ(f->dccg_init, orv::dccg2_init);
  EXPECT_EQ(f->set_physymclk, nullptr);
  EXPECT_EQ(f->set_dtbclk_dto, nullptr);
  EXPECT_EQ(f->set_audio_dtbclk_dto, nullptr);
  EXPECT_EQ(f->set_clock_change_mode, nullptr);
  // The init of the hardware start-up changes no register.
  machine.run_program([&] { f->dccg_init(dccg); });
  EXPECT_EQ(writes(), 0);
  // The DCN 2.0 DTO on the DCN 3.0 records.
  dccg->ref_dppclk = 600000;
  machine.run_program([&] { f->update_dpp_dto(dccg, 1, 300000); });
  // 300000 / 600000 of a modulo of 255 is 127.5, which is programmed as phase 128 in the low bits,
  // with the modulo 255 starting at bit 8.
  EXPECT_EQ(peek(r20::dccg_reg(kSeg2, r20::DCCG_DPPCLK1_DTO_PARAM)), 128u | 255u << 8);
}

TEST_F(Dccg3x, creation_without_memory_returns_none_with_the_trace) {
  orv::dcn31_dccg_regs_init(&dregs, kSeg2);
  for (auto create : {orv::dccg30_create, orv::dccg31_create}) {
    // Starts as a non-null dummy, so a null afterwards can only have come from the create call.
    orv::dccg* got = reinterpret_cast<orv::dccg*>(1);
    const std::string board = on_board([&] {
      // Picks the very next allocation to fail. It is computed again in each pass because the
      // allocation count keeps growing, and set back to 0 right after the call so that later
      // allocations succeed.
      orv::slab_fail_at = orv::slab_allocations + 1;
      got = create(&ctx, &dregs, &shift, &mask);
      orv::slab_fail_at = 0;
    });
    EXPECT_EQ(got, nullptr);
    const char* name = create == orv::dccg30_create ? "dccg30_create():" : "dccg31_create():";
    EXPECT_NE(board.find(name), std::string::npos) << board;
  }
}

TEST_F(Dccg3x, dcn31_table_and_reference_clock) {
  create31();
  const orv::dccg_funcs* f = dccg->funcs;
  EXPECT_EQ(f->update_dpp_dto, orv::dccg2_update_dpp_dto);
  EXPECT_EQ(f->set_fifo_errdet_ovr_en, nullptr);
  EXPECT_EQ(f->otg_add_pixel, nullptr);
  EXPECT_EQ(f->otg_drop_pixel, nullptr);
  EXPECT_EQ(f->set_physymclk, orv::dccg31_set_physymclk);
  EXPECT_EQ(f->set_dtbclk_dto, orv::dccg31_set_dtbclk_dto);
  EXPECT_EQ(f->set_audio_dtbclk_dto, orv::dccg31_set_audio_dtbclk_dto);
  EXPECT_EQ(f->set_clock_change_mode, orv::dccg31_set_clock_change_mode);
  // With the reference still 0 after creation, a DTB clock request switches the DTO off until a
  // reference has been set.
  EXPECT_EQ(dccg->ref_dtbclk_khz, 0);
  EXPECT_EQ(dccg->audio_dtbclk_khz, 0u);
  // The reference is the crystal, whatever the reference control holds.
  poke(reg(r20::DCCG_REFCLK_CNTL), 1);
  unsigned int ref = 0;
  const std::string board = on_board([&] {
    f->get_dccg_ref_freq(dccg, 48000, &ref);
    f->dccg_init(dccg);
  });
  EXPECT_EQ(ref, 48000u);
  // The poke above does not count here: writes() covers the driver's accesses, and neither call
  // may make one.
  EXPECT_EQ(writes(), 0);
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  orv::dccg31_set_dtbclk_ref(dccg, 600000);
  EXPECT_EQ(dccg->ref_dtbclk_khz, 600000);
  // Every register of the record is inside the DCCG's range, none shared.
  const orv::u32* words = reinterpret_cast<const orv::u32*>(&dregs);
  std::vector<orv::u32> seen;
  // Walks the record as a plain array of 32-bit words, which holds only while its members are all
  // register addresses of that size. A register added to the record is then checked without
  // touching this test.
  for (size_t i = 0; i < sizeof(dregs) / 4; ++i) {
    EXPECT_GE(words[i], reg(0)) << i;
    EXPECT_LT(words[i], reg(0x80)) << i;
    for (orv::u32 w : seen) EXPECT_NE(w, words[i]) << i;
    seen.push_back(words[i]);
  }
}

// One request and its expected result against a 600000 kHz reference. The rows follow programmed =
// req * div / 8 and phase = programmed * 1000. For example, 594000 kHz over four segments gives
// divider 2, 594000 * 2 / 8 = 148500 kHz and phase 148500000.
struct DtbCase {
  // Also becomes the suffix of the generated test name, so it must be unique and use only letters,
  // digits and underscores.
  const char* name;
  int req, odm;
  orv::dc_pixel_encoding enc;
  bool dsc, simple;
  orv::u32 div;
  int programmed;   // the per-OTG clock (kHz)
  orv::u32 phase;
};

class Dccg31Dtb : public Dccg3x, public ::testing::WithParamInterface<DtbCase> {};

TEST_P(Dccg31Dtb, divider_and_phase_follow_the_odm_segments_and_the_encoding) {
  const DtbCase c = GetParam();
  create31();
  dccg->ref_dtbclk_khz = 600000;
  orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  t.pixel_encoding = c.enc;
  t.flags.DSC = c.dsc;
  t.dsc_cfg.ycbcr422_simple = c.simple;
  // Sets bits outside the DTB fields beforehand, so that an operation writing the whole register
  // instead of updating its fields would be noticed.
  poke(pixel_rate(2), 0x3);   // the add/drop bits stay
  const orv::u32 modulo = reg(r31::DCCG_DTBCLK_DTO_MODULO(2)), phase = reg(r31::DCCG_DTBCLK_DTO_PHASE(2));
  const std::string board = on_board([&] { dccg->funcs->set_dtbclk_dto(dccg, 2, c.req, c.odm, &t); });
  // The modulo is 600000000, and the largest phase in the table, 900000000, also fits in 32 bits.
  EXPECT_EQ(peek(modulo), 600000u * 1000) << c.name;
  EXPECT_EQ(peek(phase), c.phase) << c.name;
  const orv::u32 v = peek(pixel_rate(2));
  EXPECT_EQ(field(v, 20, 0xF00000), c.div) << c.name;
  EXPECT_EQ(field(v, 8, 0x100), 1u);    // DTO on
  EXPECT_EQ(field(v, 16, 0x30000), 1u);  // the OTG's pixels from the DTO
  EXPECT_EQ(v & 0x3, 0x3u);
  EXPECT_EQ(dccg->dtbclk_khz[2], c.programmed);
  // Divider, modulo, phase, enable (then its status), source.
  EXPECT_EQ(write_order(), (std::vector<orv::u32>{pixel_rate(2), modulo, phase, pixel_rate(2)}));
  EXPECT_EQ(writes_to(pixel_rate(2)).size(), 3u);
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
}

// The encoding matters only with a single segment: 4:2:0 gives divider 4 there, but with four
// segments the divider stays 2, as for RGB. 4:2:2 halves the clock only when DSC is on and the
// simple format is off.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dccg31Dtb,
    ::testing::Values(
        DtbCase{"rgb", 297000, 1, orv::PIXEL_ENCODING_RGB, false, false, 8, 297000, 297000u * 1000},
        DtbCase{"odm2", 297000, 2, orv::PIXEL_ENCODING_RGB, false, false, 4, 148500, 148500u * 1000},
        DtbCase{"odm4", 594000, 4, orv::PIXEL_ENCODING_RGB, false, false, 2, 148500, 148500u * 1000},
        DtbCase{"odm4_420", 594000, 4, orv::PIXEL_ENCODING_YCBCR420, false, false, 2, 148500, 148500u * 1000},
        DtbCase{"ycbcr420", 297000, 1, orv::PIXEL_ENCODING_YCBCR420, false, false, 4, 148500, 148500u * 1000},
        DtbCase{"dsc422", 297000, 1, orv::PIXEL_ENCODING_YCBCR422, true, false, 4, 148500, 148500u * 1000},
        DtbCase{"dsc422_simple", 297000, 1, orv::PIXEL_ENCODING_YCBCR422, true, true, 8, 297000, 297000u * 1000},
        DtbCase{"422_no_dsc", 297000, 1, orv::PIXEL_ENCODING_YCBCR422, false, false, 8, 297000, 297000u * 1000},
        // Odd halves truncate.  The modulo is the reference in Hz, so the
        // phase is the request in Hz and its rounding never adds one.
        DtbCase{"odd_half", 297001, 2, orv::PIXEL_ENCODING_RGB, false, false, 4, 148500, 148500u * 1000},
        DtbCase{"one_khz", 1, 1, orv::PIXEL_ENCODING_RGB, false, false, 8, 1, 1000},
        // Above the reference the phase exceeds the modulo, as requested.
        DtbCase{"above_ref", 900000, 1, orv::PIXEL_ENCODING_RGB, false, false, 8, 900000, 900000u * 1000}),
    [](const ::testing::TestParamInfo<DtbCase>& i) { return std::string(i.param.name); });

TEST_F(Dccg3x, dtb_request_of_zero_or_no_reference_switches_the_dto_off) {
  create31();
  const orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  dccg->ref_dtbclk_khz = 600000;
  // Switches the DTO on first, so that OTG 3 has a running clock to lose.
  machine.run_program([&] { dccg->funcs->set_dtbclk_dto(dccg, 3, 297000, 2, &t); });
  ASSERT_EQ(dccg->dtbclk_khz[3], 148500);
  struct {
    int ref, req, odm;
    orv::u32 div;
  } cases[] = {{600000, 0, 2, 4}, {0, 297000, 1, 8}, {600000, 1, 2, 4} /* halves to 0 */};
  for (const auto& c : cases) {
    dccg->ref_dtbclk_khz = c.ref;
    // A stale value that the call must replace with 0.
    dccg->dtbclk_khz[3] = 5;
    // Enable, source and an all-ones divider are preset, so the single update has to clear the
    // first two and correct the third. The divider follows the segment count even though the DTO
    // goes off.
    poke(pixel_rate(3), 0x3 | 0x100 | 0x10000 | 0xF00000);
    cgs.log.clear();
    machine.run_program([&] { dccg->funcs->set_dtbclk_dto(dccg, 3, c.req, c.odm, &t); });
    // One update of enable, source and divider; then modulo and phase 0.
    // (The enable status is read-only; what the update writes back of it does not matter.)
    const std::vector<orv::u32> w = writes_to(pixel_rate(3));
    // Must hold before w[0] is read below.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0] & ~r31::OTG0_PIXEL_RATE_CNTL__DTBCLK_DTO_ENABLE_STATUS_MASK, 0x3u | c.div << 20) << c.req;
    EXPECT_EQ(write_order(), (std::vector<orv::u32>{pixel_rate(3), reg(r31::DCCG_DTBCLK_DTO3_MODULO),
                                                    reg(r31::DCCG_DTBCLK_DTO3_PHASE)}));
    EXPECT_EQ(peek(reg(r31::DCCG_DTBCLK_DTO3_MODULO)), 0u);
    EXPECT_EQ(peek(reg(r31::DCCG_DTBCLK_DTO3_PHASE)), 0u);
    EXPECT_EQ(dccg->dtbclk_khz[3], 0);
  }
}

TEST_F(Dccg3x, dtb_enable_that_never_locks_is_reported_and_still_switches_the_source) {
  create31();
  dccg->ref_dtbclk_khz = 600000;
  // Keeps the enable status of OTG 1's DTO from coming up, so the wait uses up all of its tries.
  dccg_model.hold_dtb_dto(1, true);
  const orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  const std::string board = on_board([&] { dccg->funcs->set_dtbclk_dto(dccg, 1, 297000, 1, &t); });
  EXPECT_NE(board.find("REG_WAIT timeout 1us * 100 tries - dccg31_set_dtbclk_dto"), std::string::npos) << board;
  EXPECT_GE(reads_of(pixel_rate(1)), 3 + 100);   // three updates and the polls
  EXPECT_EQ(field(peek(pixel_rate(1)), 16, 0x30000), 1u);
  EXPECT_EQ(dccg->dtbclk_khz[1], 297000);
}

TEST_F(Dccg3x, dtb_instances_0_to_3_have_their_own_dto_and_others_touch_nothing) {
  create31();
  dccg->ref_dtbclk_khz = 600000;
  const orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  machine.run_program([&] {
    // Each instance gets a different clock, 100000 to 400000 kHz, so a DTO wired to the wrong OTG
    // would show up as a wrong phase.
    for (int k = 0; k < 4; ++k) dccg->funcs->set_dtbclk_dto(dccg, k, 100000 * (k + 1), 1, &t);
  });
  for (orv::u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(peek(reg(r31::DCCG_DTBCLK_DTO_PHASE(k))), 100000000u * (k + 1)) << k;
    EXPECT_EQ(field(peek(pixel_rate(int(k))), 16, 0x30000), 1u) << k;
    EXPECT_EQ(dccg->dtbclk_khz[k], int(100000 * (k + 1)));
  }
  EXPECT_EQ(peek(pixel_rate(4)), 0u);
  cgs.log.clear();
  const std::string board = on_board([&] {
    // 4 and -1 are the nearest values outside the valid range 0 to 3. Both must be turned away
    // before any register is read or written.
    dccg->funcs->set_dtbclk_dto(dccg, 4, 297000, 1, &t);
    dccg->funcs->set_dtbclk_dto(dccg, -1, 297000, 1, &t);
  });
  EXPECT_TRUE(cgs.log.empty());
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
}

TEST_F(Dccg3x, phy_symbol_clock_forced_from_a_source_or_released) {
  create31();
  poke(reg(r31::DCCG_PHYCSYMCLK_CLOCK_CNTL), 0x100);
  machine.run_program([&] { dccg->funcs->set_physymclk(dccg, 2, 5, true); });
  // Bit 0 forces the clock and the source sits from bit 4, so source 5 gives 0x151 with the
  // neighbouring bit kept. Releasing clears the source together with the force bit.
  EXPECT_EQ(peek(reg(r31::DCCG_PHYCSYMCLK_CLOCK_CNTL)), 0x100u | 1u | 5u << 4);
  EXPECT_EQ(writes(), 1);
  machine.run_program([&] { dccg->funcs->set_physymclk(dccg, 2, 5, false); });
  EXPECT_EQ(peek(reg(r31::DCCG_PHYCSYMCLK_CLOCK_CNTL)), 0x100u);
  // Each PHY has its own register.
  machine.run_program([&] {
    // Sources 1 to 5 differ per PHY, so a write landing in another PHY's register would be seen.
    for (int p = 0; p < 5; ++p) dccg->funcs->set_physymclk(dccg, p, p + 1, true);
  });
  for (orv::u32 p = 0; p < 5; ++p)
    EXPECT_EQ(field(peek(reg(r31::DCCG_PHY_SYMCLK_CLOCK_CNTL(p))), 4, 0x70), p + 1) << p;
  cgs.log.clear();
  const std::string board = on_board([&] {
    dccg->funcs->set_physymclk(dccg, 5, 1, true);
    dccg->funcs->set_physymclk(dccg, -1, 1, true);
  });
  EXPECT_TRUE(cgs.log.empty());
  EXPECT_EQ(dctest::count_of(board, "dccg31_set_physymclk():"), 2) << board;
}

TEST_F(Dccg3x, audio_dto_enables_modulo_first_and_disables_phase_first) {
  create31();
  const orv::u32 modulo = reg(r31::DCCG_DCCG_AUDIO_DTBCLK_DTO_MODULO), phase = reg(r31::DCCG_DCCG_AUDIO_DTBCLK_DTO_PHASE),
                 source = reg(r31::DCCG_DCCG_AUDIO_DTO_SOURCE);
  dccg->ref_dtbclk_khz = 600000;
  poke(source, 0x1);
  machine.run_program([&] { dccg->funcs->set_audio_dtbclk_dto(dccg, 24000); });
  // With the modulo first when enabling and the phase first when disabling, there is no moment at
  // which a nonzero phase stands over a zero modulo.
  EXPECT_EQ(write_order(), (std::vector<orv::u32>{modulo, phase, source}));
  EXPECT_EQ(peek(modulo), 600000000u);
  EXPECT_EQ(peek(phase), 24000000u);
  // Source code 4 selects the DTB clock DTO, and the preset bit 0 is kept. The disabled state
  // below uses code 3 in the same field.
  EXPECT_EQ(peek(source), 0x1u | 4u << 4);
  EXPECT_EQ(dccg->audio_dtbclk_khz, 24000u);
  // Two ways into the disable path: a request of 0 with a valid reference, and a request of 24000
  // with no reference.
  for (int ref : {600000, 0}) {
    dccg->ref_dtbclk_khz = ref;
    const orv::u32 req = ref ? 0 : 24000;
    cgs.log.clear();
    machine.run_program([&] { dccg->funcs->set_audio_dtbclk_dto(dccg, req); });
    EXPECT_EQ(write_order(), (std::vector<orv::u32>{phase, modulo, source}));
    EXPECT_EQ(peek(modulo), 0u);
    EXPECT_EQ(peek(phase), 0u);
    EXPECT_EQ(peek(source), 0x1u | 3u << 4);
    EXPECT_EQ(dccg->audio_dtbclk_khz, 0u);
  }
}

TEST_F(Dccg3x, clock_change_mode_one_is_code_two_anything_else_zero) {
  create31();
  const orv::u32 r = reg(r31::DCCG_DCCG_CLOCK_CHANGE_CNTL);
  poke(r, 0x10);
  // The sequence covers setting the code, clearing it, leaving it clear for an unknown mode and
  // setting it again. Bit 4 must survive each step.
  for (orv::u32 mode : {1u, 0u, 2u, 1u}) {
    machine.run_program([&] { dccg->funcs->set_clock_change_mode(dccg, mode); });
    EXPECT_EQ(peek(r), 0x10u | (mode == 1 ? 2u : 0u)) << mode;
  }
}

}  // namespace dcn3xdccg
