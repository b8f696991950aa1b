// Infoframe contents from modes, sink data and connector state.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/drm_edid_internal.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/video/hdmi.h"
#include "tests/edid/edid_fixture.h"

using namespace orv;

namespace {

using Bytes = std::vector<u8>;

// Fills AVI, vendor and HDR infoframes from a mode, a connector and a connector state, and
// compares the resulting fields with expected values. The tests work on the fixture's connector,
// which starts zeroed: they switch on sink capabilities in display_info, call the driver and look
// at the frame. Capabilities stay set until a test changes them, so the order of steps inside a
// test matters. Most driver calls run through on_board, whose returned text the HDR test also
// searches for a debug message.
struct Frames : edidtest::EdidTest {
  drm_connector conn{};
  void SetUp() override { conn.name = "HDMI-A-1"; }
  // Returns a copy, so a test can change flags, totals or aspect without touching the driver's
  // table. The pointer is dereferenced unchecked, so v must be a VIC that has a mode.
  drm_display_mode vic(int v) { return *cea_mode_for_vic(v); }
  void show_debug() {
    on_board([] { console_set_level(8); });
    drm_debug_mask = DRM_UT_KMS | DRM_UT_CORE;
  }
};

TEST_F(Frames, hdmi_4k_mode_goes_in_the_vendor_frame) {
  conn.display_info.has_hdmi_infoframe = true;
  drm_display_mode m = edid_4k_modes[1];  // 3840x2160@30
  hdmi_avi_infoframe avi;
  hdmi_vendor_infoframe vendor;
  // A failing ASSERT leaves only this lambda; the checks after on_board still run.
  on_board([&] {
    ASSERT_EQ(drm_edid_avi_infoframe_from_mode(&avi, &conn, &m), 0);
    ASSERT_EQ(drm_edid_hdmi_vendor_infoframe_from_mode(&vendor, &conn, &m), 0);
  });
  // This mode is VIC 95 in CTA numbering but also HDMI VIC 1. Only one frame may carry the code,
  // so the AVI frame has 0 and the vendor frame has 1.
  EXPECT_EQ(avi.video_code, 0);
  EXPECT_EQ(avi.picture_aspect, HDMI_PICTURE_ASPECT_16_9);
  EXPECT_EQ(avi.active_aspect, HDMI_ACTIVE_ASPECT_PICTURE);
  EXPECT_EQ(avi.scan_mode, HDMI_SCAN_MODE_UNDERSCAN);
  EXPECT_EQ(vendor.vic, 1);
  EXPECT_EQ(vendor.s3d_struct, HDMI_3D_STRUCTURE_INVALID);

  // Without the sink's vendor-frame support the VIC stays in the AVI frame.
  conn.display_info.has_hdmi_infoframe = false;
  // 95 is above 64, so the AVI frame carries it only for a sink that counts as HDMI 2; without
  // this flag the code would be 0.
  conn.display_info.hdmi.scdc.supported = true;
  on_board([&] {
    ASSERT_EQ(drm_edid_avi_infoframe_from_mode(&avi, &conn, &m), 0);
    EXPECT_EQ(drm_edid_hdmi_vendor_infoframe_from_mode(&vendor, &conn, &m), -22);
  });
  EXPECT_EQ(avi.video_code, 95);
}

TEST_F(Frames, hdmi_2_vics_need_an_hdmi_2_sink) {
  drm_display_mode m = vic(96);
  hdmi_avi_infoframe avi;
  on_board([&] { ASSERT_EQ(drm_edid_avi_infoframe_from_mode(&avi, &conn, &m), 0); });
  EXPECT_EQ(avi.video_code, 0);
  // YCbCr 4:2:0 support alone marks the sink as HDMI 2, with SCDC still off.
  conn.display_info.color_formats = DRM_COLOR_FORMAT_YCBCR420;
  on_board([&] { ASSERT_EQ(drm_edid_avi_infoframe_from_mode(&avi, &conn, &m), 0); });
  EXPECT_EQ(avi.video_code, 96);
  // Without a connector there is no sink to limit the VIC, so 96 is kept.
  on_board([&] { ASSERT_EQ(drm_edid_avi_infoframe_from_mode(&avi, nullptr, &m), 0); });
  EXPECT_EQ(avi.video_code, 96);
}

TEST_F(Frames, wide_aspects_travel_in_the_vic) {
  // VICs 86 and 76 are both above 64 and would be withheld from an older sink.
  conn.display_info.hdmi.scdc.supported = true;
  hdmi_avi_infoframe avi;
  drm_display_mode wide = vic(86);  // 2560x1080@60 64:27
  ASSERT_EQ(wide.picture_aspect, HDMI_PICTURE_ASPECT_64_27);
  // 1080p60 asking for 64:27 is VIC 76; 480p has no 64:27 VIC.
  drm_display_mode wide1080 = vic(16);
  wide1080.picture_aspect = HDMI_PICTURE_ASPECT_64_27;
  drm_display_mode wrong = vic(3);
  wrong.picture_aspect = HDMI_PICTURE_ASPECT_64_27;
  drm_display_mode dbl = vic(6);
  on_board([&] {
    ASSERT_EQ(drm_edid_avi_infoframe_from_mode(&avi, &conn, &wide), 0);
    // The AVI aspect field has no code for 64:27, so it is left at none and the VIC alone implies
    // the shape. That is why a 64:27 request whose VIC means another aspect fails below.
    EXPECT_EQ(avi.picture_aspect, HDMI_PICTURE_ASPECT_NONE);
    EXPECT_EQ(avi.video_code, 86);
    ASSERT_EQ(drm_edid_avi_infoframe_from_mode(&avi, &conn, &wide1080), 0);
    EXPECT_EQ(avi.video_code, 76);
    EXPECT_EQ(avi.picture_aspect, HDMI_PICTURE_ASPECT_NONE);
    EXPECT_EQ(drm_edid_avi_infoframe_from_mode(&avi, &conn, &wrong), -22);
    ASSERT_EQ(drm_edid_avi_infoframe_from_mode(&avi, &conn, &dbl), 0);
    // VIC 6 is a double-clocked mode: a repeat count of 1 means each pixel is sent twice.
    EXPECT_EQ(avi.pixel_repeat, 1);
    EXPECT_EQ(drm_edid_avi_infoframe_from_mode(nullptr, &conn, &dbl), -22);
  });
}

TEST_F(Frames, default_quantization_is_full_only_for_vic_1) {
  on_board([&] {
    for (int v = 1; v <= 219; v++) {
      // The VIC numbering has gaps, 128 for example, and vic() must not be called for them.
      if (!drm_valid_cea_vic(v)) continue;
      drm_display_mode m = vic(v);
      // Some VICs share timings with an earlier one; the match gives that.
      u8 matched = drm_match_cea_mode(&m);
      EXPECT_EQ(drm_default_rgb_quant_range(&m),
                matched == 1 ? HDMI_QUANTIZATION_RANGE_FULL : HDMI_QUANTIZATION_RANGE_LIMITED)
          << v;
    }
    drm_display_mode other = vic(16);
    // One extra pixel per line makes the timing match no VIC, so the range changes from limited to
    // full.
    other.h_total++;
    EXPECT_EQ(drm_default_rgb_quant_range(&other), HDMI_QUANTIZATION_RANGE_FULL);
  });
}

TEST_F(Frames, quantization_range_follows_the_sink) {
  drm_display_mode m = vic(16);
  hdmi_avi_infoframe avi{};
  on_board([&] {
    drm_avi_infoframe_quant_range(&avi, &conn, &m, HDMI_QUANTIZATION_RANGE_FULL);
    EXPECT_EQ(avi.quantization_range, HDMI_QUANTIZATION_RANGE_DEFAULT);  // not selectable, not the default
    EXPECT_EQ(avi.ycc_quantization_range, HDMI_YCC_QUANTIZATION_RANGE_LIMITED);
    // Limited is already the default for VIC 16, so it can be stated even though the sink offers
    // no selection.
    drm_avi_infoframe_quant_range(&avi, &conn, &m, HDMI_QUANTIZATION_RANGE_LIMITED);
    EXPECT_EQ(avi.quantization_range, HDMI_QUANTIZATION_RANGE_LIMITED);
    conn.display_info.rgb_quant_range_selectable = true;
    conn.display_info.hdmi.scdc.supported = true;
    drm_avi_infoframe_quant_range(&avi, &conn, &m, HDMI_QUANTIZATION_RANGE_FULL);
    EXPECT_EQ(avi.quantization_range, HDMI_QUANTIZATION_RANGE_FULL);
    EXPECT_EQ(avi.ycc_quantization_range, HDMI_YCC_QUANTIZATION_RANGE_FULL);
  });
}

TEST_F(Frames, colorimetry_bars_and_3d) {
  drm_connector_state st{};
  st.connector = &conn;
  hdmi_avi_infoframe avi{};
  struct Row {
    u32 space;
    hdmi_colorimetry c;
    // XV_YCC_601 is the enum's zero value, so in rows that are not EXTENDED it stands for a
    // cleared field.
    hdmi_extended_colorimetry ext;
  } rows[] = {
      {0, HDMI_COLORIMETRY_NONE, HDMI_EXTENDED_COLORIMETRY_XV_YCC_601},
      {2, HDMI_COLORIMETRY_ITU_709, HDMI_EXTENDED_COLORIMETRY_XV_YCC_601},
      {4, HDMI_COLORIMETRY_EXTENDED, HDMI_EXTENDED_COLORIMETRY_XV_YCC_709},
      {9, HDMI_COLORIMETRY_EXTENDED, HDMI_EXTENDED_COLORIMETRY_BT2020},
      {10, HDMI_COLORIMETRY_EXTENDED, HDMI_EXTENDED_COLORIMETRY_BT2020},
      {11, HDMI_COLORIMETRY_NONE, HDMI_EXTENDED_COLORIMETRY_XV_YCC_601},
      {512 + 2, HDMI_COLORIMETRY_ITU_709, HDMI_EXTENDED_COLORIMETRY_XV_YCC_601},
  };
  for (const Row& r : rows) {
    st.colorspace = r.space;
    // The same frame is reused for every row, so row 11 after the BT2020 rows also shows that old
    // values are overwritten. 512 + 2 gives the result of 2, as the higher bit is ignored.
    drm_avi_infoframe_colorimetry(&avi, &st);
    EXPECT_EQ(avi.colorimetry, r.c) << r.space;
    EXPECT_EQ(avi.extended_colorimetry, r.ext) << r.space;
  }
  // The four values differ so that swapped sides show: bottom 1, left 2, right 3, top 4.
  st.tv.margins = {1, 2, 3, 4};
  drm_avi_infoframe_bars(&avi, &st);
  EXPECT_EQ((std::vector<int>{avi.top_bar, avi.bottom_bar, avi.left_bar, avi.right_bar}),
            (std::vector<int>{4, 1, 2, 3}));

  conn.display_info.has_hdmi_infoframe = true;
  drm_display_mode tb = vic(32);
  tb.flags |= DRM_MODE_FLAG_3D_TOP_AND_BOTTOM;
  hdmi_vendor_infoframe vendor;
  u8 packed[32];
  on_board([&] {
    ASSERT_EQ(drm_edid_hdmi_vendor_infoframe_from_mode(&vendor, &conn, &tb), 0);
    EXPECT_EQ(vendor.s3d_struct, HDMI_3D_STRUCTURE_TOP_AND_BOTTOM);
    // A stereo mode is described by its 3D structure, so no HDMI VIC goes with it.
    EXPECT_EQ(vendor.vic, 0);
    EXPECT_GT(hdmi_vendor_infoframe_check_pack(&vendor, packed, sizeof(packed)), 0);
  });
}

// Builds a 30-byte metadata record with little-endian 16-bit fields; bytes not set here stay 0.
// For example, 0xe8 then 0x03 reads as 0x03e8, or 1000.
Bytes hdr_blob(u8 eotf) {
  Bytes b(30, 0);
  b[4] = eotf;
  b[5] = 0;
  // Consecutive values give each primary coordinate its own number: the first x is bytes 0x10,
  // 0x11, so 0x1110, and the last y is 0x1a, 0x1b, so 0x1b1a.
  for (int i = 0; i < 12; i++) b[6 + i] = static_cast<u8>(0x10 + i);
  b[18] = 0x3d;
  b[19] = 0x7a;
  b[22] = 0xe8;
  b[23] = 0x03;  // 1000
  b[24] = 0x32;  // 50
  b[26] = 0x90;
  b[27] = 0x01;  // 400
  b[28] = 0xc8;  // 200
  return b;
}

TEST_F(Frames, hdr_frame_from_the_output_metadata) {
  // Bit n stands for EOTF n: 0x5 has bits 0 and 2, so EOTF 2 is accepted and 3 is refused.
  conn.hdr_sink_metadata.hdmi_type1.eotf = 0x5;  // SDR and ST 2084
  Bytes pq = hdr_blob(2), hlg = hdr_blob(3);
  drm_connector_state st{};
  st.connector = &conn;
  drm_property_blob blob{};
  // The state keeps pointing at this one blob; the cases below swap its data and length.
  st.hdr_output_metadata = &blob;
  hdmi_drm_infoframe frame;
  show_debug();
  std::string board = on_board([&] {
    blob.data = pq.data();
    blob.length = pq.size();
    ASSERT_EQ(drm_edid_hdr_infoframe_from_state(&frame, &st), 0);
    EXPECT_EQ(frame.eotf, HDMI_EOTF_SMPTE_ST2084);
    EXPECT_EQ(frame.display_primaries[0].x, 0x1110);
    EXPECT_EQ(frame.display_primaries[2].y, 0x1b1a);
    EXPECT_EQ(frame.white_point.x, 0x7a3d);
    EXPECT_EQ(frame.max_display_mastering_luminance, 1000);
    EXPECT_EQ(frame.min_display_mastering_luminance, 50);
    EXPECT_EQ(frame.max_cll, 400);
    EXPECT_EQ(frame.max_fall, 200);
    u8 packed[32];
    // 4 header bytes plus 26 of payload.
    EXPECT_EQ(hdmi_drm_infoframe_check_pack(&frame, packed, sizeof(packed)), 30);

    // The length is still 30, so only the EOTF can cause the refusal.
    blob.data = hlg.data();
    EXPECT_EQ(drm_edid_hdr_infoframe_from_state(&frame, &st), -22);
    // A blob shorter than the record is refused before anything is read.
    blob.data = pq.data();
    blob.length = 29;
    EXPECT_EQ(drm_edid_hdr_infoframe_from_state(&frame, &st), -22);
    // The full length is restored so that the null data is the only thing wrong.
    blob.length = pq.size();
    blob.data = nullptr;
    EXPECT_EQ(drm_edid_hdr_infoframe_from_state(&frame, &st), -22);
    st.hdr_output_metadata = nullptr;
    EXPECT_EQ(drm_edid_hdr_infoframe_from_state(&frame, &st), -22);
  });
  // Logged by the HLG attempt, which is why show_debug runs before the board calls.
  EXPECT_NE(board.find("EOTF Not Supported\n"), std::string::npos) << board;
}

}  // namespace
