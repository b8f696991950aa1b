// Every literal offset and value the DCE 8 description gives, copied from
// that text (not from the register header), against the header's constants;
// and the model's DCE 8 registers on a CIK chip resolve without collisions.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"

namespace dce_regs_test {

// Compares the header's constants with hand-typed numbers one row at a time, without building a
// GPU or a board, so a failure here points at the header or the table and never at driver or model
// behaviour. Per-instance registers are covered in two parts: a base address in one row and the
// offset of each instance in others. A driver access adds the two, so an error in either part
// would reach the wrong dword.
TEST(Dce8Regs, pins_every_literal_register_offset) {
  namespace d = orv::regs::dce8;
  // One row of the table. The type is local to the test, and its brace-initialised uint32_t fields
  // make the compiler reject a constant that is negative or wider than 32 bits instead of
  // truncating it silently.
  struct Pin {
    // The order of these two matters to whoever adds a row: the constant comes first and the typed
    // number second. The number has to stay a literal, because a row with a d:: constant on both
    // sides would compare the header with itself and pass whatever its value.
    uint32_t header, text;
    // Printed when the row fails. The rows share one EXPECT in one loop, so this label is what
    // tells them apart, and it should be distinct for each row.
    const char* what;
  };
  // Addresses, instance offsets, strides and bit masks are mixed here, since each is only a number
  // to compare. Some arrays follow a fixed step: hot-plug pins are 3 apart, which leaves room for
  // status, interrupt control and control at 0x1807 to 0x1809 before pin 1 starts at 0x180A.
  // Others do not: DISP_INTERRUPT_STATUS goes from 0x1840 to 0x1853 between entries 3 and 4, and
  // VGA_CONTROL from 0xCE to 0xF8. That is why each element has its own row instead of being
  // computed from the first.
  const Pin pins[] = {
      {d::CRTC_OFFSETS[0], 0x0, "CRTC 0"}, {d::CRTC_OFFSETS[1], 0x300, "CRTC 1"}, {d::CRTC_OFFSETS[2], 0x2600, "CRTC 2"},
      {d::CRTC_OFFSETS[3], 0x2900, "CRTC 3"}, {d::CRTC_OFFSETS[4], 0x2C00, "CRTC 4"}, {d::CRTC_OFFSETS[5], 0x2F00, "CRTC 5"},
      {d::HPD_OFFSETS[0], 0, "pin 0"}, {d::HPD_OFFSETS[1], 3, "pin 1"}, {d::HPD_OFFSETS[2], 6, "pin 2"},
      {d::HPD_OFFSETS[3], 9, "pin 3"}, {d::HPD_OFFSETS[4], 12, "pin 4"}, {d::HPD_OFFSETS[5], 15, "pin 5"},
      {d::DIG_OFFSETS[0], 0x0, "DIG 0"}, {d::DIG_OFFSETS[1], 0x300, "DIG 1"}, {d::DIG_OFFSETS[2], 0x2600, "DIG 2"},
      {d::DIG_OFFSETS[3], 0x2900, "DIG 3"}, {d::DIG_OFFSETS[4], 0x2C00, "DIG 4"}, {d::DIG_OFFSETS[5], 0x2F00, "DIG 5"},
      {d::DIG_OFFSETS[6], 0x3200, "DIG 6"},
      {d::AUDIO_PIN_OFFSETS[0], 0x0, "audio 0"}, {d::AUDIO_PIN_OFFSETS[1], 0x6, "audio 1"},
      {d::AUDIO_PIN_OFFSETS[2], 0xC, "audio 2"}, {d::AUDIO_PIN_OFFSETS[3], 0x12, "audio 3"},
      {d::AUDIO_PIN_OFFSETS[4], 0x18, "audio 4"}, {d::AUDIO_PIN_OFFSETS[5], 0x1D, "audio 5"},
      {d::AUDIO_PIN_OFFSETS[6], 0x24, "audio 6"},
      {d::VGA_CONTROL[0], 0xCC, "VGA 0"}, {d::VGA_CONTROL[1], 0xCE, "VGA 1"}, {d::VGA_CONTROL[2], 0xF8, "VGA 2"},
      {d::VGA_CONTROL[3], 0xF9, "VGA 3"}, {d::VGA_CONTROL[4], 0xFA, "VGA 4"}, {d::VGA_CONTROL[5], 0xFB, "VGA 5"},
      {d::DISP_INTERRUPT_STATUS[0], 0x183D, "status 0"}, {d::DISP_INTERRUPT_STATUS[1], 0x183E, "status 1"},
      {d::DISP_INTERRUPT_STATUS[2], 0x183F, "status 2"}, {d::DISP_INTERRUPT_STATUS[3], 0x1840, "status 3"},
      {d::DISP_INTERRUPT_STATUS[4], 0x1853, "status 4"}, {d::DISP_INTERRUPT_STATUS[5], 0x1854, "status 5"},
      {d::DISP_INT_VBLANK, 0x8, "vblank bit"}, {d::DISP_INT_VLINE, 0x4, "vline bit"}, {d::DISP_INT_HPD, 0x20000, "hpd bit"},
      {d::mmVGA_HDP_CONTROL, 0xCA, "VGA HDP control"}, {d::VGA_MEMORY_DISABLE, 0x10, "VGA memory disable"},
      {d::mmVGA_RENDER_CONTROL, 0xC0, "VGA render control"}, {d::VGA_VSTATUS_CNTL_MASK, 0x30000, "render bits"},
      {d::mmCRTC_CONTROL, 0x1B9C, "CRTC control"}, {d::CRTC_MASTER_EN, 0x1, "master enable"},
      {d::mmCRTC_STATUS_HV_COUNT, 0x1BA8, "H/V counter"}, {d::mmCRTC_UPDATE_LOCK, 0x1BB5, "update lock"},
      {d::mmSRBM_SOFT_RESET, 0x398, "SRBM soft reset"}, {d::SRBM_SOFT_RESET_DC, 0x20, "display controller reset"},
      {d::mmDC_HPD1_INT_STATUS, 0x1807, "pin status"}, {d::DC_HPD_SENSE, 0x2, "sense"},
      {d::mmDC_HPD1_INT_CONTROL, 0x1808, "pin interrupt control"}, {d::DC_HPD_INT_ACK, 0x1, "ack"},
      {d::DC_HPD_INT_POLARITY, 0x100, "polarity"}, {d::DC_HPD_INT_EN, 0x10000, "interrupt enable"},
      {d::mmDC_HPD1_CONTROL, 0x1809, "pin control"}, {d::DC_HPD_EN, 0x10000000, "pin enable"},
      {d::mmDC_GPIO_HPD_A, 0x196D, "hot-plug GPIO"},
      {d::mmLB_INTERRUPT_MASK, 0x1AC8, "interrupt mask"}, {d::VBLANK_INTERRUPT_MASK, 0x1, "vblank enable"},
      {d::VLINE_INTERRUPT_MASK, 0x10, "vline enable"}, {d::mmLB_VLINE_STATUS, 0x1AC9, "vline status"},
      {d::mmLB_VBLANK_STATUS, 0x1ACB, "vblank status"}, {d::LB_STATUS_ACK, 0x10, "status ack"},
      {d::mmGRPH_INTERRUPT_STATUS, 0x1A16, "graphics interrupt status"}, {d::GRPH_PFLIP_INT_CLEAR, 0x100, "flip clear"},
      {d::mmGRPH_INTERRUPT_CONTROL, 0x1A17, "graphics interrupt control"},
      {d::mmAUDIO_F0_CODEC_ENDPOINT_INDEX, 0x1780, "endpoint index"}, {d::mmAUDIO_F0_CODEC_ENDPOINT_DATA, 0x1781, "endpoint data"},
      {d::AZ_CHANNEL_SPEAKER, 0x25, "channel speaker"}, {d::AZ_RESPONSE_LIPSYNC, 0x37, "lip-sync"},
      {d::AZ_HOT_PLUG_CONTROL, 0x54, "endpoint hot-plug control"}, {d::AZ_AUDIO_ENABLED, 0x80000000u, "audio enabled"},
      {d::AZ_CONFIGURATION_DEFAULT, 0x56, "configuration default"},
      {d::mmGRPH_ENABLE, 0x1A00, "surface enable"}, {d::mmGRPH_CONTROL, 0x1A01, "graphics control"},
      {d::mmGRPH_LUT_10BIT_BYPASS, 0x1A02, "LUT bypass"}, {d::mmGRPH_SWAP_CNTL, 0x1A03, "swap"},
      {d::mmGRPH_PRIMARY_SURFACE_ADDRESS, 0x1A04, "primary low"}, {d::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH, 0x1A07, "primary high"},
      {d::mmGRPH_SECONDARY_SURFACE_ADDRESS, 0x1A05, "secondary low"},
      {d::mmGRPH_SECONDARY_SURFACE_ADDRESS_HIGH, 0x1A08, "secondary high"}, {d::mmGRPH_PITCH, 0x1A06, "pitch"},
      {d::mmGRPH_SURFACE_OFFSET_X, 0x1A09, "offset x"}, {d::mmGRPH_SURFACE_OFFSET_Y, 0x1A0A, "offset y"},
      {d::mmGRPH_X_START, 0x1A0B, "x start"}, {d::mmGRPH_Y_START, 0x1A0C, "y start"}, {d::mmGRPH_X_END, 0x1A0D, "x end"},
      {d::mmGRPH_Y_END, 0x1A0E, "y end"}, {d::mmINPUT_GAMMA_CONTROL, 0x1A10, "input gamma"},
      {d::mmGRPH_FLIP_CONTROL, 0x1A12, "flip control"}, {d::mmPRESCALE_GRPH_CONTROL, 0x1A2D, "graphics prescale"},
      {d::mmPRESCALE_OVL_CONTROL, 0x1A31, "overlay prescale"}, {d::mmINPUT_CSC_CONTROL, 0x1A35, "input CSC"},
      {d::mmOUTPUT_CSC_CONTROL, 0x1A3C, "output CSC"}, {d::mmDENORM_CONTROL, 0x1A50, "unnamed 0x1A50"},
      {d::mmDEGAMMA_CONTROL, 0x1A58, "degamma"}, {d::mmGAMUT_REMAP_CONTROL, 0x1A59, "gamut remap"},
      {d::mmDC_LUT_RW_MODE, 0x1A78, "LUT mode"}, {d::mmDC_LUT_RW_INDEX, 0x1A79, "LUT index"},
      {d::mmDC_LUT_30_COLOR, 0x1A7C, "LUT colour"}, {d::mmDC_LUT_WRITE_EN_MASK, 0x1A7E, "LUT write mask"},
      {d::mmDC_LUT_CONTROL, 0x1A80, "LUT control"}, {d::mmDC_LUT_BLACK_OFFSET_BLUE, 0x1A81, "black blue"},
      {d::mmDC_LUT_BLACK_OFFSET_RED, 0x1A83, "black red"}, {d::mmDC_LUT_WHITE_OFFSET_BLUE, 0x1A84, "white blue"},
      {d::mmDC_LUT_WHITE_OFFSET_RED, 0x1A86, "white red"}, {d::mmREGAMMA_CONTROL, 0x1AA0, "regamma"},
      {d::mmALPHA_CONTROL, 0x1ABC, "alpha"}, {d::mmLB_DATA_FORMAT, 0x1AC0, "LB data format"},
      {d::mmLB_MEMORY_CTRL, 0x1AC1, "LB memory control"}, {d::mmLB_DESKTOP_HEIGHT, 0x1AC3, "LB desktop height"},
      {d::mmPIPE0_DMIF_BUFFER_CONTROL, 0x328, "DMIF buffer control"}, {d::DMIF_BUFFER_CONTROL_STRIDE, 8, "DMIF stride"},
      {d::DMIF_BUFFERS_ALLOCATION_COMPLETED, 0x10, "DMIF completed"},
      {d::mmDPG_WATERMARK_MASK_CONTROL, 0x1B32, "watermark mask"}, {d::mmDPG_PIPE_URGENCY_CONTROL, 0x1B33, "urgency"},
      {d::mmMC_SHARED_CHMAP, 0x801, "channel map"}, {d::mmVIEWPORT_START, 0x1B5C, "viewport start"},
      {d::mmVIEWPORT_SIZE, 0x1B5D, "viewport size"}, {d::mmCRTC_V_BLANK_START_END, 0x1B8D, "vblank start/end"},
      {d::mmCRTC_STATUS_POSITION, 0x1BA4, "status position"}, {d::mmCRTC_STATUS_FRAME_COUNT, 0x1BA6, "frame counter"},
      {d::mmMASTER_UPDATE_MODE, 0x1BBE, "master update mode"}, {d::mmFMT_BIT_DEPTH_CONTROL, 0x1BF2, "bit depth"},
      {d::mmCUR_CONTROL, 0x1A66, "cursor control"}, {d::mmCUR_SURFACE_ADDRESS, 0x1A67, "cursor low"},
      {d::mmCUR_SIZE, 0x1A68, "cursor size"}, {d::mmCUR_SURFACE_ADDRESS_HIGH, 0x1A69, "cursor high"},
      {d::mmCUR_POSITION, 0x1A6A, "cursor position"}, {d::mmCUR_HOT_SPOT, 0x1A6B, "cursor hot spot"},
      {d::mmCUR_UPDATE, 0x1A6E, "cursor update"},
      {d::mmHDMI_CONTROL, 0x1C0C, "HDMI control"}, {d::mmHDMI_AUDIO_PACKET_CONTROL, 0x1C0E, "audio packets"},
      {d::mmHDMI_ACR_PACKET_CONTROL, 0x1C0F, "ACR packets"}, {d::mmHDMI_VBI_PACKET_CONTROL, 0x1C10, "VBI packets"},
      {d::mmHDMI_INFOFRAME_CONTROL0, 0x1C11, "infoframe 0"}, {d::mmHDMI_INFOFRAME_CONTROL1, 0x1C12, "infoframe 1"},
      {d::mmHDMI_GC, 0x1C16, "general control"}, {d::mmAFMT_AUDIO_PACKET_CONTROL2, 0x1C17, "audio packet 2"},
      {d::mmAFMT_AVI_INFO0, 0x1C21, "AVI 0"}, {d::mmHDMI_ACR_32_0, 0x1C37, "ACR 32 CTS"}, {d::mmHDMI_ACR_32_1, 0x1C38, "ACR 32 N"},
      {d::mmHDMI_ACR_44_0, 0x1C39, "ACR 44 CTS"}, {d::mmHDMI_ACR_44_1, 0x1C3A, "ACR 44 N"},
      {d::mmHDMI_ACR_48_0, 0x1C3B, "ACR 48 CTS"}, {d::mmHDMI_ACR_48_1, 0x1C3C, "ACR 48 N"},
      {d::mmAFMT_60958_0, 0x1C41, "60958 0"}, {d::mmAFMT_60958_1, 0x1C42, "60958 1"},
      {d::mmAFMT_AUDIO_CRC_CONTROL, 0x1C43, "CRC"}, {d::mmAFMT_RAMP_CONTROL0, 0x1C44, "ramp 0"},
      {d::mmAFMT_60958_2, 0x1C48, "60958 2"}, {d::mmAFMT_AUDIO_PACKET_CONTROL, 0x1C4B, "AFMT audio packets"},
      {d::mmAFMT_INFOFRAME_CONTROL0, 0x1C4D, "AFMT infoframe 0"}, {d::mmAFMT_AUDIO_SRC_CONTROL, 0x1C4F, "audio source"},
  };
  // EXPECT rather than ASSERT lets the loop carry on after a mismatch, so one run lists every
  // wrong row. The values are printed in decimal: a CRTC control address of 0x1B9C shows up as
  // 7068.
  for (const Pin& p : pins) EXPECT_EQ(p.header, p.text) << p.what;
}

// Works on the simulated GPU alone, with no machine, video BIOS or driver start-up. Building the
// model is itself half of the test; the lookups afterwards check that the names landed on the
// expected dwords.
TEST(Dce8Regs, every_cik_chip_names_its_display_registers_without_collisions) {
  for (uint32_t chip : {orv::CHIP_ZUVADIV, orv::CHIP_RAZOZO, orv::CHIP_VAVUZI, orv::CHIP_ZODUDEV}) {
    sim::GpuConfig c;
    // The chip is chosen directly here, while the board fixture selects one through its PCI device
    // id.
    c.chip = int(chip);
    // 16 MiB, a quarter of what the board fixture uses; this test looks up register names and
    // places nothing in video memory.
    c.vram_bytes = 16u << 20;
    // Declared inside the loop so that each chip gets a freshly built register map and the
    // previous one is destroyed first.
    sim::Gpu g(c);   // the router refuses two names on one dword
    // Rules out ~0u separately, so a missing name is reported apart from a name at the wrong
    // address.
    EXPECT_NE(g.named_dword("CRTC_CONTROL_5"), ~0u);
    // Suffixes count from zero, so _5 is the sixth CRTC, the last in the offset table: 0x1B9C +
    // 0x2F00 = 0x489C. The sum is written with literals to keep the check independent of the
    // header.
    EXPECT_EQ(g.named_dword("CRTC_CONTROL_5"), 0x1B9Cu + 0x2F00u);
    // The digital encoder blocks have a seventh instance, one more than the CRTCs, so the last
    // suffix is _6: 0x1C4F + 0x3200 = 0x4E4F.
    EXPECT_EQ(g.named_dword("AFMT_AUDIO_SRC_CONTROL_6"), 0x1C4Fu + 0x3200u);
    // Hot-plug pins use their own small step, not the CRTC offsets: pin 5 lies 5 * 3 = 15 dwords
    // after pin 0, at 0x1818.
    EXPECT_EQ(g.named_dword("DC_HPD_CONTROL_5"), 0x1809u + 15u);
  }
}

}  // namespace dce_regs_test
