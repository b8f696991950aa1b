// Infoframes: packing vectors, checks, unpacking and logging.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/video/hdmi.h"
#include "tests/edid/edid_fixture.h"

using namespace orv;

namespace {

// Packs `f` and returns just the bytes of the frame. The record is not const because
// hdmi_infoframe_check_pack may write to it: for a vendor frame it sets the length. A refusal is
// reported as a test failure and gives an empty vector, so callers check the size before they
// index.
std::vector<u8> pack(hdmi_infoframe* f, size_t size = HDMI_INFOFRAME_SIZE_MAX) {
  // The 0xAA fill makes a byte the packer forgot to write stand out from a written zero.
  std::vector<u8> buf(size, 0xAA);
  ssize_t n = hdmi_infoframe_check_pack(f, buf.data(), buf.size());
  EXPECT_GT(n, 0);
  if (n < 0) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

// The low byte of the sum over the frame, checksum byte included; it is 0 for a well-formed frame.
unsigned sum(const std::vector<u8>& b) {
  unsigned s = 0;
  for (u8 v : b) s += v;
  return s & 0xff;
}

TEST(Infoframe, fresh_avi_packs_to_the_known_bytes) {
  hdmi_infoframe f;
  hdmi_avi_infoframe_init(&f.avi);
  // 4 header bytes and 13 of payload; a fresh record has an all-zero payload.
  std::vector<u8> want(17, 0);
  want[0] = 0x82;
  want[1] = 0x02;
  want[2] = 0x0D;
  // The checksum brings the sum to 256: 0x82 + 0x02 + 0x0D = 0x91, and 0x100 - 0x91 = 0x6F.
  want[3] = 0x6F;
  EXPECT_EQ(pack(&f), want);
}

TEST(Infoframe, avi_fields_land_on_their_bits) {
  hdmi_infoframe f;
  hdmi_avi_infoframe_init(&f.avi);
  f.avi.colorspace = HDMI_COLORSPACE_YUV420;
  f.avi.scan_mode = HDMI_SCAN_MODE_UNDERSCAN;
  f.avi.colorimetry = HDMI_COLORIMETRY_EXTENDED;
  f.avi.picture_aspect = HDMI_PICTURE_ASPECT_16_9;
  f.avi.active_aspect = HDMI_ACTIVE_ASPECT_PICTURE;
  f.avi.itc = true;
  f.avi.extended_colorimetry = HDMI_EXTENDED_COLORIMETRY_BT2020;
  f.avi.quantization_range = HDMI_QUANTIZATION_RANGE_FULL;
  f.avi.nups = HDMI_NUPS_VERTICAL;
  f.avi.video_code = 97;
  f.avi.ycc_quantization_range = HDMI_YCC_QUANTIZATION_RANGE_FULL;
  f.avi.content_type = HDMI_CONTENT_TYPE_GAME;
  f.avi.pixel_repeat = 1;
  // Only one bar of each pair is set, which must be enough to raise the flag for that pair. The
  // two bytes of each value differ so that a swap would show.
  f.avi.top_bar = 0x0102;
  f.avi.right_bar = 0x0304;
  std::vector<u8> b = pack(&f);
  ASSERT_EQ(b.size(), 17u);
  EXPECT_EQ(sum(b), 0u);
  // Colour space 3 sits in bits 5 and 6 and scan mode 2 at the bottom. Bits 4, 3 and 2 have no
  // field of their own in the record: they are raised because an active aspect, a top or bottom
  // bar, and a left or right bar are given.
  EXPECT_EQ(b[4], (3 << 5) | (1 << 4) | (1 << 3) | (1 << 2) | 2);
  EXPECT_EQ(b[5], (3 << 6) | (2 << 4) | 8);
  // Bit 7 is the IT content flag, followed by extended colorimetry 6, quantization range 2 and
  // scaling 2, which together give 0xea.
  EXPECT_EQ(b[6], 0x80 | (6 << 4) | (2 << 2) | 2);
  EXPECT_EQ(b[7], 97);
  EXPECT_EQ(b[8], (1 << 6) | (3 << 4) | 1);
  // Bars are 16-bit values with the low byte first, in the order top, bottom, left, right; so top
  // takes bytes 9 and 10, and right takes 15 and 16.
  EXPECT_EQ(b[9], 0x02);
  EXPECT_EQ(b[10], 0x01);
  EXPECT_EQ(b[15], 0x04);
  EXPECT_EQ(b[16], 0x03);
}

TEST(Infoframe, avi_aspect_past_16_9_is_refused) {
  hdmi_avi_infoframe f;
  hdmi_avi_infoframe_init(&f);
  f.picture_aspect = HDMI_PICTURE_ASPECT_64_27;
  // Large enough for the 17-byte frame, so a refusal cannot be about space.
  u8 buf[32];
  EXPECT_EQ(hdmi_avi_infoframe_check(&f), -EINVAL);
  EXPECT_EQ(hdmi_avi_infoframe_check_pack(&f, buf, sizeof(buf)), -EINVAL);
  // pack_only changes nothing in the record but still checks it, so skipping the separate check
  // does not let a bad aspect through.
  EXPECT_EQ(hdmi_avi_infoframe_pack_only(&f, buf, sizeof(buf)), -EINVAL);
}

// Each record is valid after its init, and then one header field is raised by one. Vendor frames
// are left out because check_pack works out their length itself.
TEST(Infoframe, header_that_does_not_match_its_kind_is_refused) {
  struct Case {
    hdmi_infoframe_type type;
    int field;  // 0 version, 1 length
  };
  for (auto c : {Case{HDMI_INFOFRAME_TYPE_AVI, 0}, Case{HDMI_INFOFRAME_TYPE_SPD, 1},
                 Case{HDMI_INFOFRAME_TYPE_AUDIO, 0}, Case{HDMI_INFOFRAME_TYPE_DRM, 1}}) {
    hdmi_infoframe f;
    switch (c.type) {
      case HDMI_INFOFRAME_TYPE_AVI: hdmi_avi_infoframe_init(&f.avi); break;
      case HDMI_INFOFRAME_TYPE_SPD: hdmi_spd_infoframe_init(&f.spd, "v", "p"); break;
      case HDMI_INFOFRAME_TYPE_AUDIO: hdmi_audio_infoframe_init(&f.audio); break;
      default: hdmi_drm_infoframe_init(&f.drm); break;
    }
    // `any` overlays the header that all kinds share, so one statement serves whichever record was
    // set up above.
    if (c.field == 0)
      f.any.version++;
    else
      f.any.length++;
    // Leaves room for the lengthened frames too, so the error is -EINVAL and not -ENOSPC.
    u8 buf[64];
    EXPECT_EQ(hdmi_infoframe_check(&f), -EINVAL) << c.type;
    EXPECT_EQ(hdmi_infoframe_check_pack(&f, buf, sizeof(buf)), -EINVAL) << c.type;
  }
}

TEST(Infoframe, vendor_vic_and_3d_vectors) {
  hdmi_infoframe f;
  hdmi_vendor_infoframe_init(&f.vendor.hdmi);
  f.vendor.hdmi.vic = 1;
  std::vector<u8> b = pack(&f);
  ASSERT_EQ(b.size(), 9u);
  // The payload is three OUI bytes, the format byte and the VIC: 5 bytes, or 9 with the header.
  EXPECT_EQ(b[2], 5);
  // The OUI 0x000c03 goes out low byte first.
  EXPECT_EQ(b[4], 0x03);
  EXPECT_EQ(b[5], 0x0c);
  EXPECT_EQ(b[6], 0x00);
  // The format sits in the top three bits: 1 << 5 announces a VIC, and 2 << 5, the 0x40 below, a
  // 3D structure.
  EXPECT_EQ(b[7], 0x20);
  EXPECT_EQ(b[8], 1);
  EXPECT_EQ(sum(b), 0u);

  // A fresh init drops the VIC of the step before; a record with both a VIC and a 3D structure is
  // refused.
  hdmi_vendor_infoframe_init(&f.vendor.hdmi);
  f.vendor.hdmi.s3d_struct = HDMI_3D_STRUCTURE_SIDE_BY_SIDE_HALF;
  f.vendor.hdmi.s3d_ext_data = 1;
  b = pack(&f);
  ASSERT_EQ(b.size(), 10u);
  // Side-by-side (half) is structure 8, and from 8 on a byte of extension data follows, so the
  // payload grows to 6. Structure and extension data each go in the high half of their byte: 8
  // becomes 0x80 and 1 becomes 0x10.
  EXPECT_EQ(b[2], 6);
  EXPECT_EQ(b[7], 0x40);
  EXPECT_EQ(b[8], 0x80);
  EXPECT_EQ(b[9], 0x10);

  hdmi_vendor_infoframe_init(&f.vendor.hdmi);
  f.vendor.hdmi.s3d_struct = HDMI_3D_STRUCTURE_TOP_AND_BOTTOM;
  b = pack(&f);
  // Top-and-bottom is structure 6, below 8, so there is no extension byte and the payload stays at
  // 5.
  ASSERT_EQ(b.size(), 9u);
  EXPECT_EQ(b[7], 0x40);
  EXPECT_EQ(b[8], 0x60);

  hdmi_vendor_infoframe_init(&f.vendor.hdmi);
  b = pack(&f);
  // With neither a VIC nor a 3D structure the payload is just the OUI and a zero format byte.
  ASSERT_EQ(b.size(), 8u);
  EXPECT_EQ(b[7], 0);
}

TEST(Infoframe, vendor_rules) {
  hdmi_vendor_infoframe v;
  u8 buf[32];
  hdmi_vendor_infoframe_init(&v);
  // A frame has a single format field, so it cannot carry a VIC and a 3D structure together.
  v.vic = 3;
  v.s3d_struct = HDMI_3D_STRUCTURE_FRAME_PACKING;
  EXPECT_EQ(hdmi_vendor_infoframe_check(&v), -EINVAL);

  // pack_only does not fix the length: a stale one is refused.
  hdmi_vendor_infoframe_init(&v);
  v.vic = 3;
  EXPECT_EQ(hdmi_vendor_infoframe_pack_only(&v, buf, sizeof(buf)), -EINVAL);
  EXPECT_EQ(hdmi_vendor_infoframe_check_pack(&v, buf, sizeof(buf)), 9);
  // check_pack stores the length it worked out in the record itself: 5, which with the 4 header
  // bytes gives the 9 returned.
  EXPECT_EQ(v.length, 5);

  hdmi_infoframe f;
  hdmi_vendor_infoframe_init(&f.vendor.hdmi);
  // `any` and `hdmi` overlay each other, so this replaces the OUI that init wrote. Neither the
  // check nor the packer accepts a vendor frame with another OUI.
  f.vendor.any.oui = 0x00d046;
  EXPECT_EQ(hdmi_infoframe_check(&f), -EINVAL);
  EXPECT_EQ(hdmi_infoframe_pack_only(&f, buf, sizeof(buf)), -EINVAL);
}

TEST(Infoframe, audio_channel_field_is_count_minus_one) {
  struct Case {
    u8 channels;
    u8 field;
  };
  // A count of 0 leaves the field at 0 and must not wrap to 7. A count of 1 also packs as 0, so
  // the two cannot be told apart in the frame.
  for (auto c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{8, 7}}) {
    hdmi_infoframe f;
    hdmi_audio_infoframe_init(&f.audio);
    f.audio.channels = c.channels;
    std::vector<u8> b = pack(&f);
    ASSERT_EQ(b.size(), 14u);
    EXPECT_EQ(b[4] & 7, c.field) << int(c.channels);
  }
}

TEST(Infoframe, too_small_buffer_is_refused_and_untouched) {
  hdmi_infoframe frames[5];
  hdmi_avi_infoframe_init(&frames[0].avi);
  hdmi_spd_infoframe_init(&frames[1].spd, "Vendor", "Product");
  hdmi_audio_infoframe_init(&frames[2].audio);
  // Left without a VIC or a 3D structure, so the length from init is already the right one and the
  // size worked out below holds for this frame too.
  hdmi_vendor_infoframe_init(&frames[3].vendor.hdmi);
  hdmi_drm_infoframe_init(&frames[4].drm);
  for (auto& f : frames) {
    size_t need = HDMI_INFOFRAME_HEADER_SIZE + f.any.length;
    // One byte short is the tightest case. The buffer must keep its fill, which means that the
    // size is checked before anything is cleared or written.
    std::vector<u8> buf(need - 1, 0xAA);
    EXPECT_EQ(hdmi_infoframe_check_pack(&f, buf.data(), buf.size()), -ENOSPC) << f.any.type;
    EXPECT_EQ(hdmi_infoframe_pack_only(&f, buf.data(), buf.size()), -ENOSPC) << f.any.type;
    for (u8 v : buf) ASSERT_EQ(v, 0xAA);
    // A larger buffer is cleared past the frame.
    std::vector<u8> big(need + 8, 0xAA);
    EXPECT_EQ(hdmi_infoframe_check_pack(&f, big.data(), big.size()), static_cast<ssize_t>(need));
    for (size_t i = need; i < big.size(); i++) ASSERT_EQ(big[i], 0) << f.any.type;
  }
}

TEST(Infoframe, spd_init_cuts_long_texts) {
  hdmi_spd_infoframe f;
  hdmi_spd_infoframe_init(&f, "VendorNameLong", "A product name that is long");
  // The texts are cut to 8 and 16 bytes. A cut text fills its field and has no terminating zero,
  // hence memcmp and not a string compare.
  EXPECT_EQ(std::memcmp(f.vendor, "VendorNa", 8), 0);
  EXPECT_EQ(std::memcmp(f.product, "A product name t", 16), 0);
  // Reuses the record, so the zeros after "Ab" also show that init cleared what the longer name
  // left behind.
  hdmi_spd_infoframe_init(&f, "Ab", "Cd");
  EXPECT_EQ(std::memcmp(f.vendor, "Ab\0\0\0\0\0\0", 8), 0);
}

// Every kind, filled with values in range, packs, unpacks to the same record
// and packs again to the same bytes.
TEST(Infoframe, round_trips_for_every_kind) {
  std::vector<hdmi_infoframe> frames;
  // One record is reused for all the kinds: each init sets it up afresh, and push_back stores a
  // copy.
  hdmi_infoframe f;
  hdmi_avi_infoframe_init(&f.avi);
  f.avi.colorspace = HDMI_COLORSPACE_YUV444;
  f.avi.scan_mode = HDMI_SCAN_MODE_OVERSCAN;
  f.avi.colorimetry = HDMI_COLORIMETRY_ITU_709;
  f.avi.picture_aspect = HDMI_PICTURE_ASPECT_4_3;
  f.avi.active_aspect = HDMI_ACTIVE_ASPECT_16_9;
  f.avi.itc = true;
  f.avi.extended_colorimetry = HDMI_EXTENDED_COLORIMETRY_OPRGB;
  f.avi.quantization_range = HDMI_QUANTIZATION_RANGE_LIMITED;
  f.avi.nups = HDMI_NUPS_BOTH;
  f.avi.video_code = 16;
  f.avi.content_type = HDMI_CONTENT_TYPE_CINEMA;
  f.avi.pixel_repeat = 3;
  f.avi.top_bar = 10;
  f.avi.bottom_bar = 20;
  f.avi.left_bar = 300;
  f.avi.right_bar = 400;
  frames.push_back(f);
  hdmi_spd_infoframe_init(&f.spd, "ORVALE", "Rezori panel");
  f.spd.sdi = 9;
  frames.push_back(f);
  hdmi_audio_infoframe_init(&f.audio);
  f.audio.channels = 6;
  f.audio.coding_type = 1;
  f.audio.sample_size = 3;
  f.audio.sample_frequency = 5;
  f.audio.coding_type_ext = 10;
  f.audio.channel_allocation = 0x0b;
  f.audio.level_shift_value = 7;
  f.audio.downmix_inhibit = true;
  frames.push_back(f);
  hdmi_audio_infoframe_init(&f.audio);  // channel count from the stream header
  frames.push_back(f);
  hdmi_vendor_infoframe_init(&f.vendor.hdmi);
  f.vendor.hdmi.vic = 4;
  frames.push_back(f);
  hdmi_vendor_infoframe_init(&f.vendor.hdmi);
  f.vendor.hdmi.s3d_struct = HDMI_3D_STRUCTURE_SIDE_BY_SIDE_HALF;
  // Structure 8 is one that carries extension data, so this vendor frame takes the longer, 10-byte
  // form.
  f.vendor.hdmi.s3d_ext_data = 5;
  frames.push_back(f);
  hdmi_drm_infoframe_init(&f.drm);
  f.drm.eotf = HDMI_EOTF_SMPTE_ST2084;
  for (int i = 0; i < 3; i++) {
    // Each primary gets its own values (x is 35400, 36400, 37400), so mixing up the indices or x
    // and y would show.
    f.drm.display_primaries[i].x = static_cast<u16>(35400 + i * 1000);
    f.drm.display_primaries[i].y = static_cast<u16>(14600 - i * 1000);
  }
  f.drm.white_point = {15635, 16450};
  f.drm.max_display_mastering_luminance = 1000;
  f.drm.min_display_mastering_luminance = 50;
  // The top bit is set and the two bytes differ, which would expose a sign extension or a byte
  // swap.
  f.drm.max_cll = 0xfedc;
  f.drm.max_fall = 400;
  frames.push_back(f);

  for (auto& want : frames) {
    std::vector<u8> bytes = pack(&want);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(sum(bytes), 0u);
    hdmi_infoframe got;
    // Unpack must not rely on a cleared record; with this fill, a field it leaves unset reads as
    // 0x5c bytes and not as a plausible zero.
    std::memset(&got, 0x5c, sizeof(got));
    ASSERT_EQ(hdmi_infoframe_unpack(&got, bytes.data(), bytes.size()), 0) << want.any.type;
    // Equal bytes alone could hide a loss that packing masks, as with channel counts 0 and 1, so
    // the fields are compared as well.
    std::vector<u8> again = pack(&got);
    EXPECT_EQ(again, bytes) << want.any.type;
    switch (want.any.type) {
      case HDMI_INFOFRAME_TYPE_AVI:
        EXPECT_EQ(got.avi.left_bar, 300);
        EXPECT_EQ(got.avi.itc, true);
        EXPECT_EQ(got.avi.pixel_repeat, 3);
        break;
      case HDMI_INFOFRAME_TYPE_SPD: EXPECT_EQ(std::memcmp(&got.spd, &want.spd, sizeof(got.spd)), 0); break;
      case HDMI_INFOFRAME_TYPE_AUDIO:
        // The unpacked record carries the channel count the packer was given.
        EXPECT_EQ(got.audio.channels, want.audio.channels);
        EXPECT_EQ(got.audio.downmix_inhibit, want.audio.downmix_inhibit);
        EXPECT_EQ(got.audio.coding_type_ext, want.audio.coding_type_ext);
        break;
      case HDMI_INFOFRAME_TYPE_VENDOR:
        EXPECT_EQ(got.vendor.hdmi.vic, want.vendor.hdmi.vic);
        EXPECT_EQ(got.vendor.hdmi.s3d_struct, want.vendor.hdmi.s3d_struct);
        EXPECT_EQ(got.vendor.hdmi.s3d_ext_data, want.vendor.hdmi.s3d_ext_data);
        break;
      case HDMI_INFOFRAME_TYPE_DRM: EXPECT_EQ(std::memcmp(&got.drm, &want.drm, sizeof(got.drm)), 0); break;
    }
  }
}

// Packed audio frames, for every channel field, unpack and repack to the
// same bytes.
TEST(Infoframe, audio_bytes_survive_unpack_and_pack) {
  for (u8 field = 0; field < 8; field++) {
    // A hand-made frame: type, version, length 10, a checksum left at 0 for now, then the payload.
    // The last five bytes are not listed and are zero.
    u8 bytes[14] = {0x84, 1, 10, 0, static_cast<u8>(0x10 | field), 0x0d, 0, 0x13, 0x80 | (5 << 3)};
    unsigned s = 0;
    for (u8 v : bytes) s += v;
    // The sum is taken while the checksum byte is still 0. For field 0 it is 359, whose low byte
    // is 103, so the checksum becomes 153.
    bytes[3] = static_cast<u8>(256 - (s & 0xff));
    hdmi_infoframe f;
    ASSERT_EQ(hdmi_infoframe_unpack(&f, bytes, sizeof(bytes)), 0);
    u8 again[14];
    // pack_only does not adjust the record, so this also shows that unpack left a valid header
    // behind.
    ASSERT_EQ(hdmi_infoframe_pack_only(&f, again, sizeof(again)), 14);
    EXPECT_EQ(std::memcmp(again, bytes, 14), 0) << int(field);
  }
}

TEST(Infoframe, unpack_refuses_bad_frames) {
  hdmi_infoframe f;
  hdmi_avi_infoframe_init(&f.avi);
  u8 avi[17];
  ASSERT_EQ(hdmi_infoframe_check_pack(&f, avi, sizeof(avi)), 17);
  hdmi_vendor_infoframe_init(&f.vendor.hdmi);
  f.vendor.hdmi.vic = 2;
  u8 vendor[9];
  ASSERT_EQ(hdmi_infoframe_check_pack(&f, vendor, sizeof(vendor)), 9);

  hdmi_infoframe out;
  // Shorter than the 4-byte header.
  EXPECT_EQ(hdmi_infoframe_unpack(&out, avi, 3), -EINVAL);
  // The header announces 13 payload bytes, so 17 are needed and 16 are one too few.
  EXPECT_EQ(hdmi_infoframe_unpack(&out, avi, 16), -EINVAL);
  u8 bad[17];
  std::memcpy(bad, avi, 17);
  bad[10] ^= 1;  // checksum no longer sums to 0
  EXPECT_EQ(hdmi_infoframe_unpack(&out, bad, 17), -EINVAL);
  std::memcpy(bad, avi, 17);
  bad[0] = 0x85;
  EXPECT_EQ(hdmi_infoframe_unpack(&out, bad, 17), -EINVAL);

  // Vendor frames: wrong OUI, a format that needs another length, format 3.
  struct Mutation {
    int at;
    u8 value;
  };
  // These change the second OUI byte, or turn the format byte into 3D, into format 3, or into no
  // format at all, which would call for a length of 4 and not 5.
  for (auto m : {Mutation{5, 0x0d}, Mutation{7, 0x40}, Mutation{7, 0x60}, Mutation{7, 0x00}}) {
    u8 v[9];
    std::memcpy(v, vendor, 9);
    v[m.at] = m.value;
    // The checksum is worked out again after the change; otherwise each of these frames would be
    // refused for its sum and the rule under test would never be reached.
    v[3] = 0;
    unsigned s = 0;
    for (u8 b : v) s += b;
    v[3] = static_cast<u8>(256 - (s & 0xff));
    // Format 2 with a 3D structure below 8 in a 5-byte frame is well formed.
    int want = (m.at == 7 && m.value == 0x40) ? 0 : -EINVAL;
    // In the accepted case the old VIC byte, 2, is read as the structure byte; its high half is 0,
    // so no extension byte is needed.
    EXPECT_EQ(hdmi_infoframe_unpack(&out, v, 9), want) << m.at << " " << int(m.value);
  }
  // A vendor length that runs past the buffer.
  EXPECT_EQ(hdmi_infoframe_unpack(&out, vendor, 8), -EINVAL);
}

TEST(Infoframe, drm_unpack_only_needs_26_bytes) {
  // Payload only, without the 4 header bytes; the entries not listed are zero.
  u8 payload[26] = {0x0a, 0x09, 0x34, 0x12};
  hdmi_drm_infoframe f;
  EXPECT_EQ(hdmi_drm_infoframe_unpack_only(&f, payload, 25), -EINVAL);
  ASSERT_EQ(hdmi_drm_infoframe_unpack_only(&f, payload, 26), 0);
  EXPECT_EQ(f.eotf, 2u);           // 0x0a & 7
  EXPECT_EQ(f.metadata_type, 1u);  // 0x09 & 7
  // 0x34 comes before 0x12 in the payload: low byte first.
  EXPECT_EQ(f.display_primaries[0].x, 0x1234);
  // The payload carries no type, so unpack_only has to fill in the header fields by itself.
  EXPECT_EQ(f.type, HDMI_INFOFRAME_TYPE_DRM);
}

class InfoframeLog : public edidtest::EdidTest {};

TEST_F(InfoframeLog, unknown_type_warns) {
  std::string board = on_board([] {
    hdmi_infoframe f;
    hdmi_avi_infoframe_init(&f.avi);
    // The type is changed after a valid init, so nothing else is wrong with the record. 0x90 is
    // the 144 in the message.
    f.any.type = static_cast<hdmi_infoframe_type>(0x90);
    u8 buf[32];
    EXPECT_EQ(hdmi_infoframe_check(&f), -EINVAL);
    EXPECT_EQ(hdmi_infoframe_pack_only(&f, buf, sizeof(buf)), -EINVAL);
  });
  EXPECT_NE(board.find("Bad infoframe type 144\n"), std::string::npos) << board;
}

TEST_F(InfoframeLog, records_print_one_line_per_field) {
  std::string board = on_board([] {
    hdmi_infoframe f;
    hdmi_audio_infoframe_init(&f.audio);
    // The log prints the channel field as it would be packed, so 2 channels appear as "channels:
    // 1".
    f.audio.channels = 2;
    f.audio.coding_type = 1;
    f.audio.coding_type_ext = 20;
    f.audio.level_shift_value = 3;
    hdmi_infoframe_log(KERN_ERR, nullptr, &f);
    hdmi_vendor_infoframe_init(&f.vendor.hdmi);
    f.vendor.hdmi.s3d_struct = HDMI_3D_STRUCTURE_SIDE_BY_SIDE_HALF;
    f.vendor.hdmi.s3d_ext_data = 4;
    // Nothing here packs the record, so the length that includes the extension byte is set by
    // hand; it shows in the heading line.
    f.vendor.hdmi.length = 6;
    hdmi_infoframe_log(KERN_ERR, nullptr, &f);
    hdmi_avi_infoframe_init(&f.avi);
    // This value and the next have no name of their own; the log must still print a word for each,
    // "Invalid" and "Reserved".
    f.avi.ycc_quantization_range = static_cast<hdmi_ycc_quantization_range>(2);
    f.avi.active_aspect = static_cast<hdmi_active_aspect>(15);
    hdmi_infoframe_log(KERN_ERR, nullptr, &f);
    // Ten letters for a field of eight: the stored text has no terminating zero, so the log must
    // stop at the field's end and print "ABCDEFGH".
    hdmi_spd_infoframe_init(&f.spd, "ABCDEFGHIJ", "Product");
    f.spd.sdi = 200;
    hdmi_infoframe_log(KERN_ERR, nullptr, &f);
    hdmi_drm_infoframe_init(&f.drm);
    f.drm.eotf = static_cast<hdmi_eotf>(2);
    f.drm.metadata_type = static_cast<hdmi_metadata_type>(0);
    // Printed in decimal, as 4660.
    f.drm.display_primaries[0].x = 0x1234;
    f.drm.display_primaries[2].y = 777;
    f.drm.white_point.x = 15635;
    f.drm.max_display_mastering_luminance = 1000;
    f.drm.min_display_mastering_luminance = 50;
    f.drm.max_cll = 900;
    f.drm.max_fall = 400;
    hdmi_infoframe_log(KERN_ERR, nullptr, &f);
  });
  for (const char* line :
       {"HDMI infoframe: Audio, version 1, length 10\n", "    channels: 1\n", "    coding type: PCM\n",
        "    coding type ext: Reserved\n", "    level shift value: 3 dB\n", "    downmix inhibit: No\n",
        "HDMI infoframe: Vendor, version 1, length 6\n", "    3D structure: Side-by-side (Half)\n",
        "    3D extension data: 4\n", "HDMI infoframe: Auxiliary Video Information (AVI), version 2, length 13\n",
        "    ycc quantization range: Invalid\n", "    active aspect: Reserved\n",
        "    bar top 0, bottom 0, left 0, right 0\n", "    vendor: ABCDEFGH\n", "    product: Product\n",
        "    source device information: Reserved (0xc8)\n",
        // The Dynamic Range and Mastering lines carry no indent.
        "HDMI infoframe: Dynamic Range and Mastering, version 1, length 26\n", ": length: 26\n",
        ": metadata type: 0\n", ": eotf: 2\n", ": x[0]: 4660\n", ": y[2]: 777\n", ": white point x: 15635\n",
        ": max_display_mastering_luminance: 1000\n", ": min_display_mastering_luminance: 50\n",
        ": max_cll: 900\n", ": max_fall: 400\n"}) {
    // Each line is searched for in the whole output, so its presence is checked but not its order.
    EXPECT_NE(board.find(line), std::string::npos) << line << "\n--- board:\n" << board;
  }
}

}  // namespace
