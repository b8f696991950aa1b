// The BIOS command tables the parsers run: each command turns a Display
// Core request into the parameter block of the BIOS table revision the
// image carries, runs the table through the ATOM interpreter and answers
// what it reports.  The implementation of each command is chosen once, at
// parser construction, from the revisions of the image's tables.
#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

// BIOS command-table indices.
constexpr int CMD_DIG_ENCODER_CONTROL = 4;
// The two per-engine tables come into play when the image's common DIG encoder table has a
// revision that bios_init_cmd_tbl does not handle.
constexpr int CMD_DIG1_ENCODER_CONTROL = 74;
constexpr int CMD_DIG2_ENCODER_CONTROL = 75;
constexpr int CMD_ADJUST_DISPLAY_PLL = 17;
constexpr int CMD_DAC1_ENCODER_CONTROL = 24;
constexpr int CMD_DAC2_ENCODER_CONTROL = 25;
constexpr int CMD_ENABLE_SPREAD_SPECTRUM_ON_PPLL = 65;
constexpr int CMD_DAC1_OUTPUT_CONTROL = 68;
constexpr int CMD_DAC2_OUTPUT_CONTROL = 69;
constexpr int CMD_ENABLE_CRTC_MEM_REQ = 6;
// This table serves two slots: set_pixel_clock for a display pipe's pixel clock and program_clock
// for the display engine PLL.
constexpr int CMD_SET_PIXEL_CLOCK = 12;
constexpr int CMD_ENABLE_DISP_POWER_GATING = 13;
constexpr int CMD_ENABLE_CRTC = 35;
constexpr int CMD_SET_CRTC_TIMING = 39;
constexpr int CMD_GET_SMU_CLOCK_INFO = 41;
constexpr int CMD_SET_DCE_CLOCK = 46;
constexpr int CMD_SET_CRTC_USING_DTD_TIMING = 49;
constexpr int CMD_EXTERNAL_ENCODER_CONTROL = 50;
constexpr int CMD_UNIPHY_TRANSMITTER_CONTROL = 76;

// A zeroed little-endian parameter block of whole dwords (the size of the
// largest block a command here hands over).
struct ps_block {
  // 64 bytes. The accessors do no range check, so offsets must stay below 64; the longest payload
  // handed on is the 60 bytes of the transmitter command.
  static constexpr u32 dwords = 16;
  u32 dw[dwords] = {};
  // Bytes are addressed by shifting within a dword, so the layout does not depend on the byte
  // order of the CPU. Byte 6 is bits 16 to 23 of dw[1].
  u8 get8(u32 at) const { return u8(dw[at / 4] >> (8 * (at % 4))); }
  // Replaces one byte and keeps its neighbours, so fields can be written in any order and more
  // than once. Writing 0xAB at offset 5 clears bits 8 to 15 of dw[1] and sets them to 0xAB. Higher
  // bits of v are dropped.
  void put8(u32 at, u32 v) {
    const u32 s = 8 * (at % 4);
    dw[at / 4] = (dw[at / 4] & ~(0xFFu << s)) | (u32(u8(v)) << s);
  }
  // Values above 16 bits are cut without notice: 70000 is stored as 4464. Callers must scale
  // clocks to fit. The offset need not be aligned.
  void put16(u32 at, u32 v) {
    put8(at, v);
    put8(at + 1, v >> 8);
  }
  void put32(u32 at, u32 v) {
    put16(at, v);
    put16(at + 2, v >> 16);
  }
  u32 get16(u32 at) const { return get8(at) | u32(get8(at + 1)) << 8; }
  u32 get32(u32 at) const { return get16(at) | get16(at + 2) << 16; }
};

// Null until the parser's context has a driver device; also null while that device has no ATOM
// context. Both table_revision and exec_table turn this into their failure answer.
atom_context* atom_ctx(const bios_parser* bp) {
  const dc_context* ctx = bp->base.ctx;
  if (!ctx || !ctx->driver_context) return nullptr;
  return ctx->driver_context->mode_info.atom_context;
}

// The table's content revision (6 bits); 0 when the table is absent.
u32 table_revision(const bios_parser* bp, int index) {
  atom_context* ctx = atom_ctx(bp);
  u8 frev = 0, crev = 0;
  // The format revision is fetched because the call supplies both, but it is dropped:
  // implementations are chosen by content revision alone. A header that cannot be parsed reads as
  // revision 0, which no implementation claims.
  if (!ctx || !zeduve_atom_parse_cmd_header(ctx, index, &frev, &crev)) return 0;
  return crev & 0x3F;
}

// Runs table `index` on the block.  The block is handed over with its
// size, so a table that addresses a parameter past it fails instead of
// reaching past the caller's memory.
bool exec_table(bios_parser* bp, int index, ps_block* ps) {
  atom_context* ctx = atom_ctx(bp);
  if (!ctx) return false;
  // The interpreter works on the block in place, so a table's answers are found in the same dwords
  // afterwards. Commands that need them call this directly and read the block.
  return zeduve_atom_execute_table_sized(ctx, index, ps->dw, ps_block::dwords) == 0;
}

// For commands whose outcome is success or failure alone; whatever the table leaves in the block
// is discarded.
bios_parser_result run(bios_parser* bp, int index, ps_block* ps) {
  return exec_table(bp, index, ps) ? BP_RESULT_OK : BP_RESULT_FAILURE;
}

// Sub types of the DMUB's VBIOS command.
constexpr u8 DMUB_VBIOS_DIG_ENCODER_CONTROL = 0;
constexpr u8 DMUB_VBIOS_TRANSMITTER_CONTROL = 1;
constexpr u8 DMUB_VBIOS_SET_PIXEL_CLOCK = 2;
constexpr u8 DMUB_VBIOS_ENABLE_DISP_POWER_GATING = 3;
constexpr u8 DMUB_VBIOS_LVTMA_CONTROL = 15;

// The firmware-info parser hands its commands to the display
// microcontroller instead of the BIOS tables once the display manager has
// a DMUB service running and the Display Core asks for it.  Both are read
// at each command: the service arrives after the parser is made.
bool dmub_command_tables(const bios_parser* bp) {
  const dc_context* ctx = bp->base.ctx;
  // The context, service and Display Core are tested before the debug flag is read. run_on_dmub
  // uses the service without a test of its own, so this must have answered true first.
  return ctx && ctx->dmub_srv && ctx->dc && ctx->dc->debug.dmub_command_table;
}

// One VBIOS command with the first `bytes` bytes of the block as payload
// (byte 4 on), queued, executed and waited for.  The service logs its own
// failures; handing the command over is the answer.
bios_parser_result run_on_dmub(const bios_parser* bp, u8 sub_type, const ps_block& ps, u32 bytes, u32 length) {
  dmub_rb_cmd cmd;
  // The command is not initialised by its declaration, so clearing the raw bytes gives zero to
  // header fields and payload bytes that are not set below.
  for (u8& b : cmd.raw) b = 0;
  cmd.cmd_common.type = DMUB_CMD__VBIOS;
  cmd.cmd_common.sub_type = sub_type;
  // The length takes the low six bits, at most 63, and the top two bits of that byte are kept. The
  // length is passed separately from the copy count because the LVTMA command copies 5 bytes but
  // states 0.
  cmd.cmd_common.payload_bytes = u8((cmd.cmd_common.payload_bytes & 0xC0) | (length & 0x3F));
  // The payload starts after the 4-byte header. The second test stops the copy at the end of the
  // command, whatever count the caller gives.
  for (u32 i = 0; i < bytes && 4 + i < DMUB_RB_CMD_SIZE; i++) cmd.raw[4 + i] = ps.get8(i);
  dc_dmub_srv* srv = bp->base.ctx->dmub_srv;
  dc_dmub_srv_cmd_queue(srv, &cmd);
  dc_dmub_srv_cmd_execute(srv);
  // Waiting here makes the DMUB route synchronous, as the BIOS table route is, so callers may rely
  // on the step being finished before they program the next one.
  dc_dmub_srv_wait_idle(srv);
  return BP_RESULT_OK;
}

// A command of the firmware-info parser: the DMUB when its command tables
// are on, else the BIOS table.
bios_parser_result run_fw(bios_parser* bp, int index, ps_block* ps, u8 sub_type, u32 bytes) {
  // The route is decided on each call, so the same slot may run a BIOS table early on and the DMUB
  // later. The block must therefore suit both.
  if (dmub_command_tables(bp)) return run_on_dmub(bp, sub_type, *ps, bytes, bytes);
  return run(bp, index, ps);
}

// A command whose table revision the parser does not know: only the DMUB
// can run it.
bios_parser_result run_dmub_only(bios_parser* bp, ps_block* ps, u8 sub_type, u32 bytes) {
  if (!dmub_command_tables(bp)) return BP_RESULT_FAILURE;
  return run_on_dmub(bp, sub_type, *ps, bytes, bytes);
}

// Translates the colour-depth codes 2, 3, 4 and 6 for the encoder block. Codes outside these give
// 0, so the table sees no depth. The codes match those in hdmi_scaled_clock, where 3, 4 and 6 mean
// 10, 12 and 16 bits.
u32 bits_per_color(u32 color_depth) {
  switch (color_depth) {
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 6: return 5;
    default: return 0;
  }
}

// HDMI deep colour: the clock scaled by the colour depth (10, 12, 16 bits).
u32 hdmi_scaled_clock(u32 clk, u32 signal, u32 color_depth) {
  if (signal != SIGNAL_TYPE_HDMI_TYPE_A) return clk;
  switch (color_depth) {
    // Multiplying before dividing keeps the precision: 14850 at 10 bits gives 14850 * 30 / 24 =
    // 18562, rounded down. Dividing first would lose the remainder of clk / 24.
    case 3: return clk * 30 / 24;
    case 4: return clk * 36 / 24;
    case 6: return clk * 48 / 24;
    default: return clk;
  }
}

// DIG encoder control.
bios_parser_result encoder_control_digx_v3(bios_parser* bp, bios_encoder_control* cntl) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  // The helper is tested as a whole, and the translators used here are called without a test. A
  // new helper must supply them; the few optional ones are tested where they are used.
  if (!h || !cntl) return BP_RESULT_FAILURE;
  ps_block ps;
  // This layout has a 16-bit clock field and passes the clock without HDMI deep-colour scaling,
  // unlike the revision-5 block.
  ps.put16(0, cntl->pixel_clock / 10);
  // Engine number in bits 4 to 6, and bit 0 for more than four lanes. Engine 2 with 8 lanes gives
  // 0x21.
  u8 config = u8((cntl->engine_id & 7) << 4);
  if (cntl->lanes_number > 4) config |= 1;
  ps.put8(2, config);
  ps.put8(3, h->encoder_action_to_atom(cntl->action));
  ps.put8(4, h->encoder_mode_bp_to_atom(cntl->signal, cntl->enable_dp_audio != 0));
  ps.put8(5, cntl->lanes_number);
  ps.put8(6, bits_per_color(cntl->color_depth));
  return run(bp, CMD_DIG_ENCODER_CONTROL, &ps);
}

// Shared by three commands that differ in how the block is run: BIOS table, DMUB or table by
// setting, and DMUB alone. A change to an offset here reaches them all. The caller supplies a
// zeroed block, as bytes from 9 on are not written.
void fill_dig_encoder_v5(const cmd_tbl_helper* h, const bios_encoder_control* cntl, ps_block* ps) {
  ps->put8(0, cntl->engine_id);
  ps->put8(1, h->encoder_action_to_atom(cntl->action));
  ps->put8(2, h->encoder_mode_bp_to_atom(cntl->signal, cntl->enable_dp_audio != 0));
  ps->put8(3, cntl->lanes_number);
  // The 32-bit field takes the clock after deep-colour scaling. A request of 148500 at 10 bits is
  // stored as 18562.
  ps->put32(4, hdmi_scaled_clock(cntl->pixel_clock / 10, cntl->signal, cntl->color_depth));
  ps->put8(8, bits_per_color(cntl->color_depth));
}

bios_parser_result encoder_control_digx_v5(bios_parser* bp, bios_encoder_control* cntl) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !cntl) return BP_RESULT_FAILURE;
  ps_block ps;
  fill_dig_encoder_v5(h, cntl, &ps);
  return run(bp, CMD_DIG_ENCODER_CONTROL, &ps);
}
// The same block as encoder_control_digx_v5, but the route is chosen per call. The payload is 12
// bytes, of which the last three are zero.
bios_parser_result encoder_control_fw_v5(bios_parser* bp, bios_encoder_control* cntl) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !cntl) return BP_RESULT_FAILURE;
  ps_block ps;
  fill_dig_encoder_v5(h, cntl, &ps);
  return run_fw(bp, CMD_DIG_ENCODER_CONTROL, &ps, DMUB_VBIOS_DIG_ENCODER_CONTROL, 12);
}
// Installed when the image's table revision is not 5. The block still uses the revision-5 layout,
// which is why it must not be run through the BIOS table.
bios_parser_result encoder_control_dmub(bios_parser* bp, bios_encoder_control* cntl) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !cntl) return BP_RESULT_FAILURE;
  ps_block ps;
  fill_dig_encoder_v5(h, cntl, &ps);
  return run_dmub_only(bp, &ps, DMUB_VBIOS_DIG_ENCODER_CONTROL, 12);
}

// DIG1 / DIG2 encoder control, revision 1, and the dispatcher by engine.
bios_parser_result encoder_control_dig_v1(bios_parser* bp, int index, bios_encoder_control* cntl) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  // assign_control_parameter is an optional helper entry, so its absence makes this revision fail
  // instead of crash.
  if (!h || !cntl || !h->assign_control_parameter) return BP_RESULT_FAILURE;
  dig_encoder_v1_block blk{};
  h->assign_control_parameter(h, cntl, &blk);
  ps_block ps;
  // The helper lays out its own block type, and the bytes are copied across so that the table gets
  // a full-sized, zero-padded block. blk.b must not grow past 64 bytes.
  for (u32 i = 0; i < sizeof(blk.b); i++) ps.put8(i, blk.b[i]);
  return run(bp, index, &ps);
}
bios_parser_result encoder_control_dig1_v1(bios_parser* bp, bios_encoder_control* cntl) {
  return encoder_control_dig_v1(bp, CMD_DIG1_ENCODER_CONTROL, cntl);
}
bios_parser_result encoder_control_dig2_v1(bios_parser* bp, bios_encoder_control* cntl) {
  return encoder_control_dig_v1(bp, CMD_DIG2_ENCODER_CONTROL, cntl);
}
// Engines 0 and 1 have their own tables; a higher engine, or one whose table was not of revision
// 1, answers failure. The slots are read at call time, so the order in which set-up fills them
// does not matter.
bios_parser_result dig_encoder_control_dispatch(bios_parser* bp, bios_encoder_control* cntl) {
  if (!cntl) return BP_RESULT_FAILURE;
  bios_parser_result (*fn)(bios_parser*, bios_encoder_control*) = nullptr;
  if (cntl->engine_id == 0) fn = bp->cmd_tbl.encoder_control_dig1;
  else if (cntl->engine_id == 1) fn = bp->cmd_tbl.encoder_control_dig2;
  if (!fn) return BP_RESULT_FAILURE;
  return fn(bp, cntl);
}

// Transmitter control, revisions 2 to 4.
bool is_dual_link_connector(graphics_object_id id) {
  // The type is tested along with the number because numbers repeat between object types: an
  // encoder with id 2 must not match.
  return id.type == OBJECT_TYPE_CONNECTOR && (id.id == 2 || id.id == 4);
}

// Builds the block for three revisions that share offsets but differ in the dual-link rule, the
// use of bits 4 and 5 and the lane count byte. Requests are checked before the block is built, so
// bad input runs no table.
bios_parser_result transmitter_control_v2_to_4(bios_parser* bp, bios_transmitter_control* cntl, u32 rev) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !cntl) return BP_RESULT_FAILURE;
  const u32 t = cntl->transmitter;
  if (t > 5 && t != 8) return BP_RESULT_BADINPUT;
  u32 pll = 0;
  // Revisions 3 and 4 use different translations for the PLL, and both must succeed. Revision 2
  // has no PLL field, so an unknown PLL is no error there.
  if (rev == 3 && !h->clock_source_id_to_atom(cntl->pll_id, &pll)) return BP_RESULT_BADINPUT;
  if (rev == 4 && (!h->clock_source_id_to_ref_clk_src || !h->clock_source_id_to_ref_clk_src(cntl->pll_id, &pll)))
    return BP_RESULT_BADINPUT;
  ps_block ps;
  // The first two bytes are shared by three meanings, picked by the action: 7 carries the
  // connector number, 11 carries lane select and lane settings, and other actions carry the clock.
  if (cntl->action == 7) {
    ps.put16(0, cntl->connector_obj_id.id);
  } else if (cntl->action == 11) {
    ps.put8(0, cntl->lane_select);
    ps.put8(1, cntl->lane_settings);
  } else {
    // With five or more lanes the clock is divided between two links. A clock of 297000 gives
    // 14850 with 8 lanes and 29700 with 4.
    ps.put16(0, cntl->lanes_number >= 5 ? cntl->pixel_clock / 20 : cntl->pixel_clock / 10);
  }
  const bool dual = is_dual_link_connector(cntl->connector_obj_id);
  bool dual_bit = false;
  if (rev == 2) {
    // Revision 2 goes by the connector for action 7 and by the lane count for other actions except
    // 11, which leaves the bit clear.
    dual_bit = cntl->action == 7 ? dual : (cntl->action != 11 && cntl->lanes_number >= 5);
  } else if (rev == 3) {
    // Revision 3 adds a second way to dual link: a dual-link connector with multi_path set counts
    // even when fewer than five lanes are given.
    dual_bit = cntl->action == 7 ? dual
                                 : (cntl->action != 11 && ((dual && cntl->multi_path) || cntl->lanes_number >= 5));
  } else {
    // Revision 4 ignores the lane count for this bit and looks at the connector alone, yet the
    // clock above is still halved by lane count.
    dual_bit = cntl->action != 11 && dual;
  }
  u8 config = 0;
  if (dual_bit) config |= 0x01;
  if (cntl->coherent) config |= 0x02;
  // Odd transmitters set bit 2, to tell the second link of a pair from the first. Transmitter 8
  // and the even ones leave it clear.
  if (t == 1 || t == 3 || t == 5) config |= 0x04;
  if (cntl->engine_id == 1) config |= 0x08;
  // Bits 4 and 5 change meaning with the revision: revision 2 uses bit 4 to mark connector 19,
  // later ones store the PLL in both bits. With revision 4, a dual-link connector, coherent,
  // transmitter 1, engine 1 and PLL value 1, the byte is 0x1F before the transmitter bits.
  if (rev == 2) {
    if (cntl->connector_obj_id.type == OBJECT_TYPE_CONNECTOR && cntl->connector_obj_id.id == 19) config |= 0x10;
  } else {
    config |= u8((pll & 3) << 4);
  }
  // Bits 6 and 7 select the transmitter pair. The translator is optional, and without it these
  // bits stay 0.
  if (h->transmitter_bp_to_atom) config |= u8((h->transmitter_bp_to_atom(t) & 3) << 6);
  ps.put8(2, config);
  ps.put8(3, cntl->action);
  // Revision 2 has no lane byte; for it, byte 4 stays zero.
  if (rev >= 3) ps.put8(4, cntl->lanes_number);
  return run(bp, CMD_UNIPHY_TRANSMITTER_CONTROL, &ps);
}
bios_parser_result transmitter_control_v2(bios_parser* bp, bios_transmitter_control* c) {
  return transmitter_control_v2_to_4(bp, c, 2);
}
bios_parser_result transmitter_control_v3(bios_parser* bp, bios_transmitter_control* c) {
  return transmitter_control_v2_to_4(bp, c, 3);
}
bios_parser_result transmitter_control_v4(bios_parser* bp, bios_transmitter_control* c) {
  return transmitter_control_v2_to_4(bp, c, 4);
}

// Transmitter control, revision 5 (a 12-byte block).
bios_parser_result transmitter_control_v5(bios_parser* bp, bios_transmitter_control* cntl) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !cntl) return BP_RESULT_FAILURE;
  ps_block ps;
  u32 clk = cntl->pixel_clock / 10;
  // The same ratios as hdmi_scaled_clock: 5/4, 6/4 and 2. For other signals the clock goes through
  // unscaled. The result must fit the 16-bit field below.
  if (cntl->signal == SIGNAL_TYPE_HDMI_TYPE_A) {
    switch (cntl->color_depth) {
      case 3: clk = clk * 5 / 4; break;
      case 4: clk = clk * 6 / 4; break;
      case 6: clk = clk * 2; break;
      default: break;
    }
  }
  ps.put16(0, clk);
  ps.put8(2, h->phy_id_to_atom(cntl->transmitter));
  ps.put8(3, cntl->action);
  ps.put8(4, cntl->lanes_number);
  ps.put8(5, cntl->connector_obj_id.id);
  ps.put8(6, h->signal_type_to_atom_dig_mode(cntl->signal));
  u8 config = 0;
  if (cntl->coherent) config |= 0x02;
  config |= u8((h->clock_source_id_to_atom_phy_clk_src_id(cntl->pll_id) & 3) << 2);
  config |= u8((h->hpd_sel_to_atom(cntl->hpd_sel) & 7) << 4);
  ps.put8(7, config);
  ps.put8(8, h->dig_encoder_sel_to_atom(cntl->engine_id));
  ps.put8(9, cntl->lane_settings);
  return run(bp, CMD_UNIPHY_TRANSMITTER_CONTROL, &ps);
}

// An object that is not an encoder is translated as id 0, because its number belongs to another
// numbering and could match an unrelated encoder.
u8 pixel_encoder_atom(const cmd_tbl_helper* h, const bios_pixel_clock_params* p) {
  return h->encoder_id_to_atom(p->encoder_object_id.type == OBJECT_TYPE_ENCODER ? p->encoder_object_id.id : 0);
}

// Set pixel clock, revision 3.
bios_parser_result set_pixel_clock_v3(bios_parser* bp, bios_pixel_clock_params* p) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !p) return BP_RESULT_FAILURE;
  u8 pll;
  // This revision knows two pixel PLLs, stored as 0 and 1, and the helper's translation is not
  // used. Another PLL is refused before the table runs.
  if (p->pll_id == CLOCK_SOURCE_ID_PLL1) pll = 0;
  else if (p->pll_id == CLOCK_SOURCE_ID_PLL2) pll = 1;
  else return BP_RESULT_BADINPUT;
  ps_block ps;
  // Turns units of 100 Hz into 10 kHz: 1485000, which is 148.5 MHz, is stored as 14850.
  ps.put16(0, p->target_pixel_clock_100hz / 100);
  ps.put16(2, p->reference_divider);
  ps.put16(4, p->feedback_divider);
  ps.put8(6, p->pixel_clock_post_divider);
  // The block has one byte for the fraction, so the low five decimal digits are dropped: 500000 is
  // stored as 5. Revisions 5 and 6 take the full value instead.
  ps.put8(7, p->fractional_feedback_divider / 100000);
  ps.put8(8, pll);
  ps.put8(9, pixel_encoder_atom(h, p));
  ps.put8(10, h->encoder_mode_bp_to_atom(p->signal_type, false));
  u8 misc = 0;
  if (p->flags & BP_PIXEL_CLOCK_FORCE_PROGRAMMING) misc |= 0x01;
  if (p->flags & BP_PIXEL_CLOCK_USE_E_CLOCK_AS_SOURCE) misc |= 0x08;
  // The bit is set for controllers other than 2, so it is on for controller 1 as well as for ids
  // above 2.
  if (p->controller_id != 2) misc |= 0x04;
  ps.put8(11, misc);
  return run(bp, CMD_SET_PIXEL_CLOCK, &ps);
}

// Set pixel clock, revisions 5 and 6.
bios_parser_result set_pixel_clock_v5_6(bios_parser* bp, bios_pixel_clock_params* p, bool v6) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !p) return BP_RESULT_FAILURE;
  u32 pll = 0;
  u8 crtc = 0;
  // Both ids must translate before anything is written. Failure here is reported as FAILURE,
  // whereas set_pixel_clock_v3 answers BADINPUT for a wrong PLL.
  if (!h->clock_source_id_to_atom(p->pll_id, &pll) || !h->controller_id_to_atom(p->controller_id, &crtc))
    return BP_RESULT_FAILURE;
  ps_block ps;
  const u32 clk = p->target_pixel_clock_100hz / 100;
  if (v6) {
    // Revision 6 packs the controller above a 24-bit clock: controller value 1 with clock 14850
    // (0x3A02) gives 0x01003A02. Revision 5 keeps them apart, in byte 0 and bytes 2 to 3, with 16
    // bits for the clock.
    ps.put32(0, (clk & 0xFFFFFF) | u32(crtc) << 24);
  } else {
    ps.put8(0, crtc);
    ps.put16(2, clk);
  }
  ps.put16(4, p->feedback_divider);
  ps.put8(6, p->pixel_clock_post_divider);
  ps.put8(7, p->reference_divider);
  ps.put8(8, pll);
  ps.put8(9, pixel_encoder_atom(h, p));
  ps.put8(10, h->encoder_mode_bp_to_atom(p->signal_type, false));
  u8 misc = 0;
  if (p->flags & BP_PIXEL_CLOCK_FORCE_PROGRAMMING) misc |= 0x01;
  if (p->flags & BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC) misc |= 0x10;
  // Deep colour is told to the table through these bits, as the clock is not scaled here. The two
  // revisions encode it differently: depth code 1 is 0x04 in revision 6 but 0x08 in revision 5, so
  // the branches cannot be merged.
  if (p->signal_type == SIGNAL_TYPE_HDMI_TYPE_A) {
    if (v6) {
      if (p->color_depth == 1) misc |= 0x04;
      else if (p->color_depth == 2) misc |= 0x08;
      else if (p->color_depth == 3) misc |= 0x0C;
    } else {
      if (p->color_depth == 1) misc |= 0x08;
      else if (p->color_depth == 2) misc |= 0x04;
    }
  }
  ps.put8(11, misc);
  ps.put32(12, p->fractional_feedback_divider);
  return run(bp, CMD_SET_PIXEL_CLOCK, &ps);
}
bios_parser_result set_pixel_clock_v5(bios_parser* bp, bios_pixel_clock_params* p) {
  return set_pixel_clock_v5_6(bp, p, false);
}
bios_parser_result set_pixel_clock_v6(bios_parser* bp, bios_pixel_clock_params* p) {
  return set_pixel_clock_v5_6(bp, p, true);
}

// Program clock (the display engine PLL), revisions 5 and 6.
bios_parser_result program_clock_v5_6(bios_parser* bp, bios_pixel_clock_params* p, bool v6) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !p) return BP_RESULT_FAILURE;
  u32 pll = 0;
  // The PLL is the one id that must translate, as this command sets a clock for the display engine
  // and not for one controller.
  if (!h->clock_source_id_to_atom(p->pll_id, &pll)) {
    DRM_DEBUG_DRIVER("%s():%d\n", v6 ? "program_clock_v6" : "program_clock_v5", __LINE__);
    return BP_RESULT_BADINPUT;
  }
  ps_block ps;
  const u32 clk = p->target_pixel_clock_100hz / 100;
  u8 misc = 0;
  if (p->flags & BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC) misc |= 0x10;
  if (v6) {
    ps.put32(0, clk);
    if (p->flags & BP_PIXEL_CLOCK_PROGRAM_DFS_BYPASS) misc |= 0x40;
  } else {
    // Byte 0 is where set_pixel_clock_v5 puts the controller; 0xFF stands there because the
    // request names none.
    ps.put8(0, 0xFF);
    ps.put16(2, clk);
  }
  ps.put8(8, pll);
  ps.put8(11, misc);
  if (!exec_table(bp, CMD_SET_PIXEL_CLOCK, &ps)) return BP_RESULT_FAILURE;
  // Revision 6 answers in the first dword, in tenths of the caller's unit: 60000 is returned as
  // 600000. With revision 5, or when the table fails, the field keeps its previous value.
  if (v6) p->dfs_bypass_display_clock = ps.get32(0) * 10;
  return BP_RESULT_OK;
}
bios_parser_result program_clock_v5(bios_parser* bp, bios_pixel_clock_params* p) {
  return program_clock_v5_6(bp, p, false);
}
bios_parser_result program_clock_v6(bios_parser* bp, bios_pixel_clock_params* p) {
  return program_clock_v5_6(bp, p, true);
}

// Spread spectrum on the pixel PLLs, revisions 1 to 3.
bios_parser_result enable_ss_v1(bios_parser* bp, bios_ss_params* p, bool enable) {
  if (!p) return BP_RESULT_FAILURE;
  ps_block ps;
  ps.put16(0, p->percentage);
  u8 type = 0;
  if (p->flags & 2) type |= 0x02;
  if (p->flags & 1) type |= 0x01;
  ps.put8(2, type);
  ps.put8(3, p->ds.step);
  // A percentage of 0 turns spreading off even when the caller asks to enable it.
  ps.put8(4, enable && p->percentage ? 1 : 0);
  ps.put8(5, p->ds.delay);
  ps.put8(6, p->ds.range / 10000);
  if (p->pll_id == CLOCK_SOURCE_ID_PLL1) ps.put8(7, 0);
  else if (p->pll_id == CLOCK_SOURCE_ID_PLL2) ps.put8(7, 1);
  else DRM_DEBUG_DRIVER("%s():%d\n", "enable_spread_spectrum_on_ppll_v1", __LINE__);
  return run(bp, CMD_ENABLE_SPREAD_SPECTRUM_ON_PPLL, &ps);
}

// Fills the part of the block that matters when spreading is on. The type passed in already holds
// the PLL bits (0, 4 or 8); the mode flags are added and byte 2 is rewritten, so passing 0 instead
// would select the wrong PLL.
void fill_ss_frac(const bios_ss_params* p, u8 type, ps_block* ps, bool v3) {
  // The first field means different things to the two revisions: revision 2 takes the percentage,
  // revision 3 the fractional amount.
  ps->put16(0, v3 ? p->fractional_amount : p->percentage);
  ps->put8(3, 1);
  // The fraction goes in bits 8 to 11 above the feedback amount: fraction 3 with feedback 0x1E
  // gives 0x031E. The feedback amount is not masked, so a value above 0xFF would overlap the
  // fraction.
  ps->put16(4, ((p->ds_frac.fraction_amount << 8) & 0x0F00) | p->ds_frac.feedback_amount);
  ps->put16(6, p->ds_frac.fractional_size);
  if (p->flags & 2) type |= 0x02;
  if (p->flags & 1) type |= 0x01;
  ps->put8(2, type);
}

bios_parser_result enable_ss_v2(bios_parser* bp, bios_ss_params* p, bool enable) {
  if (!p) return BP_RESULT_FAILURE;
  ps_block ps;
  u8 type = 0;
  if (p->pll_id == CLOCK_SOURCE_ID_PLL1) type = 0;
  else if (p->pll_id == CLOCK_SOURCE_ID_PLL2) type = 4;
  else DRM_DEBUG_DRIVER("%s():%d\n", "enable_spread_spectrum_on_ppll_v2", __LINE__);
  // Written before the enable test, so that a disable request still names its PLL. The enable byte
  // 3 then stays 0 from the zeroed block.
  ps.put8(2, type);
  if (enable && p->percentage) fill_ss_frac(p, type, &ps, false);
  return run(bp, CMD_ENABLE_SPREAD_SPECTRUM_ON_PPLL, &ps);
}

bios_parser_result enable_ss_v3(bios_parser* bp, bios_ss_params* p, bool enable) {
  if (!p) return BP_RESULT_FAILURE;
  u8 type;
  switch (p->pll_id) {
    // PLL0 and the DCPLL share one selector value. Unlike the older revisions, an unlisted PLL
    // ends the request before the table runs.
    case CLOCK_SOURCE_ID_PLL0:
    case CLOCK_SOURCE_ID_DCPLL: type = 8; break;
    case CLOCK_SOURCE_ID_PLL1: type = 0; break;
    case CLOCK_SOURCE_ID_PLL2: type = 4; break;
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", "enable_spread_spectrum_on_ppll_v3", __LINE__);
      return BP_RESULT_FAILURE;
  }
  ps_block ps;
  ps.put8(2, type);
  // The enable argument alone decides here; the percentage, which revisions 1 and 2 also test, is
  // not looked at.
  if (enable) fill_ss_frac(p, type, &ps, true);
  return run(bp, CMD_ENABLE_SPREAD_SPECTRUM_ON_PPLL, &ps);
}

// Adjust display PLL, revisions 2 and 3: the table answers the clock to
// program; scaled back to the request's kHz.
bios_parser_result adjust_display_pll_v2_3(bios_parser* bp, bios_adjust_pixel_clock_params* p, bool v3) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !p) return BP_RESULT_FAILURE;
  ps_block ps;
  // Kept in a variable because the answer is scaled by the ratio of output to this same rounded
  // input.
  const u32 in10 = p->pixel_clock / 10;
  ps.put16(0, in10);
  ps.put8(2, h->encoder_id_to_atom(p->encoder_object_id.type == OBJECT_TYPE_ENCODER ? p->encoder_object_id.id : 0));
  ps.put8(3, h->encoder_mode_bp_to_atom(p->signal_type, false));
  // The config byte exists from revision 3: bit 4 for spread spectrum and bit 6 for dual-link DVI.
  // Revision 2 gets no such hint.
  if (v3) {
    u8 config = 0;
    if (p->ss_enable) config |= 0x10;
    if (p->signal_type == SIGNAL_TYPE_DVI_DUAL_LINK) config |= 0x40;
    ps.put8(4, config);
  }
  if (!exec_table(bp, CMD_ADJUST_DISPLAY_PLL, &ps)) return BP_RESULT_FAILURE;
  // The input and the answer share the start of the block. Revision 3 answers in 32 bits, revision
  // 2 in 16.
  const u32 out = v3 ? ps.get32(0) : ps.get16(0);
  // A clock below 10 rounds to 0 and would divide by zero below; the answer is then 0 and the
  // command still reports OK.
  if (in10 == 0) {
    DRM_DEBUG_DRIVER("%s():%d\n", v3 ? "adjust_display_pll_v3" : "adjust_display_pll_v2", __LINE__);
    p->adjusted_pixel_clock = 0;
  } else {
    // Scaling by the ratio keeps the digit lost in the division by 10: 148505 with input 14850 and
    // answer 18562 gives 185626. The 64-bit product is needed, as 594000 * 59400 does not fit in
    // 32 bits.
    p->adjusted_pixel_clock = u32(u64(p->pixel_clock) * out / in10);
  }
  // Just revision 3 returns dividers; with revision 2 the caller's values are left as they were.
  if (v3) {
    p->reference_divider = ps.get8(4);
    p->pixel_clock_post_divider = ps.get8(5);
  }
  return BP_RESULT_OK;
}
bios_parser_result adjust_display_pll_v2(bios_parser* bp, bios_adjust_pixel_clock_params* p) {
  return adjust_display_pll_v2_3(bp, p, false);
}
bios_parser_result adjust_display_pll_v3(bios_parser* bp, bios_adjust_pixel_clock_params* p) {
  return adjust_display_pll_v2_3(bp, p, true);
}

// DAC encoder and output control, revision 1.
bios_parser_result dac_encoder(bios_parser* bp, int index, bool enable, u32 pixel_clock, u8 dac_standard) {
  // Both DACs use this layout and differ by table index alone. No helper is needed, since the DAC
  // standard byte is passed on unchanged.
  ps_block ps;
  ps.put16(0, pixel_clock / 10);
  ps.put8(2, dac_standard);
  ps.put8(3, enable ? 1 : 0);
  return run(bp, index, &ps);
}
bios_parser_result dac1_encoder_control_v1(bios_parser* bp, bool enable, u32 clk, u8 std) {
  return dac_encoder(bp, CMD_DAC1_ENCODER_CONTROL, enable, clk, std);
}
bios_parser_result dac2_encoder_control_v1(bios_parser* bp, bool enable, u32 clk, u8 std) {
  return dac_encoder(bp, CMD_DAC2_ENCODER_CONTROL, enable, clk, std);
}
bios_parser_result dac_output(bios_parser* bp, int index, bool enable) {
  ps_block ps;
  ps.put8(0, enable ? 1 : 0);
  return run(bp, index, &ps);
}
bios_parser_result dac1_output_control_v1(bios_parser* bp, bool enable) {
  return dac_output(bp, CMD_DAC1_OUTPUT_CONTROL, enable);
}
bios_parser_result dac2_output_control_v1(bios_parser* bp, bool enable) {
  return dac_output(bp, CMD_DAC2_OUTPUT_CONTROL, enable);
}

// External encoder control, revision 3.
bios_parser_result external_encoder_control_v3(bios_parser* bp, void* control) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  // The slot takes an untyped pointer, so nothing checks that the caller really passes a
  // bios_external_encoder_control.
  auto* c = static_cast<bios_external_encoder_control*>(control);
  if (!h || !c) return BP_RESULT_FAILURE;
  // Ids 17 and 18 are the driver's numbers, which encoder_id_from_bios gives for BIOS encoders 34
  // and 35.
  if (c->encoder_id.type != OBJECT_TYPE_ENCODER || (c->encoder_id.id != 17 && c->encoder_id.id != 18)) {
    DRM_DEBUG_DRIVER("%s():%d\n", "external_encoder_control_v3", __LINE__);
    return BP_RESULT_BADINPUT;
  }
  ps_block ps;
  // Instances count from 1 in object ids but from 0 in the block: instance 2 is stored as 0x10 and
  // instance 1 as 0.
  u8 config = u8(((c->encoder_id.enum_id - 1) & 7) << 4);
  ps.put8(3, c->action);
  // The first two bytes hold the connector number for action 7 and the clock for actions 15 and 1.
  // Other actions send just the action and the config byte, with the rest zero.
  if (c->action == 7) {
    ps.put16(0, c->connector_obj_id.id);
  } else if (c->action == 15 || c->action == 1) {
    ps.put16(0, c->pixel_clock / 10);
    ps.put8(4, h->encoder_mode_bp_to_atom(c->signal, false));
    ps.put8(5, c->lanes_number);
    // Colour depth and the link-rate bit belong to action 15 alone, though action 1 shares the
    // clock, mode and lane fields. The depth code goes in untranslated, unlike in the DIG encoder
    // blocks.
    if (c->action == 15) {
      ps.put8(6, c->color_depth);
      if (c->link_rate == 0x0A) config |= 0x01;
    }
  }
  ps.put8(2, config);
  return run(bp, CMD_EXTERNAL_ENCODER_CONTROL, &ps);
}

// Transmitter control, revision 6 (and the firmware-info parser's 1.6).
void fill_transmitter_v6(const cmd_tbl_helper* h, const bios_transmitter_control* cntl, bool hdmi_scaling,
                         ps_block* ps) {
  ps->put8(0, h->phy_id_to_atom(cntl->transmitter));
  ps->put8(1, cntl->action);
  // Byte 2 has two uses: lane settings for action 11, the signal's digital mode otherwise.
  ps->put8(2, cntl->action == 11 ? cntl->lane_settings : h->signal_type_to_atom_dig_mode(cntl->signal));
  ps->put8(3, cntl->lanes_number);
  const u32 clk = cntl->pixel_clock / 10;
  // The legacy parser's command scales the clock for HDMI deep colour here, while the
  // firmware-info variants pass it unscaled. Swapping the flag would change the programmed clock
  // for 10, 12 and 16 bit modes.
  ps->put32(4, hdmi_scaling ? hdmi_scaled_clock(clk, cntl->signal, cntl->color_depth) : clk);
  ps->put8(8, h->hpd_sel_to_atom(cntl->hpd_sel));
  ps->put8(9, h->dig_encoder_sel_to_atom(cntl->engine_id));
  ps->put8(10, cntl->connector_obj_id.id);
}

bios_parser_result transmitter_control_v6(bios_parser* bp, bios_transmitter_control* cntl) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !cntl) return BP_RESULT_FAILURE;
  ps_block ps;
  fill_transmitter_v6(h, cntl, true, &ps);
  return run(bp, CMD_UNIPHY_TRANSMITTER_CONTROL, &ps);
}

// Revisions 1.6 and 1.7 of the firmware-info parser: 1.7 takes a 60-byte
// block whose first eleven bytes are laid out as 1.6 and whose rest is
// zero, so from the zeroed block both are the same command; the DMUB takes
// all 60 bytes either way.
bios_parser_result transmitter_control_v1_6(bios_parser* bp, bios_transmitter_control* cntl) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !cntl) return BP_RESULT_FAILURE;
  ps_block ps;
  fill_transmitter_v6(h, cntl, false, &ps);
  return run_fw(bp, CMD_UNIPHY_TRANSMITTER_CONTROL, &ps, DMUB_VBIOS_TRANSMITTER_CONTROL, 60);
}
// Used when the image's transmitter table has a revision other than 6 or 7. It answers failure
// while the DMUB command tables are off.
bios_parser_result transmitter_control_dmub(bios_parser* bp, bios_transmitter_control* cntl) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !cntl) return BP_RESULT_FAILURE;
  ps_block ps;
  fill_transmitter_v6(h, cntl, false, &ps);
  return run_dmub_only(bp, &ps, DMUB_VBIOS_TRANSMITTER_CONTROL, 60);
}

// Set pixel clock, revision 7.
// Builds the revision-7 block; false when the PLL or the controller does
// not translate.
bool fill_pixel_clock_v7(bios_parser* bp, const bios_pixel_clock_params* p, bool ext_ref_div, ps_block& ps) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !p) return false;
  u32 pll = 0;
  u8 crtc = 0;
  // Nothing is written before both translations succeed, and the callers do not run the command on
  // false.
  if (!h->clock_source_id_to_atom(p->pll_id, &pll) || !h->controller_id_to_atom(p->controller_id, &crtc))
    return false;
  // This revision takes the clock in units of 100 Hz in a 32-bit field, so the division by 100
  // used in older revisions must not be applied.
  ps.put32(0, p->target_pixel_clock_100hz);
  ps.put8(4, pll);
  const u32 enc = p->encoder_object_id.type == OBJECT_TYPE_ENCODER ? p->encoder_object_id.id : 0;
  ps.put8(5, h->encoder_id_to_atom(enc));
  ps.put8(6, h->encoder_mode_bp_to_atom(p->signal_type, false));
  u8 misc = 0;
  if (p->flags & BP_PIXEL_CLOCK_FORCE_PROGRAMMING) misc |= 0x01;
  // The firmware-info callers pass ext_ref_div as false, so this flag has no effect for them. Its
  // value 0x30 includes the 0x20 of the genlock source below.
  if (ext_ref_div && (p->flags & BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC)) misc |= 0x30;
  if (p->flags & BP_PIXEL_CLOCK_PROGRAM_PHY_PLL_ONLY) misc |= 0x02;
  if (p->flags & BP_PIXEL_CLOCK_SUPPORT_YUV_420) misc |= 0x04;
  if (p->flags & BP_PIXEL_CLOCK_SET_GENLOCK_REF_DIV_SRC) misc |= 0x20;
  if (p->signal_type == SIGNAL_TYPE_DVI_DUAL_LINK) misc |= 0x08;
  ps.put8(7, misc);
  ps.put8(8, crtc);
  // The depth translation is optional in the helper; without it the block states depth 0.
  ps.put8(9, h->transmitter_color_depth_to_atom ? h->transmitter_color_depth_to_atom(p->color_depth) : 0);
  return true;
}

bios_parser_result set_pixel_clock_v7(bios_parser* bp, bios_pixel_clock_params* p) {
  ps_block ps;
  if (!fill_pixel_clock_v7(bp, p, true, ps)) return BP_RESULT_FAILURE;
  return run(bp, CMD_SET_PIXEL_CLOCK, &ps);
}
// Differs from set_pixel_clock_v7 in two ways: the external reference divider flag is ignored, and
// the block may go to the DMUB as a 16-byte payload.
bios_parser_result set_pixel_clock_fw_v7(bios_parser* bp, bios_pixel_clock_params* p) {
  ps_block ps;
  if (!fill_pixel_clock_v7(bp, p, false, ps)) return BP_RESULT_FAILURE;
  return run_fw(bp, CMD_SET_PIXEL_CLOCK, &ps, DMUB_VBIOS_SET_PIXEL_CLOCK, 16);
}
bios_parser_result set_pixel_clock_dmub(bios_parser* bp, bios_pixel_clock_params* p) {
  ps_block ps;
  if (!fill_pixel_clock_v7(bp, p, false, ps)) return BP_RESULT_FAILURE;
  return run_dmub_only(bp, &ps, DMUB_VBIOS_SET_PIXEL_CLOCK, 16);
}

// CRTC timing.
u32 crtc_timing_misc(u32 flags) {
  // The sync bits are inverted against the request: they are set when the polarity is not
  // positive. No flags at all gives 0x6; positive hsync with interlace gives 0x84.
  u32 misc = 0;
  if (!(flags & BP_CRTC_TIMING_HSYNC_POSITIVE)) misc |= 0x2;
  if (!(flags & BP_CRTC_TIMING_VSYNC_POSITIVE)) misc |= 0x4;
  if (flags & BP_CRTC_TIMING_INTERLACE) misc |= 0x80;
  if (flags & BP_CRTC_TIMING_HORZ_COUNT_BY_TWO) misc |= 0x100;
  return misc;
}

bios_parser_result set_crtc_timing_v1(bios_parser* bp, bios_crtc_timing_params* p) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !p) return BP_RESULT_FAILURE;
  ps_block ps;
  const bool interlace = p->flags & BP_CRTC_TIMING_INTERLACE;
  ps.put16(0, p->h_total);
  ps.put16(2, p->h_addressable);
  ps.put16(4, p->h_sync_start);
  ps.put16(6, p->h_sync_width);
  ps.put16(8, p->v_total);
  ps.put16(10, p->v_addressable);
  // Interlaced modes get a vertical sync start one line later than requested;
  // set_crtc_using_dtd_timing_v3 adds the same line, so both routes agree.
  ps.put16(12, p->v_sync_start + (interlace ? 1 : 0));
  ps.put16(14, p->v_sync_width);
  ps.put16(16, crtc_timing_misc(p->flags));
  u8 crtc = 0;
  if (h->controller_id_to_atom(p->controller_id, &crtc)) ps.put8(18, crtc);
  ps.put8(19, p->h_overscan_right);
  ps.put8(20, p->h_overscan_left);
  ps.put8(21, p->v_overscan_bottom);
  ps.put8(22, p->v_overscan_top);
  return run(bp, CMD_SET_CRTC_TIMING, &ps);
}

bios_parser_result set_crtc_using_dtd_timing_v3(bios_parser* bp, bios_crtc_timing_params* p) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !p) return BP_RESULT_FAILURE;
  ps_block ps;
  const bool interlace = p->flags & BP_CRTC_TIMING_INTERLACE;
  ps.put16(0, p->h_addressable);
  // This table wants blanking lengths and sync offsets, not absolute positions. With an active
  // width of 1920, a total of 2200 and a sync start of 2008 it gets 280 and 88. The total and sync
  // start must not be below the active size, or the 16-bit result wraps.
  ps.put16(2, p->h_total - p->h_addressable);
  ps.put16(4, p->v_addressable);
  ps.put16(6, p->v_total - p->v_addressable);
  ps.put16(8, p->h_sync_start - p->h_addressable);
  ps.put16(10, p->h_sync_width);
  ps.put16(12, p->v_sync_start - p->v_addressable + (interlace ? 1 : 0));
  ps.put16(14, p->v_sync_width);
  ps.put16(16, crtc_timing_misc(p->flags));
  u8 crtc = 0;
  // The controller sits at byte 20 in this layout, against byte 18 in set_crtc_timing_v1.
  if (h->controller_id_to_atom(p->controller_id, &crtc)) ps.put8(20, crtc);
  return run(bp, CMD_SET_CRTC_USING_DTD_TIMING, &ps);
}

// Enable CRTC and its memory request.
bios_parser_result crtc_onoff(bios_parser* bp, int index, u32 controller_id, bool enable) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h) return BP_RESULT_FAILURE;
  u8 crtc = 0;
  // An unknown controller is refused before the table runs, so a bad id cannot switch controller 0
  // by way of the zeroed block.
  if (!h->controller_id_to_atom(controller_id, &crtc)) return BP_RESULT_BADINPUT;
  ps_block ps;
  ps.put8(0, crtc);
  ps.put8(1, enable ? 1 : 0);
  return run(bp, index, &ps);
}
bios_parser_result enable_crtc_v1(bios_parser* bp, u32 controller_id, bool enable) {
  return crtc_onoff(bp, CMD_ENABLE_CRTC, controller_id, enable);
}
bios_parser_result enable_crtc_mem_req_v1(bios_parser* bp, u32 controller_id, bool enable) {
  return crtc_onoff(bp, CMD_ENABLE_CRTC_MEM_REQ, controller_id, enable);
}

// Display power gating.
// The block of display power gating, revision 1 (pipe, action); false
// when the controller does not translate.
bool fill_disp_power_gating(const cmd_tbl_helper* h, u32 controller_id, u32 action, ps_block& ps) {
  u8 pipe = 0;
  // The helper pointer is used without a test, so callers check it first; they turn false into
  // BADINPUT.
  if (!h->controller_id_to_atom(controller_id, &pipe)) return false;
  ps.put8(0, pipe);
  ps.put8(1, h->disp_power_gating_action_to_atom(action));
  return true;
}

bios_parser_result enable_disp_power_gating_v2_1(bios_parser* bp, u32 controller_id, u32 action) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h) return BP_RESULT_FAILURE;
  ps_block ps;
  if (!fill_disp_power_gating(h, controller_id, action, ps)) return BP_RESULT_BADINPUT;
  return run(bp, CMD_ENABLE_DISP_POWER_GATING, &ps);
}
bios_parser_result enable_disp_power_gating_fw_v2_1(bios_parser* bp, u32 controller_id, u32 action) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h) return BP_RESULT_FAILURE;
  ps_block ps;
  if (!fill_disp_power_gating(h, controller_id, action, ps)) return BP_RESULT_BADINPUT;
  // Four bytes go to the DMUB: pipe, action and two zero bytes.
  return run_fw(bp, CMD_ENABLE_DISP_POWER_GATING, &ps, DMUB_VBIOS_ENABLE_DISP_POWER_GATING, 4);
}
bios_parser_result enable_disp_power_gating_dmub(bios_parser* bp, u32 controller_id, u32 action) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h) return BP_RESULT_FAILURE;
  ps_block ps;
  if (!fill_disp_power_gating(h, controller_id, action, ps)) return BP_RESULT_BADINPUT;
  return run_dmub_only(bp, &ps, DMUB_VBIOS_ENABLE_DISP_POWER_GATING, 4);
}

// LVTMA (panel power) control exists only as a DMUB command: the power
// action in the payload's first byte, the panel instance in its fifth; the
// command's length field stays 0.
bios_parser_result enable_lvtma_control_dmub(bios_parser* bp, u8 uc_pwr_on, u8 panel_instance) {
  // There is no BIOS table to fall back on, so the setting is checked before the block is built.
  if (!dmub_command_tables(bp)) return BP_RESULT_FAILURE;
  ps_block ps;
  ps.put8(0, uc_pwr_on);
  ps.put8(4, panel_instance);
  // Five bytes are copied because the panel instance sits at offset 4; a shorter count would drop
  // it and address panel 0.
  return run_on_dmub(bp, DMUB_VBIOS_LVTMA_CONTROL, ps, 5, 0);
}

// DCE clock.
bios_parser_result set_dce_clock_v2_1(bios_parser* bp, bios_dce_clock_params* p) {
  const cmd_tbl_helper* h = bp->cmd_helper;
  if (!h || !p) return BP_RESULT_FAILURE;
  u32 pll = 0, type = 0;
  // The clock-type translator is optional in the helper, so it is tested before its call. A helper
  // without it answers BADINPUT here.
  if (!h->clock_source_id_to_atom(p->pll_id, &pll) || !h->dc_clock_type_to_atom ||
      !h->dc_clock_type_to_atom(p->clock_type, &type))
    return BP_RESULT_BADINPUT;
  ps_block ps;
  ps.put8(4, type);
  ps.put8(5, pll);
  // The DP reference clock is requested by source and not by frequency, so the frequency dword
  // stays 0 and byte 6 carries the source choice. Bit 1 gives 3, the same value as bits 2 and 3
  // together.
  if (p->clock_type == DCECLOCK_TYPE_DPREFCLK) {
    u8 flags = 0;
    if (p->flags & (1u << 3)) flags |= 1;
    if (p->flags & (1u << 2)) flags |= 2;
    if (p->flags & (1u << 1)) flags |= 3;
    ps.put8(6, flags);
  } else {
    ps.put32(0, p->target_clock_frequency / 10);
  }
  if (!exec_table(bp, CMD_SET_DCE_CLOCK, &ps)) return BP_RESULT_FAILURE;
  // The request is overwritten with the clock the table reports, for both clock types, scaled back
  // by 10. On failure it keeps the requested value.
  p->target_clock_frequency = ps.get32(0) * 10;
  return BP_RESULT_OK;
}

// External encoder control, revision 3 of the firmware-info parser: the
// encoders of those boards need no BIOS programming.
bios_parser_result external_encoder_control_fw_v3(bios_parser*, void*) { return BP_RESULT_OK; }

// SMU clock information: the frequency of one clock, 10 kHz; 0 on failure.
u32 get_smu_clock_info_v3_1(bios_parser* bp, u8 id) {
  ps_block ps;
  ps.put8(0, id);
  ps.put8(2, 1);   // get clock frequency
  // A failed table and a reported clock of 0 look the same to the caller, so 0 has to be treated
  // as "unknown".
  if (!exec_table(bp, CMD_GET_SMU_CLOCK_INFO, &ps)) return 0;
  return ps.get32(0);
}

}  // namespace

// Clears the slots and fills those whose table revision is known. The parser's context must be set
// beforehand, since without an ATOM context the revisions read as 0 and nearly all slots stay
// empty. An empty slot is how a missing command reaches the callers.
void bios_init_cmd_tbl(bios_parser* bp) {
  bios_cmd_tbl* t = &bp->cmd_tbl;
  *t = bios_cmd_tbl{};

  switch (table_revision(bp, CMD_DIG_ENCODER_CONTROL)) {
    case 2:
    // Revisions 2 and 4 share the revision-3 style block. Revision 3 itself is not listed and
    // takes the default branch.
    case 4: t->dig_encoder_control = encoder_control_digx_v3; break;
    case 5: t->dig_encoder_control = encoder_control_digx_v5; break;
    default:
      if (table_revision(bp, CMD_DIG1_ENCODER_CONTROL) == 1) t->encoder_control_dig1 = encoder_control_dig1_v1;
      if (table_revision(bp, CMD_DIG2_ENCODER_CONTROL) == 1) t->encoder_control_dig2 = encoder_control_dig2_v1;
      // Installed even when neither per-engine table was found, so this slot is not empty on such
      // images; the dispatcher then reports the failure itself.
      t->dig_encoder_control = dig_encoder_control_dispatch;
      break;
  }

  u32 rev = table_revision(bp, CMD_UNIPHY_TRANSMITTER_CONTROL);
  if (rev == 0) DRM_DEBUG_DRIVER("%s():%d\n", "init_transmitter_control", __LINE__);
  switch (rev) {
    case 2: t->transmitter_control = transmitter_control_v2; break;
    case 3: t->transmitter_control = transmitter_control_v3; break;
    case 4: t->transmitter_control = transmitter_control_v4; break;
    case 5: t->transmitter_control = transmitter_control_v5; break;
    case 6: t->transmitter_control = transmitter_control_v6; break;
    default: DRM_DEBUG_KMS("Don't have transmitter_control for v%d\n", rev); break;
  }

  rev = table_revision(bp, CMD_SET_PIXEL_CLOCK);
  switch (rev) {
    case 3: t->set_pixel_clock = set_pixel_clock_v3; break;
    case 5: t->set_pixel_clock = set_pixel_clock_v5; break;
    case 6: t->set_pixel_clock = set_pixel_clock_v6; break;
    case 7: t->set_pixel_clock = set_pixel_clock_v7; break;
    default: DRM_DEBUG_KMS("Don't have set_pixel_clock for v%d\n", rev); break;
  }

  rev = table_revision(bp, CMD_ENABLE_SPREAD_SPECTRUM_ON_PPLL);
  switch (rev) {
    case 1: t->enable_spread_spectrum_on_ppll = enable_ss_v1; break;
    case 2: t->enable_spread_spectrum_on_ppll = enable_ss_v2; break;
    case 3: t->enable_spread_spectrum_on_ppll = enable_ss_v3; break;
    default: DRM_DEBUG_KMS("Don't have enable_spread_spectrum_on_ppll for v%d\n", rev); break;
  }

  rev = table_revision(bp, CMD_ADJUST_DISPLAY_PLL);
  switch (rev) {
    case 2: t->adjust_display_pll = adjust_display_pll_v2; break;
    case 3: t->adjust_display_pll = adjust_display_pll_v3; break;
    default: DRM_DEBUG_KMS("Don't have adjust_display_pll for v%d\n", rev); break;
  }

  if (table_revision(bp, CMD_DAC1_ENCODER_CONTROL) == 1) t->dac1_encoder_control = dac1_encoder_control_v1;
  if (table_revision(bp, CMD_DAC2_ENCODER_CONTROL) == 1) t->dac2_encoder_control = dac2_encoder_control_v1;
  if (table_revision(bp, CMD_DAC1_OUTPUT_CONTROL) == 1) t->dac1_output_control = dac1_output_control_v1;
  if (table_revision(bp, CMD_DAC2_OUTPUT_CONTROL) == 1) t->dac2_output_control = dac2_output_control_v1;

  const u32 dtd = table_revision(bp, CMD_SET_CRTC_USING_DTD_TIMING);
  // The DTD table takes precedence when its revision is above 2. A revision above 3 leaves the
  // slot empty and does not try the older table; 0 to 2 does.
  if (dtd > 2) {
    if (dtd == 3)
      t->set_crtc_timing = set_crtc_using_dtd_timing_v3;
    else
      DRM_DEBUG_KMS("Don't have set_crtc_timing for dtd v%d\n", dtd);
  } else {
    rev = table_revision(bp, CMD_SET_CRTC_TIMING);
    if (rev == 1)
      t->set_crtc_timing = set_crtc_timing_v1;
    else
      DRM_DEBUG_KMS("Don't have set_crtc_timing for v%d\n", rev);
  }

  rev = table_revision(bp, CMD_ENABLE_CRTC);
  if (rev == 1)
    t->enable_crtc = enable_crtc_v1;
  else
    DRM_DEBUG_KMS("Don't have enable_crtc for v%d\n", rev);

  if (table_revision(bp, CMD_ENABLE_CRTC_MEM_REQ) == 1) t->enable_crtc_mem_req = enable_crtc_mem_req_v1;

  // The same table as for set_pixel_clock, but fewer revisions are handled: an image with revision
  // 3 or 7 can set pixel clocks while program_clock stays empty.
  rev = table_revision(bp, CMD_SET_PIXEL_CLOCK);
  switch (rev) {
    case 5: t->program_clock = program_clock_v5; break;
    case 6: t->program_clock = program_clock_v6; break;
    default: DRM_DEBUG_KMS("Don't have program_clock for v%d\n", rev); break;
  }

  if (table_revision(bp, CMD_EXTERNAL_ENCODER_CONTROL) == 3) t->external_encoder_control = external_encoder_control_v3;

  rev = table_revision(bp, CMD_ENABLE_DISP_POWER_GATING);
  if (rev == 1)
    t->enable_disp_power_gating = enable_disp_power_gating_v2_1;
  else
    DRM_DEBUG_KMS("Don't enable_disp_power_gating enable_crtc for v%d\n", rev);

  rev = table_revision(bp, CMD_SET_DCE_CLOCK);
  if (rev == 1)
    t->set_dce_clock = set_dce_clock_v2_1;
  else
    DRM_DEBUG_KMS("Don't have set_dce_clock for v%d\n", rev);
}

// Counterpart of bios_init_cmd_tbl for the firmware-info parser. Slots not assigned below, such as
// adjust_display_pll, program_clock and spread spectrum, stay empty, so their commands answer
// failure for this parser.
void bios_init_cmd_tbl2(bios_parser* bp) {
  bios_cmd_tbl* t = &bp->cmd_tbl;
  *t = bios_cmd_tbl{};
  // A revision this parser does not run falls back to a DMUB-only entry,
  // which answers failure while the DMUB command tables are off.
  u32 rev = table_revision(bp, CMD_DIG_ENCODER_CONTROL);
  if (rev == 5) {
    t->dig_encoder_control = encoder_control_fw_v5;
  } else {
    DRM_DEBUG_KMS("Don't have dig_encoder_control for v%d\n", rev);
    t->dig_encoder_control = encoder_control_dmub;
  }

  rev = table_revision(bp, CMD_UNIPHY_TRANSMITTER_CONTROL);
  // Both revisions use one implementation, which builds a zero-padded block that suits either.
  if (rev == 6 || rev == 7) {
    t->transmitter_control = transmitter_control_v1_6;
  } else {
    DRM_DEBUG_KMS("Don't have transmitter_control for v%d\n", rev);
    t->transmitter_control = transmitter_control_dmub;
  }

  rev = table_revision(bp, CMD_SET_PIXEL_CLOCK);
  if (rev == 7) {
    t->set_pixel_clock = set_pixel_clock_fw_v7;
  } else {
    DRM_DEBUG_KMS("Don't have set_pixel_clock for v%d\n", rev);
    t->set_pixel_clock = set_pixel_clock_dmub;
  }

  rev = table_revision(bp, CMD_SET_CRTC_USING_DTD_TIMING);
  // Here the DTD table is the sole source of CRTC timing; the older timing table is not consulted.
  if (rev == 3)
    t->set_crtc_timing = set_crtc_using_dtd_timing_v3;
  else
    DRM_DEBUG_KMS("Don't have set_crtc_timing for v%d\n", rev);

  rev = table_revision(bp, CMD_ENABLE_CRTC);
  if (rev == 1)
    t->enable_crtc = enable_crtc_v1;
  else
    DRM_DEBUG_KMS("Don't have enable_crtc for v%d\n", rev);

  if (table_revision(bp, CMD_EXTERNAL_ENCODER_CONTROL) == 3)
    t->external_encoder_control = external_encoder_control_fw_v3;

  rev = table_revision(bp, CMD_ENABLE_DISP_POWER_GATING);
  // A known revision gives an entry that can use either route. The other entry works through the
  // DMUB alone, so the slot is filled in both cases.
  if (rev == 1) {
    t->enable_disp_power_gating = enable_disp_power_gating_fw_v2_1;
  } else {
    DRM_DEBUG_KMS("Don't enable_disp_power_gating enable_crtc for v%d\n", rev);
    t->enable_disp_power_gating = enable_disp_power_gating_dmub;
  }

  rev = table_revision(bp, CMD_SET_DCE_CLOCK);
  if (rev == 1)
    t->set_dce_clock = set_dce_clock_v2_1;
  else
    DRM_DEBUG_KMS("Don't have set_dce_clock for v%d\n", rev);

  // These two are installed without looking at a revision. They find out at call time whether they
  // can run: one answers 0 when its table fails, the other answers failure while the DMUB command
  // tables are off.
  t->get_smu_clock_info = get_smu_clock_info_v3_1;
  t->enable_lvtma_control = enable_lvtma_control_dmub;
}

}  // namespace orv
