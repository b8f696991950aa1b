// DCE link encoder: the PHY through the BIOS transmitter-control table
// (TMDS, LVDS, DP SST and MST outputs, lane drive levels), the DIG mode,
// the DP link layer (lanes, scrambler, framing, PHY test and training
// patterns, MST allocation, PSR), front-end routing, the AUX channel's
// hot-plug routing and stream validation; and the pools' creators with the
// generations' register records and feature records.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_link_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_shared.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_aux_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_link_enc.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace rl = regs::dce_link_enc;

// These macros expand to a variable named enc110, so a function that touches registers must have
// the encoder under that name. The addresses come from the encoder's own record, while the field
// positions are common constants.
#define CTX enc110->base.ctx
#define REG(r) enc110->link_regs->r
#define SH(f) rl::f.shift
#define MK(f) rl::f.mask

namespace {

// A link rate code of 10 gives 270000 kHz and a code of 20 gives 540000 kHz.
constexpr u32 kDpLinkRateKhzPerCode = 27000;
constexpr u32 kMaxFrontEnds = 7;   // DIG front ends 0 to 6
// 50 polls at 10 µs bound the wait for an MST table update to about 500 µs of delay.
constexpr u32 kMstUpdatePolls = 50;
constexpr u32 kMstUpdatePollUs = 10;

// --- helpers -----------------------------------------------------------------------------------

bios_parser_result run_transmitter_control(dce110_link_encoder* enc110, bios_transmitter_control* cntl) {
  // A missing context, BIOS or table function is reported as an ordinary failure, so callers have
  // one error path for a BIOS that is absent and a command that failed.
  dc_bios* bp = CTX ? CTX->dc_bios : nullptr;
  if (!bp || !bp->funcs || !bp->funcs->transmitter_control) return BP_RESULT_FAILURE;
  return bp->funcs->transmitter_control(bp, cntl);
}

// Null when the encoder has no context; the two predicates below then answer false.
const dc* dc_of(const link_encoder* enc) { return enc->ctx ? enc->ctx->dc : nullptr; }

bool hdmi20_disabled(const link_encoder* enc) {
  const dc* d = dc_of(enc);
  return d && d->debug.hdmi20_disable;
}

// The Display Core sets the panel mode itself (through the security
// processor); the encoder then leaves its own panel-mode writes out.
bool panel_mode_by_core(const link_encoder* enc) {
  const dc* d = dc_of(enc);
  return d && d->caps.psp_setup_panel_mode;
}

// Writes the complete register: 0x1 for an eDP panel, 0x11 for the special mode and 0 for the
// rest. A generation without the register has address 0 in its record, which warns and writes
// nothing.
void setup_panel_mode(dce110_link_encoder* enc110, dp_panel_mode panel_mode) {
  if (!REG(DP_DPHY_INTERNAL_CTRL)) {
    WARN_ON_ONCE(true);
    return;
  }
  u32 value = 0;
  if (panel_mode == DP_PANEL_MODE_EDP)
    value = 0x1;
  else if (panel_mode == DP_PANEL_MODE_SPECIAL)
    value = 0x11;
  DCE_WRITE(DP_DPHY_INTERNAL_CTRL, value);
}

// The paths in this encoder that set the panel mode go through this check, so that they don't
// overwrite a mode that the Display Core has set itself.
void setup_panel_mode_unless_core(dce110_link_encoder* enc110, dp_panel_mode panel_mode) {
  if (!panel_mode_by_core(&enc110->base)) setup_panel_mode(enc110, panel_mode);
}

// With the bypass on, the PHY sends the test symbols or the PRBS generator's output instead of the
// link layer's stream. The pattern functions turn it off while they reprogram the source, and
// those for raw patterns turn it on again last.
void set_phy_bypass(dce110_link_encoder* enc110, u32 bypass) {
  DCE_UPDATE(DP_DPHY_CNTL, DCE_F(DPHY_BYPASS, bypass));
}

// Chooses, for the four lanes together, between the programmed test symbols (1) and the other
// sources (0).
void select_test_symbols(dce110_link_encoder* enc110, u32 on) {
  DCE_UPDATE(DP_DPHY_CNTL, DCE_F(DPHY_ATEST_SEL_LANE0, on), DCE_F(DPHY_ATEST_SEL_LANE1, on),
             DCE_F(DPHY_ATEST_SEL_LANE2, on), DCE_F(DPHY_ATEST_SEL_LANE3, on));
}

void stop_prbs(dce110_link_encoder* enc110) { DCE_UPDATE(DP_DPHY_PRBS_CNTL, DCE_F(DPHY_PRBS_EN, 0)); }

// Tells the link layer whether training is over. Training patterns clear it; the idle, compliance
// and video patterns that need normal framing set it.
void set_training_complete(dce110_link_encoder* enc110, u32 complete) {
  DCE_UPDATE(DP_LINK_CNTL, DCE_F(DP_LINK_TRAINING_COMPLETE, complete));
}

void set_bs_count(dce110_link_encoder* enc110, u32 count) {
  DCE_UPDATE(DP_DPHY_SCRAM_CNTL, DCE_F(DPHY_SCRAMBLER_BS_COUNT, count));
}

// Symbols 0-2 in SYM0, 3-5 in SYM1, 6-7 in SYM2, each register whole.
void write_symbols(dce110_link_encoder* enc110, const u32 s[8]) {
  // The eight symbols are 10 bits each, 80 bits in total, so the third register has one slot left
  // over.
  DCE_SET(DP_DPHY_SYM0, 0, DCE_F(DPHY_SYM_LOW, s[0]), DCE_F(DPHY_SYM_MID, s[1]), DCE_F(DPHY_SYM_HIGH, s[2]));
  DCE_SET(DP_DPHY_SYM1, 0, DCE_F(DPHY_SYM_LOW, s[3]), DCE_F(DPHY_SYM_MID, s[4]), DCE_F(DPHY_SYM_HIGH, s[5]));
  DCE_SET(DP_DPHY_SYM2, 0, DCE_F(DPHY_SYM_LOW, s[6]), DCE_F(DPHY_SYM_MID, s[7]));
}

// 0x2AA is 1010101010 in binary, so eight such symbols make an unbroken run of alternating bits.
void pattern_d102(dce110_link_encoder* enc110) {
  set_phy_bypass(enc110, 0);
  select_test_symbols(enc110, 1);
  stop_prbs(enc110);
  const u32 d102[8] = {0x2AA, 0x2AA, 0x2AA, 0x2AA, 0x2AA, 0x2AA, 0x2AA, 0x2AA};
  write_symbols(enc110, d102);
  set_phy_bypass(enc110, 1);
}

// Uses the same generator as PRBS7, but with selector 1 instead of 0, and puts the panel mode back
// to its default first.
void pattern_symbol_error(dce110_link_encoder* enc110) {
  set_phy_bypass(enc110, 0);
  setup_panel_mode_unless_core(enc110, DP_PANEL_MODE_DEFAULT);
  select_test_symbols(enc110, 0);
  DCE_UPDATE(DP_DPHY_PRBS_CNTL, DCE_F(DPHY_PRBS_SEL, 1), DCE_F(DPHY_PRBS_EN, 1));
  set_phy_bypass(enc110, 1);
}

void pattern_prbs7(dce110_link_encoder* enc110) {
  set_phy_bypass(enc110, 0);
  select_test_symbols(enc110, 0);
  DCE_UPDATE(DP_DPHY_PRBS_CNTL, DCE_F(DPHY_PRBS_SEL, 0), DCE_F(DPHY_PRBS_EN, 1));
  set_phy_bypass(enc110, 1);
}

// The custom pattern's eight symbols (see link_enc_custom_80bit_symbols).
void pattern_80bit_custom(dce110_link_encoder* enc110, const u8* pattern, u32 size) {
  set_phy_bypass(enc110, 0);
  select_test_symbols(enc110, 1);
  set_phy_bypass(enc110, 1);
  u32 symbols[8];
  // The helper always has an array of eight to fill; the pattern bytes and their count come
  // straight from the caller's request.
  link_enc_custom_80bit_symbols(pattern, size, symbols);
  write_symbols(enc110, symbols);
  set_phy_bypass(enc110, 1);
}

// Compliance patterns go through the link layer with its scrambling and framing, so this ends with
// the bypass off, unlike the raw patterns. The video stream is disabled, which leaves the link
// layer to send the pattern.
void pattern_cp2520(dce110_link_encoder* enc110, u32 cp2520, bool has_bs_count) {
  set_phy_bypass(enc110, 0);
  // Puts the back end in single-stream DP mode, whatever mode it had before.
  dce110_link_encoder_setup(&enc110->base, SIGNAL_TYPE_DISPLAY_PORT);
  setup_panel_mode_unless_core(enc110, DP_PANEL_MODE_DEFAULT);
  // The short idle interval, 0xFC or 252, and the disabled VBID belong to the compliance pattern.
  // pattern_video_mode restores 0x2000 and turns VBID on again.
  DCE_UPDATE(DP_LINK_FRAMING_CNTL, DCE_F(DP_IDLE_BS_INTERVAL, 0xFC), DCE_F(DP_VBID_DISABLE, 1),
             DCE_F(DP_VID_ENHANCED_FRAME_MODE, 1));
  if (has_bs_count) set_bs_count(enc110, 0);
  // A generation without the selection register cannot choose a variant. Variant 2 is then
  // accepted silently, and a request for 1 or 3 warns and carries on.
  if (REG(DP_DPHY_HBR2_PATTERN_CONTROL))
    DCE_UPDATE(DP_DPHY_HBR2_PATTERN_CONTROL, DCE_F(DP_DPHY_HBR2_PATTERN_CONTROL_SEL, cp2520));
  else
    WARN_ON_ONCE(cp2520 != 2);
  set_training_complete(enc110, 1);
  DCE_UPDATE(DP_VID_STREAM_CNTL, DCE_F(DP_VID_STREAM_ENABLE, 0));
  set_phy_bypass(enc110, 0);
}

// Returns the link to normal video after training or a test: framing, scrambler count and panel
// mode are restored, training is marked complete, and the bypass and the PRBS generator are
// switched off. The stream enable bit cleared by pattern_cp2520 is not set here.
void pattern_video_mode(dce110_link_encoder* enc110, dp_panel_mode panel_mode, bool has_bs_count) {
  setup_panel_mode_unless_core(enc110, panel_mode);
  DCE_UPDATE(DP_LINK_FRAMING_CNTL, DCE_F(DP_IDLE_BS_INTERVAL, 0x2000), DCE_F(DP_VBID_DISABLE, 0),
             DCE_F(DP_VID_ENHANCED_FRAME_MODE, 1));
  if (has_bs_count) set_bs_count(enc110, 0x1FF);
  set_training_complete(enc110, 1);
  set_phy_bypass(enc110, 0);
  stop_prbs(enc110);
}

// The index is zero-based, so training pattern 4 is written as 3. The pattern is selected before
// training is marked incomplete and the bypass is lifted, so the link doesn't start out on a stale
// pattern.
void pattern_training(dce110_link_encoder* enc110, u32 index) {
  DCE_WRITE(DP_DPHY_TRAINING_PATTERN_SEL, index);
  set_training_complete(enc110, 0);
  set_phy_bypass(enc110, 0);
  stop_prbs(enc110);
}

// The generations differ only in the scrambler control, which DCE 6.x
// lacks: `scrambler` false leaves its writes out.
void set_phy_pattern(link_encoder* enc, const encoder_set_dp_phy_pattern_param* param, bool scrambler) {
  // The wrappers for DCE 6 and for the later generations both end up here. An unknown pattern
  // warns and leaves the hardware as it is.
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  switch (param->dp_phy_pattern) {
    case DP_TEST_PATTERN_TRAINING_PATTERN1: pattern_training(enc110, 0); break;
    case DP_TEST_PATTERN_TRAINING_PATTERN2: pattern_training(enc110, 1); break;
    case DP_TEST_PATTERN_TRAINING_PATTERN3: pattern_training(enc110, 2); break;
    case DP_TEST_PATTERN_TRAINING_PATTERN4: pattern_training(enc110, 3); break;
    case DP_TEST_PATTERN_D102: pattern_d102(enc110); break;
    case DP_TEST_PATTERN_SYMBOL_ERROR: pattern_symbol_error(enc110); break;
    case DP_TEST_PATTERN_PRBS7: pattern_prbs7(enc110); break;
    case DP_TEST_PATTERN_80BIT_CUSTOM:
      pattern_80bit_custom(enc110, param->custom_pattern, param->custom_pattern_size);
      break;
    case DP_TEST_PATTERN_CP2520_1: pattern_cp2520(enc110, 1, scrambler); break;
    case DP_TEST_PATTERN_CP2520_2: pattern_cp2520(enc110, 2, scrambler); break;
    case DP_TEST_PATTERN_CP2520_3: pattern_cp2520(enc110, 3, scrambler); break;
    case DP_TEST_PATTERN_VIDEO_MODE: pattern_video_mode(enc110, param->dp_panel_mode, scrambler); break;
    default: WARN_ON(true); break;
  }
}

// The lane count (and on DCE 8.0-12.1 the scrambler advance) of a DP link.
void configure_dp_lanes(dce110_link_encoder* enc110, const dc_link_settings* link_settings, bool scrambler) {
  // The field holds the lane count minus one: 4 lanes are written as 3 and 1 lane as 0. A count of
  // 0 would wrap, so the caller must pass at least one lane.
  DCE_SET(DP_CONFIG, 0, DCE_F(DP_UDI_LANES, link_settings->lane_count - LANE_COUNT_ONE));
  if (scrambler) DCE_UPDATE(DP_DPHY_SCRAM_CNTL, DCE_F(DPHY_SCRAMBLER_ADVANCE, 1));
}

void enable_dp(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source, bool mst,
               bool scrambler, const char* name) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  // The lane count goes into the link layer before the BIOS table powers up the transmitter.
  configure_dp_lanes(enc110, link_settings, scrambler);
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_ENABLE;
  // An MST link can carry streams from several front ends, so no single engine is named for it.
  // The connector is left zeroed in that case too.
  cntl.engine_id = static_cast<u32>(mst ? ENGINE_ID_UNKNOWN : enc->preferred_engine);
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.pll_id = clock_source;
  cntl.signal = mst ? SIGNAL_TYPE_DISPLAY_PORT_MST : SIGNAL_TYPE_DISPLAY_PORT;
  cntl.lanes_number = link_settings->lane_count;
  cntl.hpd_sel = enc->hpd_source;
  if (!mst) cntl.connector_obj_id = enc->connector;
  // For DP the BIOS is given the link clock in this field, not the pixel clock of a mode.
  cntl.pixel_clock = link_settings->link_rate * kDpLinkRateKhzPerCode;
  cntl.color_depth = COLOR_DEPTH_UNDEFINED;
  // The function has no result, so a failure shows in the log alone and the caller carries on as
  // if the output were enabled.
  if (run_transmitter_control(enc110, &cntl) != BP_RESULT_OK) {
    DRM_ERROR("%s: Failed to execute VBIOS command table!\n", name);
    DCE_BREAK();
  }
}

// Accepts a mode when its colour depth, clock and encoding all fit the encoder's features, which
// query_caps may have narrowed or widened from the pool's values.
bool validate_hdmi_output(const link_encoder* enc, const dc_stream_state* stream) {
  const dc_crtc_timing* t = &stream->timing;
  const u32 clk_khz = stream->phy_pix_clk;
  if (t->display_color_depth > enc->features.max_hdmi_deep_color) return false;
  if (t->display_color_depth < COLOR_DEPTH_888) return false;
  // Clocks are in kHz, so the lower bound is 25 MHz. Both bounds themselves are accepted.
  if (clk_khz < 25000 || clk_khz > enc->features.max_hdmi_pixel_clock) return false;
  if (t->pixel_encoding == PIXEL_ENCODING_YCBCR420 && !enc->features.hdmi_ycbcr420_supported) return false;
  // Without the 6 Gbit/s feature 299999 kHz still passes and 300000 is refused, even where the
  // maximum pixel clock is 300000.
  if (!(enc->features.flags & ENCODER_FEATURE_HDMI_6GB) && clk_khz >= 300000) return false;
  // The debug switch refuses 4:2:0 even if the encoder supports it; it limits the clock
  // indirectly, as query_caps drops the 6 Gbit/s feature for it.
  if (hdmi20_disabled(enc) && t->pixel_encoding == PIXEL_ENCODING_YCBCR420) return false;
  return true;
}

}  // namespace

// --- operations ----------------------------------------------------------------------------------

bool dce110_link_encoder_validate_output_with_stream(link_encoder* enc, const dc_stream_state* stream) {
  switch (stream->signal) {
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK: {
      // A DVI signal may leave through a connector of another type, so the link's connector is
      // checked where there is one. A stream without a link is judged by its own signal.
      const signal_type connector = stream->link ? stream->link->connector_signal : stream->signal;
      return link_enc_validate_dvi_output(enc, connector, stream->signal, &stream->timing);
    }
    case SIGNAL_TYPE_HDMI_TYPE_A: return validate_hdmi_output(enc, stream);
    case SIGNAL_TYPE_DISPLAY_PORT:
    // 4:2:0 is refused on DP for every generation served here, in line with the feature records,
    // which have dp_ycbcr420_supported false.
    case SIGNAL_TYPE_DISPLAY_PORT_MST: return stream->timing.pixel_encoding != PIXEL_ENCODING_YCBCR420;
    case SIGNAL_TYPE_LVDS:
    case SIGNAL_TYPE_EDP: return stream->timing.pixel_encoding == PIXEL_ENCODING_RGB;
    case SIGNAL_TYPE_VIRTUAL: return true;
    // Signals not listed above are refused, so a new signal type needs a case here before a stream
    // can use it.
    default: return false;
  }
}

namespace {

// The AUX channel follows the encoder's hot-plug line; the short-pulse read
// enable is cleared and the receive window set to 1.
void aux_initialize(dce110_link_encoder* enc110) {
  const dce110_link_enc_aux_registers* aux = enc110->aux_regs;
  // No record means that the BIOS named a channel beyond the known ones; the encoder then works
  // without AUX set-up.
  if (!aux) return;
  dce_reg_update(CTX, aux->AUX_CONTROL, DCE_F(AUX_HPD_SEL, enc110->base.hpd_source), DCE_F(AUX_LS_READ_EN, 0));
  dce_reg_update(CTX, aux->AUX_DPHY_RX_CONTROL0, DCE_F(AUX_RX_RECEIVE_WINDOW, 1));
}

}  // namespace

// Runs the BIOS initialisation and, if that succeeds, ties the AUX channel and the back end to the
// encoder's hot-plug line. On failure it returns early and leaves both of them unprogrammed.
void dce110_link_encoder_hw_init(link_encoder* enc) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_INIT;
  cntl.engine_id = static_cast<u32>(ENGINE_ID_UNKNOWN);
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.connector_obj_id = enc->connector;
  cntl.lanes_number = LANE_COUNT_FOUR;
  cntl.hpd_sel = enc->hpd_source;
  // eDP is the one connector announced with a signal; for the others the signal is not known yet
  // at this point.
  cntl.signal = enc->connector.id == CONNECTOR_ID_EDP ? SIGNAL_TYPE_EDP : SIGNAL_TYPE_NONE;
  if (run_transmitter_control(enc110, &cntl) != BP_RESULT_OK) {
    DRM_ERROR("%s: Failed to execute VBIOS command table!\n", "dce110_link_encoder_hw_init");
    DCE_BREAK();
    return;
  }
  if (enc->connector.id == CONNECTOR_ID_LVDS) {
    // The same parameter block is sent again with just the action changed, to set up the panel's
    // backlight. A failure here warns but does not stop the initialisation.
    cntl.action = TRANSMITTER_CONTROL_BACKLIGHT_BRIGHTNESS;
    WARN_ON_ONCE(run_transmitter_control(enc110, &cntl) != BP_RESULT_OK);
  }
  aux_initialize(enc110);
  DCE_UPDATE(DIG_BE_CNTL, DCE_F(DIG_HPD_SELECT, enc->hpd_source));
}

// Selects the protocol of the back end. LVDS, DVI, HDMI and MST have codes 1, 2, 3 and 5, while
// eDP and single-stream DP share 0. An unsupported signal warns and keeps the current mode.
void dce110_link_encoder_setup(link_encoder* enc, signal_type signal) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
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
      WARN_ON(true);
      return;
  }
  DCE_UPDATE(DIG_BE_CNTL, DCE_F(DIG_MODE, mode));
}

// Serves DVI and HDMI. A failure is logged but not returned, so the caller cannot tell from this
// call whether the output is on.
void dce110_link_encoder_enable_tmds_output(link_encoder* enc, u32 clock_source, dc_color_depth color_depth,
                                            signal_type signal, u32 pixel_clock) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_ENABLE;
  cntl.engine_id = static_cast<u32>(enc->preferred_engine);
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.pll_id = clock_source;
  cntl.signal = signal;
  // Dual-link DVI uses two links of four lanes each.
  cntl.lanes_number = signal == SIGNAL_TYPE_DVI_DUAL_LINK ? 8 : 4;
  cntl.hpd_sel = enc->hpd_source;
  cntl.connector_obj_id = enc->connector;
  cntl.pixel_clock = pixel_clock;
  cntl.color_depth = color_depth;
  if (run_transmitter_control(enc110, &cntl) != BP_RESULT_OK) {
    DRM_ERROR("%s: Failed to execute VBIOS command table!\n", "dce110_link_encoder_enable_tmds_output");
    DCE_BREAK();
  }
}

// Like the TMDS path, but with a fixed signal, four lanes and no colour depth for the BIOS to work
// from.
void dce110_link_encoder_enable_lvds_output(link_encoder* enc, u32 clock_source, u32 pixel_clock) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_ENABLE;
  cntl.engine_id = static_cast<u32>(enc->preferred_engine);
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.pll_id = clock_source;
  cntl.signal = SIGNAL_TYPE_LVDS;
  cntl.lanes_number = 4;
  cntl.hpd_sel = enc->hpd_source;
  cntl.connector_obj_id = enc->connector;
  cntl.pixel_clock = pixel_clock;
  cntl.color_depth = COLOR_DEPTH_UNDEFINED;
  if (run_transmitter_control(enc110, &cntl) != BP_RESULT_OK) {
    DRM_ERROR("%s: Failed to execute VBIOS command table!\n", "dce110_link_encoder_enable_lvds_output");
    DCE_BREAK();
  }
}

void dce110_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings,
                                          u32 clock_source) {
  // The two flags are MST and scrambler, in that order. The DCE 6 variants below pass false for
  // the second, as that generation has no scrambler control register.
  enable_dp(enc, link_settings, clock_source, false, true, "dce110_link_encoder_enable_dp_output");
}

void dce110_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                              u32 clock_source) {
  enable_dp(enc, link_settings, clock_source, true, true, "dce110_link_encoder_enable_dp_mst_output");
}

void dce60_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings,
                                         u32 clock_source) {
  enable_dp(enc, link_settings, clock_source, false, false, "dce60_link_encoder_enable_dp_output");
}

void dce60_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                             u32 clock_source) {
  enable_dp(enc, link_settings, clock_source, true, false, "dce60_link_encoder_enable_dp_mst_output");
}

// Does nothing when the back end is already off, so a repeated call is harmless to the transmitter
// and also skips the DP clean-up.
void dce110_link_encoder_disable_output(link_encoder* enc, signal_type signal) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  if (!dce110_link_encoder_is_dig_enabled(enc)) return;
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_DISABLE;
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.hpd_sel = enc->hpd_source;
  cntl.signal = signal;
  cntl.connector_obj_id = enc->connector;
  if (run_transmitter_control(enc110, &cntl) != BP_RESULT_OK) {
    DRM_ERROR("%s: Failed to execute VBIOS command table!\n", "dce110_link_encoder_disable_output");
    DCE_BREAK();
    return;
  }
  // Once the transmitter is off, the DP training state goes back to its start: the first pattern,
  // training incomplete and the default panel mode. This is skipped if the BIOS call failed, since
  // the link may still be running.
  if (dc_is_dp_signal(signal)) {
    DCE_WRITE(DP_DPHY_TRAINING_PATTERN_SEL, 0);
    set_training_complete(enc110, 0);
    setup_panel_mode_unless_core(enc110, DP_PANEL_MODE_DEFAULT);
  }
}

// Sends the drive levels to the BIOS one lane at a time. The parameter block is filled once, and
// the loop changes just the lane number and its level byte.
void dce110_link_encoder_dp_set_lane_settings(link_encoder* enc, const link_training_settings* link_settings) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  if (!link_settings) {
    DCE_BREAK();
    return;
  }
  bios_transmitter_control cntl{};
  cntl.action = TRANSMITTER_CONTROL_SET_VOLTAGE_AND_PREEMPASIS;
  cntl.transmitter = static_cast<u32>(enc->transmitter);
  cntl.connector_obj_id = enc->connector;
  // The count is passed on as requested; the limit of four below applies to the loop, which would
  // otherwise read past the lane array.
  cntl.lanes_number = link_settings->link_settings.lane_count;
  cntl.hpd_sel = enc->hpd_source;
  cntl.pixel_clock = link_settings->link_settings.link_rate * kDpLinkRateKhzPerCode;
  // The record holds four lanes; a larger count drives those four.
  u32 lanes = link_settings->link_settings.lane_count;
  if (lanes > LANE_COUNT_DP_MAX_LANES) lanes = LANE_COUNT_DP_MAX_LANES;
  // True for exactly the HBR2 rate; at HBR3 the post-cursor bits stay 0 as well.
  const bool hbr2 = link_settings->link_settings.link_rate == LINK_RATE_HIGH2;
  for (u32 lane = 0; lane < lanes; ++lane) {
    const dc_lane_settings& ls = link_settings->lane_settings[lane];
    // The DP training-lane-set layout: swing in bits 0-1, pre-emphasis in
    // bits 3-4, post-cursor 2 (HBR2 only) in bits 6-7.
    u32 byte = (u32(ls.VOLTAGE_SWING) & 3) | (u32(ls.PRE_EMPHASIS) & 3) << 3;
    // Swing 2 with pre-emphasis 1 gives 0x0A; at HBR2 a post-cursor of 1 adds 0x40 and makes it
    // 0x4A.
    if (hbr2) byte |= (u32(ls.POST_CURSOR2) & 3) << 6;
    cntl.lane_select = lane;
    cntl.lane_settings = byte;
    (void)run_transmitter_control(enc110, &cntl);
  }
}

void dce110_link_encoder_dp_set_phy_pattern(link_encoder* enc, const encoder_set_dp_phy_pattern_param* param) {
  set_phy_pattern(enc, param, true);
}

void dce60_link_encoder_dp_set_phy_pattern(link_encoder* enc, const encoder_set_dp_phy_pattern_param* param) {
  set_phy_pattern(enc, param, false);
}

// Writes the table of time slots that shares an MST link among its streams, then asks the hardware
// to take it over. The four hardware entries are rewritten on each call, so the caller passes the
// complete table and not a change to it.
void dce110_link_encoder_update_mst_stream_allocation_table(link_encoder* enc,
                                                            const link_mst_stream_allocation_table* table) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  // Starting from zero clears the entries without a stream. Two streams with 20 and 10 slots give
  // slot counts of 20, 10, 0 and 0, which removes any third stream programmed before.
  u32 src[4] = {}, slots[4] = {};
  for (int i = 0; i < 4; ++i) {
    const link_mst_stream_allocation& a = table->stream_allocations[i];
    // An entry without a stream encoder has no source to name, so it is written as empty even when
    // it lies within the count.
    if (table->stream_count > i && a.stream_enc) {
      src[i] = static_cast<u32>(a.stream_enc->id);
      slots[i] = a.slot_count;
    }
  }
  // Each register holds two entries. The second register reuses the field names of the first, so
  // its SRC0 and SRC1 stand for streams 2 and 3.
  DCE_UPDATE(DP_MSE_SAT0, DCE_F(DP_MSE_SAT_SRC0, src[0]), DCE_F(DP_MSE_SAT_SLOT_COUNT0, slots[0]),
             DCE_F(DP_MSE_SAT_SRC1, src[1]), DCE_F(DP_MSE_SAT_SLOT_COUNT1, slots[1]));
  DCE_UPDATE(DP_MSE_SAT1, DCE_F(DP_MSE_SAT_SRC0, src[2]), DCE_F(DP_MSE_SAT_SLOT_COUNT0, slots[2]),
             DCE_F(DP_MSE_SAT_SRC1, src[3]), DCE_F(DP_MSE_SAT_SLOT_COUNT1, slots[3]));
  // The request must follow both table writes, or the hardware could take over a table that is
  // half old and half new.
  DCE_UPDATE(DP_MSE_SAT_UPDATE, DCE_F(DP_MSE_SAT_UPDATE_REQ, 1));
  // The hardware takes the table over within a few MTPs; it is given 50
  // polls and then left, without an error.
  if (!REG(DP_MSE_SAT_UPDATE)) return;
  for (u32 poll = 0; poll < kMstUpdatePolls; ++poll) {
    udelay(kMstUpdatePollUs);
    const u32 value = DCE_READ(DP_MSE_SAT_UPDATE);
    // The update is finished when the request bit and the keep-out bit are both clear; one of them
    // alone does not end the wait.
    if (!(value & MK(DP_MSE_SAT_UPDATE_REQ)) && !(value & MK(DP_MSE_16_MTP_KEEPOUT))) break;
  }
}

// The argument says whether the panel needs link training when it leaves self-refresh. If so, fast
// training is announced; if not, it is withdrawn and the BS count is loaded with 5. That count is
// not touched in the first case.
void dce110_link_encoder_psr_program_dp_dphy_fast_training(link_encoder* enc, bool exit_link_training_required) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  if (exit_link_training_required) {
    DCE_UPDATE(DP_DPHY_FAST_TRAINING, DCE_F(DPHY_RX_FAST_TRAINING_CAPABLE, 1));
  } else {
    DCE_UPDATE(DP_DPHY_FAST_TRAINING, DCE_F(DPHY_RX_FAST_TRAINING_CAPABLE, 0));
    DCE_UPDATE(DP_DPHY_BS_SR_SWAP_CNTL, DCE_F(DPHY_LOAD_BS_COUNT, 0x5));
  }
}

// Sets the line by which the secondary packet has to go out and gives the packet priority. The
// line number is passed through without a range check, so it must fit the field.
void dce110_link_encoder_psr_program_secondary_packet(link_encoder* enc,
                                                      unsigned int sdp_transmit_line_num_deadline) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  DCE_UPDATE(DP_SEC_CNTL1, DCE_F(DP_SEC_GSP0_LINE_NUM, sdp_transmit_line_num_deadline),
             DCE_F(DP_SEC_GSP0_PRIORITY, 1));
}

// Adds one front end to the back end's source mask or takes it out. Several can be connected at a
// time, as MST needs, so the field is read, changed by one bit and written back.
void dce110_link_encoder_connect_dig_be_to_fe(link_encoder* enc, engine_id engine, bool connect) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  if (engine == ENGINE_ID_UNKNOWN) return;
  u32 field = DCE_GET(DIG_BE_CNTL, DIG_FE_SOURCE_SELECT);
  u32 bit = 0;
  // The front end number is the bit position. With the mask at 0b001, connecting engine 2 gives
  // 0b101 and disconnecting it gives 0b001 again. A number outside 0 to 6 warns and leaves the bit
  // at 0, so the old mask is written back unchanged.
  if (engine >= ENGINE_ID_DIGA && u32(engine) < kMaxFrontEnds)
    bit = 1u << u32(engine);
  else
    WARN_ON(true);
  field = connect ? field | bit : field & ~bit;
  DCE_UPDATE(DIG_BE_CNTL, DCE_F(DIG_FE_SOURCE_SELECT, field));
}

// The hot-plug line belongs to the GPIO and interrupt services; the encoder
// only reads its control register.
void dce110_link_encoder_enable_hpd(link_encoder* enc) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  if (enc110->hpd_regs) (void)dce_reg_read(CTX, enc110->hpd_regs->DC_HPD_CONTROL);
}

void dce110_link_encoder_disable_hpd(link_encoder* enc) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  if (enc110->hpd_regs) (void)dce_reg_read(CTX, enc110->hpd_regs->DC_HPD_CONTROL);
}

// Reads the state from the hardware, so it also notices an output that was enabled before the
// driver took over.
bool dce110_link_encoder_is_dig_enabled(link_encoder* enc) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  return DCE_GET(DIG_BE_EN_CNTL, DIG_ENABLE) != 0;
}

// Turns the source mask back into an engine. A mask of 0b100 gives the third front end, while an
// empty mask or one with several bits, as on an MST link, matches no single bit and gives
// ENGINE_ID_UNKNOWN.
engine_id dce110_link_encoder_get_dig_frontend(link_encoder* enc) {
  dce110_link_encoder* enc110 = TO_DCE110_LINK_ENC(enc);
  const u32 value = DCE_GET(DIG_BE_CNTL, DIG_FE_SOURCE_SELECT);
  for (u32 k = 0; k < kMaxFrontEnds; ++k)
    if (value == 1u << k) return static_cast<engine_id>(ENGINE_ID_DIGA + int(k));
  return ENGINE_ID_UNKNOWN;
}

// Frees the object made by dce_link_encoder_create. The base pointer is converted back to the
// whole encoder first, and the caller's pointer is cleared so that a second call does nothing.
void dce110_link_encoder_destroy(link_encoder** enc) {
  if (!enc || !*enc) return;
  kfree(TO_DCE110_LINK_ENC(*enc));
  *enc = nullptr;
}

// The highest rate the encoder's feature flags allow, at four lanes. HBR3 is tested after HBR2 and
// therefore wins when both flags are set; with neither the answer is HBR.
void dce110_link_encoder_get_max_link_cap(link_encoder* enc, dc_link_settings* link_settings) {
  dc_link_settings max{};
  max.lane_count = LANE_COUNT_FOUR;
  max.link_rate = LINK_RATE_HIGH;
  if (enc->features.flags & ENCODER_FEATURE_HBR2) max.link_rate = LINK_RATE_HIGH2;
  if (enc->features.flags & ENCODER_FEATURE_HBR3) max.link_rate = LINK_RATE_HIGH3;
  max.link_spread = LINK_SPREAD_05_DOWNSPREAD_30KHZ;
  max.use_link_rate_set = false;
  max.link_rate_set = 0;
  *link_settings = max;
}

// --- tables and constructs -----------------------------------------------------------------------

namespace {

// Operations left null are not offered by these encoders, so common code has to test such an entry
// before calling it.
constexpr link_encoder_funcs dce110_lnk_enc_funcs = {
    .read_state = nullptr,
    .validate_output_with_stream = dce110_link_encoder_validate_output_with_stream,
    .hw_init = dce110_link_encoder_hw_init,
    .setup = dce110_link_encoder_setup,
    .enable_tmds_output = dce110_link_encoder_enable_tmds_output,
    .enable_dp_output = dce110_link_encoder_enable_dp_output,
    .enable_dp_mst_output = dce110_link_encoder_enable_dp_mst_output,
    .enable_lvds_output = dce110_link_encoder_enable_lvds_output,
    .disable_output = dce110_link_encoder_disable_output,
    .dp_set_lane_settings = dce110_link_encoder_dp_set_lane_settings,
    .dp_set_phy_pattern = dce110_link_encoder_dp_set_phy_pattern,
    .update_mst_stream_allocation_table = dce110_link_encoder_update_mst_stream_allocation_table,
    .psr_program_dp_dphy_fast_training = dce110_link_encoder_psr_program_dp_dphy_fast_training,
    .psr_program_secondary_packet = dce110_link_encoder_psr_program_secondary_packet,
    .connect_dig_be_to_fe = dce110_link_encoder_connect_dig_be_to_fe,
    .enable_hpd = dce110_link_encoder_enable_hpd,
    .disable_hpd = dce110_link_encoder_disable_hpd,
    .is_dig_enabled = dce110_link_encoder_is_dig_enabled,
    .get_dig_frontend = dce110_link_encoder_get_dig_frontend,
    .destroy = dce110_link_encoder_destroy,
    .fec_set_enable = nullptr,
    .fec_set_ready = nullptr,
    .fec_is_active = nullptr,
    .is_in_alt_mode = nullptr,
    .get_max_link_cap = dce110_link_encoder_get_max_link_cap,
    .get_dig_mode = nullptr,
};

// DCE 6 copies the common table and replaces the three operations that would touch the scrambler
// control. An operation added to the common table reaches DCE 6 by itself, so one that uses that
// register needs an override here.
constexpr link_encoder_funcs make_dce60_funcs() {
  link_encoder_funcs f = dce110_lnk_enc_funcs;
  f.enable_dp_output = dce60_link_encoder_enable_dp_output;
  f.enable_dp_mst_output = dce60_link_encoder_enable_dp_mst_output;
  f.dp_set_phy_pattern = dce60_link_encoder_dp_set_phy_pattern;
  return f;
}
constexpr link_encoder_funcs dce60_lnk_enc_funcs = make_dce60_funcs();

// Stores the identity, the operations and the register records without touching hardware. The
// register records are kept by pointer and must outlive the encoder.
void fill(dce110_link_encoder* enc110, const link_encoder_funcs* funcs, const encoder_init_data* init_data,
          const encoder_feature_support* enc_features, const dce110_link_enc_registers* link_regs,
          const dce110_link_enc_aux_registers* aux_regs, const dce110_link_enc_hpd_registers* hpd_regs) {
  link_encoder* enc = &enc110->base;
  enc->funcs = funcs;
  enc->ctx = init_data->ctx;
  enc->id = init_data->encoder;
  enc->connector = init_data->connector;
  enc->hpd_source = init_data->hpd_source;
  enc->transmitter = init_data->transmitter;
  enc->preferred_engine = ENGINE_ID_UNKNOWN;
  // The features are copied, because query_caps changes the flags for this encoder and the pool's
  // record is shared and constant.
  enc->features = *enc_features;
  enc->output_signals = DCE_LINK_ENC_OUTPUT_SIGNALS;
  enc110->link_regs = link_regs;
  enc110->aux_regs = aux_regs;
  enc110->hpd_regs = hpd_regs;
}

// The BIOS capability word refines HBR2, HBR3 and the 6 Gbit/s TMDS rates;
// the pool's other capability bits stand.
void query_caps(dce110_link_encoder* enc110, const char* caller) {
  link_encoder* enc = &enc110->base;
  // The 6 Gbit/s rate is assumed until the BIOS says otherwise, so a BIOS without a capability
  // record leaves it on.
  enc->features.flags |= ENCODER_FEATURE_HDMI_6GB;
  dc_bios* bp = CTX ? CTX->dc_bios : nullptr;
  if (bp && bp->funcs && bp->funcs->get_encoder_cap_info) {
    bios_encoder_cap cap{};
    const bios_parser_result result = bp->funcs->get_encoder_cap_info(bp, enc->id, &cap);
    if (result == BP_RESULT_OK) {
      // The three rates are cleared and then set from the BIOS word alone. If the pool grants HBR2
      // and the word has just the HBR3 bit, the result is HBR3 without HBR2.
      u32 f = enc->features.flags & ~(ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_HDMI_6GB);
      if (cap.bits & BIOS_ENCODER_CAP_DP_HBR2_EN) f |= ENCODER_FEATURE_HBR2;
      if (cap.bits & BIOS_ENCODER_CAP_DP_HBR3_EN) f |= ENCODER_FEATURE_HBR3;
      if (cap.bits & BIOS_ENCODER_CAP_HDMI_6GB_EN) f |= ENCODER_FEATURE_HDMI_6GB;
      enc->features.flags = f;
    } else if (result != BP_RESULT_NORECORD) {
      // A missing record is normal and passes silently. Any other error warns, and in both cases
      // the flags stay as the pool gave them, with the 6 Gbit/s rate added.
      DRM_WARN("%s: Failed to get encoder_cap_info from VBIOS with error code %d!\n", caller, int(result));
    }
  }
  // Comes last so that the debug switch overrides what the BIOS allows.
  if (hdmi20_disabled(enc)) enc->features.flags &= ~ENCODER_FEATURE_HDMI_6GB;
}

}  // namespace

namespace {

// Both generations build the same encoder; only the operation table differs.
void construct_with(dce110_link_encoder* enc110, const link_encoder_funcs* funcs, const char* who,
                    const encoder_init_data* init_data, const encoder_feature_support* enc_features,
                    const dce110_link_enc_registers* link_regs, const dce110_link_enc_aux_registers* aux_regs,
                    const dce110_link_enc_hpd_registers* hpd_regs) {
  // Must run first: it sets the context and the features that query_caps works on, and it resets
  // the preferred engine that the next line fills in.
  fill(enc110, funcs, init_data, enc_features, link_regs, aux_regs, hpd_regs);
  enc110->base.preferred_engine = dcn10_link_encoder_engine_of(init_data->transmitter);
  // An encoder whose transmitter has no matching engine is still built; its BIOS calls then carry
  // ENGINE_ID_UNKNOWN.
  WARN_ON(enc110->base.preferred_engine == ENGINE_ID_UNKNOWN);
  query_caps(enc110, who);
}

}  // namespace

void dce110_link_encoder_construct(dce110_link_encoder* enc110, const encoder_init_data* init_data,
                                   const encoder_feature_support* enc_features,
                                   const dce110_link_enc_registers* link_regs,
                                   const dce110_link_enc_aux_registers* aux_regs,
                                   const dce110_link_enc_hpd_registers* hpd_regs) {
  construct_with(enc110, &dce110_lnk_enc_funcs, "dce110_link_encoder_construct", init_data, enc_features, link_regs,
                 aux_regs, hpd_regs);
}

void dce60_link_encoder_construct(dce110_link_encoder* enc110, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dce110_link_enc_registers* link_regs,
                                  const dce110_link_enc_aux_registers* aux_regs,
                                  const dce110_link_enc_hpd_registers* hpd_regs) {
  construct_with(enc110, &dce60_lnk_enc_funcs, "dce60_link_encoder_construct", init_data, enc_features, link_regs,
                 aux_regs, hpd_regs);
}

#undef CTX
#undef REG
#undef SH
#undef MK

// --- register records and features of the generations --------------------------------------------

namespace {

namespace rd = regs::dce11_dmcu;
namespace ra = regs::dce110_aux;
using rl::layout;

// Maps a version to the register layout it uses. Versions that are not listed, among them 11.0 and
// 11.2, fall to the DCE 11 layout, so this never reports an unsupported version.
constexpr layout layout_of(dce_version v) {
  switch (v) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4: return layout::dce6;
    case DCE_VERSION_8_0:
    case DCE_VERSION_8_1:
    case DCE_VERSION_8_3: return layout::dce8;
    case DCE_VERSION_10_0: return layout::dce10;
    case DCE_VERSION_12_0:
    case DCE_VERSION_12_1: return layout::dce12;
    default: return layout::dce11;
  }
}

// Builds the address record of one encoder at compile time. The record starts zeroed, so on DCE 6
// the DMCU addresses stay 0, which stands for a register that is absent.
constexpr dce110_link_enc_registers link_regs_of(layout l, u32 set) {
  dce110_link_enc_registers r{};
  // The DMCU (DCE 8 and later) keeps one layout on every generation.
  if (l != layout::dce6) {
    r.MASTER_COMM_DATA_REG1 = rd::mmMASTER_COMM_DATA_REG1;
    r.MASTER_COMM_DATA_REG2 = rd::mmMASTER_COMM_DATA_REG2;
    r.MASTER_COMM_DATA_REG3 = rd::mmMASTER_COMM_DATA_REG3;
    r.MASTER_COMM_CMD_REG = rd::mmMASTER_COMM_CMD_REG;
    r.MASTER_COMM_CNTL_REG = rd::mmMASTER_COMM_CNTL_REG;
    r.DMCU_RAM_ACCESS_CTRL = rd::mmDMCU_RAM_ACCESS_CTRL;
    r.DCI_MEM_PWR_STATUS = rd::mmDCI_MEM_PWR_STATUS;
    r.DMU_MEM_PWR_CNTL = rd::mmDMU_MEM_PWR_CNTL;
    r.DMCU_IRAM_RD_CTRL = rd::mmDMCU_IRAM_RD_CTRL;
    r.DMCU_IRAM_RD_DATA = rd::mmDMCU_IRAM_RD_DATA;
    r.DMCU_INTERRUPT_TO_UC_EN_MASK = rd::mmDMCU_INTERRUPT_TO_UC_EN_MASK;
  }
// Looks up the address under the same name as the member. The names must agree between the record
// and the register header, and a misspelt one fails to compile.
#define ORV_DIG(reg) r.reg = rl::dig_reg(l, set, rl::reg);
  ORV_DIG(DIG_BE_CNTL)
  ORV_DIG(DIG_BE_EN_CNTL)
  ORV_DIG(DP_CONFIG)
  ORV_DIG(DP_DPHY_CNTL)
  ORV_DIG(DP_DPHY_INTERNAL_CTRL)
  ORV_DIG(DP_DPHY_PRBS_CNTL)
  ORV_DIG(DP_DPHY_SCRAM_CNTL)
  ORV_DIG(DP_DPHY_SYM0)
  ORV_DIG(DP_DPHY_SYM1)
  ORV_DIG(DP_DPHY_SYM2)
  ORV_DIG(DP_DPHY_TRAINING_PATTERN_SEL)
  ORV_DIG(DP_LINK_CNTL)
  ORV_DIG(DP_LINK_FRAMING_CNTL)
  ORV_DIG(DP_MSE_SAT0)
  ORV_DIG(DP_MSE_SAT1)
  ORV_DIG(DP_MSE_SAT2)
  ORV_DIG(DP_MSE_SAT_UPDATE)
  ORV_DIG(DP_SEC_CNTL)
  ORV_DIG(DP_VID_STREAM_CNTL)
  ORV_DIG(DP_DPHY_FAST_TRAINING)
  ORV_DIG(DP_DPHY_BS_SR_SWAP_CNTL)
  ORV_DIG(DP_DPHY_HBR2_PATTERN_CONTROL)
  ORV_DIG(DP_SEC_CNTL1)
#undef ORV_DIG
  return r;
}

// One for each layout returned by layout_of. The layout's enum value is used directly as the table
// index, so the values must run from 0 without gaps and a new layout must raise this count.
constexpr u32 kLayouts = 5;
constexpr u32 kSets = rl::LINK_ENC_SETS;

struct link_reg_table {
  dce110_link_enc_registers sets[kLayouts][kSets];
};

// The table is computed by the compiler and is constant, so encoders can point into it without
// owning anything.
constexpr link_reg_table make_link_reg_table() {
  link_reg_table t{};
  for (u32 l = 0; l < kLayouts; ++l)
    for (u32 s = 0; s < kSets; ++s) t.sets[l][s] = link_regs_of(static_cast<layout>(l), s);
  return t;
}
constexpr link_reg_table kLinkRegs = make_link_reg_table();

struct aux_reg_table {
  dce110_link_enc_aux_registers channels[ra::AUX_CHANNEL_COUNT];
};
constexpr aux_reg_table make_aux_reg_table() {
  aux_reg_table t{};
  for (u32 i = 0; i < ra::AUX_CHANNEL_COUNT; ++i) {
    // Offset 0 is the control register itself; the other two are given as offsets from it within
    // the channel.
    t.channels[i].AUX_CONTROL = ra::aux_reg(i, 0);
    t.channels[i].AUX_DPHY_RX_CONTROL0 = ra::aux_reg(i, ra::AUX_DPHY_RX_CONTROL0);
    t.channels[i].AUX_DPHY_RX_CONTROL1 = ra::aux_reg(i, ra::AUX_DPHY_RX_CONTROL1);
  }
  return t;
}
constexpr aux_reg_table kAuxRegs = make_aux_reg_table();

struct hpd_reg_table {
  dce110_link_enc_hpd_registers lines[kLayouts][rl::HPD_LINES];
};
// Hot-plug addresses depend on the layout as well as on the line, unlike those of the AUX
// channels, which have one table for all layouts.
constexpr hpd_reg_table make_hpd_reg_table() {
  hpd_reg_table t{};
  for (u32 l = 0; l < kLayouts; ++l)
    for (u32 n = 0; n < rl::HPD_LINES; ++n)
      t.lines[l][n].DC_HPD_CONTROL = rl::hpd_control(static_cast<layout>(l), n);
  return t;
}
constexpr hpd_reg_table kHpdRegs = make_hpd_reg_table();

// What each generation's encoders can do before the BIOS capability word
// refines HBR2, HBR3 and the 6 Gbit/s TMDS rates.
constexpr encoder_feature_support kFeaturesDce6 = {
    .flags = ENCODER_FEATURE_HBR2,
    .max_hdmi_deep_color = COLOR_DEPTH_121212,
    .max_hdmi_pixel_clock = 300000,
    .hdmi_ycbcr420_supported = false,
    .dp_ycbcr420_supported = false,
    .fec_supported = false,
    .reserved = false,
};
constexpr encoder_feature_support kFeaturesDce11 = kFeaturesDce6;   // DCE 8.x, 10.0 and 11.0 alike
// From DCE 11.2 on the record also grants HBR3, 4:2:0 over HDMI and a maximum of 600000 kHz, twice
// the earlier limit.
constexpr encoder_feature_support kFeaturesDce112 = {
    .flags = ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3,
    .max_hdmi_deep_color = COLOR_DEPTH_121212,
    .max_hdmi_pixel_clock = 600000,
    .hdmi_ycbcr420_supported = true,
    .dp_ycbcr420_supported = false,
    .fec_supported = false,
    .reserved = false,
};

}  // namespace

// Returns a pointer into the constant table, or null for a set beyond it. The caller must not free
// it.
const dce110_link_enc_registers* dce_link_enc_regs(dce_version version, u32 set) {
  if (set >= kSets) return nullptr;
  return &kLinkRegs.sets[static_cast<u32>(layout_of(version))][set];
}

// Null for a channel out of range, which aux_initialize takes as a reason to do nothing.
const dce110_link_enc_aux_registers* dce_link_enc_aux_regs(u32 channel) {
  return channel < ra::AUX_CHANNEL_COUNT ? &kAuxRegs.channels[channel] : nullptr;
}

// Null for a line out of range; the hot-plug operations test for it before they read.
const dce110_link_enc_hpd_registers* dce_link_enc_hpd_regs(dce_version version, u32 line) {
  if (line >= rl::HPD_LINES) return nullptr;
  return &kHpdRegs.lines[static_cast<u32>(layout_of(version))][line];
}

// Always returns a record. A version not listed gets the one for DCE 8 to 11.0, so a newer
// generation must be added here to receive its higher limits.
const encoder_feature_support* dce_link_enc_features(dce_version version) {
  switch (version) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4: return &kFeaturesDce6;
    case DCE_VERSION_11_2:
    case DCE_VERSION_11_22:
    case DCE_VERSION_12_0:
    case DCE_VERSION_12_1: return &kFeaturesDce112;
    default: return &kFeaturesDce11;
  }
}

// Allocates an encoder and picks its records from the version and the BIOS data. Null means that
// the memory ran out; otherwise the caller owns the result and releases it through the destroy
// operation.
link_encoder* dce_link_encoder_create(const encoder_init_data* init_data, dce_version version) {
  auto* enc110 = static_cast<dce110_link_encoder*>(kzalloc(sizeof(dce110_link_encoder), GFP_KERNEL));
  if (!enc110) return nullptr;
  // The register set follows from the transmitter, so two encoders with different transmitters can
  // use separate blocks.
  const u32 set = dce_link_enc_regs_index(static_cast<u32>(init_data->transmitter));
  // The channel and the hot-plug line come from the BIOS connector table;
  // one past the records gives no record, and its operations are skipped.
  const dce110_link_enc_aux_registers* aux = dce_link_enc_aux_regs(init_data->channel);
  const dce110_link_enc_hpd_registers* hpd = dce_link_enc_hpd_regs(version, init_data->hpd_source);
  const layout l = layout_of(version);
  // DCE 6 is the one layout with its own constructor; the others differ just in the records handed
  // over.
  if (l == layout::dce6)
    dce60_link_encoder_construct(enc110, init_data, dce_link_enc_features(version), dce_link_enc_regs(version, set),
                                 aux, hpd);
  else
    dce110_link_encoder_construct(enc110, init_data, dce_link_enc_features(version),
                                  dce_link_enc_regs(version, set), aux, hpd);
  // Returns the embedded base; the operations get back to the whole encoder from it.
  return &enc110->base;
}

// The creators from here on fix one version for a whole generation. This one passes 12.0, which
// selects the same layout and features as 12.1.
link_encoder* dce120_link_encoder_create(const encoder_init_data* init_data) {
  return dce_link_encoder_create(init_data, DCE_VERSION_12_0);
}
// 11.2 and 11.22 share the layout and features chosen here. Compared with 11.0 the layout is the
// same and the features are wider.
link_encoder* dce112_link_encoder_create(const encoder_init_data* init_data) {
  return dce_link_encoder_create(init_data, DCE_VERSION_11_2);
}
link_encoder* dce110_link_encoder_create(const encoder_init_data* init_data) {
  return dce_link_encoder_create(init_data, DCE_VERSION_11_0);
}
link_encoder* dce100_link_encoder_create(const encoder_init_data* init_data) {
  return dce_link_encoder_create(init_data, DCE_VERSION_10_0);
}
link_encoder* dce80_link_encoder_create(const encoder_init_data* init_data) {
  return dce_link_encoder_create(init_data, DCE_VERSION_8_0);
}
// Any DCE 6 version would give the same encoder, since 6.0, 6.1 and 6.4 map to one layout and one
// feature record.
link_encoder* dce60_link_encoder_create(const encoder_init_data* init_data) {
  return dce_link_encoder_create(init_data, DCE_VERSION_6_0);
}

// This and the next two accessors accept a null encoder: the answer is 0 here, and the unknown
// engine or transmitter below.
u32 dce_link_enc_object_id(const link_encoder* enc) {
  return enc ? dal_graphics_object_id_to_uint(enc->id) : 0;
}

engine_id dce_link_enc_preferred_engine(const link_encoder* enc) {
  return enc ? enc->preferred_engine : ENGINE_ID_UNKNOWN;
}

u32 dce_link_enc_transmitter(const link_encoder* enc) {
  return static_cast<u32>(enc ? enc->transmitter : TRANSMITTER_UNKNOWN);
}

}  // namespace orv
