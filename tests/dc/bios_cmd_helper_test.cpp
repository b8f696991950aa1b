// The command-table helpers: the choice of a table by display generation,
// which slots each table fills, and the translations where the
// generations differ.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "tests/dc/bios_fixture.h"

namespace dcbios_cmd_helper {

using namespace orv;

// Folds the status and the output pointer into one value, so a refused version compares as null.
// What a refused call leaves in the pointer is hidden here; a test that cares about it has to call
// the init function directly.
const cmd_tbl_helper* legacy(dce_version v) {
  const cmd_tbl_helper* h = nullptr;
  return dal_bios_parser_init_cmd_tbl_helper(&h, v) ? h : nullptr;
}
// The same folding for the second chooser, which accepts versions that the first one refuses, such
// as DCE 12.1.
const cmd_tbl_helper* fw(dce_version v) {
  const cmd_tbl_helper* h = nullptr;
  return dal_bios_parser_init_cmd_tbl_helper2(&h, v) ? h : nullptr;
}

// Runs both choosers over versions on each side of their limits. The lines that on_machine returns
// are searched afterwards, because a refusal is expected to be logged as well as answered with
// false.
TEST(DcBiosCmdHelperInit, tables_by_generation) {
  std::vector<std::string> lines = dcbios::on_machine([] {
    EXPECT_EQ(legacy(DCE_VERSION_6_1), dal_cmd_tbl_helper_dce60_get_table());
    EXPECT_EQ(legacy(DCE_VERSION_8_3), dal_cmd_tbl_helper_dce80_get_table());
    EXPECT_EQ(legacy(DCE_VERSION_10_0), dal_cmd_tbl_helper_dce110_get_table());
    EXPECT_EQ(legacy(DCE_VERSION_11_0), dal_cmd_tbl_helper_dce110_get_table());
    EXPECT_EQ(legacy(DCE_VERSION_11_22), dal_cmd_tbl_helper_dce112_get_table());
    // Shared by the refused calls below. It starts null and must still be null after each group,
    // which shows that a refusal does not write a table through the pointer.
    const cmd_tbl_helper* h = nullptr;
    EXPECT_FALSE(dal_bios_parser_init_cmd_tbl_helper(&h, DCE_VERSION_12_0));
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(dal_bios_parser_init_cmd_tbl_helper(&h, DCN_VERSION_1_0));
    EXPECT_EQ(fw(DCE_VERSION_6_0), dal_cmd_tbl_helper_dce60_get_table());
    EXPECT_EQ(fw(DCE_VERSION_8_0), dal_cmd_tbl_helper_dce80_get_table());
    EXPECT_EQ(fw(DCE_VERSION_11_0), dal_cmd_tbl_helper_dce110_get_table());
    // From DCE 11.2 on the choosers part: the first answers 11.22 with the plain DCE 11.2 table,
    // the second answers 11.2, 12.1 and DCN 3.1 alike with the table2 variant.
    EXPECT_EQ(fw(DCE_VERSION_11_2), dal_cmd_tbl_helper_dce112_get_table2());
    EXPECT_EQ(fw(DCE_VERSION_12_1), dal_cmd_tbl_helper_dce112_get_table2());
    EXPECT_EQ(fw(DCN_VERSION_3_1), dal_cmd_tbl_helper_dce112_get_table2());
    EXPECT_FALSE(dal_bios_parser_init_cmd_tbl_helper2(&h, DCE_VERSION_UNKNOWN));
    EXPECT_FALSE(dal_bios_parser_init_cmd_tbl_helper2(&h, DCE_VERSION_MAX));
    EXPECT_EQ(h, nullptr);
  });
  // The "():" belongs to the searched text: it keeps the shorter function name from matching a
  // line of the longer one ending in 2.
  EXPECT_TRUE(dcbios::has_line(lines, "dal_bios_parser_init_cmd_tbl_helper():"));
  EXPECT_TRUE(dcbios::has_line(lines, "dal_bios_parser_init_cmd_tbl_helper2():"));
}

// Slots are only tested for null here, not called. A null slot is a regular state of a table, so
// code using one of the optional slots must know the generation or test the pointer first.
TEST(DcBiosCmdHelperInit, filled_slots) {
  // Slots 4, 6, 7 only on DCE 6 and 8; 15 and 16 only on the DCE 11.2 tables.
  struct Case {
    // dig1 expects the three slots of DCE 6 and 8 to be filled, dcclk the two of DCE 11.2. The DCE
    // 11.0 table has neither group.
    const cmd_tbl_helper* h;
    bool dig1, dcclk;
  };
  const Case cases[] = {{dal_cmd_tbl_helper_dce60_get_table(), true, false},
                        {dal_cmd_tbl_helper_dce80_get_table(), true, false},
                        {dal_cmd_tbl_helper_dce110_get_table(), false, false},
                        {dal_cmd_tbl_helper_dce112_get_table(), false, true},
                        {dal_cmd_tbl_helper_dce112_get_table2(), false, true}};
  for (const Case& c : cases) {
    const cmd_tbl_helper* h = c.h;
    // Slots that all five tables must fill. They are joined in one condition, so a failure does
    // not tell which slot was null.
    EXPECT_TRUE(h->controller_id_to_atom && h->encoder_action_to_atom && h->encoder_mode_bp_to_atom &&
                h->engine_bp_to_atom && h->clock_source_id_to_atom && h->encoder_id_to_atom &&
                h->clock_source_id_to_atom_phy_clk_src_id && h->signal_type_to_atom_dig_mode &&
                h->hpd_sel_to_atom && h->dig_encoder_sel_to_atom && h->phy_id_to_atom &&
                h->disp_power_gating_action_to_atom);
    EXPECT_EQ(h->assign_control_parameter != nullptr, c.dig1);
    EXPECT_EQ(h->clock_source_id_to_ref_clk_src != nullptr, c.dig1);
    EXPECT_EQ(h->transmitter_bp_to_atom != nullptr, c.dig1);
    EXPECT_EQ(h->dc_clock_type_to_atom != nullptr, c.dcclk);
    EXPECT_EQ(h->transmitter_color_depth_to_atom != nullptr, c.dcclk);
  }
}

TEST(DcBiosCmdHelperSlots, controller_and_encoder_ids) {
  std::vector<std::string> lines = dcbios::on_machine([] {
    const cmd_tbl_helper* l = dal_cmd_tbl_helper_dce110_get_table();
    const cmd_tbl_helper* s = dal_cmd_tbl_helper_dce112_get_table2();
    // Indexed by controller id: 0 gives 0xFF, 1 to 6 give the id less one, 7 gives 0x10. None of
    // them equals the 0x77 preset, so an unwritten output is recognised.
    const uint8_t want[] = {0xFF, 0, 1, 2, 3, 4, 5, 0x10};
    for (u32 id = 0; id < 8; id++) {
      u8 out = 0x77;
      EXPECT_TRUE(l->controller_id_to_atom(id, &out));
      EXPECT_EQ(out, want[id]);
      // Preset again, since the first table has just written its answer; otherwise a refusal of id
      // 7 by the second table could not be told from a write.
      out = 0x77;
      EXPECT_EQ(s->controller_id_to_atom(id, &out), id != 7);
      EXPECT_EQ(out, id == 7 ? 0x77 : want[id]);
    }
    u8 out = 0x77;
    EXPECT_FALSE(l->controller_id_to_atom(8, &out));
    EXPECT_EQ(out, 0x77);
    // Id 1 is valid, so the null output alone causes this refusal.
    EXPECT_FALSE(l->controller_id_to_atom(1, nullptr));

    const uint8_t enc[] = {0, 1, 2, 3, 4, 5, 0x0F, 0x12, 0x13, 0x15, 0x16, 0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21,
                           0x22, 0x23, 0x24, 0x25};
    for (u32 id = 0; id < 21; id++) {
      EXPECT_EQ(l->encoder_id_to_atom(id), enc[id]) << id;
      EXPECT_EQ(s->encoder_id_to_atom(id), enc[id]) << id;
    }
    // An unknown encoder id answers 0, which is also the answer for id 0. The return value cannot
    // tell them apart; the logged line checked below does.
    EXPECT_EQ(l->encoder_id_to_atom(22), 0);
  });
  EXPECT_TRUE(dcbios::has_line(lines, "dal_cmd_table_helper_controller_id_to_atom2():"));
  EXPECT_TRUE(dcbios::has_line(lines, "dal_cmd_table_helper_controller_id_to_atom():"));
  EXPECT_TRUE(dcbios::has_line(lines, "dal_cmd_table_helper_encoder_id_to_atom():"));
  EXPECT_FALSE(dcbios::has_line(lines, "dal_cmd_table_helper_encoder_id_to_atom2():"));   // 21 is known there
}

TEST(DcBiosCmdHelperSlots, clock_sources) {
  // {clock source, DCE 8 answer, DCE 11.2 answer}; -1: false and nothing written.
  struct Case {
    // 0xFF in a row is a successful answer that must be written, unlike -1. Id 7, for example,
    // gives true and 0xFF on DCE 8, but true and 11 on DCE 11.2.
    u32 id;
    int dce8, dce112;
  };
  const Case cases[] = {{0, -1, -1},  {1, 2, -1},   {2, 0, -1},   {3, 1, -1},  {4, 0xFF, -1}, {5, -1, -1},
                        {6, 8, 8},    {7, 0xFF, 11}, {8, 0xFF, 11}, {9, -1, 20}, {14, -1, 25},  {15, -1, 2},
                        {16, -1, -1}};
  dcbios::on_machine([&] {
    const cmd_tbl_helper* tables[] = {dal_cmd_tbl_helper_dce80_get_table(), dal_cmd_tbl_helper_dce110_get_table(),
                                      dal_cmd_tbl_helper_dce112_get_table(), dal_cmd_tbl_helper_dce112_get_table2()};
    for (const Case& c : cases) {
      for (int t = 0; t < 4; t++) {
        // Relies on the order of the tables array: DCE 8 and 11.0 come first and share a column,
        // then the two DCE 11.2 tables. Reordering the array breaks this choice.
        const int want = t < 2 ? c.dce8 : c.dce112;
        u32 out = 0x1234;
        const bool ok = tables[t]->clock_source_id_to_atom(c.id, &out);
        EXPECT_EQ(ok, want >= 0) << c.id << " table " << t;
        // For a refused id the preset must survive. Id 0 is left out of that: its false result is
        // checked above, its output is not.
        if (want >= 0) EXPECT_EQ(out, u32(want)) << c.id << " table " << t;
        else if (c.id != 0) EXPECT_EQ(out, 0x1234u) << c.id << " table " << t;
      }
    }
    // With an output pointer this table refuses id 1, yet with null it answers true: the null case
    // is decided before the id. The controller slot does the opposite and answers false on null.
    EXPECT_TRUE(tables[2]->clock_source_id_to_atom(1, nullptr));
    // The reference-clock source of DCE 6 and 8.
    const cmd_tbl_helper* h = dal_cmd_tbl_helper_dce60_get_table();
    // Indexed by clock source id, -1 meaning refused with the output untouched. Ids 4 and 5 give 3
    // and 2, so the answers do not simply rise with the id.
    const int ref[] = {0xFF, -1, 0, 1, 3, 2, -1};
    for (u32 id = 0; id < 7; id++) {
      u32 out = 0x1234;
      EXPECT_EQ(h->clock_source_id_to_ref_clk_src(id, &out), ref[id] >= 0) << id;
      EXPECT_EQ(out, ref[id] >= 0 ? u32(ref[id]) : 0x1234u) << id;
    }
    // This slot returns its answer directly and has no way to refuse: ids 0, 2 and 5 all give 0.
    const uint8_t phy[] = {0, 2, 0, 1, 3, 0};
    for (u32 id = 0; id < 6; id++) EXPECT_EQ(h->clock_source_id_to_atom_phy_clk_src_id(id), phy[id]);
  });
}

TEST(DcBiosCmdHelperSlots, signals_engines_and_actions) {
  dcbios::on_machine([] {
    const cmd_tbl_helper* d8 = dal_cmd_tbl_helper_dce80_get_table();
    const cmd_tbl_helper* d110 = dal_cmd_tbl_helper_dce110_get_table();
    const cmd_tbl_helper* d112 = dal_cmd_tbl_helper_dce112_get_table();
    // Dig mode: LVDS differs between DCE 11.0 and 11.2.
    const struct {
      u32 signal;
      // old_mode is expected of both DCE 8 and DCE 11.0, new_mode of DCE 11.2.
      u8 old_mode, new_mode;
    } modes[] = {{SIGNAL_TYPE_HDMI_TYPE_A, 3, 3}, {SIGNAL_TYPE_LVDS, 1, 2}, {SIGNAL_TYPE_DISPLAY_PORT, 0, 0},
                 {SIGNAL_TYPE_EDP, 0, 0},         {SIGNAL_TYPE_DISPLAY_PORT_MST, 5, 5}, {SIGNAL_TYPE_DVI_DUAL_LINK, 2, 2},
                 {SIGNAL_TYPE_VIRTUAL, 2, 2}};
    for (const auto& m : modes) {
      EXPECT_EQ(d8->signal_type_to_atom_dig_mode(m.signal), m.old_mode) << m.signal;
      EXPECT_EQ(d110->signal_type_to_atom_dig_mode(m.signal), m.old_mode) << m.signal;
      EXPECT_EQ(d112->signal_type_to_atom_dig_mode(m.signal), m.new_mode) << m.signal;
    }
    // DIG select: a bit per engine on DCE 8, always 0 from DCE 11.0 on.
    EXPECT_EQ(d8->dig_encoder_sel_to_atom(3), 8);
    EXPECT_EQ(d8->dig_encoder_sel_to_atom(6), 64);
    EXPECT_EQ(d8->dig_encoder_sel_to_atom(0), 1);
    // Engine 7 does not get bit 7 but the answer of engine 0. Engines 0, 3 and 6 give 1 << engine,
    // that is 1, 8 and 64.
    EXPECT_EQ(d8->dig_encoder_sel_to_atom(7), 1);
    EXPECT_EQ(d110->dig_encoder_sel_to_atom(3), 0);
    // Encoder mode.
    EXPECT_EQ(d112->encoder_mode_bp_to_atom(SIGNAL_TYPE_DVI_SINGLE_LINK, false), 2u);
    EXPECT_EQ(d112->encoder_mode_bp_to_atom(SIGNAL_TYPE_HDMI_TYPE_A, true), 3u);
    EXPECT_EQ(d112->encoder_mode_bp_to_atom(SIGNAL_TYPE_LVDS, false), 1u);
    // The flag matters for DisplayPort kinds: eDP with it gives 5, MST without it gives 0. The
    // control block test below reaches the same 5 through enable_dp_audio.
    EXPECT_EQ(d112->encoder_mode_bp_to_atom(SIGNAL_TYPE_EDP, true), 5u);
    EXPECT_EQ(d112->encoder_mode_bp_to_atom(SIGNAL_TYPE_DISPLAY_PORT_MST, false), 0u);
    EXPECT_EQ(d112->encoder_mode_bp_to_atom(16, false), 15u);
    // Engines.
    const u32 engines[] = {3, 9, 10, 11, 12, 13, 14, 0};
    for (u32 e = 0; e < 8; e++) {
      u32 out = 99;
      EXPECT_TRUE(d112->engine_bp_to_atom(e, &out));
      // Engine 7 is accepted and gives 0, so a 0 written here is a valid answer; only the false
      // result marks a refusal, as for engine 8 below.
      EXPECT_EQ(out, engines[e]);
    }
    u32 out = 99;
    EXPECT_FALSE(d112->engine_bp_to_atom(8, &out));
    EXPECT_EQ(out, 99u);
    EXPECT_FALSE(d112->engine_bp_to_atom(0, nullptr));
    // Encoder actions, hot-plug, PHY, power gating.
    EXPECT_EQ(d8->encoder_action_to_atom(ENCODER_CONTROL_SETUP), 0x0F);
    EXPECT_EQ(d8->encoder_action_to_atom(ENCODER_CONTROL_INIT), 0x07);
    // These slots return plain bytes without a status, so an id they do not translate shows up as
    // 0: action 9, hot-plug 6, PHY 8 and gating action 3.
    EXPECT_EQ(d8->encoder_action_to_atom(9), 0);
    EXPECT_EQ(d8->hpd_sel_to_atom(0), 1);
    EXPECT_EQ(d8->hpd_sel_to_atom(5), 6);
    EXPECT_EQ(d8->hpd_sel_to_atom(6), 0);
    EXPECT_EQ(d8->phy_id_to_atom(5), 5);
    EXPECT_EQ(d8->phy_id_to_atom(9), 6);
    EXPECT_EQ(d8->phy_id_to_atom(8), 0);
    EXPECT_EQ(d8->disp_power_gating_action_to_atom(2), 7);
    EXPECT_EQ(d8->disp_power_gating_action_to_atom(3), 0);
    EXPECT_EQ(d112->disp_power_gating_action_to_atom(1), 1);
    // DCE 6 and 8 transmitters.
    const uint8_t tx[] = {0, 0, 1, 1, 2, 2, 0, 0, 0};
    // Transmitters 0 to 5 give their pair, t / 2, so 5 gives 2. From 6 on the answer is 0, not 3,
    // and looks the same as pair 0.
    for (u32 t = 0; t < 9; t++) EXPECT_EQ(d8->transmitter_bp_to_atom(t), tx[t]) << t;
  });
}

TEST(DcBiosCmdHelperSlots, dce_clock_types_and_colour_depths) {
  std::vector<std::string> lines = dcbios::on_machine([] {
    const cmd_tbl_helper* h = dal_cmd_tbl_helper_dce112_get_table2();
    u32 out = 7;
    EXPECT_TRUE(h->dc_clock_type_to_atom(DCECLOCK_TYPE_DPREFCLK, &out));
    EXPECT_EQ(out, 1u);
    EXPECT_TRUE(h->dc_clock_type_to_atom(DCECLOCK_TYPE_DISPLAY_CLOCK, &out));
    EXPECT_EQ(out, 0u);
    // Type 2 answers true without writing, so true does not promise a value: a caller has to
    // preset the output. The 7 shows that the earlier 0 was not simply left in place.
    out = 7;
    EXPECT_TRUE(h->dc_clock_type_to_atom(2, &out));   // warned, nothing written
    EXPECT_EQ(out, 7u);
    EXPECT_TRUE(h->dc_clock_type_to_atom(0, nullptr));
    for (const cmd_tbl_helper* t : {h, dal_cmd_tbl_helper_dce112_get_table()}) {
      for (u32 d = 0; d < 4; d++) EXPECT_EQ(t->transmitter_color_depth_to_atom(d), d);
      // Depths 0 to 3 pass through unchanged; 4 falls to 0, the same answer as depth 0.
      EXPECT_EQ(t->transmitter_color_depth_to_atom(4), 0);
    }
  });
  EXPECT_TRUE(dcbios::has_line(lines, "command_table_helper_dce112.cpp"));
}

TEST(DcBiosCmdHelperSlots, dig1_control_block) {
  dcbios::on_machine([] {
    const cmd_tbl_helper* h = dal_cmd_tbl_helper_dce80_get_table();
    // Zeroed, so the fields not set below, enable_dp_audio among them, are 0 for the first call.
    bios_encoder_control c{};
    c.action = ENCODER_CONTROL_ENABLE;
    c.transmitter = 3;
    c.signal = SIGNAL_TYPE_HDMI_TYPE_A;
    c.lanes_number = 4;
    c.pixel_clock = 148500;
    dig_encoder_v1_block b{};
    h->assign_control_parameter(h, &c, &b);
    // The pixel clock is stored divided by 10, low byte first: 148500 / 10 = 14850 = 0x3A02, so
    // byte 0 holds 0x02 and byte 1 holds 0x3A.
    EXPECT_EQ(b.b[0] | b.b[1] << 8, 14850);
    // Transmitter 3 is the odd one of pair 1: 0x04 for the link plus 1 << 3 for the pair makes
    // 0x0C.
    EXPECT_EQ(b.b[2], 0x04 | 1 << 3);   // link B, transmitter pair 1
    EXPECT_EQ(b.b[3], 1);
    EXPECT_EQ(b.b[4], 3);
    EXPECT_EQ(b.b[5], 4);
    // Transmitter 0 on DisplayPort with audio: link A, pair 0, mode 5.
    c.transmitter = 0;
    c.signal = SIGNAL_TYPE_DISPLAY_PORT;
    c.enable_dp_audio = 1;
    h->assign_control_parameter(h, &c, &b);
    // The block still holds 0x0C from the first call, so the 0 also shows that the byte is
    // rewritten and not merged with its old bits.
    EXPECT_EQ(b.b[2], 0);
    EXPECT_EQ(b.b[4], 5);
  });
}

}  // namespace dcbios_cmd_helper
