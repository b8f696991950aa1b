// The stream side of the DCE digital encoders (DIG front end, HDMI and
// audio formatter, DisplayPort stream and secondary-data registers) as the
// Display Core drives them, shared by the driver and the GPU model.
//
// Register numbers are dword offsets of DIG 0; instance k adds the
// layout's DIG offset k.  Three layouts:
// - DCE 8 (DCE 6.x and 8.x): the HDMI/AFMT registers of dce_v8_0_regs.h
//   and the DP secondary-data registers of dce_v6_0_regs.h;
// - DCE 10 (DCE 10.0, 11.0 and 11.2): the HDMI/AFMT registers of
//   dce_v10_0_regs.h;
// - DCE 12: the DCE 10 block moved to 0x4E00, 0x200 per instance.
// What those headers lack is defined here.  Every register of a block lies
// below offset 0x100 of its DIG, so instances never overlap.
//
// Fields are {shift, mask}; every generation keeps the positions below.
// Which fields a generation has is the driver's business (its mask record).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"

namespace orv::regs::dce_senc {

// One layout: the DIG-0 register of every role the encoder uses (0: the
// layout has no such register) and the DIG instance offsets.
struct layout {
  uint32_t AFMT_CNTL;
  uint32_t AFMT_AVI_INFO0;   // INFO1 to INFO3 follow
  uint32_t AFMT_GENERIC_0;   // GENERIC_1 to GENERIC_7 follow
  uint32_t AFMT_GENERIC_HDR;
  uint32_t AFMT_INFOFRAME_CONTROL0;
  uint32_t AFMT_VBI_PACKET_CONTROL;
  uint32_t AFMT_AUDIO_PACKET_CONTROL;
  uint32_t AFMT_AUDIO_PACKET_CONTROL2;
  uint32_t AFMT_AUDIO_SRC_CONTROL;
  uint32_t AFMT_60958_0;
  uint32_t AFMT_60958_1;
  uint32_t AFMT_60958_2;
  uint32_t DIG_FE_CNTL;
  uint32_t DP_MSE_RATE_CNTL;
  uint32_t DP_MSE_RATE_UPDATE;
  uint32_t DP_PIXEL_FORMAT;
  uint32_t DP_SEC_CNTL;
  uint32_t DP_STEER_FIFO;
  uint32_t DP_VID_M;
  uint32_t DP_VID_N;
  uint32_t DP_VID_STREAM_CNTL;
  uint32_t DP_VID_TIMING;
  uint32_t DP_SEC_AUD_N;
  uint32_t DP_SEC_TIMESTAMP;
  uint32_t HDMI_CONTROL;
  uint32_t HDMI_GC;
  uint32_t HDMI_GENERIC_PACKET_CONTROL0;
  uint32_t HDMI_GENERIC_PACKET_CONTROL1;
  uint32_t HDMI_INFOFRAME_CONTROL0;
  uint32_t HDMI_INFOFRAME_CONTROL1;
  uint32_t HDMI_VBI_PACKET_CONTROL;
  uint32_t HDMI_AUDIO_PACKET_CONTROL;
  uint32_t HDMI_ACR_PACKET_CONTROL;
  uint32_t HDMI_ACR_32_0;
  uint32_t HDMI_ACR_32_1;
  uint32_t HDMI_ACR_44_0;
  uint32_t HDMI_ACR_44_1;
  uint32_t HDMI_ACR_48_0;
  uint32_t HDMI_ACR_48_1;
  uint32_t TMDS_CNTL;
  const uint32_t* dig_offsets;
  uint32_t num_dig;
};

inline constexpr uint32_t kGenericWords = 8;
inline constexpr uint32_t kAviWords = 4;

// --- DCE 8 layout (DCE 6.x and 8.x) ---------------------------------------------
namespace d8 = orv::regs::dce8;
inline constexpr uint32_t DCE8_mmDIG_FE_CNTL = 0x1C00;
inline constexpr uint32_t DCE8_mmTMDS_CNTL = 0x1C0A;
inline constexpr uint32_t DCE8_mmHDMI_GENERIC_PACKET_CONTROL0 = 0x1C13;
inline constexpr uint32_t DCE8_mmHDMI_GENERIC_PACKET_CONTROL1 = 0x1C14;
inline constexpr uint32_t DCE8_mmAFMT_GENERIC_HDR = 0x1C27;
inline constexpr uint32_t DCE8_mmAFMT_GENERIC_0 = 0x1C28;   // to GENERIC_7 at 0x1C2F
inline constexpr uint32_t DCE8_mmAFMT_VBI_PACKET_CONTROL = 0x1C4E;
inline constexpr uint32_t DCE8_mmDP_VID_STREAM_CNTL = 0x1C90;
inline constexpr uint32_t DCE8_mmDP_PIXEL_FORMAT = 0x1C91;
inline constexpr uint32_t DCE8_mmDP_VID_TIMING = 0x1C93;
inline constexpr uint32_t DCE8_mmDP_VID_N = 0x1C94;
inline constexpr uint32_t DCE8_mmDP_VID_M = 0x1C95;
inline constexpr uint32_t DCE8_mmDP_MSE_RATE_CNTL = 0x1C98;
inline constexpr uint32_t DCE8_mmDP_MSE_RATE_UPDATE = 0x1C99;
inline constexpr uint32_t DCE8_mmDP_STEER_FIFO = 0x1C9A;
inline constexpr uint32_t DCE8_mmDP_SEC_CNTL = orv::regs::dce6::mmDP_SEC_CNTL;             // 0x1CA0
inline constexpr uint32_t DCE8_mmDP_SEC_AUD_N = 0x1CA8;
inline constexpr uint32_t DCE8_mmDP_SEC_TIMESTAMP = orv::regs::dce6::mmDP_SEC_TIMESTAMP;   // 0x1CA9

inline constexpr layout kDce8 = {
    0,   // no audio-clock control in the formatter
    d8::mmAFMT_AVI_INFO0,
    DCE8_mmAFMT_GENERIC_0,
    DCE8_mmAFMT_GENERIC_HDR,
    d8::mmAFMT_INFOFRAME_CONTROL0,
    DCE8_mmAFMT_VBI_PACKET_CONTROL,
    d8::mmAFMT_AUDIO_PACKET_CONTROL,
    d8::mmAFMT_AUDIO_PACKET_CONTROL2,
    d8::mmAFMT_AUDIO_SRC_CONTROL,
    d8::mmAFMT_60958_0,
    d8::mmAFMT_60958_1,
    d8::mmAFMT_60958_2,
    DCE8_mmDIG_FE_CNTL,
    DCE8_mmDP_MSE_RATE_CNTL,
    DCE8_mmDP_MSE_RATE_UPDATE,
    DCE8_mmDP_PIXEL_FORMAT,
    DCE8_mmDP_SEC_CNTL,
    DCE8_mmDP_STEER_FIFO,
    DCE8_mmDP_VID_M,
    DCE8_mmDP_VID_N,
    DCE8_mmDP_VID_STREAM_CNTL,
    DCE8_mmDP_VID_TIMING,
    DCE8_mmDP_SEC_AUD_N,
    DCE8_mmDP_SEC_TIMESTAMP,
    d8::mmHDMI_CONTROL,
    d8::mmHDMI_GC,
    DCE8_mmHDMI_GENERIC_PACKET_CONTROL0,
    DCE8_mmHDMI_GENERIC_PACKET_CONTROL1,
    d8::mmHDMI_INFOFRAME_CONTROL0,
    d8::mmHDMI_INFOFRAME_CONTROL1,
    d8::mmHDMI_VBI_PACKET_CONTROL,
    d8::mmHDMI_AUDIO_PACKET_CONTROL,
    d8::mmHDMI_ACR_PACKET_CONTROL,
    d8::mmHDMI_ACR_32_0,
    d8::mmHDMI_ACR_32_1,
    d8::mmHDMI_ACR_44_0,
    d8::mmHDMI_ACR_44_1,
    d8::mmHDMI_ACR_48_0,
    d8::mmHDMI_ACR_48_1,
    DCE8_mmTMDS_CNTL,
    d8::DIG_OFFSETS,
    7,
};

// --- DCE 10 layout (DCE 10.0, 11.0 and 11.2) ------------------------------------------
namespace d10 = orv::regs::dce10;
inline constexpr uint32_t DCE10_mmDIG_FE_CNTL = 0x4A00;
inline constexpr uint32_t DCE10_mmHDMI_GENERIC_PACKET_CONTROL0 = 0x4A10;
inline constexpr uint32_t DCE10_mmHDMI_GENERIC_PACKET_CONTROL1 = 0x4A11;
inline constexpr uint32_t DCE10_mmAFMT_GENERIC_HDR = 0x4A22;
inline constexpr uint32_t DCE10_mmAFMT_GENERIC_0 = 0x4A23;   // to GENERIC_7 at 0x4A2A
inline constexpr uint32_t DCE10_mmAFMT_VBI_PACKET_CONTROL = 0x4A46;
inline constexpr uint32_t DCE10_mmAFMT_CNTL = 0x4A47;        // DCE 11.0 and later
inline constexpr uint32_t DCE10_mmTMDS_CNTL = 0x4A4E;        // DCE 10.0 only
inline constexpr uint32_t DCE10_mmDP_VID_STREAM_CNTL = 0x4A60;
inline constexpr uint32_t DCE10_mmDP_PIXEL_FORMAT = 0x4A61;
inline constexpr uint32_t DCE10_mmDP_VID_TIMING = 0x4A63;
inline constexpr uint32_t DCE10_mmDP_VID_N = 0x4A64;
inline constexpr uint32_t DCE10_mmDP_VID_M = 0x4A65;
inline constexpr uint32_t DCE10_mmDP_MSE_RATE_CNTL = 0x4A68;
inline constexpr uint32_t DCE10_mmDP_MSE_RATE_UPDATE = 0x4A69;
inline constexpr uint32_t DCE10_mmDP_STEER_FIFO = 0x4A6A;
inline constexpr uint32_t DCE10_mmDP_SEC_CNTL = 0x4A70;
inline constexpr uint32_t DCE10_mmDP_SEC_AUD_N = 0x4A78;
inline constexpr uint32_t DCE10_mmDP_SEC_TIMESTAMP = 0x4A79;

inline constexpr layout kDce10 = {
    DCE10_mmAFMT_CNTL,
    d10::mmAFMT_AVI_INFO0,
    DCE10_mmAFMT_GENERIC_0,
    DCE10_mmAFMT_GENERIC_HDR,
    d10::mmAFMT_INFOFRAME_CONTROL0,
    DCE10_mmAFMT_VBI_PACKET_CONTROL,
    d10::mmAFMT_AUDIO_PACKET_CONTROL,
    d10::mmAFMT_AUDIO_PACKET_CONTROL2,
    d10::mmAFMT_AUDIO_SRC_CONTROL,
    d10::mmAFMT_60958_0,
    d10::mmAFMT_60958_1,
    d10::mmAFMT_60958_2,
    DCE10_mmDIG_FE_CNTL,
    DCE10_mmDP_MSE_RATE_CNTL,
    DCE10_mmDP_MSE_RATE_UPDATE,
    DCE10_mmDP_PIXEL_FORMAT,
    DCE10_mmDP_SEC_CNTL,
    DCE10_mmDP_STEER_FIFO,
    DCE10_mmDP_VID_M,
    DCE10_mmDP_VID_N,
    DCE10_mmDP_VID_STREAM_CNTL,
    DCE10_mmDP_VID_TIMING,
    DCE10_mmDP_SEC_AUD_N,
    DCE10_mmDP_SEC_TIMESTAMP,
    d10::mmHDMI_CONTROL,
    d10::mmHDMI_GC,
    DCE10_mmHDMI_GENERIC_PACKET_CONTROL0,
    DCE10_mmHDMI_GENERIC_PACKET_CONTROL1,
    d10::mmHDMI_INFOFRAME_CONTROL0,
    d10::mmHDMI_INFOFRAME_CONTROL1,
    d10::mmHDMI_VBI_PACKET_CONTROL,
    d10::mmHDMI_AUDIO_PACKET_CONTROL,
    d10::mmHDMI_ACR_PACKET_CONTROL,
    d10::mmHDMI_ACR_32_0,
    d10::mmHDMI_ACR_32_1,
    d10::mmHDMI_ACR_44_0,
    d10::mmHDMI_ACR_44_1,
    d10::mmHDMI_ACR_48_0,
    d10::mmHDMI_ACR_48_1,
    DCE10_mmTMDS_CNTL,
    d10::DIG_OFFSETS,
    7,
};

// --- DCE 12 layout ------------------------------------------------------------------
inline constexpr uint32_t DCE12_BLOCK_BASE = 0x4E00;
inline constexpr uint32_t DCE12_DIG_OFFSETS[7] = {0x0, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00};
inline constexpr uint32_t dce12_moved(uint32_t dce10) { return dce10 ? dce10 - DCE10_mmDIG_FE_CNTL + DCE12_BLOCK_BASE : 0; }

inline constexpr layout dce12_layout() {
  layout l = kDce10;
  uint32_t* regs[] = {&l.AFMT_CNTL, &l.AFMT_AVI_INFO0, &l.AFMT_GENERIC_0, &l.AFMT_GENERIC_HDR,
                      &l.AFMT_INFOFRAME_CONTROL0, &l.AFMT_VBI_PACKET_CONTROL, &l.AFMT_AUDIO_PACKET_CONTROL,
                      &l.AFMT_AUDIO_PACKET_CONTROL2, &l.AFMT_AUDIO_SRC_CONTROL, &l.AFMT_60958_0, &l.AFMT_60958_1,
                      &l.AFMT_60958_2, &l.DIG_FE_CNTL, &l.DP_MSE_RATE_CNTL, &l.DP_MSE_RATE_UPDATE, &l.DP_PIXEL_FORMAT,
                      &l.DP_SEC_CNTL, &l.DP_STEER_FIFO, &l.DP_VID_M, &l.DP_VID_N, &l.DP_VID_STREAM_CNTL,
                      &l.DP_VID_TIMING, &l.DP_SEC_AUD_N, &l.DP_SEC_TIMESTAMP, &l.HDMI_CONTROL, &l.HDMI_GC,
                      &l.HDMI_GENERIC_PACKET_CONTROL0, &l.HDMI_GENERIC_PACKET_CONTROL1, &l.HDMI_INFOFRAME_CONTROL0,
                      &l.HDMI_INFOFRAME_CONTROL1, &l.HDMI_VBI_PACKET_CONTROL, &l.HDMI_AUDIO_PACKET_CONTROL,
                      &l.HDMI_ACR_PACKET_CONTROL, &l.HDMI_ACR_32_0, &l.HDMI_ACR_32_1, &l.HDMI_ACR_44_0,
                      &l.HDMI_ACR_44_1, &l.HDMI_ACR_48_0, &l.HDMI_ACR_48_1, &l.TMDS_CNTL};
  for (uint32_t* r : regs) *r = dce12_moved(*r);
  l.TMDS_CNTL = 0;   // the TMDS fields live in the front-end control
  l.dig_offsets = DCE12_DIG_OFFSETS;
  l.num_dig = 7;
  return l;
}
inline constexpr layout kDce12 = dce12_layout();

// --- Fields {shift, mask} -----------------------------------------------------------
struct field {
  uint8_t shift;
  uint32_t mask;
};
inline constexpr field mk(uint8_t shift, uint32_t width) {
  return {shift, static_cast<uint32_t>(((1ull << width) - 1) << shift)};
}

// Formatter.
inline constexpr field AFMT_AUDIO_CLOCK_EN = mk(0, 1);            // AFMT_CNTL
inline constexpr field AFMT_AVI_INFO_VERSION = mk(24, 8);         // AVI info word 3
inline constexpr field AFMT_GENERIC_HB0 = mk(0, 8);
inline constexpr field AFMT_GENERIC_HB1 = mk(8, 8);
inline constexpr field AFMT_GENERIC_HB2 = mk(16, 8);
inline constexpr field AFMT_GENERIC_HB3 = mk(24, 8);
inline constexpr field AFMT_AUDIO_INFO_UPDATE = mk(7, 1);         // infoframe control 0
inline constexpr field AFMT_GENERIC0_UPDATE = mk(2, 1);           // VBI packet control
inline constexpr field AFMT_GENERIC2_UPDATE = mk(3, 1);
inline constexpr field AFMT_GENERIC_INDEX = mk(28, 3);
inline constexpr field AFMT_AUDIO_SAMPLE_SEND = mk(0, 1);         // audio packet control
inline constexpr field AFMT_60958_CS_UPDATE = mk(26, 1);
inline constexpr field AFMT_AUDIO_LAYOUT_OVRD = mk(0, 1);         // audio packet control 2
inline constexpr field AFMT_AUDIO_CHANNEL_ENABLE = mk(8, 8);
inline constexpr field AFMT_60958_OSF_OVRD = mk(28, 1);
inline constexpr field AFMT_AUDIO_SRC_SELECT = mk(0, 3);
inline constexpr field AFMT_60958_CS_CHANNEL_NUMBER_L = mk(20, 4);   // 60958 0
inline constexpr field AFMT_60958_CS_CLOCK_ACCURACY = mk(28, 2);
inline constexpr field AFMT_60958_CS_CHANNEL_NUMBER_R = mk(20, 4);   // 60958 1
inline constexpr field AFMT_60958_CS_CHANNEL_NUMBER_2 = mk(0, 4);    // 60958 2, then 3 to 7
inline constexpr field AFMT_60958_CS_CHANNEL_NUMBER_3 = mk(4, 4);
inline constexpr field AFMT_60958_CS_CHANNEL_NUMBER_4 = mk(8, 4);
inline constexpr field AFMT_60958_CS_CHANNEL_NUMBER_5 = mk(12, 4);
inline constexpr field AFMT_60958_CS_CHANNEL_NUMBER_6 = mk(16, 4);
inline constexpr field AFMT_60958_CS_CHANNEL_NUMBER_7 = mk(20, 4);
// Front end (the TMDS pair: in TMDS_CNTL where it exists, same places).
inline constexpr field DIG_SOURCE_SELECT = mk(0, 3);
inline constexpr field DIG_STEREOSYNC_SELECT = mk(4, 3);
inline constexpr field DIG_STEREOSYNC_GATE_EN = mk(8, 1);
inline constexpr field DIG_START = mk(10, 1);
inline constexpr field TMDS_PIXEL_ENCODING = mk(16, 2);
inline constexpr field TMDS_COLOR_FORMAT = mk(24, 2);
// DisplayPort stream.
inline constexpr field DP_MSE_RATE_X = mk(26, 6);
inline constexpr field DP_MSE_RATE_Y = mk(0, 26);
inline constexpr field DP_MSE_RATE_UPDATE_PENDING = mk(0, 1);
inline constexpr field DP_PIXEL_ENCODING = mk(0, 3);
inline constexpr field DP_DYN_RANGE = mk(8, 1);
inline constexpr field DP_YCBCR_RANGE = mk(16, 1);
inline constexpr field DP_COMPONENT_DEPTH = mk(24, 3);
inline constexpr field DP_SEC_STREAM_ENABLE = mk(0, 1);   // the secondary-stream master
inline constexpr field DP_SEC_ASP_ENABLE = mk(4, 1);
inline constexpr field DP_SEC_ATP_ENABLE = mk(8, 1);
inline constexpr field DP_SEC_AIP_ENABLE = mk(12, 1);
inline constexpr field DP_SEC_ACM_ENABLE = mk(16, 1);
inline constexpr field DP_SEC_GSP0_ENABLE = mk(20, 1);
inline constexpr field DP_SEC_GSP1_ENABLE = mk(21, 1);
inline constexpr field DP_SEC_GSP2_ENABLE = mk(22, 1);
inline constexpr field DP_SEC_GSP3_ENABLE = mk(23, 1);
inline constexpr field DP_SEC_AVI_ENABLE = mk(24, 1);
inline constexpr field DP_SEC_MPG_ENABLE = mk(28, 1);
inline constexpr field DP_STEER_FIFO_RESET = mk(0, 1);
inline constexpr field DP_VID_M = mk(0, 24);
inline constexpr field DP_VID_N = mk(0, 24);
inline constexpr field DP_VID_STREAM_ENABLE = mk(0, 1);
inline constexpr field DP_VID_STREAM_DIS_DEFER = mk(8, 2);
inline constexpr field DP_VID_STREAM_STATUS = mk(16, 1);   // read only
inline constexpr field DP_VID_M_N_GEN_EN = mk(8, 1);
inline constexpr field DP_VID_M_DOUBLE_VALUE_EN = mk(24, 1);   // DCE 11.2 and 12.0
inline constexpr field DP_SEC_AUD_N = mk(0, 24);
inline constexpr field DP_SEC_TIMESTAMP_MODE = mk(0, 2);
// HDMI.
inline constexpr field HDMI_KEEPOUT_MODE = mk(0, 1);
inline constexpr field HDMI_DATA_SCRAMBLE_EN = mk(1, 1);     // DCE 11.0 and later
inline constexpr field HDMI_PACKET_GEN_VERSION = mk(4, 1);
inline constexpr field HDMI_CLOCK_CHANNEL_RATE = mk(9, 1);   // DCE 11.0 and later
inline constexpr field HDMI_DEEP_COLOR_ENABLE = mk(24, 1);
inline constexpr field HDMI_DEEP_COLOR_DEPTH = mk(28, 2);
inline constexpr field HDMI_GC_AVMUTE = mk(0, 1);
// Generic packet controls: the first packet of a pair, then the second.
inline constexpr field HDMI_GENERIC0_SEND = mk(0, 1);
inline constexpr field HDMI_GENERIC0_CONT = mk(1, 1);
inline constexpr field HDMI_GENERIC1_SEND = mk(4, 1);
inline constexpr field HDMI_GENERIC1_CONT = mk(5, 1);
inline constexpr field HDMI_GENERIC0_LINE = mk(16, 6);
inline constexpr field HDMI_GENERIC1_LINE = mk(24, 6);
inline constexpr field HDMI_AVI_INFO_SEND = mk(0, 1);        // infoframe control 0
inline constexpr field HDMI_AVI_INFO_CONT = mk(1, 1);
inline constexpr field HDMI_AUDIO_INFO_SEND = mk(4, 1);
inline constexpr field HDMI_AVI_INFO_LINE = mk(0, 6);        // infoframe control 1
inline constexpr field HDMI_AUDIO_INFO_LINE = mk(8, 6);
inline constexpr field HDMI_NULL_SEND = mk(0, 1);            // VBI packet control
inline constexpr field HDMI_GC_SEND = mk(4, 1);
inline constexpr field HDMI_GC_CONT = mk(5, 1);
inline constexpr field HDMI_AUDIO_DELAY_EN = mk(4, 2);
inline constexpr field HDMI_AUDIO_PACKETS_PER_LINE = mk(16, 5);
inline constexpr field HDMI_ACR_SOURCE = mk(8, 1);
inline constexpr field HDMI_ACR_AUTO_SEND = mk(12, 1);
inline constexpr field HDMI_ACR_AUDIO_PRIORITY = mk(31, 1);
inline constexpr field HDMI_ACR_CTS = mk(12, 20);            // ACR x_0
inline constexpr field HDMI_ACR_N = mk(0, 20);               // ACR x_1

}  // namespace orv::regs::dce_senc
