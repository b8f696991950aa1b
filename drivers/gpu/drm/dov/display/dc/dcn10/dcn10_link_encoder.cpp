// DCN 1.0 link encoder: the PHY through the BIOS transmitter-control table,
// the DIG mode, the DP link layer (lanes, scrambler, framing, training and
// compliance patterns, lane drive, MST allocation, PSR), front-end routing,
// hot-plug sensing, the AUX channel set-up and stream validation.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_link_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_shared.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

// Drives one DCN 1.0 DIG back end and its PHY. A caller fills the register records, constructs the
// encoder over them and then works through the function table. Power, lane count and lane drive go
// to the VBIOS as a bios_transmitter_control, while mode, patterns, routing and MST slots are
// written to registers directly. The register macros expand to a local variable named enc10, so
// each function that uses them must have one in scope. A register address of zero stands for a
// register this generation lacks, and some helpers test for it.
#define CTX enc10->base.ctx
#define REG(reg) enc10->link_regs->reg
// Expands to two arguments, the field's shift and its mask. The register name is dropped, so a
// field descriptor can be paired with an address from another record, as the AUX, HPD and second
// MST table writes do.
#define FN(reg, field) enc10->link_shift->field, enc10->link_mask->field

namespace {

// Turns a DP link rate code into the symbol clock in kHz: code 20 (HBR2) gives 20 * 27000 = 540000
// kHz.
constexpr u32 kDpLinkRateKhzPerCode = 27000;
constexpr u32 kMaxFrontEnds = 7;   // DIG front ends 0 to 6
constexpr u32 kHdmiSkipScdcLimitKhz = 300000;

// A missing context, BIOS object or table entry is reported as an ordinary failure, so callers
// have a single error path for "no VBIOS" and "command failed".
bios_parser_result run_transmitter_control(dcn10_link_encoder* enc10, bios_transmitter_control* cntl) {
  dc_bios* bp = CTX ? CTX->dc_bios : nullptr;
  if (!bp || !bp->funcs->transmitter_control) return BP_RESULT_FAILURE;
  return bp->funcs->transmitter_control(bp, cntl);
}

// Answers null while the encoder has no context or Display Core; callers then behave as if no
// debug option were set.
const dc_debug_options* debug_of(const dcn10_link_encoder* enc10) {
  return CTX && CTX->dc ? &CTX->dc->debug : nullptr;
}

// Does nothing when the register has no address. A panel mode other than eDP or special writes 0,
// which is how the callers passing DP_PANEL_MODE_DEFAULT clear an earlier setting.
void set_dp_phy_pattern_panel_mode(dcn10_link_encoder* enc10, dp_panel_mode panel_mode) {
  if (!REG(DP_DPHY_INTERNAL_CTRL)) return;
  u32 value = 0;
  if (panel_mode == DP_PANEL_MODE_EDP)
    value = 0x1;
  else if (panel_mode == DP_PANEL_MODE_SPECIAL)
    value = 0x11;
  REG_WRITE(DP_DPHY_INTERNAL_CTRL, value);
}

// With bypass at 1 the PHY sends the test symbols or the PRBS; with 0 it sends what the link layer
// produces. The test pattern helpers drop it to 0 before they change the source.
void set_phy_bypass(dcn10_link_encoder* enc10, u32 bypass) { REG_UPDATE(DP_DPHY_CNTL, DPHY_BYPASS, bypass); }

// Gives all four lanes the same source: 1 for the patterns written through write_pattern_symbols,
// 0 for the PRBS patterns.
void select_test_symbols(dcn10_link_encoder* enc10, u32 value) {
  REG_UPDATE_4(DP_DPHY_CNTL, DPHY_ATEST_SEL_LANE0, value, DPHY_ATEST_SEL_LANE1, value, DPHY_ATEST_SEL_LANE2, value,
               DPHY_ATEST_SEL_LANE3, value);
}

void stop_prbs(dcn10_link_encoder* enc10) { REG_UPDATE(DP_DPHY_PRBS_CNTL, DPHY_PRBS_EN, 0); }

void set_training_complete_flag(dcn10_link_encoder* enc10, u32 complete) {
  REG_UPDATE(DP_LINK_CNTL, DP_LINK_TRAINING_COMPLETE, complete);
}

// Spreads eight 10-bit symbols, 80 bits in all, over three registers as 3 + 3 + 2. The SET forms
// start from 0 rather than from the current contents, so nothing of a previous pattern survives.
void write_pattern_symbols(dcn10_link_encoder* enc10, const u32 s[8]) {
  REG_SET_3(DP_DPHY_SYM0, 0, DPHY_SYM1, s[0], DPHY_SYM2, s[1], DPHY_SYM3, s[2]);
  REG_SET_3(DP_DPHY_SYM1, 0, DPHY_SYM4, s[3], DPHY_SYM5, s[4], DPHY_SYM6, s[5]);
  REG_SET_2(DP_DPHY_SYM2, 0, DPHY_SYM7, s[6], DPHY_SYM8, s[7]);
}

// The PRBS generator is stopped and the symbols are loaded while bypass is off; bypass goes on
// last, so the lanes switch to a complete pattern.
void set_dp_phy_pattern_d102(dcn10_link_encoder* enc10) {
  set_phy_bypass(enc10, 0);
  select_test_symbols(enc10, 1);
  stop_prbs(enc10);
  // 0x2AA is binary 1010101010, so repeating it in all eight symbols gives an unbroken run of
  // alternating bits.
  const u32 d102[8] = {0x2AA, 0x2AA, 0x2AA, 0x2AA, 0x2AA, 0x2AA, 0x2AA, 0x2AA};
  write_pattern_symbols(enc10, d102);
  set_phy_bypass(enc10, 1);
}

// Differs from PRBS7 in the generator selection (1 instead of 0) and in clearing the panel mode
// first.
void set_dp_phy_pattern_symbol_error(dcn10_link_encoder* enc10) {
  set_phy_bypass(enc10, 0);
  set_dp_phy_pattern_panel_mode(enc10, DP_PANEL_MODE_DEFAULT);
  select_test_symbols(enc10, 0);
  REG_UPDATE_2(DP_DPHY_PRBS_CNTL, DPHY_PRBS_SEL, 1, DPHY_PRBS_EN, 1);
  set_phy_bypass(enc10, 1);
}

void set_dp_phy_pattern_prbs7(dcn10_link_encoder* enc10) {
  set_phy_bypass(enc10, 0);
  select_test_symbols(enc10, 0);
  REG_UPDATE_2(DP_DPHY_PRBS_CNTL, DPHY_PRBS_SEL, 0, DPHY_PRBS_EN, 1);
  set_phy_bypass(enc10, 1);
}

// The custom pattern's eight symbols (see link_enc_custom_80bit_symbols).
void set_dp_phy_pattern_80bit_custom(dcn10_link_encoder* enc10, const u8* pattern, u32 size) {
  set_phy_bypass(enc10, 0);
  select_test_symbols(enc10, 1);
  set_phy_bypass(enc10, 1);
  u32 symbols[8];
  link_enc_custom_80bit_symbols(pattern, size, symbols);
  write_pattern_symbols(enc10, symbols);
  set_phy_bypass(enc10, 1);
}

// Unlike the symbol and PRBS patterns, this one comes from the link layer, so bypass ends at 0 and
// the DIG must be in DP mode. It takes the base encoder because it calls setup through the
// function table, which lets an encoder with another table use its own version.
void set_dp_phy_pattern_hbr2_compliance_cp2520(link_encoder* enc, u32 cp2520_pattern) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  set_phy_bypass(enc10, 0);
  enc->funcs->setup(enc, SIGNAL_TYPE_DISPLAY_PORT);
  set_dp_phy_pattern_panel_mode(enc10, DP_PANEL_MODE_DEFAULT);
  // These framing and scrambler values are specific to the compliance pattern;
  // set_dp_phy_pattern_passthrough_mode writes the values for normal video over the same fields.
  REG_UPDATE_3(DP_LINK_FRAMING_CNTL, DP_IDLE_BS_INTERVAL, 0xFC, DP_VBID_DISABLE, 1, DP_VID_ENHANCED_FRAME_MODE, 1);
  REG_UPDATE(DP_DPHY_SCRAM_CNTL, DPHY_SCRAMBLER_BS_COUNT, 0);
  // Without the control register the variant cannot be selected. Only variant 2 is expected then;
  // 1 or 3 raises a one-time warning and the rest of the sequence still runs.
  if (REG(DP_DPHY_HBR2_PATTERN_CONTROL))
    REG_UPDATE(DP_DPHY_HBR2_PATTERN_CONTROL, DP_DPHY_HBR2_PATTERN_CONTROL, cp2520_pattern);
  else
    WARN_ON_ONCE(cp2520_pattern != 2);
  set_training_complete_flag(enc10, 1);
  REG_UPDATE(DP_VID_STREAM_CNTL, DP_VID_STREAM_ENABLE, 0);
  set_phy_bypass(enc10, 0);
}

// Returns the link to normal video after training or a test pattern: it rewrites the framing and
// scrambler fields the compliance pattern changes, marks training complete, hands the lanes back
// to the link layer and stops the PRBS generator.
void set_dp_phy_pattern_passthrough_mode(dcn10_link_encoder* enc10, dp_panel_mode panel_mode) {
  set_dp_phy_pattern_panel_mode(enc10, panel_mode);
  REG_UPDATE_3(DP_LINK_FRAMING_CNTL, DP_IDLE_BS_INTERVAL, 0x2000, DP_VBID_DISABLE, 0, DP_VID_ENHANCED_FRAME_MODE, 1);
  REG_UPDATE(DP_DPHY_SCRAM_CNTL, DPHY_SCRAMBLER_BS_COUNT, 0x1FF);
  set_training_complete_flag(enc10, 1);
  set_phy_bypass(enc10, 0);
  stop_prbs(enc10);
}

// The index counts from 0, so training pattern 1 is index 0 and pattern 4 is index 3. The
// training-complete flag is cleared here and stays clear until video mode or a compliance pattern
// sets it.
void set_dp_phy_pattern_training_pattern(dcn10_link_encoder* enc10, u32 index) {
  REG_SET(DP_DPHY_TRAINING_PATTERN_SEL, 0, DPHY_TRAINING_PATTERN_SEL, index);
  set_training_complete_flag(enc10, 0);
  set_phy_bypass(enc10, 0);
  stop_prbs(enc10);
}

// Compares everything in units of 100 Hz. phy_pix_clk is in kHz and is multiplied by 10, so a
// 594000 kHz clock becomes 5940000. The 64-bit type keeps the products from overflowing.
bool validate_hdmi_timing(const link_encoder* enc, const dc_stream_state* stream) {
  const dc_crtc_timing* t = &stream->timing;
  const u64 clk_100hz = u64(stream->phy_pix_clk) * 10;
  // Zero means the sink states no TMDS limit, or that there is no sink, and the check is skipped.
  // A limit of 340 MHz becomes 3400000.
  const u32 max_tmds_mhz = stream->sink ? stream->sink->edid_caps.max_tmds_clk_mhz : 0;
  if (max_tmds_mhz && u64(max_tmds_mhz) * 10000 < clk_100hz) return false;
  if (enc->features.max_hdmi_deep_color < t->display_color_depth) return false;
  // HDMI needs at least 8 bits per component, so 6-bit depth and anything ordered below it is
  // refused even if the encoder's limit would allow it.
  if (t->display_color_depth <= COLOR_DEPTH_666) return false;
  // 250000 is 25 MHz, the lowest TMDS clock accepted.
  if (clk_100hz < 250000) return false;
  if (clk_100hz > u64(enc->features.max_hdmi_pixel_clock) * 10) return false;
  if (t->pixel_encoding == PIXEL_ENCODING_YCBCR420 && !enc->features.hdmi_ycbcr420_supported) return false;
  // Without the 6 Gbit/s feature the clock must stay below 300 MHz: 2999999 passes and 3000000
  // fails. The 594 MHz example therefore needs the flag.
  if (!(enc->features.flags & ENCODER_FEATURE_HDMI_6GB) && clk_100hz > 2999999) return false;
  const dc_debug_options* dbg = enc->ctx && enc->ctx->dc ? &enc->ctx->dc->debug : nullptr;
  if (dbg && dbg->hdmi20_disable && t->pixel_encoding == PIXEL_ENCODING_YCBCR420) return false;
  return true;
}

}  // namespace

// --- records -----------------------------------------------------------------------------------

void dcn10_link_enc_regs_init(dcn10_link_enc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
// Fills every register in the name list using the DCN 2.0 address map. The DCN 2.0-only names are
// zeroed afterwards, and that order matters: the other way round they would get addresses again,
// and the tests for a zero address would no longer skip them.
#define ORV_FILL_REG(reg) regs->reg = regs::dcn20::dig_reg(seg2, inst, regs::dcn20::DIG_##reg);
#define ORV_CLEAR_REG(reg) regs->reg = 0;
  ORV_DCN_LE_REG_NAMES(ORV_FILL_REG)
  ORV_DCN20_ONLY_LE_REGS(ORV_CLEAR_REG)
#undef ORV_FILL_REG
#undef ORV_CLEAR_REG
}

void dcn10_link_enc_aux_regs_init(dcn10_link_enc_aux_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
// The offset comes from the register list itself; seg2 and inst pick the AUX block.
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::aux_reg(seg2, inst, off);
  ORV_DCN20_AUX_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
  regs->AUX_DPHY_TX_CONTROL = 0;   // DCN 1.0 has no second AUX PHY register
}

void dcn10_link_enc_hpd_regs_init(dcn10_link_enc_hpd_registers* regs, u32 seg2, u32 inst) {
  regs->DC_HPD_CONTROL = regs::dcn20::hpd_control_reg(seg2, inst);
}

// --- construct ---------------------------------------------------------------------------------

engine_id dcn10_link_encoder_engine_of(transmitter t) {
  // Each UNIPHY is paired with the DIG of the same letter. Other transmitters answer
  // ENGINE_ID_UNKNOWN, which the constructor warns about but does not refuse.
  switch (t) {
    case TRANSMITTER_UNIPHY_A: return ENGINE_ID_DIGA;
    case TRANSMITTER_UNIPHY_B: return ENGINE_ID_DIGB;
    case TRANSMITTER_UNIPHY_C: return ENGINE_ID_DIGC;
    case TRANSMITTER_UNIPHY_D: return ENGINE_ID_DIGD;
    case TRANSMITTER_UNIPHY_E: return ENGINE_ID_DIGE;
    case TRANSMITTER_UNIPHY_F: return ENGINE_ID_DIGF;
    case TRANSMITTER_UNIPHY_G: return ENGINE_ID_DIGG;
    default: return ENGINE_ID_UNKNOWN;
  }
}

// Touches no hardware and takes the function table as a parameter, so it can serve encoders with
// different operations. The register, shift and mask records are kept as pointers and must outlive
// the encoder; the feature support is copied, so later changes to it stay with this encoder.
void dcn10_link_encoder_fill(dcn10_link_encoder* enc10, const link_encoder_funcs* funcs,
                             const encoder_init_data* init_data, const encoder_feature_support* enc_features,
                             const dcn10_link_enc_registers* link_regs, const dcn10_link_enc_aux_registers* aux_regs,
                             const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                             const dcn10_enc_mask* link_mask) {
  link_encoder* enc = &enc10->base;
  enc->funcs = funcs;
  enc->ctx = init_data->ctx;
  enc->id = init_data->encoder;
  enc->connector = init_data->connector;
  enc->hpd_source = init_data->hpd_source;
  enc->transmitter = init_data->transmitter;
  enc->output_signals = DCN_LINK_ENC_OUTPUT_SIGNALS;
  enc->features = *enc_features;
  enc->preferred_engine = dcn10_link_encoder_engine_of(init_data->transmitter);
  enc10->link_regs = link_regs;
  enc10->aux_regs = aux_regs;
  enc10->hpd_regs = hpd_regs;
  enc10->link_shift = link_shift;
  enc10->link_mask = link_mask;
}

// Must run after dcn10_link_encoder_fill, because it needs the context, the encoder id and the
// initial features. The name passed in only labels the warning.
void dcn10_link_encoder_query_caps(dcn10_link_encoder* enc10, const char* caller) {
  link_encoder* enc = &enc10->base;
  // This default holds when the VBIOS has no capability call or the call fails. On success the
  // flag is cleared and set again from the VBIOS answer.
  enc->features.flags |= ENCODER_FEATURE_HDMI_6GB;
  dc_bios* bp = CTX ? CTX->dc_bios : nullptr;
  if (bp && bp->funcs->get_encoder_cap_info) {
    bios_encoder_cap cap{};
    const bios_parser_result result = bp->funcs->get_encoder_cap_info(bp, enc->id, &cap);
    if (result == BP_RESULT_OK) {
      // Only these four flags belong to the VBIOS answer. They are cleared first so that a
      // capability it does not report is dropped; other feature flags are kept.
      u32 f = enc->features.flags & ~(ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_HDMI_6GB |
                                      ENCODER_FEATURE_DP_IS_USB_C);
      if (cap.bits & BIOS_ENCODER_CAP_DP_HBR2_EN) f |= ENCODER_FEATURE_HBR2;
      if (cap.bits & BIOS_ENCODER_CAP_DP_HBR3_EN) f |= ENCODER_FEATURE_HBR3;
      if (cap.bits & BIOS_ENCODER_CAP_HDMI_6GB_EN) f |= ENCODER_FEATURE_HDMI_6GB;
      if (cap.bits & BIOS_ENCODER_CAP_DP_IS_USB_C) f |= ENCODER_FEATURE_DP_IS_USB_C;
      enc->features.flags = f;
    } else {
      DRM_WARN("%s: Failed to get encoder_cap_info from VBIOS with error code %d!\n", caller, int(result));
    }
  }
  const dc_debug_options* dbg = debug_of(enc10);
  // Comes last so that the debug option overrides both the default and the VBIOS.
  if (dbg && dbg->hdmi20_disable) enc->features.flags &= ~ENCODER_FEATURE_HDMI_6GB;
}

// --- operations ----------------------------------------------------------------------------------

bool dcn10_link_encoder_validate_output_with_stream(link_encoder* enc, const dc_stream_state* stream) {
  // A sink whose SCDC set-up is skipped cannot run the 6 Gbit/s rates; the
  // lowered limit stays with the encoder.
  if (stream->sink && stream->sink->edid_caps.panel_patch.skip_scdc_overwrite &&
      enc->features.max_hdmi_pixel_clock > kHdmiSkipScdcLimitKhz)
    enc->features.max_hdmi_pixel_clock = kHdmiSkipScdcLimitKhz;

  switch (stream->signal) {
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK: {
      // The connector may differ from the stream's signal, for example DVI timing on an HDMI
      // connector. Without a link the stream's own signal stands in for it.
      const signal_type connector = stream->link ? stream->link->connector_signal : stream->signal;
      return link_enc_validate_dvi_output(enc, connector, stream->signal, &stream->timing);
    }
    case SIGNAL_TYPE_HDMI_TYPE_A: return validate_hdmi_timing(enc, stream);
    case SIGNAL_TYPE_DISPLAY_PORT:
    case SIGNAL_TYPE_DISPLAY_PORT_MST:
      return stream->timing.pixel_encoding != PIXEL_ENCODING_YCBCR420 || enc->features.dp_ycbcr420_supported;
    // An embedded panel is driven in RGB only, whatever the encoder's YCbCr features say.
    case SIGNAL_TYPE_EDP: return stream->timing.pixel_encoding == PIXEL_ENCODING_RGB;
    case SIGNAL_TYPE_VIRTUAL: return true;
    default: return false;
  }
}

// Uses the explicit-address form because REG looks in the link registers, while these addresses
// are in the AUX record. The shifts and masks still come from the shared link records. An encoder
// without an AUX record is left alone.
void dcn10_aux_initialize(dcn10_link_encoder* enc10) {
  const dcn10_link_enc_aux_registers* aux = enc10->aux_regs;
  if (!aux) return;
  const u32 hpd = enc10->base.hpd_source;
  generic_reg_update_ex(CTX, aux->AUX_CONTROL, 2, FN(AUX_CONTROL, AUX_HPD_SEL), hpd, FN(AUX_CONTROL, AUX_LS_READ_EN),
                        0u);
  generic_reg_update_ex(CTX, aux->AUX_DPHY_RX_CONTROL0, 1, FN(AUX_DPHY_RX_CONTROL0, AUX_RX_RECEIVE_WINDOW), 0u);
}

// The VBIOS initialises the transmitter first. If that fails, the function returns early and
// neither the AUX channel nor the hot-plug source is programmed.
void dcn10_link_encoder_hw_init(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_INIT;
  cntl.engine_id = static_cast<u32>(ENGINE_ID_UNKNOWN);
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.connector_obj_id = enc->connector;
  cntl.lanes_number = 4;
  cntl.hpd_sel = enc->hpd_source;
  cntl.signal = enc->connector.id == CONNECTOR_ID_EDP ? SIGNAL_TYPE_EDP : SIGNAL_TYPE_NONE;
  if (run_transmitter_control(enc10, &cntl) != BP_RESULT_OK) {
    DRM_ERROR("%s: Failed to execute VBIOS command table!\n", "dcn10_link_encoder_hw_init");
    DC_BREAK_TO_DEBUGGER();
    return;
  }
  if (enc->connector.id == CONNECTOR_ID_LVDS) {
    // Reuses the filled control block and changes only the action. A failure here only warns, and
    // initialisation goes on.
    cntl.action = TRANSMITTER_CONTROL_BACKLIGHT_BRIGHTNESS;
    WARN_ON_ONCE(run_transmitter_control(enc10, &cntl) != BP_RESULT_OK);
  }
  dcn10_aux_initialize(enc10);
  REG_UPDATE(DIG_BE_CNTL, DIG_HPD_SELECT, enc->hpd_source);
}

// eDP shares the mode value of single-stream DP, and both DVI kinds share one. A signal without a
// mode warns and leaves DIG_MODE as it was.
void dcn10_link_encoder_setup(link_encoder* enc, signal_type signal) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  u32 mode = 0;
  switch (signal) {
    case SIGNAL_TYPE_EDP:
    case SIGNAL_TYPE_DISPLAY_PORT: mode = 0; break;
    case SIGNAL_TYPE_LVDS: mode = 1; break;
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK: mode = 2; break;
    case SIGNAL_TYPE_HDMI_TYPE_A: mode = 3; break;
    case SIGNAL_TYPE_DISPLAY_PORT_MST: mode = 5; break;
    default:
      WARN_ON_ONCE(true);
      return;
  }
  REG_UPDATE(DIG_BE_CNTL, DIG_MODE, mode);
}

void dcn10_link_encoder_enable_tmds_output(link_encoder* enc, u32 clock_source, dc_color_depth color_depth,
                                           signal_type signal, u32 pixel_clock) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_ENABLE;
  cntl.engine_id = static_cast<u32>(enc->preferred_engine);
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.pll_id = clock_source;
  cntl.signal = signal;
  // Dual-link DVI is two TMDS links of four lanes each, counting the clock lane, hence 8.
  cntl.lanes_number = signal == SIGNAL_TYPE_DVI_DUAL_LINK ? 8 : 4;
  cntl.hpd_sel = enc->hpd_source;
  cntl.pixel_clock = pixel_clock;
  cntl.color_depth = color_depth;
  if (run_transmitter_control(enc10, &cntl) != BP_RESULT_OK) {
    DRM_ERROR("%s: Failed to execute VBIOS command table!\n", "dcn10_link_encoder_enable_tmds_output");
    DC_BREAK_TO_DEBUGGER();
  }
}

void enc1_configure_encoder(dcn10_link_encoder* enc10, const dc_link_settings* link_settings) {
  // The field holds the lane count minus one, so four lanes are written as 3 and a lane count of 0
  // would wrap.
  REG_SET(DP_CONFIG, 0, DP_UDI_LANES, link_settings->lane_count - LANE_COUNT_ONE);
  REG_UPDATE(DP_DPHY_SCRAM_CNTL, DPHY_SCRAMBLER_ADVANCE, 1);
}

namespace {

// Shared by the SST and MST paths, which differ only in engine, signal and the name printed on
// failure. The lane count and scrambler are programmed before the VBIOS enables the transmitter. A
// failure is logged but not returned, so the caller cannot tell from this call.
void enable_dp(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source, engine_id engine,
               signal_type signal, const char* name) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  enc1_configure_encoder(enc10, link_settings);
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_ENABLE;
  cntl.engine_id = static_cast<u32>(engine);
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.pll_id = clock_source;
  cntl.signal = signal;
  cntl.lanes_number = link_settings->lane_count;
  cntl.hpd_sel = enc->hpd_source;
  cntl.pixel_clock = link_settings->link_rate * kDpLinkRateKhzPerCode;
  cntl.color_depth = COLOR_DEPTH_UNDEFINED;
  if (run_transmitter_control(enc10, &cntl) != BP_RESULT_OK) {
    DRM_ERROR("%s: Failed to execute VBIOS command table!\n", name);
    DC_BREAK_TO_DEBUGGER();
  }
}

}  // namespace

void dcn10_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source) {
  enable_dp(enc, link_settings, clock_source, enc->preferred_engine, SIGNAL_TYPE_DISPLAY_PORT,
            "dcn10_link_encoder_enable_dp_output");
}

void dcn10_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                             u32 clock_source) {
  // An MST link can carry streams from several front ends, so no single engine is named here;
  // connect_dig_be_to_fe does the routing.
  enable_dp(enc, link_settings, clock_source, ENGINE_ID_UNKNOWN, SIGNAL_TYPE_DISPLAY_PORT_MST,
            "dcn10_link_encoder_enable_dp_mst_output");
}

void dcn10_link_encoder_disable_output(link_encoder* enc, signal_type signal) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  // An output that is already off is left untouched, so a repeated disable sends no VBIOS command.
  // The question goes through the function table, so a table with its own test is respected.
  if (!enc->funcs->is_dig_enabled(enc)) return;
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_DISABLE;
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.signal = signal;
  cntl.hpd_sel = enc->hpd_source;
  cntl.connector_obj_id = enc->connector;
  if (run_transmitter_control(enc10, &cntl) != BP_RESULT_OK) {
    DRM_ERROR("%s: Failed to execute VBIOS command table!\n", "dcn10_link_encoder_disable_output");
    DC_BREAK_TO_DEBUGGER();
    return;
  }
  // Runs only after the VBIOS has turned the transmitter off. It resets the training pattern, the
  // complete flag and the panel mode, so the next training does not start from this link's state.
  if (dc_is_dp_signal(signal)) {
    REG_SET(DP_DPHY_TRAINING_PATTERN_SEL, 0, DPHY_TRAINING_PATTERN_SEL, 0);
    set_training_complete_flag(enc10, 0);
    set_dp_phy_pattern_panel_mode(enc10, DP_PANEL_MODE_DEFAULT);
  }
}

// Sends one VBIOS command per lane, reusing one control block in which only the lane number and
// its drive byte change. The results are not checked, so a failed lane does not stop the others.
void dcn10_link_encoder_dp_set_lane_settings(link_encoder* enc, const link_training_settings* link_settings) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  if (!link_settings) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_link_encoder_dp_set_lane_settings", __LINE__);
    return;
  }
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_SET_VOLTAGE_AND_PREEMPASIS;
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.connector_obj_id = enc->connector;
  cntl.lanes_number = link_settings->link_settings.lane_count;
  cntl.hpd_sel = enc->hpd_source;
  cntl.pixel_clock = link_settings->link_settings.link_rate * kDpLinkRateKhzPerCode;
  // The settings hold four lanes; a larger count (from a receiver's
  // capability) drives those four.
  u32 lanes = link_settings->link_settings.lane_count;
  if (lanes > LANE_COUNT_DP_MAX_LANES) lanes = LANE_COUNT_DP_MAX_LANES;
  const bool hbr2 = link_settings->link_settings.link_rate == LINK_RATE_HIGH2;
  for (u32 lane = 0; lane < lanes; ++lane) {
    const dc_lane_settings& ls = link_settings->lane_settings[lane];
    // Swing goes in bits 0-1, pre-emphasis in bits 3-4 and, at HBR2 only, post-cursor 2 in bits
    // 6-7. Swing 2 with pre-emphasis 1 gives 0x02 | 0x08 = 0x0A; post-cursor 1 at HBR2 makes it
    // 0x4A.
    u32 byte = (ls.VOLTAGE_SWING & 3) | (ls.PRE_EMPHASIS & 3) << 3;
    if (hbr2) byte |= (ls.POST_CURSOR2 & 3) << 6;
    cntl.lane_select = lane;
    cntl.lane_settings = byte;
    (void)run_transmitter_control(enc10, &cntl);
  }
}

// The single entry for link training, compliance tests and the return to video. Only the 80-bit
// pattern reads the custom fields and only video mode reads the panel mode; an unknown pattern
// warns and changes nothing.
void dcn10_link_encoder_dp_set_phy_pattern(link_encoder* enc, const encoder_set_dp_phy_pattern_param* param) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  switch (param->dp_phy_pattern) {
    case DP_TEST_PATTERN_TRAINING_PATTERN1: set_dp_phy_pattern_training_pattern(enc10, 0); break;
    case DP_TEST_PATTERN_TRAINING_PATTERN2: set_dp_phy_pattern_training_pattern(enc10, 1); break;
    case DP_TEST_PATTERN_TRAINING_PATTERN3: set_dp_phy_pattern_training_pattern(enc10, 2); break;
    case DP_TEST_PATTERN_TRAINING_PATTERN4: set_dp_phy_pattern_training_pattern(enc10, 3); break;
    case DP_TEST_PATTERN_D102: set_dp_phy_pattern_d102(enc10); break;
    case DP_TEST_PATTERN_SYMBOL_ERROR: set_dp_phy_pattern_symbol_error(enc10); break;
    case DP_TEST_PATTERN_PRBS7: set_dp_phy_pattern_prbs7(enc10); break;
    case DP_TEST_PATTERN_80BIT_CUSTOM:
      set_dp_phy_pattern_80bit_custom(enc10, param->custom_pattern, param->custom_pattern_size);
      break;
    case DP_TEST_PATTERN_CP2520_1: set_dp_phy_pattern_hbr2_compliance_cp2520(enc, 1); break;
    case DP_TEST_PATTERN_CP2520_2: set_dp_phy_pattern_hbr2_compliance_cp2520(enc, 2); break;
    case DP_TEST_PATTERN_CP2520_3: set_dp_phy_pattern_hbr2_compliance_cp2520(enc, 3); break;
    case DP_TEST_PATTERN_VIDEO_MODE: set_dp_phy_pattern_passthrough_mode(enc10, param->dp_panel_mode); break;
    default: WARN_ON_ONCE(true); break;
  }
}

// Writes all four table entries every time. Those beyond stream_count, or without a stream
// encoder, go out as source 0 with 0 slots, which clears what an earlier allocation left. With two
// streams, entries 2 and 3 are written as zeros.
void dcn10_link_encoder_update_mst_stream_allocation_table(link_encoder* enc,
                                                           const link_mst_stream_allocation_table* table) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  u32 src[4] = {}, slots[4] = {};
  for (int i = 0; i < 4; ++i) {
    const link_mst_stream_allocation& a = table->stream_allocations[i];
    if (table->stream_count > i && a.stream_enc) {
      src[i] = static_cast<u32>(a.stream_enc->id);
      slots[i] = a.slot_count;
    }
  }
  REG_UPDATE_2(DP_MSE_SAT0, DP_MSE_SAT_SRC0, src[0], DP_MSE_SAT_SLOT_COUNT0, slots[0]);
  REG_UPDATE_2(DP_MSE_SAT0, DP_MSE_SAT_SRC1, src[1], DP_MSE_SAT_SLOT_COUNT1, slots[1]);
  // The second table register is written with the field positions of the first, so entries 2 and 3
  // sit in it where entries 0 and 1 sit in the first.
  generic_reg_update_ex(CTX, REG(DP_MSE_SAT1), 2, FN(DP_MSE_SAT0, DP_MSE_SAT_SRC0), src[2],
                        FN(DP_MSE_SAT0, DP_MSE_SAT_SLOT_COUNT0), slots[2]);
  generic_reg_update_ex(CTX, REG(DP_MSE_SAT1), 2, FN(DP_MSE_SAT0, DP_MSE_SAT_SRC1), src[3],
                        FN(DP_MSE_SAT0, DP_MSE_SAT_SLOT_COUNT1), slots[3]);
  // The entries take effect only with this trigger, so it must follow all the table writes.
  REG_UPDATE(DP_MSE_SAT_UPDATE, DP_MSE_SAT_UPDATE, 1);
  // The update takes a few MTPs; it is given 50 polls and then left.
  for (int retries = 0; retries < 50; ++retries) {
    // Waiting before each read gives the hardware time to begin; 50 polls of 10 us make at least
    // 500 us. Both the update bit and the keep-out bit must be clear to end early, and running out
    // of polls is not reported.
    udelay(10);
    const u32 value = REG_READ(DP_MSE_SAT_UPDATE);
    const u32 update = (value & enc10->link_mask->DP_MSE_SAT_UPDATE) >> enc10->link_shift->DP_MSE_SAT_UPDATE;
    const u32 busy = (value & enc10->link_mask->DP_MSE_16_MTP_KEEPOUT) >> enc10->link_shift->DP_MSE_16_MTP_KEEPOUT;
    if (!update && !busy) break;
  }
}

void dcn10_link_encoder_psr_program_dp_dphy_fast_training(link_encoder* enc, bool exit_link_training_required) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  if (exit_link_training_required) {
    REG_UPDATE(DP_DPHY_FAST_TRAINING, DPHY_RX_FAST_TRAINING_CAPABLE, 1);
  } else {
    REG_UPDATE(DP_DPHY_FAST_TRAINING, DPHY_RX_FAST_TRAINING_CAPABLE, 0);
    REG_UPDATE(DP_DPHY_BS_SR_SWAP_CNTL, DPHY_LOAD_BS_COUNT, 0x5);
  }
}

void dcn10_link_encoder_psr_program_secondary_packet(link_encoder* enc, unsigned int sdp_transmit_line_num_deadline) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  REG_UPDATE_2(DP_SEC_CNTL1, DP_SEC_GSP0_LINE_NUM, sdp_transmit_line_num_deadline, DP_SEC_GSP0_PRIORITY, 1);
}

// The field is a bit mask with one bit per front end, so it is read, changed and written back to
// keep the other front ends of an MST link connected. Connecting engine 2 to a field of 0x1 gives
// 0x5; disconnecting it gives 0x1 again.
void dcn10_link_encoder_connect_dig_be_to_fe(link_encoder* enc, engine_id engine, bool connect) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  if (engine == ENGINE_ID_UNKNOWN) return;
  u32 field = 0;
  REG_GET(DIG_BE_CNTL, DIG_FE_SOURCE_SELECT, &field);
  u32 bit = 0;
  if (engine >= ENGINE_ID_DIGA && u32(engine) < kMaxFrontEnds)
    bit = 1u << u32(engine);
  else
    WARN_ON_ONCE(true);
  field = connect ? field | bit : field & ~bit;
  REG_UPDATE(DIG_BE_CNTL, DIG_FE_SOURCE_SELECT, field);
}

void dcn10_link_encoder_enable_hpd(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  if (!enc10->hpd_regs) return;
  generic_reg_update_ex(CTX, enc10->hpd_regs->DC_HPD_CONTROL, 1, FN(DC_HPD_CONTROL, DC_HPD_EN), 1u);
}

void dcn10_link_encoder_disable_hpd(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  if (!enc10->hpd_regs) return;
  generic_reg_update_ex(CTX, enc10->hpd_regs->DC_HPD_CONTROL, 1, FN(DC_HPD_CONTROL, DC_HPD_EN), 0u);
}

// Reads the hardware rather than remembered state, so it also sees an output that something other
// than this driver enabled.
bool dcn10_link_encoder_is_dig_enabled(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  u32 value = 0;
  REG_GET(DIG_BE_EN_CNTL, DIG_ENABLE, &value);
  return value != 0;
}

// The reverse of connect_dig_be_to_fe for a single front end: 0x4 answers the third one. No bit
// set, or several as on an MST link, matches no single value and answers ENGINE_ID_UNKNOWN.
engine_id dcn10_link_encoder_get_dig_frontend(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  u32 value = 0;
  REG_GET(DIG_BE_CNTL, DIG_FE_SOURCE_SELECT, &value);
  for (u32 k = 0; k < kMaxFrontEnds; ++k)
    if (value == 1u << k) return static_cast<engine_id>(ENGINE_ID_DIGA + int(k));
  return ENGINE_ID_UNKNOWN;
}

// Frees the whole dcn10_link_encoder around the base, so it must have come from the kernel
// allocator. The caller's pointer is cleared, which makes a second call with it harmless; the
// register records are not freed.
void dcn10_link_encoder_destroy(link_encoder** enc) {
  if (!enc || !*enc) return;
  kfree(TO_DCN10_LINK_ENC(*enc));
  *enc = nullptr;
}

void dcn10_link_encoder_get_max_link_cap(link_encoder* enc, dc_link_settings* link_settings) {
  dc_link_settings max{};
  max.lane_count = LANE_COUNT_FOUR;
  max.link_rate = LINK_RATE_HIGH;
  // The checks run from slower to faster, so HBR3 wins when both flags are set. The flags are
  // those left by dcn10_link_encoder_query_caps.
  if (enc->features.flags & ENCODER_FEATURE_HBR2) max.link_rate = LINK_RATE_HIGH2;
  if (enc->features.flags & ENCODER_FEATURE_HBR3) max.link_rate = LINK_RATE_HIGH3;
  max.link_spread = LINK_SPREAD_05_DOWNSPREAD_30KHZ;
  max.use_link_rate_set = false;
  max.link_rate_set = 0;
  *link_settings = max;
}

signal_type dcn10_link_encoder_get_dig_mode(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  u32 value = 0;
  REG_GET(DIG_BE_CNTL, DIG_MODE, &value);
  switch (value) {
    case 1: return SIGNAL_TYPE_DISPLAY_PORT;
    // Setup writes 2 for both DVI kinds, so a dual-link output reads back as single link.
    case 2: return SIGNAL_TYPE_DVI_SINGLE_LINK;
    case 3: return SIGNAL_TYPE_HDMI_TYPE_A;
    case 5: return SIGNAL_TYPE_DISPLAY_PORT_MST;
    default: return SIGNAL_TYPE_NONE;
  }
}

namespace {

// One constant table serves all encoders built by dcn10_link_encoder_construct. The null entries
// are operations this encoder does not provide: state readout, LVDS enable, FEC and the alt-mode
// query.
constexpr link_encoder_funcs dcn10_lnk_enc_funcs = {
    .read_state = nullptr,
    .validate_output_with_stream = dcn10_link_encoder_validate_output_with_stream,
    .hw_init = dcn10_link_encoder_hw_init,
    .setup = dcn10_link_encoder_setup,
    .enable_tmds_output = dcn10_link_encoder_enable_tmds_output,
    .enable_dp_output = dcn10_link_encoder_enable_dp_output,
    .enable_dp_mst_output = dcn10_link_encoder_enable_dp_mst_output,
    .enable_lvds_output = nullptr,
    .disable_output = dcn10_link_encoder_disable_output,
    .dp_set_lane_settings = dcn10_link_encoder_dp_set_lane_settings,
    .dp_set_phy_pattern = dcn10_link_encoder_dp_set_phy_pattern,
    .update_mst_stream_allocation_table = dcn10_link_encoder_update_mst_stream_allocation_table,
    .psr_program_dp_dphy_fast_training = dcn10_link_encoder_psr_program_dp_dphy_fast_training,
    .psr_program_secondary_packet = dcn10_link_encoder_psr_program_secondary_packet,
    .connect_dig_be_to_fe = dcn10_link_encoder_connect_dig_be_to_fe,
    .enable_hpd = dcn10_link_encoder_enable_hpd,
    .disable_hpd = dcn10_link_encoder_disable_hpd,
    .is_dig_enabled = dcn10_link_encoder_is_dig_enabled,
    .get_dig_frontend = dcn10_link_encoder_get_dig_frontend,
    .destroy = dcn10_link_encoder_destroy,
    .fec_set_enable = nullptr,
    .fec_set_ready = nullptr,
    .fec_is_active = nullptr,
    .is_in_alt_mode = nullptr,
    .get_max_link_cap = dcn10_link_encoder_get_max_link_cap,
    .get_dig_mode = dcn10_link_encoder_get_dig_mode,
};

}  // namespace

void dcn10_link_encoder_construct(dcn10_link_encoder* enc10, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dcn10_link_enc_registers* link_regs,
                                  const dcn10_link_enc_aux_registers* aux_regs,
                                  const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                                  const dcn10_enc_mask* link_mask) {
  // Has to come before the capability query, which reads the context and encoder id and changes
  // the features stored here.
  dcn10_link_encoder_fill(enc10, &dcn10_lnk_enc_funcs, init_data, enc_features, link_regs, aux_regs, hpd_regs,
                          link_shift, link_mask);
  WARN_ON_ONCE(enc10->base.preferred_engine == ENGINE_ID_UNKNOWN);
  dcn10_link_encoder_query_caps(enc10, "dcn10_link_encoder_construct");
}

}  // namespace orv
