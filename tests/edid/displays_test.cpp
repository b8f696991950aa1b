// Each test display read over DDC the way a probe reads it, turned into
// modes and sink information, and compared with what the reference decoder
// (oracle/edid_ref.py) wrote for the same bytes (data/displays/).  Where the driver repairs a
// header, drops a block, applies a quirk or adds modes of its own, the test
// says so.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "drivers/gpu/drm/drm_edid_internal.h"
#include "tests/edid/ddc_fixture.h"
#include "tests/edid/decode_ref.h"

using namespace orv;
using edidtest::RefDisplay;
using edidtest::RefTiming;
using sim::fixtures::Bytes;

namespace {

bool same_picture(const drm_display_mode& m, const RefTiming& t) {
  return m.h_display == t.w && m.v_display == t.h && ((m.flags & DRM_MODE_FLAG_INTERLACE) != 0) == t.interlaced;
}

// The timings the reference lists as modes of the display: not the 4:2:0
// capability map, which only points at listed VICs.
std::vector<RefTiming> listed_modes(const RefDisplay& ref) {
  std::vector<RefTiming> out;
  for (const RefTiming& t : ref.timings)
    if (t.section.find("Capability Map") == std::string::npos) out.push_back(t);
  return out;
}

// The refresh the reference prints, against the driver's whole-Hz refresh.
bool same_rate(const drm_display_mode& m, const RefTiming& t) {
  return drm_mode_vrefresh(&m) == static_cast<int>(std::lround(t.hz));
}

std::smatch find(const RefDisplay& ref, const std::string& pattern) {
  std::regex re(pattern);
  for (const std::string& l : ref.lines) {
    std::smatch m;
    if (std::regex_search(l, m, re)) return m;
  }
  return std::smatch();
}

// What a display may show beyond the reference's list.
enum Extra : unsigned {
  kNone = 0,
  kAlternateClocks = 1,  // 59.94/60 Hz twins of CEA and HDMI modes
  kInferred = 2,         // DMT modes inside the range limits
};

struct Case {
  const char* name;
  Bytes (*make)();
  unsigned extras;
};

class Displays : public edidtest::DdcDisplay, public ::testing::WithParamInterface<Case> {
 protected:
  // Every listed timing is a mode; every mode is listed or one of the
  // display's stated extras.
  void compare_modes(const RefDisplay& ref, unsigned extras, bool sync_from_ref = true) {
    std::vector<drm_display_mode> got_modes = modes();
    ASSERT_EQ(static_cast<size_t>(added), got_modes.size());
    std::vector<RefTiming> listed = listed_modes(ref);
    for (const RefTiming& t : listed) {
      bool found = false;
      for (const drm_display_mode& m : got_modes)
        if (same_picture(m, t) && m.clock == t.clock_khz && same_rate(m, t)) found = true;
      EXPECT_TRUE(found) << t.section << ": " << t.kind << " " << t.w << "x" << t.h << " " << t.clock_khz;
    }
    int range_min_v = 0, range_max_v = 0, range_min_h = 0, range_max_h = 0;
    std::smatch r = find(ref, R"(Monitor ranges \([^)]*\): (\d+)-(\d+) Hz V, (\d+)-(\d+) kHz H)");
    if (!r.empty()) {
      range_min_v = std::stoi(r[1]);
      range_max_v = std::stoi(r[2]);
      range_min_h = std::stoi(r[3]);
      range_max_h = std::stoi(r[4]);
    }
    for (const drm_display_mode& m : got_modes) {
      // Table, detailed and DisplayID modes are driver modes; the CVT and
      // GTF generators give none of these bits.
      EXPECT_EQ(m.type & ~(DRM_MODE_TYPE_DRIVER | DRM_MODE_TYPE_PREFERRED), 0) << m.name;
      bool found = false;
      for (const RefTiming& t : listed)
        if (same_picture(m, t) && m.clock == t.clock_khz) found = true;
      if (found) continue;
      if (extras & kAlternateClocks) {
        // The other rate of a listed CEA or HDMI timing.
        const drm_display_mode* table = nullptr;
        if (u8 vic = drm_match_cea_mode(&m)) table = cea_mode_for_vic(vic);
        else if (u8 hvic = drm_match_hdmi_mode(&m)) table = &edid_4k_modes[hvic];
        if (table) {
          int c1 = table->clock, c2 = static_cast<int>(cea_mode_alternate_clock(table));
          int other = m.clock == c1 ? c2 : c1;
          for (const RefTiming& t : listed)
            if (same_picture(m, t) && t.clock_khz == other && c1 != c2) found = true;
        }
        if (found) continue;
      }
      if (extras & kInferred) {
        bool dmt = false;
        for (const drm_display_mode& d : drm_dmt_modes)
          if (drm_mode_equal(&d, &m)) dmt = true;
        int hz = drm_mode_vrefresh(&m), khz = (m.clock + m.h_total / 2) / m.h_total;
        if (dmt && hz >= range_min_v && hz <= range_max_v && khz >= range_min_h && khz <= range_max_h) continue;
      }
      ADD_FAILURE() << "mode not listed: " << m.name << "@" << drm_mode_vrefresh(&m) << " clock " << m.clock;
    }
    // The preferred mode is the first detailed timing.
    const RefTiming* dtd1 = nullptr;
    for (const RefTiming& t : listed)
      if (t.kind == "DTD 1") dtd1 = &t;
    int preferred = 0;
    for (const drm_display_mode& m : got_modes) {
      if (!(m.type & DRM_MODE_TYPE_PREFERRED)) continue;
      preferred++;
      ASSERT_NE(dtd1, nullptr);
      EXPECT_TRUE(same_picture(m, *dtd1) && m.clock == dtd1->clock_khz) << m.name;
      if (sync_from_ref) {
        EXPECT_EQ((m.flags & DRM_MODE_FLAG_PHSYNC) != 0, dtd1->hpos);
        EXPECT_EQ((m.flags & DRM_MODE_FLAG_PVSYNC) != 0, dtd1->vpos);
      }
    }
    EXPECT_EQ(preferred, 1);
  }

  // The base fields the reference states for every display.
  void compare_base_info(const RefDisplay& ref) {
    const drm_display_info& info = conn.display_info;
    std::smatch size = find(ref, R"(Maximum image size: (\d+) cm x (\d+) cm)");
    ASSERT_FALSE(size.empty());
    EXPECT_EQ(info.width_mm, std::stoul(size[1]) * 10);
    EXPECT_EQ(info.height_mm, std::stoul(size[2]) * 10);
    std::smatch bpc = find(ref, R"(Bits per primary color channel: (\d+))");
    if (!bpc.empty()) EXPECT_EQ(info.bpc, std::stoul(bpc[1]));
    std::smatch name = find(ref, R"(Display Product Name: '([^']*)')");
    char got_name[20] = {};
    run([&] { drm_edid_get_monitor_name(reinterpret_cast<const edid*>(got.data()), got_name, sizeof(got_name)); });
    EXPECT_EQ(std::string(got_name), name.empty() ? "" : std::string(name[1]));
    std::smatch formats = find(ref, R"(Supported color formats: (.*))");
    if (!formats.empty()) {
      // The base block's formats, with those a CTA block adds.
      std::string f = formats[1];
      EXPECT_EQ((info.color_formats & DRM_COLOR_FORMAT_YCBCR444) != 0,
                f.find("YCrCb 4:4:4") != std::string::npos || ref.has("Supports YCbCr 4:4:4"));
      EXPECT_EQ((info.color_formats & DRM_COLOR_FORMAT_YCBCR422) != 0,
                f.find("YCrCb 4:2:2") != std::string::npos || ref.has("Supports YCbCr 4:2:2"));
      EXPECT_TRUE(info.color_formats & DRM_COLOR_FORMAT_RGB444);
    }
    std::smatch bare = find(ref, R"(Monitor ranges \(Bare Limits\): (\d+)-(\d+) Hz V)");
    if (!bare.empty()) {
      EXPECT_EQ(info.monitor_range.min_vfreq, std::stoi(bare[1]));
      EXPECT_EQ(info.monitor_range.max_vfreq, std::stoi(bare[2]));
    } else {
      EXPECT_EQ(info.monitor_range.max_vfreq, 0);
    }
  }

  void compare_tile(const RefDisplay& ref) {
    std::smatch tiles = find(ref, R"(Num horizontal tiles: (\d+) Num vertical tiles: (\d+))");
    ASSERT_FALSE(tiles.empty());
    EXPECT_TRUE(conn.has_tile);
    EXPECT_EQ(conn.num_h_tile, std::stoi(tiles[1]));
    EXPECT_EQ(conn.num_v_tile, std::stoi(tiles[2]));
    std::smatch loc = find(ref, R"(Tile location: (\d+), (\d+))");
    EXPECT_EQ(conn.tile_h_loc, std::stoi(loc[1]));
    EXPECT_EQ(conn.tile_v_loc, std::stoi(loc[2]));
    std::smatch res = find(ref, R"(Tile resolution: (\d+)x(\d+))");
    EXPECT_EQ(conn.tile_h_size, std::stoi(res[1]));
    EXPECT_EQ(conn.tile_v_size, std::stoi(res[2]));
    EXPECT_EQ(conn.tile_is_single_monitor, ref.has("single physical display enclosure"));
  }
};

TEST_P(Displays, reference_bytes_are_the_fixture) {
  // The committed decode is of these very bytes (the header-repaired copy
  // for the display whose header is damaged).
  RefDisplay ref = edidtest::read_display(GetParam().name);
  Bytes bytes = GetParam().make();
  if (std::string(GetParam().name) == "header_6_of_8") {
    bytes[0] = 0x00;
    bytes[7] = 0x00;
  }
  EXPECT_EQ(ref.bytes, bytes);
}

TEST_P(Displays, modes_and_base_info_agree_with_the_decode) {
  RefDisplay ref = edidtest::read_display(GetParam().name);
  probe(GetParam().make());
  ASSERT_FALSE(got.empty());
  compare_modes(ref, GetParam().extras, std::string(GetParam().name) != "quirk_monitor");
  compare_base_info(ref);
}

const Case kCases[] = {
    {"hdmi_tv", sim::fixtures::edid_hdmi_tv, kAlternateClocks},
    {"dp_tiled_monitor", sim::fixtures::edid_dp_tiled_monitor, kInferred},
    {"laptop_panel", sim::fixtures::edid_laptop_panel, kNone},
    {"bad_ext_checksum", sim::fixtures::edid_bad_ext_checksum, kAlternateClocks},
    {"header_6_of_8", sim::fixtures::edid_header_6_of_8, kNone},
    {"quirk_monitor", sim::fixtures::edid_quirk_monitor, kNone},
};
INSTANTIATE_TEST_SUITE_P(Edid, Displays, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST_F(Displays, hdmi_tv_sink_information_agrees_with_the_decode) {
  RefDisplay ref = edidtest::read_display("hdmi_tv");
  probe(sim::fixtures::edid_hdmi_tv());
  const drm_display_info& info = conn.display_info;
  EXPECT_TRUE(info.is_hdmi);
  EXPECT_TRUE(info.has_hdmi_infoframe);
  EXPECT_EQ(info.cea_rev, 3);
  // Deep colour: 30, 36 and 48 bits, also in YCbCr 4:4:4; the deepest
  // decides the depth.
  ASSERT_TRUE(ref.has("DC_48bit") && ref.has("DC_36bit") && ref.has("DC_30bit") && ref.has("DC_Y444"));
  EXPECT_EQ(info.hdmi_rgb444_dc_modes, DRM_EDID_HDMI_DC_30 | DRM_EDID_HDMI_DC_36 | DRM_EDID_HDMI_DC_48);
  EXPECT_EQ(info.hdmi_ycbcr444_dc_modes, info.hdmi_rgb444_dc_modes);
  EXPECT_EQ(info.bpc, 16u);
  // The HF-VSDB's 600 MHz replaces the HDMI block's 300 MHz.
  std::smatch tmds = find(ref, R"(Maximum TMDS Character Rate: (\d+) MHz)");
  EXPECT_EQ(info.max_tmds_clock, std::stoi(tmds[1]) * 1000);
  EXPECT_EQ(info.hdmi.scdc.supported, ref.has("SCDC Present"));
  EXPECT_TRUE(info.hdmi.scdc.scrambling.supported);
  EXPECT_EQ(info.hdmi.scdc.scrambling.low_rates, ref.has("Supports scrambling for <= 340 Mcsc"));
  EXPECT_EQ(info.hdmi.y420_dc_modes, 0x7);  // 16, 12 and 10 bits at 4:2:0
  EXPECT_EQ(info.color_formats, DRM_COLOR_FORMAT_RGB444 | DRM_COLOR_FORMAT_YCBCR444 | DRM_COLOR_FORMAT_YCBCR422 |
                                    DRM_COLOR_FORMAT_YCBCR420);
  EXPECT_TRUE(ref.has("Supports YCbCr 4:4:4") && ref.has("Supports YCbCr 4:2:2"));
  EXPECT_EQ(info.rgb_quant_range_selectable, ref.has("RGB quantization: Selectable"));
  // HDR: traditional SDR (bit 0) and ST 2084 (bit 2); the raw luminances.
  const hdr_static_metadata& hdr = conn.hdr_sink_metadata.hdmi_type1;
  EXPECT_EQ(hdr.eotf, 0x5);
  EXPECT_TRUE(ref.has("Traditional gamma - SDR luminance range") && ref.has("SMPTE ST2084"));
  EXPECT_EQ(hdr.metadata_type, ref.has("Static metadata type 1") ? 1 : 0);
  EXPECT_EQ(hdr.max_cll, std::stoi(find(ref, R"(Desired content max luminance: (\d+))")[1]));
  EXPECT_EQ(hdr.max_fall, std::stoi(find(ref, R"(Desired content max frame-average luminance: (\d+))")[1]));
  EXPECT_EQ(hdr.min_cll, std::stoi(find(ref, R"(Desired content min luminance: (\d+))")[1]));
  // 4:2:0: the video data block's VICs only, the capability map's also.
  std::vector<int> only, also;
  for (const RefTiming& t : ref.timings) {
    if (t.section == "YCbCr 4:2:0 Video Data Block") only.push_back(std::stoi(t.kind.substr(4)));
    if (t.section == "YCbCr 4:2:0 Capability Map Data Block") also.push_back(std::stoi(t.kind.substr(4)));
  }
  ASSERT_EQ(only, (std::vector<int>{97, 96}));
  ASSERT_EQ(also, (std::vector<int>{95, 93, 94}));
  run([&] {
    for (int vic = 1; vic <= 219; vic++) {
      const drm_display_mode* m = cea_mode_for_vic(vic);
      if (!m) continue;
      bool is_only = std::find(only.begin(), only.end(), vic) != only.end();
      bool is_also = std::find(also.begin(), also.end(), vic) != also.end();
      EXPECT_EQ(drm_mode_is_420_only(&info, m), is_only) << vic;
      EXPECT_EQ(drm_mode_is_420_also(&info, m), is_also) << vic;
      EXPECT_EQ(drm_mode_is_420(&info, m), is_only || is_also) << vic;
    }
  });
  // The 59.94 Hz twins of listed 60 Hz CEA modes (and 60 of 59.94) are added.
  auto has_mode = [&](int w, int h, int clock) {
    for (const drm_display_mode& m : modes())
      if (m.h_display == w && m.v_display == h && m.clock == clock) return true;
    return false;
  };
  EXPECT_TRUE(has_mode(1920, 1080, 148352));
  EXPECT_TRUE(has_mode(3840, 2160, 296703));
  EXPECT_TRUE(has_mode(720, 480, 27027));
  EXPECT_FALSE(has_mode(3840, 2160, 296703 - 1));
  // The ELD: name, no SADs (no audio block), HDMI connection.
  EXPECT_EQ(conn.eld[0], 0x10);
  EXPECT_EQ(conn.eld[4] & 0x1f, 9);  // "ORV TV 55"
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&conn.eld[20]), 9), "ORV TV 55");
  EXPECT_EQ(conn.eld[5], 0);
}

TEST_F(Displays, dp_monitor_tile_and_displayid_timing_agree_with_the_decode) {
  RefDisplay ref = edidtest::read_display("dp_tiled_monitor");
  probe(sim::fixtures::edid_dp_tiled_monitor());
  compare_tile(ref);
  EXPECT_FALSE(conn.display_info.is_hdmi);
  EXPECT_EQ(conn.display_info.bpc, 10u);
  // Continuous frequency: DMT modes inside the range limits that fit under
  // a listed mode are inferred; none above the 600 MHz dot clock or 75 Hz.
  bool inferred_1600 = false, over = false;
  for (const drm_display_mode& m : modes()) {
    if (m.h_display == 1600 && m.v_display == 1200 && drm_mode_vrefresh(&m) == 60) inferred_1600 = true;
    if (drm_mode_vrefresh(&m) > 75) over = true;
  }
  EXPECT_TRUE(inferred_1600);
  EXPECT_FALSE(over);
}

TEST_F(Displays, bad_extension_checksum_drops_the_displayid_block_and_its_tile) {
  // The reference decodes the DisplayID block with its tile; the driver dropped
  // that block, so the connector has no tile.  The CTA block stays.
  RefDisplay ref = edidtest::read_display("bad_ext_checksum");
  ASSERT_TRUE(ref.has("Num horizontal tiles: 1"));
  probe(sim::fixtures::edid_bad_ext_checksum());
  ASSERT_EQ(got.size(), 256u);
  EXPECT_FALSE(conn.has_tile);
  EXPECT_EQ(conn.display_info.cea_rev, 3);
}

TEST_F(Displays, quirk_monitor_gets_positive_syncs) {
  // "SAM" 0x021D: detailed timings have positive syncs whatever the
  // descriptor says; the reference reads them as negative.
  RefDisplay ref = edidtest::read_display("quirk_monitor");
  probe(sim::fixtures::edid_quirk_monitor());
  const RefTiming* dtd = nullptr;
  for (const RefTiming& t : ref.timings)
    if (t.kind == "DTD 1") dtd = &t;
  ASSERT_NE(dtd, nullptr);
  EXPECT_FALSE(dtd->hpos || dtd->vpos);
  auto all = modes();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].flags & (DRM_MODE_FLAG_PHSYNC | DRM_MODE_FLAG_PVSYNC), DRM_MODE_FLAG_PHSYNC | DRM_MODE_FLAG_PVSYNC);
  EXPECT_TRUE(all[0].type & DRM_MODE_TYPE_PREFERRED);
}

TEST_F(Displays, header_is_repaired_on_the_way_in) {
  probe(sim::fixtures::edid_header_6_of_8());
  ASSERT_EQ(got.size(), 128u);
  EXPECT_EQ(drm_edid_header_score(got.data()), 8);
  EXPECT_TRUE(conn.edid_corrupt);
}

}  // namespace
