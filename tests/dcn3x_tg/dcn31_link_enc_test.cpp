// DCN 3.1 link encoder against the DCN 2.0 hub model and a BIOS parser
// stand-in: preferred DIG engines, the minimal construct, the hardware
// init, output steps of a transmitter with a programmable mapping, the
// USB-C queries through two PHY control registers, the encoder type and
// the table built on DCN 3.0's.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_dio_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_dio_enc.h"
#include "tests/dc/dcn_enc_rig.h"

namespace dcn31lenc {

namespace r20 = orv::regs::dcn20;
namespace r31 = orv::regs::dcn31;
using dcnenc::kSeg2;

// Fixture around one encoder object whose register tables describe DIG instance 2. SetUp fills the
// tables, construct() builds the encoder over them, and the tests then call through the function
// table it installed and compare register values, logged writes and console text. A test that
// skips construct(), as the minimal one does, starts from a zeroed encoder.
class Dcn31LinkEnc : public dcnenc::DcnEncTest {
 protected:
  orv::dcn10_link_enc_registers lregs{};
  orv::dcn10_link_enc_aux_registers aux{};
  orv::dcn10_link_enc_hpd_registers hpd{};
  orv::dcn10_enc_shift shift31{};
  orv::dcn10_enc_mask mask31{};
  orv::encoder_feature_support features{};
  orv::dcn20_link_encoder enc20{};
  // Owned here; dcobj.current_state only borrows the raw pointer, so the state has to outlive
  // every driver call that may look at it.
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();
  orv::dc_stream_state stream{};
  orv::dc_link link{};
  // The tables stay on instance 2 whatever transmitter construct() is given. A test that builds
  // UNIPHY A or G still addresses this DIG's registers.
  static constexpr orv::u32 kInst = 2;

  void SetUp() override {
    DcnEncTest::SetUp();
    ctx.dce_version = orv::DCN_VERSION_3_1;
    orv::dcn31_link_enc_regs_init(&lregs, kSeg2, kInst);
    orv::dcn20_link_enc_aux_regs_init(&aux, kSeg2, kInst);
    orv::dcn10_link_enc_hpd_regs_init(&hpd, kSeg2, kInst);
    orv::dcn31_enc_shift_mask_init(&shift31, &mask31);
    // The 0xC0 bits and CAP2 are there to be found again after construct, which shows that the
    // BIOS answer is merged into the pool's flags and does not replace them.
    features.flags = orv::ENCODER_FEATURE_HBR2 | orv::ENCODER_FEATURE_CAP2 | 0xC0u;
    features.max_hdmi_pixel_clock = 600000;
    dcobj.current_state = state.get();
  }
  // Builds the encoder afresh for transmitter t and returns what was printed meanwhile, so a
  // caller can look for a warning or show that there was none.
  std::string construct(orv::transmitter t) {
    orv::encoder_init_data init{};
    init.ctx = &ctx;
    init.transmitter = t;
    init.hpd_source = orv::HPD_SOURCEID3;
    init.encoder = orv::dal_graphics_object_id_init(0x21, 1, orv::OBJECT_TYPE_ENCODER);
    init.connector = orv::dal_graphics_object_id_init(0x14, 1, orv::OBJECT_TYPE_CONNECTOR);
    // Cleared first so that nothing an earlier construct stored can satisfy a later check in a
    // test that constructs several times.
    enc20 = {};
    return on_board([&] {
      orv::dcn31_link_encoder_construct(&enc20, &init, &features, &lregs, &aux, &hpd, &shift31, &mask31);
    });
  }
  orv::link_encoder* enc() { return &enc20.enc10.base; }
  orv::u32 rd31(orv::u32 rel) const { return peek(r31::dig_reg(kSeg2, kInst, rel)); }
  // Presets through poke are not logged as driver writes: the hardware init test pokes an AUX
  // register and still expects wrote() to be false for it.
  void wr31(orv::u32 rel, orv::u32 v) { poke(r31::dig_reg(kSeg2, kInst, rel), v); }
  // The state in use drives the encoder's engine through a link whose
  // mapping is programmable (or fixed).
  void map_engine(bool flexible) {
    link.is_dig_mapping_flexible = flexible;
    stream.link = &link;
    state->stream_count = 1;
    state->streams[0] = &stream;
    // The engine is copied from the encoder at this moment, so construct() has to come before
    // map_engine(); otherwise the assignment would name the engine of a zeroed object.
    state->res_ctx.link_enc_assignments[0] = {.valid = true, .ep_id = {}, .eng_id = enc()->preferred_engine};
  }
};

TEST_F(Dcn31LinkEnc, transmitters_0_to_5_drive_their_dig_others_warn_at_every_construct) {
  for (int t = 0; t <= 5; ++t) {
    const std::string board = construct(orv::transmitter(t));
    EXPECT_EQ(int(enc()->preferred_engine), t);
    EXPECT_EQ(board.find("WARNING"), std::string::npos) << t << board;
  }
  // 9 comes twice so that a warning printed only once per run would fail on its second turn.
  for (int t : {9, 6, 9}) {   // UNIPHY G has a DIG on DCN 3.0, not here
    const std::string board = construct(orv::transmitter(t));
    EXPECT_EQ(enc()->preferred_engine, orv::ENGINE_ID_UNKNOWN) << t;
    // The path is part of the match, so a warning raised by some other source file does not count.
    EXPECT_NE(board.find("WARNING: at drivers/gpu/drm/dov/display/dc/dcn31/dcn31_dio_link_encoder.cpp"),
              std::string::npos)
        << t << board;
  }
}

TEST_F(Dcn31LinkEnc, construct_copies_the_ids_and_takes_the_capabilities_from_the_bios) {
  // HBR2 is left out on purpose of the case: the pool's flags contain it, the BIOS does not report
  // it, and the flags expected below no longer have it.
  fb.cap_bits = orv::BIOS_ENCODER_CAP_DP_HBR3_EN | orv::BIOS_ENCODER_CAP_DP_IS_USB_C;
  construct(orv::TRANSMITTER_UNIPHY_C);
  EXPECT_EQ(enc()->funcs->hw_init, orv::enc31_hw_init);
  EXPECT_EQ(enc()->ctx, &ctx);
  EXPECT_EQ(enc()->id.id, 0x21u);
  EXPECT_EQ(enc()->connector.id, 0x14u);
  EXPECT_EQ(enc()->hpd_source, orv::HPD_SOURCEID3);
  EXPECT_EQ(enc()->transmitter, orv::TRANSMITTER_UNIPHY_C);
  EXPECT_EQ(enc()->output_signals, 0xEFu);
  EXPECT_EQ(enc20.enc10.link_regs, &lregs);
  EXPECT_EQ(enc20.enc10.aux_regs, &aux);
  EXPECT_EQ(enc20.enc10.hpd_regs, &hpd);
  // CAP2 and 0xC0 survive from the pool, HBR3 and USB-C come from the BIOS bits, and HBR2 and the
  // HDMI 6 Gb/s flag are gone because the successful query did not report them.
  EXPECT_EQ(enc()->features.flags, orv::ENCODER_FEATURE_CAP2 | 0xC0u | orv::ENCODER_FEATURE_HBR3 |
                                       orv::ENCODER_FEATURE_DP_IS_USB_C);
  // A refused query keeps the pool's flags and the HDMI high rates; the
  // debug option then clears those.
  fb.cap_result = orv::BP_RESULT_FAILURE;
  std::string board = construct(orv::TRANSMITTER_UNIPHY_C);
  // The HDMI flag is not among the pool's, so it is set by construct itself before or without the
  // query's help, and a failed query leaves it standing.
  EXPECT_EQ(enc()->features.flags, features.flags | orv::ENCODER_FEATURE_HDMI_6GB);
  EXPECT_NE(board.find("dcn31_link_encoder_construct: Failed to get encoder_cap_info from VBIOS with error code"),
            std::string::npos)
      << board;
  // The query still fails here, so the one difference from the previous construct is the option:
  // HDMI_6GB goes and the pool's flags, HBR2 included, remain.
  dcobj.debug.hdmi20_disable = true;
  construct(orv::TRANSMITTER_UNIPHY_C);
  EXPECT_EQ(enc()->features.flags, features.flags);
}

TEST_F(Dcn31LinkEnc, minimal_construct_is_a_displayport_encoder_of_one_engine) {
  enc20.enc10.aux_regs = &aux;   // what the pool's zeroed object would not hold; must stay untouched
  // The engine is an argument here and not worked out from a transmitter, which is why it can be
  // DIG D while the transmitter stays unknown.
  orv::dcn31_link_encoder_construct_minimal(&enc20, &ctx, &features, &lregs, orv::ENGINE_ID_DIGD);
  EXPECT_EQ(enc()->funcs->set_encoder_type, orv::dcn31_link_encoder_set_encoder_type);
  EXPECT_EQ(enc()->ctx, &ctx);
  EXPECT_EQ(enc()->id.type, orv::u32(orv::OBJECT_TYPE_ENCODER));
  EXPECT_EQ(enc()->id.id, 0u);
  EXPECT_EQ(enc()->connector.type, orv::u32(orv::OBJECT_TYPE_CONNECTOR));
  EXPECT_EQ(enc()->connector.id, 0u);
  EXPECT_EQ(enc()->hpd_source, orv::HPD_SOURCEID_UNKNOWN);
  EXPECT_EQ(enc()->preferred_engine, orv::ENGINE_ID_DIGD);
  EXPECT_EQ(enc()->transmitter, orv::TRANSMITTER_UNKNOWN);
  EXPECT_EQ(enc()->output_signals, 0xE0u);
  EXPECT_EQ(enc()->features.flags, features.flags);
  EXPECT_EQ(enc20.enc10.link_regs, &lregs);
  EXPECT_EQ(enc20.enc10.aux_regs, &aux);
  // The encoder was zeroed and construct() never ran, so a null shift table shows that the minimal
  // form does not attach one.
  EXPECT_EQ(enc20.enc10.link_shift, nullptr);
}

TEST_F(Dcn31LinkEnc, hw_init_sets_the_link_bits_and_leaves_the_aux_phy_registers) {
  construct(orv::TRANSMITTER_UNIPHY_C);
  // Bits other than the one hw_init sets are preset to show a read-modify-write: 0x30 has to
  // become 0x34, not 4.
  wr31(r31::DIG_DIG_FIFO_CTRL0, 0x30);
  const orv::u32 rx0 = r20::aux_reg(kSeg2, kInst, r20::AUX_AUX_DPHY_RX_CONTROL0);
  const orv::u32 tx = r20::aux_reg(kSeg2, kInst, r20::AUX_AUX_DPHY_TX_CONTROL);
  // The receive window bits are already clear in the preset, so the AUX set-up's clearing of them
  // changes nothing and the whole word can be compared afterwards.
  poke(rx0, 0x5A5A5A5A & ~r20::AUX_DPHY_RX_CONTROL0__AUX_RX_RECEIVE_WINDOW_MASK);
  poke(tx, 0x12345678);
  machine.run_program([&] { enc()->funcs->hw_init(enc()); });
  EXPECT_EQ(rd(r20::DIG_TMDS_CTL_BITS, kInst) & 1, 1u);
  EXPECT_EQ(rd31(r31::DIG_DIG_FIFO_CTRL0), 0x30u | 4u);
  // No fixed AUX PHY values (DCN 3.0 writes them): the second register
  // keeps what it held but for the receive window the AUX set-up clears,
  // the third is not written.
  EXPECT_EQ(peek(rx0), 0x5A5A5A5Au & ~r20::AUX_DPHY_RX_CONTROL0__AUX_RX_RECEIVE_WINDOW_MASK);
  // Checks the write log and not the value, so writing back the same 0x12345678 would also fail.
  EXPECT_FALSE(wrote(tx));
  // The AUX channel was initialised (its control written).
  EXPECT_TRUE(wrote(r20::aux_reg(kSeg2, kInst, r20::AUX_AUX_CONTROL)));
}

TEST_F(Dcn31LinkEnc, output_steps_leave_a_transmitter_with_a_programmable_mapping_alone) {
  construct(orv::TRANSMITTER_UNIPHY_C);
  const orv::dc_link_settings ls{.lane_count = orv::LANE_COUNT_FOUR, .link_rate = orv::LINK_RATE_HIGH2};
  // Same encoder, same calls, only the link's flag differs. The second round proves that the
  // silence of the first comes from the flag and not from steps that never write in this set-up.
  for (bool flexible : {true, false}) {
    map_engine(flexible);
    // Both logs are emptied in each round, since construct and the round before may have left
    // entries.
    cgs.writes.clear();
    fb.tx.clear();
    machine.run_program([&] {
      enc()->funcs->enable_dp_output(enc(), &ls, 1);
      enc()->funcs->enable_dp_mst_output(enc(), &ls, 1);
      enc()->funcs->disable_output(enc(), orv::SIGNAL_TYPE_DISPLAY_PORT);
    });
    if (flexible) {
      EXPECT_TRUE(cgs.writes.empty());
      EXPECT_TRUE(fb.tx.empty());
    } else {
      EXPECT_FALSE(cgs.writes.empty());
      EXPECT_FALSE(fb.tx.empty());
    }
  }
  // No stream on the engine: the encoder's own steps run.
  state->stream_count = 0;
  cgs.writes.clear();
  machine.run_program([&] { enc()->funcs->enable_dp_output(enc(), &ls, 1); });
  EXPECT_FALSE(cgs.writes.empty());
}

// One revision and transmitter pair with the register expected to answer for it. In the table,
// transmitters 2, 3 and 5 use the second register on revision 0x20, while 2 on 0x21 and 5 on 0x00
// use the first, so both inputs matter.
struct AltCase {
  orv::u32 hw_rev;
  int transmitter;
  bool second;   // the second PHY control register answers
};

TEST_F(Dcn31LinkEnc, alternate_mode_reads_the_phy_control_register_of_the_revision_and_transmitter) {
  fb.cap_bits = orv::BIOS_ENCODER_CAP_DP_IS_USB_C | orv::BIOS_ENCODER_CAP_DP_HBR2_EN;
  const AltCase cases[] = {{0x20, 0, false}, {0x20, 1, false}, {0x20, 4, false}, {0x20, 2, true},
                           {0x20, 3, true},  {0x20, 5, true},  {0x21, 2, false}, {0x00, 5, false}};
  // A clear disable bit means alternate mode is on; within it, a set DP4 bit means four lanes and
  // a clear one means two.
  const orv::u32 dp4 = r20::PHY_USBC_CNTL__PHY_DPALT_DP4_MASK, disable = r20::PHY_USBC_CNTL__PHY_DPALT_DISABLE_MASK;
  for (const AltCase& c : cases) {
    ctx.asic_id.hw_internal_rev = c.hw_rev;
    construct(orv::transmitter(c.transmitter));
    // The register that answers: in alternate mode with two lanes; the
    // other says not in alternate mode.
    wr(r20::DIG_PHY_USBC_CNTL, c.second ? disable : 0, kInst);
    // The two registers always disagree, so reading the wrong one gives a wrong answer. For
    // revision 0x20 and transmitter 2 the first holds the disable bit and the second 0, which
    // reads as alternate mode with two lanes.
    wr31(r31::DIG_PHY_USBC_CNTL2, c.second ? 0 : disable);
    orv::dc_link_settings ls{};
    bool alt = false;
    machine.run_program([&] {
      alt = enc()->funcs->is_in_alt_mode(enc());
      enc()->funcs->get_max_link_cap(enc(), &ls);
    });
    EXPECT_TRUE(alt) << c.hw_rev << " " << c.transmitter;
    EXPECT_EQ(ls.lane_count, orv::LANE_COUNT_TWO) << c.transmitter;
    EXPECT_EQ(ls.link_rate, orv::LINK_RATE_HIGH2);
    // Four lanes on the answering register keep four.
    wr(r20::DIG_PHY_USBC_CNTL, c.second ? disable : dp4, kInst);
    wr31(r31::DIG_PHY_USBC_CNTL2, c.second ? dp4 : disable);
    // ls still holds two lanes from the query above, so four can only come from this call.
    machine.run_program([&] { enc()->funcs->get_max_link_cap(enc(), &ls); });
    EXPECT_EQ(ls.lane_count, orv::LANE_COUNT_FOUR) << c.transmitter;
  }
}

TEST_F(Dcn31LinkEnc, a_connector_that_is_not_usb_c_is_never_in_alternate_mode) {
  construct(orv::TRANSMITTER_UNIPHY_A);
  // cap_bits is not set in this test, so the precondition is checked before the results are given
  // any meaning.
  ASSERT_FALSE(enc()->features.flags & orv::ENCODER_FEATURE_DP_IS_USB_C);
  orv::dc_link_settings ls{};
  // Starts as true so that the false expected below has to come from the call.
  bool alt = true;
  machine.run_program([&] {
    alt = enc()->funcs->is_in_alt_mode(enc());
    enc()->funcs->get_max_link_cap(enc(), &ls);
  });
  EXPECT_FALSE(alt);
  EXPECT_EQ(ls.lane_count, orv::LANE_COUNT_FOUR);
}

TEST_F(Dcn31LinkEnc, encoder_type_selects_the_instance_of_types_1_and_2_only) {
  construct(orv::TRANSMITTER_UNIPHY_C);
  struct {
    // want is the register without the 0x1000 bit. Type sits at bit 0, the instance for type 1 at
    // bit 4 and the one for type 2 at bit 8; type 1 with instance 3 gives 1 + 0x30 + 0x500 =
    // 0x531.
    orv::u32 type, inst, want;
  } cases[] = {{1, 3, 1u | 3u << 4 | 0x5u << 8}, {2, 6, 2u | 0x5u << 4 | 6u << 8}, {0, 7, 0x5u << 4 | 0x5u << 8},
               {3, 7, 3u | 0x5u << 4 | 0x5u << 8}};
  for (const auto& c : cases) {
    // Both instance fields start at 5, a value no case passes in, so an untouched field can be
    // told from a written one. 0x1000 lies outside all three fields and has to survive.
    wr31(r31::DIG_DIO_LINK_CNTL, 0x5u << 4 | 0x5u << 8 | 0x1000);
    cgs.writes.clear();
    machine.run_program([&] { enc()->funcs->set_encoder_type(enc(), c.type, c.inst); });
    EXPECT_EQ(rd31(r31::DIG_DIO_LINK_CNTL), c.want | 0x1000) << c.type;
    // Types 1 and 2 take one write for the instance and one for the type; types 0 and 3 write the
    // type alone.
    EXPECT_EQ(int(writes_to(r31::dig_reg(kSeg2, kInst, r31::DIG_DIO_LINK_CNTL)).size()),
              c.type == 1 || c.type == 2 ? 2 : 1);
  }
  // A transmitter past 5 has no link control register of its own.
  construct(orv::TRANSMITTER_UNIPHY_G);
  cgs.writes.clear();
  // The tables still hold a valid DIO_LINK_CNTL address, so it is the transmitter that stops the
  // write. With UNIPHY C the same arguments would give two writes.
  machine.run_program([&] { enc()->funcs->set_encoder_type(enc(), 1, 1); });
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(Dcn31LinkEnc, link_record_adds_three_registers_of_its_own_dig_block) {
  EXPECT_EQ(lregs.PHY_USBC_CNTL2, r31::dig_reg(kSeg2, kInst, 0x98));
  EXPECT_EQ(lregs.DIO_LINK_CNTL, r31::dig_reg(kSeg2, kInst, 0x99));
  EXPECT_EQ(lregs.DIG_FIFO_CTRL0, r31::dig_reg(kSeg2, kInst, 0x9A));
  // Walks the record as an array of 32-bit words, which relies on it having no members of another
  // size. A pointer or a 64-bit field added to it would break this loop.
  const orv::u32* words = reinterpret_cast<const orv::u32*>(&lregs);
  std::vector<orv::u32> seen;
  for (size_t i = 0; i < sizeof(lregs) / 4; ++i) {
    // Zero stands for a register the table does not fill in, so it is exempt from the range and
    // uniqueness checks.
    if (words[i] == 0) continue;
    EXPECT_GE(words[i], r31::dig_reg(kSeg2, kInst, 0)) << i;
    EXPECT_LT(words[i], r31::dig_reg(kSeg2, kInst + 1, 0)) << i;
    // Two fields with one address would mean that a register was given another's offset, which the
    // range check alone cannot notice.
    for (orv::u32 w : seen) EXPECT_NE(w, words[i]) << i;
    seen.push_back(words[i]);
  }
  // The DCN 2.0 record has none of them.
  orv::dcn10_link_enc_registers old{};
  orv::dcn20_link_enc_regs_init(&old, kSeg2, kInst);
  EXPECT_EQ(old.PHY_USBC_CNTL2 | old.DIO_LINK_CNTL | old.DIG_FIFO_CTRL0, 0u);
}

TEST_F(Dcn31LinkEnc, table_keeps_the_dcn30_slots_it_does_not_replace) {
  construct(orv::TRANSMITTER_UNIPHY_A);
  const orv::link_encoder_funcs* f = enc()->funcs;
  EXPECT_EQ(f->validate_output_with_stream, orv::dcn30_link_encoder_validate_output_with_stream);
  EXPECT_EQ(f->enable_tmds_output, orv::dcn10_link_encoder_enable_tmds_output);
  EXPECT_EQ(f->enable_dp_output, orv::dcn31_link_encoder_enable_dp_output);
  EXPECT_EQ(f->enable_dp_mst_output, orv::dcn31_link_encoder_enable_dp_mst_output);
  EXPECT_EQ(f->disable_output, orv::dcn31_link_encoder_disable_output);
  EXPECT_EQ(f->is_in_alt_mode, orv::dcn31_link_encoder_is_in_alt_mode);
  EXPECT_EQ(f->get_max_link_cap, orv::dcn31_link_encoder_get_max_link_cap);
  EXPECT_EQ(f->read_state, orv::dcn20_link_encoder_read_state);
  EXPECT_EQ(f->fec_set_enable, orv::enc2_fec_set_enable);
  EXPECT_EQ(f->enable_lvds_output, nullptr);
  // For these three slots only presence is checked; the slots above are pinned to an exact
  // function.
  EXPECT_NE(f->dp_set_lane_settings, nullptr);
  EXPECT_NE(f->destroy, nullptr);
  EXPECT_NE(f->get_dig_mode, nullptr);
}

}  // namespace dcn31lenc
