// Field places of the DCN 3.0 writeback, memory interface and encoder
// roles as the hardware description gives them, copied from that text
// (not from the register headers), against the records the blocks use.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dwb.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_mmhubbub.h"
#include "tests/dcn30_out/dcn30_out_rig.h"

namespace dcn30out {
namespace {

using orv::u32;

// A mask from bit lo to bit hi.
constexpr u32 bits(u32 lo, u32 hi) { return u32((((1ull << (hi - lo + 1)) - 1)) << lo); }

// One field's expected place beside what the init call produced. lo and hi are inclusive bit
// numbers, so a one-bit flag has lo equal to hi; name just tells failures apart.
struct Pin {
  const char* name;
  u32 got_mask;
  u32 got_shift;
  u32 lo, hi;
};

// The mask has to be in register position, not shifted down to bit 0, and the shift has to be its
// lowest bit. DWB_CAPTURE_MODE at bits 4 to 5, for instance, needs mask 0x30 and shift 4. EXPECT
// rather than ASSERT lets the loop go on, so one run lists every wrong field.
void check(const std::vector<Pin>& pins) {
  for (const Pin& p : pins) {
    EXPECT_EQ(p.got_mask, bits(p.lo, p.hi)) << p.name;
    EXPECT_EQ(p.got_shift, p.lo) << p.name;
  }
}

TEST(Dcn30OutRegs, writeback_fields_sit_where_given) {
  // Both records start at zero, so a field that the init call leaves out shows up as mask 0, which
  // no pin expects.
  orv::dcn30_dwbc_shift s{};
  orv::dcn30_dwbc_mask m{};
  orv::dcn30_dwbc_shift_mask_init(&s, &m);
// One field name fills the label, the mask and the shift, so a pin cannot mix two fields. It is
// undefined after the list because the next tests give P another record path.
#define P(f, lo, hi) Pin{#f, m.f, s.f, lo, hi}
  // Pins may share bits, as DWB_ENABLE and DWB_CAPTURE_EN do at bit 0: the list checks bit places
  // and says nothing about which register a field belongs to.
  check({P(DWB_ENABLE, 0, 0), P(DWB_CAPTURE_EN, 0, 0), P(DWB_CAPTURE_MODE, 4, 5), P(DWB_CROP_EN, 8, 8),
         P(DWB_STEREO_EYE_SELECT, 12, 13), P(DWB_STEREO_POLARITY, 16, 16), P(DWB_NEW_CONTENT, 20, 20),
         P(DWB_CAPTURE_START_DELAY, 0, 11), P(DWB_CROP_X_START, 0, 12), P(DWB_CROP_Y_START, 16, 28),
         P(DWB_CROP_WIDTH, 0, 11), P(DWB_CROP_HEIGHT, 16, 27), P(DWB_SOURCE_WIDTH, 0, 14),
         P(DWB_SOURCE_HEIGHT, 16, 30), P(DWB_UPDATE_LOCK, 0, 0), P(DWB_OUT_FORMAT, 0, 1), P(DWB_OUT_DENORM, 4, 5),
         P(DWB_OUT_MAX, 8, 17), P(DWB_OUT_MIN, 20, 29), P(DWB_HOST_READ_RATE, 0, 7)});
#undef P
}

TEST(Dcn30OutRegs, memory_interface_fields_sit_where_given) {
  orv::dcn30_mmhubbub_shift s{};
  orv::dcn30_mmhubbub_mask m{};
  orv::dcn30_mmhubbub_shift_mask_init(&s, &m);
// P reaches fields in the nested m20 and s20 records, Q those that the outer record holds itself.
#define P(f, lo, hi) Pin{#f, m.m20.f, s.s20.f, lo, hi}
#define Q(f, lo, hi) Pin{#f, m.f, s.f, lo, hi}
  // Full-width fields such as MCIF_WB_BUF_ADDR_Y need the 64-bit arithmetic in bits(): for 0 to 31
  // it shifts 1 by 32, which a 32-bit type cannot do, then cuts the result to 0xFFFFFFFF.
  check({P(MCIF_WB_BUF_ADDR_FENCE_EN, 24, 24), P(MCIF_WB_BUF_LUMA_PITCH, 8, 15), P(MCIF_WB_BUF_CHROMA_PITCH, 24, 31),
         P(MCIF_WB_BUF_ADDR_Y, 0, 31), P(MCIF_WB_BUF_ADDR_Y_HIGH, 0, 7), P(MCIF_WB_BUF_ADDR_C, 0, 31),
         P(MCIF_WB_BUF_ADDR_C_HIGH, 0, 7), P(MCIF_WB_BUF_LUMA_SIZE, 0, 19), P(MCIF_WB_BUF_CHROMA_SIZE, 0, 19),
         P(MCIF_WB_CLIENT_ARBITRATION_SLICE, 0, 1), P(MCIF_WB_TIME_PER_PIXEL, 20, 31),
         P(MCIF_WB_CLI_WATERMARK, 0, 20), P(MCIF_WB_CLI_WATERMARK_MASK, 24, 26),
         P(NB_PSTATE_CHANGE_REFRESH_WATERMARK, 0, 20), P(NB_PSTATE_CHANGE_WATERMARK_MASK, 24, 26),
         P(MAX_SCALED_TIME_TO_URGENT, 0, 21), P(MCIF_WB_BUFMGR_SLICE_SIZE, 16, 28),
         Q(MCIF_WB_DRAM_SPEED_CHANGE_DURATION, 0, 15), Q(MMHUBBUB_WARMUP_BASE_ADDR_HIGH, 0, 10),
         Q(MMHUBBUB_WARMUP_BASE_ADDR_LOW, 0, 31), Q(MMHUBBUB_WARMUP_ADDR_REGION, 0, 26), Q(MMHUBBUB_WARMUP_EN, 0, 0),
         Q(MMHUBBUB_WARMUP_SW_INT_EN, 4, 4), Q(MMHUBBUB_WARMUP_SW_INT_STATUS, 5, 5),
         Q(MMHUBBUB_WARMUP_SW_INT_ACK, 6, 6), Q(MMHUBBUB_WARMUP_INC_ADDR, 8, 25)});
#undef P
#undef Q
}

TEST(Dcn30OutRegs, stream_encoder_fields_sit_where_given) {
  orv::dcn30_enc_shift s{};
  orv::dcn30_enc_mask m{};
  orv::dcn30_enc_shift_mask_init(&s, &m);
#define P(f, lo, hi) Pin{#f, m.se.f, s.se.f, lo, hi}
#define Q(f, lo, hi) Pin{#f, m.f, s.f, lo, hi}
  // HDMI generic slots 0 and 7 pin both ends of a row with four bits a slot: CONT at 4n and SEND
  // at 4n + 1, so slot 7 has bits 28 and 29.
  check({P(AFMT_AUDIO_CLOCK_EN, 0, 0), P(DIG_START, 10, 10), P(DIG_CLOCK_PATTERN, 0, 9), P(HDMI_DATA_SCRAMBLE_EN, 1, 1),
         P(HDMI_CLOCK_CHANNEL_RATE, 2, 2), P(HDMI_DEEP_COLOR_ENABLE, 24, 24), P(HDMI_DEEP_COLOR_DEPTH, 28, 29),
         P(HDMI_KEEPOUT_MODE, 0, 0), P(HDMI_NO_EXTRA_NULL_PACKET_FILLED, 3, 3), P(HDMI_PACKET_GEN_VERSION, 4, 4),
         P(HDMI_DB_DISABLE, 12, 12), P(HDMI_NULL_SEND, 0, 0), P(HDMI_GC_SEND, 4, 4), P(HDMI_GC_CONT, 5, 5),
         P(HDMI_AUDIO_INFO_SEND, 4, 4), P(HDMI_AUDIO_INFO_LINE, 8, 13), P(HDMI_GC_AVMUTE, 0, 0),
         P(HDMI_GENERIC0_CONT, 0, 0), P(HDMI_GENERIC0_SEND, 1, 1), P(HDMI_GENERIC7_CONT, 28, 28),
         P(HDMI_GENERIC7_SEND, 29, 29), P(HDMI_GENERIC_EVEN_LINE, 0, 15), P(HDMI_GENERIC_ODD_LINE, 16, 31),
         P(HDMI_AUDIO_DELAY_EN, 4, 5), P(HDMI_ACR_SOURCE, 8, 8), P(HDMI_ACR_AUTO_SEND, 12, 12),
         P(HDMI_ACR_AUDIO_PRIORITY, 31, 31), P(SEC_STREAM_ENABLE, 0, 0), P(SEC_GSP0_ENABLE, 20, 20),
         P(SEC_GSP2_ENABLE, 22, 22), P(SEC_GSP3_ENABLE, 23, 23), P(DP_SEC_AUD_N, 0, 23),
         P(DP_SEC_TIMESTAMP_MODE, 0, 0), P(VBID6_LINE_REFERENCE, 15, 15), P(VBID6_LINE_NUM, 16, 31),
         P(DSC_MODE, 0, 1), P(DSC_SLICE_WIDTH, 16, 28), P(DSC_BYTES_PER_PIXEL, 0, 30), P(DP_PIXEL_COMBINE, 28, 29),
         P(DP_SEC_METADATA_PACKET_ENABLE, 0, 0), Q(SEC_GSP11_PPS, 28, 28), Q(DP_SEC_GSP11_ENABLE, 4, 4),
         Q(DP_SEC_GSP11_LINE_NUM, 16, 31)});
#undef P
#undef Q
}

}  // namespace
}  // namespace dcn30out
