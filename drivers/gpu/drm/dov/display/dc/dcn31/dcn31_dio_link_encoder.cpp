// DCN 3.1 link encoder: register records, constructs, hardware init, the
// operations it replaces and its table.
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_dio_link_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_dio_enc.h"
#include "include/kernel/printk.h"

namespace orv {

// Supplies the link encoder operations that differ on this generation and borrows the rest from
// the older encoders through one constant function table. The two init functions fill the
// register, shift and mask records, and a construct ties them to an encoder together with the
// table. After that, callers reach the operations through enc->funcs. The three output steps first
// ask the current display state whether the transmitter's encoder is assigned there, and do
// nothing if it is. The USB-C queries share one helper that picks the PHY control register, and
// the lane limit depends on the alternate-mode answer.
#define CTX enc10->base.ctx
// The register macros expand against a local named enc10, so each function that uses them must
// declare one. FN ignores its register argument; it is there for the reader.
#define REG(reg) enc10->link_regs->reg
#define FN(reg, field) enc10->link_shift->field, enc10->link_mask->field

namespace {

constexpr u32 kFifoReadStartLevel = 4;
constexpr u32 kHwRevisionSecondPhyCntl = 0x20;
constexpr u32 kEncoderType1 = 1;
constexpr u32 kEncoderType2 = 2;
// A minimal encoder drives DisplayPort, DisplayPort MST and eDP.
constexpr u32 kMinimalOutputSignals = SIGNAL_TYPE_DISPLAY_PORT | SIGNAL_TYPE_DISPLAY_PORT_MST | SIGNAL_TYPE_EDP;
// Breaks the build if a change to the signal enum alters the mask that minimal encoders report.
static_assert(kMinimalOutputSignals == 0xE0);

// The comparison relies on the enum values of UNIPHY A to F being contiguous. The full construct
// and the encoder-type selection share this test, so both treat the same transmitters as having an
// engine.
bool has_dig_engine(transmitter t) { return t >= TRANSMITTER_UNIPHY_A && t <= TRANSMITTER_UNIPHY_F; }

// Whether the state in use maps this transmitter to an encoder it picks
// itself; the output steps then belong to that mapping, not to this encoder.
bool transmitter_mappable(link_encoder* enc) {
  // A missing context, core or current state counts as not mappable, so during early bring-up the
  // output steps still run on this encoder.
  dc* core = enc->ctx ? enc->ctx->dc : nullptr;
  return core && core->current_state && link_enc_cfg_is_transmitter_mappable(core->current_state, enc);
}

// On hardware revision 0x20 the PHYs of transmitters other than 0, 1 and 4
// report their USB-C state through the second PHY control register.
u32 usbc_phy_cntl(dcn10_link_encoder* enc10) {
  const transmitter t = enc10->base.transmitter;
  // For example, with revision 0x20 transmitter C reads PHY_USBC_CNTL2 while transmitter A reads
  // PHY_USBC_CNTL. On any other revision every transmitter reads PHY_USBC_CNTL.
  const bool second = CTX->asic_id.hw_internal_rev == kHwRevisionSecondPhyCntl && t != TRANSMITTER_UNIPHY_A &&
                      t != TRANSMITTER_UNIPHY_B && t != TRANSMITTER_UNIPHY_E;
  return second ? REG(PHY_USBC_CNTL2) : REG(PHY_USBC_CNTL);
}

}  // namespace

void dcn31_link_enc_regs_init(dcn10_link_enc_registers* regs, u32 seg2, u32 inst) {
  // The DCN 2.0 fill comes first because the DCN 3.1 list is laid over it: a register named in
  // both ends up with the DCN 3.1 offset.
  dcn20_link_enc_regs_init(regs, seg2, inst);
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn31::dig_reg(seg2, inst, off);
  ORV_DCN31_LE_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn31_enc_shift_mask_init(dcn10_enc_shift* shift, dcn10_enc_mask* mask) {
  // The same layering as for the registers: the DCN 1.0 fields first, then the DCN 3.1 link fields
  // added or replaced on top.
  dcn10_enc_shift_mask_init(shift, mask);
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN31_LE_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

void enc31_hw_init(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  REG_UPDATE(TMDS_CTL_BITS, TMDS_CTL0, 1);
  REG_UPDATE(DIG_FIFO_CTRL0, DIG_FIFO_READ_START_LEVEL, kFifoReadStartLevel);
  // Uses the AUX records of the encoder, so it suits encoders built by the full construct, which
  // is handed those records.
  dcn10_aux_initialize(enc10);
}

void dcn31_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source) {
  // Returning here leaves the PHY untouched and reports nothing to the caller. The same test
  // guards the MST enable and the disable, so that enable and disable are skipped alike while the
  // mapping holds.
  if (transmitter_mappable(enc)) return;
  dcn20_link_encoder_enable_dp_output(enc, link_settings, clock_source);
}

void dcn31_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                             u32 clock_source) {
  if (transmitter_mappable(enc)) return;
  dcn10_link_encoder_enable_dp_mst_output(enc, link_settings, clock_source);
}

void dcn31_link_encoder_disable_output(link_encoder* enc, signal_type signal) {
  // The answer comes from the state current at this moment, not from the one in force when the
  // output was enabled.
  if (transmitter_mappable(enc)) return;
  dcn10_link_encoder_disable_output(enc, signal);
}

bool dcn31_link_encoder_is_in_alt_mode(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  // Connectors without the USB-C feature flag are answered without touching the hardware.
  if (!(enc->features.flags & ENCODER_FEATURE_DP_IS_USB_C)) return false;
  const u32 r = usbc_phy_cntl(enc10);
  // A zero offset means the record has no such register for this PHY, which is taken as not being
  // in alternate mode.
  if (!r) return false;
  // Starts as disabled, so the answer is true only if the read brings back a cleared bit.
  u32 disabled = 1;
  // The field layout of PHY_USBC_CNTL serves both registers; only the offset in r differs.
  generic_reg_get(CTX, r, FN(PHY_USBC_CNTL, PHY_DPALT_DISABLE), &disabled);
  return disabled == 0;
}

void dcn31_link_encoder_get_max_link_cap(link_encoder* enc, dc_link_settings* link_settings) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  // The generic limit is filled in first, because the code below can lower the lane count but not
  // raise it.
  dcn10_link_encoder_get_max_link_cap(enc, link_settings);
  // In alternate mode two of the four lanes may carry USB.
  if (enc->funcs->is_in_alt_mode && enc->funcs->is_in_alt_mode(enc)) {
    u32 four_lanes = 0;
    generic_reg_get(CTX, usbc_phy_cntl(enc10), FN(PHY_USBC_CNTL, PHY_DPALT_DP4), &four_lanes);
    // With the four-lane bit clear, a limit of four lanes becomes two, while one or two lanes stay
    // as they are.
    if (!four_lanes && link_settings->lane_count > LANE_COUNT_TWO) link_settings->lane_count = LANE_COUNT_TWO;
  }
}

void dcn31_link_encoder_set_encoder_type(link_encoder* enc, u32 encoder_type, u32 inst) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  // Only transmitters 0 to 5 have a link control register.
  if (!has_dig_engine(enc->transmitter) || !REG(DIO_LINK_CNTL)) return;
  // The instance is selected before the type, so the type field does not switch over to an
  // instance still left from earlier use.
  if (encoder_type == kEncoderType1)
    REG_UPDATE(DIO_LINK_CNTL, LINK_ENC_TYPE1_INST_SEL, inst);
  else if (encoder_type == kEncoderType2)
    REG_UPDATE(DIO_LINK_CNTL, LINK_ENC_TYPE2_INST_SEL, inst);
  // Written for any type value, including one that matches neither branch above and so leaves both
  // instance fields alone.
  REG_UPDATE(DIO_LINK_CNTL, LINK_ENC_TYPE_SEL, encoder_type);
}

namespace {

// The DCN 3.0 table with DCN 3.1's hardware init, output steps, USB-C
// queries and encoder-type selection.
constexpr link_encoder_funcs dcn31_link_enc_funcs = {
    .read_state = dcn20_link_encoder_read_state,
    .validate_output_with_stream = dcn30_link_encoder_validate_output_with_stream,
    .hw_init = enc31_hw_init,
    .setup = dcn10_link_encoder_setup,
    .enable_tmds_output = dcn10_link_encoder_enable_tmds_output,
    .enable_dp_output = dcn31_link_encoder_enable_dp_output,
    .enable_dp_mst_output = dcn31_link_encoder_enable_dp_mst_output,
    .enable_lvds_output = nullptr,
    .disable_output = dcn31_link_encoder_disable_output,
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
    .fec_set_enable = enc2_fec_set_enable,
    .fec_set_ready = enc2_fec_set_ready,
    .fec_is_active = enc2_fec_is_active,
    .is_in_alt_mode = dcn31_link_encoder_is_in_alt_mode,
    .get_max_link_cap = dcn31_link_encoder_get_max_link_cap,
    .get_dig_mode = dcn10_link_encoder_get_dig_mode,
    .set_encoder_type = dcn31_link_encoder_set_encoder_type,
};

}  // namespace

void dcn31_link_encoder_construct(dcn20_link_encoder* enc20, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dcn10_link_enc_registers* link_regs,
                                  const dcn10_link_enc_aux_registers* aux_regs,
                                  const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                                  const dcn10_enc_mask* link_mask) {
  dcn10_link_encoder* enc10 = &enc20->enc10;
  // Fills the common part, including the table and the register records. It must precede the
  // engine override below, which would otherwise be overwritten, and the capability query, which
  // works on the filled object.
  dcn10_link_encoder_fill(enc10, &dcn31_link_enc_funcs, init_data, enc_features, link_regs, aux_regs, hpd_regs,
                          link_shift, link_mask);
  // UNIPHY A to F drive DIG engines 0 to 5; DCN 3.1 has no other engine,
  // and each encoder of another transmitter says so.
  if (!has_dig_engine(init_data->transmitter)) {
    // The object is still completed after the warning, so a caller must be ready for an encoder
    // with an unknown engine.
    enc10->base.preferred_engine = ENGINE_ID_UNKNOWN;
    WARN_ON(true);
  }
  dcn10_link_encoder_query_caps(enc10, "dcn31_link_encoder_construct");
}

void dcn31_link_encoder_construct_minimal(dcn20_link_encoder* enc20, dc_context* ctx,
                                          const encoder_feature_support* enc_features,
                                          const dcn10_link_enc_registers* link_regs, engine_id eng_id) {
  dcn10_link_encoder* enc10 = &enc20->enc10;
  link_encoder* enc = &enc10->base;
  // Fields that are not assigned here keep the zeroes of the allocation, among them the AUX and
  // hot-plug record pointers.
  enc->funcs = &dcn31_link_enc_funcs;
  enc->ctx = ctx;
  enc->id = dal_graphics_object_id_init(0, 0, OBJECT_TYPE_ENCODER);
  enc->connector = dal_graphics_object_id_init(0, 0, OBJECT_TYPE_CONNECTOR);
  enc->hpd_source = HPD_SOURCEID_UNKNOWN;
  enc->preferred_engine = eng_id;
  // The features are copied, so the caller's structure may go away afterwards. The link registers
  // below are kept by pointer and must outlive the encoder.
  enc->features = *enc_features;
  // An unknown transmitter also makes the encoder-type selection return before it touches a
  // register.
  enc->transmitter = TRANSMITTER_UNKNOWN;
  enc->output_signals = kMinimalOutputSignals;
  enc10->link_regs = link_regs;
}

}  // namespace orv
