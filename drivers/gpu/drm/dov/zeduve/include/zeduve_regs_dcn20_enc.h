// Registers of the DCN digital encoders, shared by the driver and the
// machine model: the DIG blocks (front end, back end, DP link and stream
// layer, HDMI packet machinery and audio formatter of one engine), the AUX
// channels' PHY set-up registers and the hot-plug control registers.
//
// They sit in segment 2 of the display engine's base-table row (DCE_HWIP):
// DIG k at relative 0x3000 + 0x100 k (k = 0 to 5), AUX channel k at
// 0x3600 + 0x10 k, and the hot-plug control register of line k beside the
// hot-plug interrupt registers (0x24C2 + 8 k).  A DIG block holds both
// encoders' registers: the stream encoder of engine k and the link encoder
// of transmitter k share its DP video-stream and secondary-stream control.
// Each list row is X(register, relative offset) or Y(register, field,
// shift, mask); the lists generate the constants here and the driver's
// register records, so driver and model cannot disagree on a number.
//
// The DCN 1.0 encoders use the same block layout (their pool passes its own
// segment base); the roles one generation lacks are left 0 in its records
// (see the *_ONLY lists).
#pragma once

#include <stdint.h>

namespace orv::regs::dcn20 {

// Generates the offsets, shifts and masks of the encoder, AUX and hot-plug registers from lists,
// and supplies three functions that add the segment base, the block base and the instance step. A
// register is reached by taking a relative offset with the DIG or AUX prefix and passing it to
// dig_reg or aux_reg; hot-plug lines have a single register each and need only the line number.
// Separate lists name the registers that belong to one generation, for code that fills the
// register records. Everything is resolved at compile time and no state is kept. The closing
// assertions check that the blocks do not run into each other.
inline constexpr uint32_t DIG_BASE = 0x3000, DIG_STRIDE = 0x100, DIG_COUNT = 6;
// Each channel has a slot of sixteen offsets, of which the list uses the first four. Channel 5,
// the last one, therefore takes 0x3650 to 0x3653, and the whole range ends before 0x3660. The base
// is also the first offset after the DIG blocks, so it cannot move down, and DIG_COUNT or
// DIG_STRIDE cannot grow, without changing the other.
inline constexpr uint32_t AUX_BASE = 0x3600, AUX_STRIDE = 0x010, AUX_COUNT = 6;
inline constexpr uint32_t HPD_CONTROL_BASE = 0x24C2, HPD_CONTROL_STRIDE = 0x008, HPD_COUNT = 6;

// --- DIG block, per engine / transmitter -------------------------------------------------------
// 0x00-0x4F: front end and stream layer (stream encoder); 0x80-0x9F: back
// end, DP link layer and PHY (link encoder).
#define ORV_DCN20_DIG_REGS(X)                \
  X(DIG_FE_CNTL, 0x00)                       \
  X(DIG_FE_STATUS, 0x01)                     \
  X(AFMT_CNTL, 0x02)                         \
  X(AFMT_VBI_PACKET_CONTROL, 0x03)           \
  X(AFMT_VBI_PACKET_CONTROL1, 0x04)          \
  X(AFMT_GENERIC_HDR, 0x05)                  \
  X(AFMT_GENERIC_0, 0x06)                    \
  X(AFMT_GENERIC_1, 0x07)                    \
  X(AFMT_GENERIC_2, 0x08)                    \
  X(AFMT_GENERIC_3, 0x09)                    \
  X(AFMT_GENERIC_4, 0x0A)                    \
  X(AFMT_GENERIC_5, 0x0B)                    \
  X(AFMT_GENERIC_6, 0x0C)                    \
  X(AFMT_GENERIC_7, 0x0D)                    \
  X(AFMT_INFOFRAME_CONTROL0, 0x0E)           \
  X(AFMT_AUDIO_PACKET_CONTROL, 0x0F)         \
  X(AFMT_AUDIO_PACKET_CONTROL2, 0x10)        \
  X(AFMT_AUDIO_SRC_CONTROL, 0x11)            \
  X(AFMT_60958_0, 0x12)                      \
  X(AFMT_60958_1, 0x13)                      \
  X(AFMT_60958_2, 0x14)                      \
  X(HDMI_CONTROL, 0x15)                      \
  X(HDMI_DB_CONTROL, 0x16)                   \
  X(HDMI_VBI_PACKET_CONTROL, 0x17)           \
  X(HDMI_INFOFRAME_CONTROL0, 0x18)           \
  X(HDMI_INFOFRAME_CONTROL1, 0x19)           \
  X(HDMI_GC, 0x1A)                           \
  X(HDMI_AUDIO_PACKET_CONTROL, 0x1B)         \
  X(HDMI_ACR_PACKET_CONTROL, 0x1C)           \
  X(HDMI_ACR_32_0, 0x1D)                     \
  X(HDMI_ACR_32_1, 0x1E)                     \
  X(HDMI_ACR_44_0, 0x1F)                     \
  X(HDMI_ACR_44_1, 0x20)                     \
  X(HDMI_ACR_48_0, 0x21)                     \
  X(HDMI_ACR_48_1, 0x22)                     \
  X(HDMI_GENERIC_PACKET_CONTROL0, 0x23)      \
  X(HDMI_GENERIC_PACKET_CONTROL1, 0x24)      \
  X(HDMI_GENERIC_PACKET_CONTROL2, 0x25)      \
  X(HDMI_GENERIC_PACKET_CONTROL3, 0x26)      \
  X(HDMI_GENERIC_PACKET_LINES1, 0x27)        \
  X(HDMI_GENERIC_PACKET_LINES2, 0x28)        \
  X(HDMI_GENERIC_PACKET_LINES3, 0x29)        \
  X(HDMI_GENERIC_PACKET_LINES4, 0x2A)        \
  X(HDMI_METADATA_PACKET_CONTROL, 0x2B)      \
  X(DME_CONTROL, 0x2C)                       \
  X(DP_PIXEL_FORMAT, 0x30)                   \
  X(DP_MSA_COLORIMETRY, 0x31)                \
  X(DP_MSA_MISC, 0x32)                       \
  X(DP_MSA_TIMING_PARAM1, 0x33)              \
  X(DP_MSA_TIMING_PARAM2, 0x34)              \
  X(DP_MSA_TIMING_PARAM3, 0x35)              \
  X(DP_MSA_TIMING_PARAM4, 0x36)              \
  X(DP_MSA_VBID_MISC, 0x37)                  \
  X(DP_VID_TIMING, 0x38)                     \
  X(DP_VID_N, 0x39)                          \
  X(DP_VID_M, 0x3A)                          \
  X(DP_VID_STREAM_CNTL, 0x3B)                \
  X(DP_STEER_FIFO, 0x3C)                     \
  X(DP_MSE_RATE_CNTL, 0x3D)                  \
  X(DP_MSE_RATE_UPDATE, 0x3E)                \
  X(DP_SEC_CNTL, 0x3F)                       \
  X(DP_SEC_CNTL2, 0x40)                      \
  X(DP_SEC_GSP7_LINE, 0x41)                  \
  X(DP_SEC_AUD_N, 0x42)                      \
  X(DP_SEC_TIMESTAMP, 0x43)                  \
  X(DP_SEC_FRAMING4, 0x44)                   \
  X(DP_SEC_METADATA_TRANSMISSION, 0x45)      \
  X(DP_DSC_CNTL, 0x46)                       \
  X(DP_DSC_BYTES_PER_PIXEL, 0x47)            \
  X(DIG_BE_CNTL, 0x80)                       \
  X(DIG_BE_EN_CNTL, 0x81)                    \
  X(DIG_CLOCK_PATTERN, 0x82)                 \
  X(DP_CONFIG, 0x83)                         \
  X(DP_DPHY_CNTL, 0x84)                      \
  X(DP_DPHY_INTERNAL_CTRL, 0x85)             \
  X(DP_DPHY_PRBS_CNTL, 0x86)                 \
  X(DP_DPHY_SCRAM_CNTL, 0x87)                \
  X(DP_DPHY_SYM0, 0x88)                      \
  X(DP_DPHY_SYM1, 0x89)                      \
  X(DP_DPHY_SYM2, 0x8A)                      \
  X(DP_DPHY_TRAINING_PATTERN_SEL, 0x8B)      \
  X(DP_LINK_CNTL, 0x8C)                      \
  X(DP_LINK_FRAMING_CNTL, 0x8D)              \
  X(DP_MSE_SAT0, 0x8E)                       \
  X(DP_MSE_SAT1, 0x8F)                       \
  X(DP_MSE_SAT2, 0x90)                       \
  X(DP_MSE_SAT_UPDATE, 0x91)                 \
  X(DP_DPHY_FAST_TRAINING, 0x92)             \
  X(DP_DPHY_BS_SR_SWAP_CNTL, 0x93)           \
  X(DP_DPHY_HBR2_PATTERN_CONTROL, 0x94)      \
  X(DP_SEC_CNTL1, 0x95)                      \
  X(TMDS_CTL_BITS, 0x96)                     \
  X(PHY_USBC_CNTL, 0x97)

#define ORV_DCN20_DIG_FIELDS(Y)                                                        \
  Y(DIG_FE_CNTL, DIG_SOURCE_SELECT, 0, 0x00000007)                                     \
  Y(DIG_FE_CNTL, DIG_STEREOSYNC_SELECT, 4, 0x00000070)                                 \
  Y(DIG_FE_CNTL, DIG_STEREOSYNC_GATE_EN, 8, 0x00000100)                                \
  Y(DIG_FE_CNTL, DIG_START, 10, 0x00000400)                                            \
  Y(DIG_FE_CNTL, DIG_FE_METADATA_MODE, 18, 0x00040000)                                 \
  Y(DIG_FE_CNTL, TMDS_PIXEL_ENCODING, 28, 0x10000000)                                  \
  Y(DIG_FE_CNTL, TMDS_COLOR_FORMAT, 30, 0xC0000000)                                    \
  Y(DIG_FE_STATUS, DIG_FE_STATUS_LEVEL, 10, 0x0000FC00)                                \
  Y(AFMT_CNTL, AFMT_AUDIO_CLOCK_EN, 0, 0x00000001)                                     \
  Y(AFMT_VBI_PACKET_CONTROL, AFMT_GENERIC_LOCK_STATUS, 16, 0x00010000)                 \
  Y(AFMT_VBI_PACKET_CONTROL, AFMT_GENERIC_CONFLICT_CLR, 17, 0x00020000)                \
  Y(AFMT_VBI_PACKET_CONTROL, AFMT_GENERIC_INDEX, 28, 0xF0000000)                       \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC0_FRAME_UPDATE, 2, 0x00000004)               \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC1_FRAME_UPDATE, 6, 0x00000040)               \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC2_FRAME_UPDATE, 10, 0x00000400)              \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC3_FRAME_UPDATE, 14, 0x00004000)              \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC4_FRAME_UPDATE, 18, 0x00040000)              \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC5_FRAME_UPDATE, 22, 0x00400000)              \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC6_FRAME_UPDATE, 26, 0x04000000)              \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC7_FRAME_UPDATE, 30, 0x40000000)              \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC4_IMMEDIATE_UPDATE, 18, 0x00040000)          \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC4_IMMEDIATE_UPDATE_PENDING, 19, 0x00080000)  \
  Y(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC7_PPS_UPDATE, 28, 0x10000000)                \
  Y(AFMT_GENERIC_HDR, AFMT_GENERIC_HB0, 0, 0x000000FF)                                 \
  Y(AFMT_GENERIC_HDR, AFMT_GENERIC_HB1, 8, 0x0000FF00)                                 \
  Y(AFMT_GENERIC_HDR, AFMT_GENERIC_HB2, 16, 0x00FF0000)                                \
  Y(AFMT_GENERIC_HDR, AFMT_GENERIC_HB3, 24, 0xFF000000)                                \
  Y(AFMT_INFOFRAME_CONTROL0, AFMT_AUDIO_INFO_UPDATE, 7, 0x00000080)                    \
  Y(AFMT_AUDIO_PACKET_CONTROL, AFMT_AUDIO_SAMPLE_SEND, 0, 0x00000001)                  \
  Y(AFMT_AUDIO_PACKET_CONTROL, AFMT_60958_CS_UPDATE, 26, 0x04000000)                   \
  Y(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_LAYOUT_OVRD, 0, 0x00000001)                 \
  Y(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_CHANNEL_ENABLE, 8, 0x0000FF00)              \
  Y(AFMT_AUDIO_PACKET_CONTROL2, AFMT_60958_OSF_OVRD, 28, 0x10000000)                   \
  Y(AFMT_AUDIO_SRC_CONTROL, AFMT_AUDIO_SRC_SELECT, 0, 0x00000007)                      \
  Y(AFMT_60958_0, AFMT_60958_CS_CHANNEL_NUMBER_L, 20, 0x00F00000)                      \
  Y(AFMT_60958_0, AFMT_60958_CS_CLOCK_ACCURACY, 28, 0x30000000)                        \
  Y(AFMT_60958_1, AFMT_60958_CS_CHANNEL_NUMBER_R, 20, 0x00F00000)                      \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_2, 0, 0x0000000F)                       \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_3, 4, 0x000000F0)                       \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_4, 8, 0x00000F00)                       \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_5, 12, 0x0000F000)                      \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_6, 16, 0x000F0000)                      \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_7, 20, 0x00F00000)                      \
  Y(HDMI_CONTROL, HDMI_KEEPOUT_MODE, 0, 0x00000001)                                    \
  Y(HDMI_CONTROL, HDMI_DATA_SCRAMBLE_EN, 1, 0x00000002)                                \
  Y(HDMI_CONTROL, HDMI_CLOCK_CHANNEL_RATE, 2, 0x00000004)                              \
  Y(HDMI_CONTROL, HDMI_NO_EXTRA_NULL_PACKET_FILLED, 3, 0x00000008)                     \
  Y(HDMI_CONTROL, HDMI_PACKET_GEN_VERSION, 4, 0x00000010)                              \
  Y(HDMI_CONTROL, HDMI_DEEP_COLOR_ENABLE, 24, 0x01000000)                              \
  Y(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 28, 0x30000000)                               \
  Y(HDMI_DB_CONTROL, HDMI_DB_DISABLE, 12, 0x00001000)                                  \
  Y(HDMI_VBI_PACKET_CONTROL, HDMI_NULL_SEND, 0, 0x00000001)                            \
  Y(HDMI_VBI_PACKET_CONTROL, HDMI_GC_SEND, 4, 0x00000010)                              \
  Y(HDMI_VBI_PACKET_CONTROL, HDMI_GC_CONT, 5, 0x00000020)                              \
  Y(HDMI_INFOFRAME_CONTROL0, HDMI_AUDIO_INFO_SEND, 4, 0x00000010)                      \
  Y(HDMI_INFOFRAME_CONTROL1, HDMI_AUDIO_INFO_LINE, 8, 0x00003F00)                      \
  Y(HDMI_GC, HDMI_GC_AVMUTE, 0, 0x00000001)                                            \
  Y(HDMI_AUDIO_PACKET_CONTROL, HDMI_AUDIO_DELAY_EN, 4, 0x00000030)                     \
  Y(HDMI_ACR_PACKET_CONTROL, HDMI_ACR_SOURCE, 8, 0x00000100)                           \
  Y(HDMI_ACR_PACKET_CONTROL, HDMI_ACR_AUTO_SEND, 12, 0x00001000)                       \
  Y(HDMI_ACR_PACKET_CONTROL, HDMI_ACR_AUDIO_PRIORITY, 31, 0x80000000)                  \
  Y(HDMI_ACR_32_0, HDMI_ACR_CTS_32, 12, 0xFFFFF000)                                    \
  Y(HDMI_ACR_32_1, HDMI_ACR_N_32, 0, 0x000FFFFF)                                       \
  Y(HDMI_ACR_44_0, HDMI_ACR_CTS_44, 12, 0xFFFFF000)                                    \
  Y(HDMI_ACR_44_1, HDMI_ACR_N_44, 0, 0x000FFFFF)                                       \
  Y(HDMI_ACR_48_0, HDMI_ACR_CTS_48, 12, 0xFFFFF000)                                    \
  Y(HDMI_ACR_48_1, HDMI_ACR_N_48, 0, 0x000FFFFF)                                       \
  /* DCN 1.0: one register per packet pair, the same fields in each */                 \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC0_CONT, 0, 0x00000001)                   \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC0_SEND, 1, 0x00000002)                   \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC0_LINE, 16, 0x003F0000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC1_CONT, 4, 0x00000010)                   \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC1_SEND, 5, 0x00000020)                   \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC1_LINE, 24, 0x3F000000)                  \
  /* DCN 2.0: control 0 holds the enables of all eight packets */                      \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC2_CONT, 8, 0x00000100)                   \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC2_SEND, 9, 0x00000200)                   \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC3_CONT, 12, 0x00001000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC3_SEND, 13, 0x00002000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC4_CONT, 16, 0x00010000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC4_SEND, 17, 0x00020000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC5_CONT, 20, 0x00100000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC5_SEND, 21, 0x00200000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC6_CONT, 24, 0x01000000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC6_SEND, 25, 0x02000000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC7_CONT, 28, 0x10000000)                  \
  Y(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC7_SEND, 29, 0x20000000)                  \
  Y(HDMI_GENERIC_PACKET_LINES1, HDMI_GENERIC_EVEN_LINE, 0, 0x0000FFFF)                 \
  Y(HDMI_GENERIC_PACKET_LINES1, HDMI_GENERIC_ODD_LINE, 16, 0xFFFF0000)                 \
  Y(HDMI_METADATA_PACKET_CONTROL, HDMI_METADATA_PACKET_ENABLE, 0, 0x00000001)          \
  Y(HDMI_METADATA_PACKET_CONTROL, HDMI_METADATA_PACKET_TYPE, 4, 0x00000010)            \
  Y(HDMI_METADATA_PACKET_CONTROL, HDMI_METADATA_PACKET_LINE, 16, 0xFFFF0000)           \
  Y(DME_CONTROL, METADATA_HUBP_REQUESTOR_ID, 0, 0x00000007)                            \
  Y(DME_CONTROL, METADATA_ENGINE_EN, 4, 0x00000010)                                    \
  Y(DME_CONTROL, METADATA_STREAM_TYPE, 8, 0x00000100)                                  \
  Y(DP_PIXEL_FORMAT, DP_PIXEL_ENCODING, 0, 0x00000007)                                 \
  Y(DP_PIXEL_FORMAT, DP_COMPONENT_DEPTH, 24, 0x07000000)                               \
  Y(DP_PIXEL_FORMAT, DP_PIXEL_COMBINE, 28, 0x30000000)                                 \
  Y(DP_MSA_COLORIMETRY, DP_MSA_MISC0, 24, 0xFF000000)                                  \
  Y(DP_MSA_TIMING_PARAM1, DP_MSA_VTOTAL, 0, 0x0000FFFF)                                \
  Y(DP_MSA_TIMING_PARAM1, DP_MSA_HTOTAL, 16, 0xFFFF0000)                               \
  Y(DP_MSA_TIMING_PARAM2, DP_MSA_VSTART, 0, 0x0000FFFF)                                \
  Y(DP_MSA_TIMING_PARAM2, DP_MSA_HSTART, 16, 0xFFFF0000)                               \
  Y(DP_MSA_TIMING_PARAM3, DP_MSA_VSYNCWIDTH, 0, 0x00007FFF)                            \
  Y(DP_MSA_TIMING_PARAM3, DP_MSA_VSYNCPOLARITY, 15, 0x00008000)                        \
  Y(DP_MSA_TIMING_PARAM3, DP_MSA_HSYNCWIDTH, 16, 0x7FFF0000)                           \
  Y(DP_MSA_TIMING_PARAM3, DP_MSA_HSYNCPOLARITY, 31, 0x80000000)                        \
  Y(DP_MSA_TIMING_PARAM4, DP_MSA_VHEIGHT, 0, 0x0000FFFF)                               \
  Y(DP_MSA_TIMING_PARAM4, DP_MSA_HWIDTH, 16, 0xFFFF0000)                               \
  Y(DP_MSA_VBID_MISC, VBID6_LINE_REFERENCE, 15, 0x00008000)                            \
  Y(DP_MSA_VBID_MISC, VBID6_LINE_NUM, 16, 0xFFFF0000)                                  \
  Y(DP_VID_TIMING, DP_VID_M_N_GEN_EN, 8, 0x00000100)                                   \
  Y(DP_VID_TIMING, DP_VID_N_MUL, 10, 0x00000C00)                                       \
  Y(DP_VID_N, DP_VID_N, 0, 0x00FFFFFF)                                                 \
  Y(DP_VID_M, DP_VID_M, 0, 0x00FFFFFF)                                                 \
  Y(DP_VID_STREAM_CNTL, DP_VID_STREAM_ENABLE, 0, 0x00000001)                           \
  Y(DP_VID_STREAM_CNTL, DP_VID_STREAM_DIS_DEFER, 8, 0x00000300)                        \
  Y(DP_VID_STREAM_CNTL, DP_VID_STREAM_STATUS, 16, 0x00010000)                          \
  Y(DP_STEER_FIFO, DP_STEER_FIFO_RESET, 0, 0x00000001)                                 \
  Y(DP_MSE_RATE_CNTL, DP_MSE_RATE_Y, 0, 0x03FFFFFF)                                    \
  Y(DP_MSE_RATE_CNTL, DP_MSE_RATE_X, 26, 0xFC000000)                                   \
  Y(DP_MSE_RATE_UPDATE, DP_MSE_RATE_UPDATE_PENDING, 0, 0x00000001)                     \
  Y(DP_SEC_CNTL, SEC_STREAM_ENABLE, 0, 0x00000001)                                     \
  Y(DP_SEC_CNTL, SEC_ASP_ENABLE, 4, 0x00000010)                                        \
  Y(DP_SEC_CNTL, SEC_ATP_ENABLE, 8, 0x00000100)                                        \
  Y(DP_SEC_CNTL, SEC_AIP_ENABLE, 12, 0x00001000)                                       \
  Y(DP_SEC_CNTL, SEC_ACM_ENABLE, 16, 0x00010000)                                       \
  Y(DP_SEC_CNTL, SEC_GSP0_ENABLE, 20, 0x00100000)                                      \
  Y(DP_SEC_CNTL, SEC_GSP1_ENABLE, 21, 0x00200000)                                      \
  Y(DP_SEC_CNTL, SEC_GSP2_ENABLE, 22, 0x00400000)                                      \
  Y(DP_SEC_CNTL, SEC_GSP3_ENABLE, 23, 0x00800000)                                      \
  Y(DP_SEC_CNTL, SEC_GSP4_ENABLE, 24, 0x01000000)                                      \
  Y(DP_SEC_CNTL, SEC_GSP5_ENABLE, 25, 0x02000000)                                      \
  Y(DP_SEC_CNTL, SEC_GSP6_ENABLE, 26, 0x04000000)                                      \
  Y(DP_SEC_CNTL, SEC_GSP7_ENABLE, 27, 0x08000000)                                      \
  Y(DP_SEC_CNTL, SEC_MPG_ENABLE, 28, 0x10000000)                                       \
  Y(DP_SEC_CNTL2, SEC_GSP4_SEND, 12, 0x00001000)                                       \
  Y(DP_SEC_CNTL2, SEC_GSP4_SEND_PENDING, 13, 0x00002000)                               \
  Y(DP_SEC_CNTL2, SEC_GSP4_SEND_ANY_LINE, 15, 0x00008000)                              \
  Y(DP_SEC_CNTL2, SEC_GSP7_PPS, 28, 0x10000000)                                        \
  Y(DP_SEC_GSP7_LINE, SEC_GSP7_LINE_NUM, 0, 0x0000FFFF)                                \
  Y(DP_SEC_AUD_N, DP_SEC_AUD_N, 0, 0x00FFFFFF)                                         \
  Y(DP_SEC_TIMESTAMP, DP_SEC_TIMESTAMP_MODE, 0, 0x00000001)                            \
  Y(DP_SEC_FRAMING4, DP_SST_SDP_SPLITTING, 0, 0x00000001)                              \
  Y(DP_SEC_METADATA_TRANSMISSION, DP_SEC_METADATA_PACKET_ENABLE, 0, 0x00000001)        \
  Y(DP_SEC_METADATA_TRANSMISSION, DP_SEC_METADATA_PACKET_LINE_REFERENCE, 1, 0x00000002) \
  Y(DP_SEC_METADATA_TRANSMISSION, DP_SEC_METADATA_PACKET_LINE, 16, 0xFFFF0000)         \
  Y(DP_DSC_CNTL, DSC_MODE, 0, 0x00000003)                                              \
  Y(DP_DSC_CNTL, DSC_SLICE_WIDTH, 16, 0x1FFF0000)                                      \
  Y(DP_DSC_BYTES_PER_PIXEL, DSC_BYTES_PER_PIXEL, 0, 0x7FFFFFFF)                        \
  Y(DIG_BE_CNTL, DIG_FE_SOURCE_SELECT, 8, 0x00007F00)                                  \
  Y(DIG_BE_CNTL, DIG_MODE, 16, 0x00070000)                                             \
  Y(DIG_BE_CNTL, DIG_HPD_SELECT, 28, 0x70000000)                                       \
  Y(DIG_BE_EN_CNTL, DIG_ENABLE, 0, 0x00000001)                                         \
  Y(DIG_CLOCK_PATTERN, DIG_CLOCK_PATTERN, 0, 0x000003FF)                               \
  Y(DP_CONFIG, DP_UDI_LANES, 0, 0x00000003)                                            \
  Y(DP_DPHY_CNTL, DPHY_ATEST_SEL_LANE0, 0, 0x00000001)                                 \
  Y(DP_DPHY_CNTL, DPHY_ATEST_SEL_LANE1, 1, 0x00000002)                                 \
  Y(DP_DPHY_CNTL, DPHY_ATEST_SEL_LANE2, 2, 0x00000004)                                 \
  Y(DP_DPHY_CNTL, DPHY_ATEST_SEL_LANE3, 3, 0x00000008)                                 \
  Y(DP_DPHY_CNTL, DPHY_FEC_EN, 4, 0x00000010)                                          \
  Y(DP_DPHY_CNTL, DPHY_FEC_READY_SHADOW, 5, 0x00000020)                                \
  Y(DP_DPHY_CNTL, DPHY_FEC_ACTIVE_STATUS, 6, 0x00000040)                               \
  Y(DP_DPHY_CNTL, DPHY_BYPASS, 16, 0x00010000)                                         \
  Y(DP_DPHY_PRBS_CNTL, DPHY_PRBS_EN, 0, 0x00000001)                                    \
  Y(DP_DPHY_PRBS_CNTL, DPHY_PRBS_SEL, 4, 0x00000030)                                   \
  Y(DP_DPHY_SCRAM_CNTL, DPHY_SCRAMBLER_ADVANCE, 4, 0x00000010)                         \
  Y(DP_DPHY_SCRAM_CNTL, DPHY_SCRAMBLER_BS_COUNT, 8, 0x0003FF00)                        \
  Y(DP_DPHY_SYM0, DPHY_SYM1, 0, 0x000003FF)                                            \
  Y(DP_DPHY_SYM0, DPHY_SYM2, 10, 0x000FFC00)                                           \
  Y(DP_DPHY_SYM0, DPHY_SYM3, 20, 0x3FF00000)                                           \
  Y(DP_DPHY_SYM1, DPHY_SYM4, 0, 0x000003FF)                                            \
  Y(DP_DPHY_SYM1, DPHY_SYM5, 10, 0x000FFC00)                                           \
  Y(DP_DPHY_SYM1, DPHY_SYM6, 20, 0x3FF00000)                                           \
  Y(DP_DPHY_SYM2, DPHY_SYM7, 0, 0x000003FF)                                            \
  Y(DP_DPHY_SYM2, DPHY_SYM8, 10, 0x000FFC00)                                           \
  Y(DP_DPHY_TRAINING_PATTERN_SEL, DPHY_TRAINING_PATTERN_SEL, 0, 0x00000003)            \
  Y(DP_LINK_CNTL, DP_LINK_TRAINING_COMPLETE, 4, 0x00000010)                            \
  Y(DP_LINK_FRAMING_CNTL, DP_IDLE_BS_INTERVAL, 0, 0x0003FFFF)                          \
  Y(DP_LINK_FRAMING_CNTL, DP_VBID_DISABLE, 24, 0x01000000)                             \
  Y(DP_LINK_FRAMING_CNTL, DP_VID_ENHANCED_FRAME_MODE, 28, 0x10000000)                  \
  Y(DP_MSE_SAT0, DP_MSE_SAT_SRC0, 0, 0x00000007)                                       \
  Y(DP_MSE_SAT0, DP_MSE_SAT_SLOT_COUNT0, 8, 0x00003F00)                                \
  Y(DP_MSE_SAT0, DP_MSE_SAT_SRC1, 16, 0x00070000)                                      \
  Y(DP_MSE_SAT0, DP_MSE_SAT_SLOT_COUNT1, 24, 0x3F000000)                               \
  Y(DP_MSE_SAT_UPDATE, DP_MSE_SAT_UPDATE, 0, 0x00000003)                               \
  Y(DP_MSE_SAT_UPDATE, DP_MSE_16_MTP_KEEPOUT, 8, 0x00000100)                           \
  Y(DP_DPHY_FAST_TRAINING, DPHY_RX_FAST_TRAINING_CAPABLE, 0, 0x00000001)               \
  Y(DP_DPHY_BS_SR_SWAP_CNTL, DPHY_LOAD_BS_COUNT, 0, 0x000003FF)                        \
  Y(DP_DPHY_HBR2_PATTERN_CONTROL, DP_DPHY_HBR2_PATTERN_CONTROL, 0, 0x00000007)         \
  Y(DP_SEC_CNTL1, DP_SEC_GSP0_PRIORITY, 4, 0x00000010)                                 \
  Y(DP_SEC_CNTL1, DP_SEC_GSP0_LINE_NUM, 16, 0xFFFF0000)                                \
  Y(TMDS_CTL_BITS, TMDS_CTL0, 0, 0x00000001)                                           \
  Y(PHY_USBC_CNTL, PHY_DPALT_DP4, 16, 0x00010000)                                      \
  Y(PHY_USBC_CNTL, PHY_DPALT_DISABLE, 17, 0x00020000)

// Roles one generation does not have: their record entries stay 0.
#define ORV_DCN10_ONLY_SE_REGS(X)  \
  X(HDMI_GENERIC_PACKET_CONTROL1) \
  X(HDMI_GENERIC_PACKET_CONTROL2) \
  X(HDMI_GENERIC_PACKET_CONTROL3)
// Rows here have one argument, the register name, so the macro passed in must take one and cannot
// be the one used with ORV_DCN20_DIG_REGS. Each name has to match its row in that list letter for
// letter if the two are to be combined by token pasting. Being named here does not remove the
// register from the generated constants: DIG_DP_DSC_CNTL is 0x46 whatever the generation, so
// absence can be seen only in a record whose entry was left 0. Code shared by both generations
// should test that entry before it uses one of these registers.
#define ORV_DCN20_ONLY_SE_REGS(X)   \
  X(DIG_FE_STATUS)                 \
  X(HDMI_GENERIC_PACKET_LINES1)    \
  X(HDMI_GENERIC_PACKET_LINES2)    \
  X(HDMI_GENERIC_PACKET_LINES3)    \
  X(HDMI_GENERIC_PACKET_LINES4)    \
  X(HDMI_METADATA_PACKET_CONTROL)  \
  X(DME_CONTROL)                   \
  X(DP_SEC_GSP7_LINE)              \
  X(DP_SEC_FRAMING4)               \
  X(DP_SEC_METADATA_TRANSMISSION)  \
  X(DP_DSC_CNTL)                   \
  X(DP_DSC_BYTES_PER_PIXEL)
// The MSA VBID register is a role of both records that no generation here fills.
#define ORV_DCN_ABSENT_SE_REGS(X) X(DP_MSA_VBID_MISC)
// The link encoder's counterpart of the stream encoder list above. Its three registers are at
// 0x82, 0x96 and 0x97, all in the back-end half of the DIG block, whereas the stream encoder lists
// name registers below 0x50. Keep a new entry in the list of the encoder whose record holds it.
// There is no matching list of link encoder registers found on DCN 1.0 alone.
#define ORV_DCN20_ONLY_LE_REGS(X) \
  X(DIG_CLOCK_PATTERN)           \
  X(TMDS_CTL_BITS)               \
  X(PHY_USBC_CNTL)

// --- AUX channel, per DDC line ---------------------------------------------------------------
#define ORV_DCN20_AUX_REGS(X)   \
  X(AUX_CONTROL, 0x0)           \
  X(AUX_DPHY_RX_CONTROL0, 0x1)  \
  X(AUX_DPHY_TX_CONTROL, 0x2)   \
  X(AUX_DPHY_RX_CONTROL1, 0x3)

// Only two of the four AUX registers have field rows; AUX_DPHY_TX_CONTROL and AUX_DPHY_RX_CONTROL1
// have offsets but no shift or mask constants. AUX_HPD_SEL is three bits wide, from bit 20, so it
// can hold 0 to 7 and has room for all six hot-plug line numbers; the value 5 goes in as
// 0x00500000. Update it with its mask, because AUX_LS_READ_EN shares the register and a plain
// write of the shifted value would clear bit 8.
#define ORV_DCN20_AUX_FIELDS(Y)                                    \
  Y(AUX_CONTROL, AUX_LS_READ_EN, 8, 0x00000100)                    \
  Y(AUX_CONTROL, AUX_HPD_SEL, 20, 0x00700000)                      \
  Y(AUX_DPHY_RX_CONTROL0, AUX_RX_RECEIVE_WINDOW, 8, 0x00000700)

// --- hot-plug control, per HPD line ------------------------------------------------------------
#define ORV_DCN20_HPD_FIELDS(Y) Y(DC_HPD_CONTROL, DC_HPD_EN, 28, 0x10000000)

// --- constants generated from the lists ----------------------------------------------------------
#define ORV_DCN20_ENC_REL(prefix, reg, off) inline constexpr uint32_t prefix##_##reg = (off);
// Supplies the prefix that the two-argument rows do not carry. It goes in front of the full
// register name, so names that already start with DIG get it twice: DIG_FE_CNTL becomes
// DIG_DIG_FE_CNTL, whereas AFMT_CNTL becomes DIG_AFMT_CNTL. The assertions at the end of the
// header rely on these spellings, and so must other code that uses the offsets.
#define ORV_DCN20_DIG_REL(reg, off) ORV_DCN20_ENC_REL(DIG, reg, off)
// The separate prefix shows which address function an offset belongs to, which the type cannot do,
// as every constant is a uint32_t. AUX_AUX_DPHY_TX_CONTROL is 0x2; given to dig_reg by mistake it
// would compile and select AFMT_CNTL of an encoder, because that is the DIG register at 0x02.
#define ORV_DCN20_AUX_REL(reg, off) ORV_DCN20_ENC_REL(AUX, reg, off)
// Expands the rows into inline constexpr constants, which can sit in a header included by several
// source files without causing duplicate definitions at link time. The values are offsets inside
// one block: DIG_DP_CONFIG is 0x83 for every engine, and the instance comes in only through
// dig_reg. The wrappers have to exist before these expansions and are removed straight after them,
// so their names do not leak into including files. The register lists themselves stay available.
ORV_DCN20_DIG_REGS(ORV_DCN20_DIG_REL)
ORV_DCN20_AUX_REGS(ORV_DCN20_AUX_REL)
#undef ORV_DCN20_DIG_REL
#undef ORV_DCN20_AUX_REL
#undef ORV_DCN20_ENC_REL

#define ORV_DCN20_ENC_FIELD(reg, field, shift, mask)           \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN20_DIG_FIELDS(ORV_DCN20_ENC_FIELD)
ORV_DCN20_AUX_FIELDS(ORV_DCN20_ENC_FIELD)
ORV_DCN20_HPD_FIELDS(ORV_DCN20_ENC_FIELD)
#undef ORV_DCN20_ENC_FIELD

// Absolute dword offsets (segment base passed in).
constexpr uint32_t dig_reg(uint32_t seg2, uint32_t inst, uint32_t rel) {
  // Engine 2's DP_CONFIG is seg2 + 0x3000 + 0x200 + 0x83 = seg2 + 0x3283. Neither the instance nor
  // the offset is checked. Instance 6 yields 0x3600, which is AUX_CONTROL of channel 0, and a
  // relative offset of 0x100 or more moves into the next engine, so callers must keep inst below
  // DIG_COUNT and take rel from the DIG constants. The segment base differs between the
  // generations' pools, which is why it is a parameter and not a constant here.
  return seg2 + DIG_BASE + inst * DIG_STRIDE + rel;
}
// Does for AUX channels what dig_reg does for encoders, with the smaller step of 0x10. The result
// counts 32-bit registers, so an accessor that works in bytes has to multiply it by four. The
// channel number is independent of the engine number: nothing here links the two, and a caller
// that pairs them has to supply both.
constexpr uint32_t aux_reg(uint32_t seg2, uint32_t inst, uint32_t rel) {
  // For channel 3 and AUX_DPHY_TX_CONTROL the sum is seg2 + 0x3600 + 0x30 + 0x2 = seg2 + 0x3632.
  // Offsets of 0x10 and above would fall into the following channel, and channel 6 would give
  // 0x3660, where no register is defined by this header. The caller keeps inst below AUX_COUNT.
  return seg2 + AUX_BASE + inst * AUX_STRIDE + rel;
}
// Takes no relative offset, unlike the other two functions, because the base constant already
// includes the register's place inside its group. The result is the register that holds DC_HPD_EN
// at bit 28. Other registers of the same line cannot be reached by adding their group offset to
// this result, since it is already two past the start of the group.
constexpr uint32_t hpd_control_reg(uint32_t seg2, uint32_t line) {
  return seg2 + HPD_CONTROL_BASE + line * HPD_CONTROL_STRIDE;
}

// The DIG blocks and AUX channels sit between the display microcontroller
// (0x2800-0x2BFF) and the end of the segment; the hot-plug control register
// of a line lies between its interrupt control (+1) and filter (+4)
// registers.
static_assert(DIG_BASE >= 0x2C00);
// Six blocks of 0x100 from 0x3000 end exactly at 0x3600, so this holds with equality and leaves no
// gap. A seventh engine or a wider stride fails here until the AUX range is moved, and moving it
// affects the next assertion as well. Without the check, the last engine's registers and the first
// AUX channels could share offsets.
static_assert(DIG_BASE + DIG_COUNT * DIG_STRIDE <= AUX_BASE);
// The channels end at 0x3600 + 6 x 0x10 = 0x3660, well below the bound. The limit 0x3700 is the
// same one the writeback header uses as the lowest place for its DWB base, so the two assertions
// together keep the ranges apart although neither header includes the other. Up to sixteen
// channels would fit before this one fails.
static_assert(AUX_BASE + AUX_COUNT * AUX_STRIDE <= 0x3700);
// The first half checks the highest offset of the block, 0x97, against the stride of 0x100, so one
// engine cannot reach into the next. The second half checks that the front-end part, which ends at
// 0x47, stops before the back end starts at 0x80. Both name the last register of their part. If a
// row with a higher offset is added to either part, put that register here instead, as the
// assertion does not look through the list.
static_assert(DIG_PHY_USBC_CNTL < DIG_STRIDE && DIG_DP_DSC_BYTES_PER_PIXEL < DIG_DIG_BE_CNTL);
static_assert((HPD_CONTROL_BASE & 7) == 2 && HPD_CONTROL_BASE - 2 == 0x24C0);

}  // namespace orv::regs::dcn20
