// The info-packet module: the DisplayPort VSC SDP (stereo, PSR and
// colorimetry revisions) and the HDMI vendor-specific InfoFrame.  Expected
// bytes are worked out by hand from the packet layouts; every record starts
// filled with 0xAA so that bytes a builder must not touch show up.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/modules/inc/mod_info_packet.h"

namespace infopkt {

using namespace orv;

// No byte that these tests expect a builder to write has this value, so written bytes and bytes
// left alone can be told apart.
constexpr u8 kFill = 0xAA;

// Starts from a plain 2D stream, RGB at 8 bits per colour in sRGB, on a link with or without PSR;
// each test then changes what it needs. The stream holds a bare pointer to the link. The link is
// declared first and so destroyed last, which keeps that pointer valid for the stream's whole
// life.
struct Fixture {
  std::unique_ptr<dc_link> link = std::make_unique<dc_link>();
  std::unique_ptr<dc_stream_state> stream = std::make_unique<dc_stream_state>();
  dc_info_packet packet;

  explicit Fixture(bool psr) {
    *link = dc_link{};
    *stream = dc_stream_state{};
    link->psr_settings.psr_version = psr ? DC_PSR_VERSION_1 : DC_PSR_VERSION_UNSUPPORTED;
    stream->link = link.get();
    stream->timing.pixel_encoding = PIXEL_ENCODING_RGB;
    stream->timing.display_color_depth = COLOR_DEPTH_888;
    stream->output_color_space = COLOR_SPACE_SRGB;
    std::memset(&packet, kFill, sizeof(packet));
  }
  // Stereo needs both a 3D timing and a view format, so the default view is a real one. Tests of
  // the 2D fallback pass VIEW_3D_FORMAT_NONE explicitly.
  void stereo(dc_timing_3d_format f, view_3d_format v = VIEW_3D_FORMAT_FRAME_SEQUENTIAL) {
    stream->timing.timing_3d_format = f;
    stream->view_format = v;
  }
};

// Both ends of the range are included. It looks at payload bytes only, so header bytes need their
// own checks.
bool untouched(const dc_info_packet& p, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (p.sb[i] != kFill) return false;
  return true;
}

}  // namespace infopkt

using infopkt::Fixture;
using infopkt::kFill;
using namespace orv;

TEST(InfoPacketVsc, two_d_stream_without_psr_or_colorimetry_writes_nothing) {
  Fixture f(false);
  dc_info_packet before;
  // The copy and the comparison cover the whole record, valid flag and headers included. When
  // there is nothing to send, this builder therefore leaves valid as it found it, unlike the
  // vendor-specific one, which clears it. Callers have to set the flag beforehand.
  std::memcpy(&before, &f.packet, sizeof(before));
  mod_build_vsc_infopacket(f.stream.get(), &f.packet);
  EXPECT_EQ(0, std::memcmp(&before, &f.packet, sizeof(before)));

  // A 3D timing without a view format counts as 2D.
  f.stereo(TIMING_3D_FORMAT_SIDE_BY_SIDE, VIEW_3D_FORMAT_NONE);
  mod_build_vsc_infopacket(f.stream.get(), &f.packet);
  EXPECT_EQ(0, std::memcmp(&before, &f.packet, sizeof(before)));

  // So does a stream without a link.
  f.stereo(TIMING_3D_FORMAT_NONE, VIEW_3D_FORMAT_NONE);
  // A missing link means no PSR, so the builder has to test the pointer before reading the PSR
  // settings.
  f.stream->link = nullptr;
  mod_build_vsc_infopacket(f.stream.get(), &f.packet);
  EXPECT_EQ(0, std::memcmp(&before, &f.packet, sizeof(before)));
}

TEST(InfoPacketVsc, psr_link_gets_revision_2_with_28_zero_bytes) {
  Fixture f(true);
  mod_build_vsc_infopacket(f.stream.get(), &f.packet);
  EXPECT_TRUE(f.packet.valid);
  EXPECT_EQ(0x00, f.packet.hb0);
  EXPECT_EQ(0x07, f.packet.hb1);
  EXPECT_EQ(0x02, f.packet.hb2);
  EXPECT_EQ(0x08, f.packet.hb3);
  // The clear covers sb[0] to sb[27] whatever the 0x08 in hb3 says. The last four bytes keep their
  // old content.
  for (int i = 0; i < 28; ++i) EXPECT_EQ(0, f.packet.sb[i]) << i;
  EXPECT_TRUE(infopkt::untouched(f.packet, 28, 31));
}

TEST(InfoPacketVsc, stereo_codes_by_3d_format) {
  struct Case {
    dc_timing_3d_format format;
    u8 code;
  };
  const Case cases[] = {
      {TIMING_3D_FORMAT_FRAME_ALTERNATE, 0},   {TIMING_3D_FORMAT_INBAND_FA, 1},
      {TIMING_3D_FORMAT_DP_HDMI_INBAND_FA, 1}, {TIMING_3D_FORMAT_HW_FRAME_PACKING, 2},
      {TIMING_3D_FORMAT_SW_FRAME_PACKING, 2},  {TIMING_3D_FORMAT_TOP_AND_BOTTOM, 2},
      {TIMING_3D_FORMAT_TB_SW_PACKED, 2},      {TIMING_3D_FORMAT_SIDE_BY_SIDE, 4},
      {TIMING_3D_FORMAT_SBS_SW_PACKED, 4},     {TIMING_3D_FORMAT_ROW_INTERLEAVE, 0},
  };
  // Formats without a code of their own, such as row interleave, give 0 and still produce a valid
  // packet.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    // Without PSR: revision 1 carries only the stereo code.
    Fixture plain(false);
    plain.stereo(c.format);
    mod_build_vsc_infopacket(plain.stream.get(), &plain.packet);
    EXPECT_TRUE(plain.packet.valid);
    EXPECT_EQ(0x00, plain.packet.hb0);
    EXPECT_EQ(0x07, plain.packet.hb1);
    EXPECT_EQ(0x01, plain.packet.hb2);
    EXPECT_EQ(0x01, plain.packet.hb3);
    EXPECT_EQ(c.code, plain.packet.sb[0]);
    // Revision 1 does not clear the payload, so whatever the caller left in sb[1] to sb[31] stays
    // there.
    EXPECT_TRUE(infopkt::untouched(plain.packet, 1, 31));

    // With PSR: revision 2, the code over the cleared payload.
    Fixture psr(true);
    psr.stereo(c.format);
    mod_build_vsc_infopacket(psr.stream.get(), &psr.packet);
    EXPECT_EQ(0x02, psr.packet.hb2);
    EXPECT_EQ(0x08, psr.packet.hb3);
    // This fixes the order of steps: the payload is cleared first and the code stored after. The
    // other way round, top and bottom would read 0 instead of 2.
    EXPECT_EQ(c.code, psr.packet.sb[0]);
    EXPECT_EQ(0, psr.packet.sb[1]);
  }
}

TEST(InfoPacketVsc, colorimetry_revision_5_bytes) {
  struct Case {
    dc_pixel_encoding encoding;
    dc_color_depth depth;
    dc_color_space cs;
    u8 sb16, sb17;
  };
  // sb16 holds the pixel encoding in its high half and the colorimetry in its low half; sb17 holds
  // the limited-range flag in bit 7 and the depth code below it. First row: 4:2:0 is 3 and BT.2020
  // YCbCr is 7, giving 0x37; limited range with 10 bits, code 2, gives 0x82. All YCbCr encodings
  // set the range flag, but RGB sets it only for the limited colour spaces. A depth without a
  // code, such as 14 bits, gives 0.
  const Case cases[] = {
      {PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_101010, COLOR_SPACE_BT2020_YCBCR, 0x37, 0x82},
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_888, COLOR_SPACE_SRGB_LIMITED, 0x00, 0x81},
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_888, COLOR_SPACE_SRGB, 0x00, 0x01},
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_101010, COLOR_SPACE_ADOBE_RGB, 0x03, 0x02},
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_121212, COLOR_SPACE_BT2020_RGB_LIMITED, 0x06, 0x83},
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_161616, COLOR_SPACE_BT2020_RGB_FULL, 0x06, 0x04},
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_666, COLOR_SPACE_YCBCR709, 0x00, 0x00},
      {PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_888, COLOR_SPACE_YCBCR709, 0x11, 0x81},
      {PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_101010, COLOR_SPACE_YCBCR709_LIMITED, 0x10, 0x82},
      {PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_141414, COLOR_SPACE_YCBCR601, 0x10, 0x80},
      {PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_121212, COLOR_SPACE_YCBCR601, 0x20, 0x83},
      {PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_888, COLOR_SPACE_SRGB, 0x20, 0x81},
      {PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_888, COLOR_SPACE_ADOBE_RGB, 0x35, 0x81},
      {PIXEL_ENCODING_UNDEFINED, COLOR_DEPTH_888, COLOR_SPACE_BT2020_YCBCR, 0x00, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.encoding << "/" << c.depth << "/" << c.cs);
    Fixture f(true);  // colorimetry wins over PSR
    f.stream->use_vsc_sdp_for_colorimetry = true;
    f.stream->timing.pixel_encoding = c.encoding;
    f.stream->timing.display_color_depth = c.depth;
    f.stream->output_color_space = c.cs;
    mod_build_vsc_infopacket(f.stream.get(), &f.packet);
    EXPECT_TRUE(f.packet.valid);
    EXPECT_EQ(0x00, f.packet.hb0);
    EXPECT_EQ(0x07, f.packet.hb1);
    EXPECT_EQ(0x05, f.packet.hb2);
    // 0x13 is 19 bytes, sb[0] to sb[18], which is why the fill has to survive from sb[19] on.
    EXPECT_EQ(0x13, f.packet.hb3);
    EXPECT_EQ(c.sb16, f.packet.sb[16]);
    EXPECT_EQ(c.sb17, f.packet.sb[17]);
    EXPECT_EQ(0, f.packet.sb[18]);
    // Although the link has PSR, the 28-byte clear does not happen on this path. Bytes 0 to 15
    // keep the caller's content.
    EXPECT_TRUE(infopkt::untouched(f.packet, 0, 15));
    EXPECT_TRUE(infopkt::untouched(f.packet, 19, 31));
  }
}

TEST(InfoPacketVsc, colorimetry_packet_keeps_the_stereo_code) {
  Fixture f(false);
  f.stream->use_vsc_sdp_for_colorimetry = true;
  f.stereo(TIMING_3D_FORMAT_TOP_AND_BOTTOM);
  mod_build_vsc_infopacket(f.stream.get(), &f.packet);
  // The colorimetry header replaces the revision 1 header of a stereo packet, while the stereo
  // code in sb[0] survives.
  EXPECT_EQ(0x05, f.packet.hb2);
  EXPECT_EQ(2, f.packet.sb[0]);
  EXPECT_TRUE(infopkt::untouched(f.packet, 1, 15));
}

TEST(InfoPacketVsif, hdmi_vic_of_a_4k_timing) {
  Fixture f(false);
  f.stream->timing.h_total = 4400;
  f.stream->timing.v_total = 2250;
  f.stream->timing.hdmi_vic = 1;
  mod_build_hf_vsif_infopacket(f.stream.get(), &f.packet);
  EXPECT_TRUE(f.packet.valid);
  EXPECT_EQ(0x81, f.packet.hb0);
  EXPECT_EQ(0x01, f.packet.hb1);
  EXPECT_EQ(0x05, f.packet.hb2);
  EXPECT_EQ(kFill, f.packet.hb3);  // neither written nor summed
  // sb[0] is the checksum that brings the sum to 0 modulo 256. The three header bytes add up to
  // 0x87 and sb[1] to sb[5] to 0x30, together 0xB7, and 0x100 - 0xB7 is 0x49.
  const u8 want[] = {0x49, 0x03, 0x0C, 0x00, 0x20, 0x01};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(want[i], f.packet.sb[i]) << i;
  EXPECT_TRUE(infopkt::untouched(f.packet, 6, 31));
}

// Both limits are inclusive, and they are compared with the total size of the timing, not with the
// visible picture.
TEST(InfoPacketVsif, exactly_3840_by_2160_counts_as_4k) {
  Fixture f(false);
  f.stream->timing.h_total = 3840;
  f.stream->timing.v_total = 2160;
  f.stream->timing.hdmi_vic = 1;
  mod_build_hf_vsif_infopacket(f.stream.get(), &f.packet);
  EXPECT_TRUE(f.packet.valid);
  EXPECT_EQ(0x01, f.packet.sb[5]);
  EXPECT_EQ(0x49, f.packet.sb[0]);
}

TEST(InfoPacketVsif, timings_without_3d_or_4k_vic_get_no_packet) {
  struct Case {
    u32 h_total, v_total, hdmi_vic;
  };
  // Each row breaks a single condition: width one short, height one short, or no VIC.
  const Case cases[] = {{3839, 2250, 1}, {4400, 2159, 1}, {4400, 2250, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h_total << "x" << c.v_total << " vic " << c.hdmi_vic);
    Fixture f(false);
    f.stream->timing.h_total = c.h_total;
    f.stream->timing.v_total = c.v_total;
    f.stream->timing.hdmi_vic = c.hdmi_vic;
    // Set beforehand so that the check below proves the builder clears the flag itself. The rest
    // of the record stays as it was, so valid alone tells whether there is a packet.
    f.packet.valid = true;
    mod_build_hf_vsif_infopacket(f.stream.get(), &f.packet);
    EXPECT_FALSE(f.packet.valid);
    EXPECT_EQ(kFill, f.packet.hb0);
    EXPECT_TRUE(infopkt::untouched(f.packet, 0, 31));
  }
}

TEST(InfoPacketVsif, three_d_structures) {
  struct Case {
    dc_timing_3d_format format;
    u8 length;
    u8 sb5;
    u8 checksum;
  };
  // sb6 starts at 0 here: side by side sums it as the sixth payload byte.
  // Formats without a structure code keep sb5 (0x77).
  const Case cases[] = {
      {TIMING_3D_FORMAT_SIDE_BY_SIDE, 6, 0x80, 0xA9},    {TIMING_3D_FORMAT_SBS_SW_PACKED, 6, 0x80, 0xA9},
      {TIMING_3D_FORMAT_TOP_AND_BOTTOM, 5, 0x60, 0xCA},  {TIMING_3D_FORMAT_TB_SW_PACKED, 5, 0x60, 0xCA},
      {TIMING_3D_FORMAT_HW_FRAME_PACKING, 5, 0x00, 0x2A}, {TIMING_3D_FORMAT_SW_FRAME_PACKING, 5, 0x00, 0x2A},
      {TIMING_3D_FORMAT_INBAND_FA, 5, 0x77, 0xB3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    Fixture f(false);
    f.stereo(c.format);
    // A 4K HDMI VIC does not displace the 3D structure.
    f.stream->timing.h_total = 4400;
    f.stream->timing.v_total = 2250;
    f.stream->timing.hdmi_vic = 1;
    f.packet.sb[5] = 0x77;
    // With the 0xAA fill left in place, the side by side checksum would come out as 0xFF instead
    // of 0xA9.
    f.packet.sb[6] = 0x00;
    mod_build_hf_vsif_infopacket(f.stream.get(), &f.packet);
    EXPECT_TRUE(f.packet.valid);
    EXPECT_EQ(0x81, f.packet.hb0);
    EXPECT_EQ(c.length, f.packet.hb2);
    EXPECT_EQ(0x40, f.packet.sb[4]);
    EXPECT_EQ(c.sb5, f.packet.sb[5]);
    EXPECT_EQ(c.checksum, f.packet.sb[0]);
    u8 sum = static_cast<u8>(f.packet.hb0 + f.packet.hb1 + f.packet.hb2);
    // The loop runs up to and including c.length because sb[0], the checksum, is not counted in
    // the length. hb3 is left out, as it still holds the fill. For top and bottom the bytes
    // without the checksum add up to 0x136, and 0x36 + 0xCA is 0 modulo 256.
    for (int i = 0; i <= c.length; ++i) sum = static_cast<u8>(sum + f.packet.sb[i]);
    EXPECT_EQ(0, sum);
  }
}

TEST(InfoPacketVsif, three_d_format_without_view_counts_as_none) {
  Fixture f(false);
  f.stereo(TIMING_3D_FORMAT_SIDE_BY_SIDE, VIEW_3D_FORMAT_NONE);
  f.stream->timing.h_total = 4400;
  f.stream->timing.v_total = 2250;
  // The 3D timing falls back to the VIC form. With VIC 3 instead of 1 the sum grows by 2, so the
  // checksum drops from 0x49 to 0x47.
  f.stream->timing.hdmi_vic = 3;
  mod_build_hf_vsif_infopacket(f.stream.get(), &f.packet);
  EXPECT_TRUE(f.packet.valid);
  EXPECT_EQ(0x05, f.packet.hb2);
  EXPECT_EQ(0x20, f.packet.sb[4]);
  EXPECT_EQ(0x03, f.packet.sb[5]);
  EXPECT_EQ(0x47, f.packet.sb[0]);

  // The second build reuses a packet that is already valid, so the flag has to be withdrawn when
  // the stream no longer needs one.
  f.stream->timing.hdmi_vic = 0;
  mod_build_hf_vsif_infopacket(f.stream.get(), &f.packet);
  EXPECT_FALSE(f.packet.valid);
}
