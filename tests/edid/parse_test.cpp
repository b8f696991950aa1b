// The EDID parsers' edge cases, on small displays built by the EDID writer:
// DisplayID sections, sink information and ELD, every timing kind's corner,
// quirks, the YCbCr 4:2:0 checks, and every listed mode of a monitor
// against what the model's monitor with that EDID shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/drm_edid_internal.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "sim/display/monitor.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/edid.h"
#include "tests/edid/edid_device.h"
#include "tests/edid/edid_fixture.h"

using namespace orv;
using namespace sim::fixtures;

namespace {

struct Parse : edidtest::EdidTest {
  drm_device dev{};
  drm_connector conn{};
  edidtest::edid_device device;

  void SetUp() override {
    start_runtime = true;
    on_board([this] {
      ASSERT_EQ(device.init(&dev), 0);
      ASSERT_EQ(edidtest::edid_device::add_connector(&dev, &conn, DRM_MODE_CONNECTOR_HDMIA), 0);
      mutex_lock(&dev.mode_config.mutex);
    });
  }
  void TearDown() override {
    // A test may read the EDID as another kind of connector; the connector
    // leaves under the type it was made with.
    conn.connector_type = DRM_MODE_CONNECTOR_HDMIA;
    on_board([this] { device.fini(&dev); });
  }
  void show() {
    on_board([] { console_set_level(8); });
    drm_debug_mask = DRM_UT_KMS | DRM_UT_CORE;
  }
  static edid* E(Bytes& b) { return reinterpret_cast<edid*>(b.data()); }
  // Adds the display's modes; returns the board.
  std::string add(Bytes& b, int* count = nullptr) {
    return on_board([&] {
      int n = drm_edid_add_modes(&conn, E(b));
      if (count) *count = n;
    });
  }
  // Drops the probed modes of an earlier case.
  void clear_modes() {
    on_board([&] {
      drm_display_mode *m, *t;
      list_for_each_entry_safe(m, t, &conn.probed_modes, head) {
        list_del(&m->head);
        drm_mode_destroy(&dev, m);
      }
    });
  }
  std::vector<drm_display_mode> modes() {
    std::vector<drm_display_mode> out;
    drm_display_mode* m;
    list_for_each_entry(m, &conn.probed_modes, head) out.push_back(*m);
    return out;
  }
  const drm_display_mode* find(int w, int h, bool interlaced = false) {
    drm_display_mode* m;
    list_for_each_entry(m, &conn.probed_modes, head) {
      if (m->h_display == w && m->v_display == h && ((m->flags & DRM_MODE_FLAG_INTERLACE) != 0) == interlaced)
        return m;
    }
    return nullptr;
  }
};

// A base block without timings of its own beyond what a test gives.
BaseBlock plain() {
  BaseBlock b;
  b.established[0] = b.established[1] = b.established[2] = 0;
  b.range_limits = false;
  b.features = 0x0a;  // RGB, preferred timing, no continuous frequency
  return b;
}

Bytes hdmi_vsdb(std::vector<uint8_t> after_pa) {
  Bytes b{0, 0x03, 0x0c, 0x00, 0x10, 0x00};
  b.insert(b.end(), after_pa.begin(), after_pa.end());
  b[0] = static_cast<uint8_t>((3 << 5) | (b.size() - 1));
  return b;
}

// ---------------------------------------------------------------------------
// DisplayID sections.

std::vector<int> tags_of(const edid* e) {
  std::vector<int> tags;
  displayid_iter iter;
  displayid_iter_begin(e, &iter);
  while (const struct orv::displayid_block* b = displayid_iter_next(&iter)) tags.push_back(b->tag);
  displayid_iter_end(&iter);
  return tags;
}

TEST_F(Parse, displayid_sections) {
  Bytes tile = displayid_tile_block(1, 1, 0, 0, 1920, 1080);
  Bytes timing = displayid_type1_block({148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 0, 0}, true);
  std::string board;
  board = on_board([&] {
    // Two good sections: every block of both, in order.
    Bytes two = join(base_block(plain()), {sim::fixtures::displayid_block({tile}), sim::fixtures::displayid_block({timing, tile})});
    EXPECT_EQ(tags_of(E(two)), (std::vector<int>{0x12, 0x03, 0x12}));

    // A bad first section checksum ends the walk before the good second.
    Bytes bad = two;
    bad[128 + 5 + bad[128 + 2]] ^= 1;
    fix_checksums(bad);
    EXPECT_TRUE(tags_of(E(bad)).empty());

    // A section of payload 0 gives nothing and the walk goes on.
    Bytes empty = join(base_block(plain()), {sim::fixtures::displayid_block({}), sim::fixtures::displayid_block({tile})});
    EXPECT_EQ(tags_of(E(empty)), (std::vector<int>{0x12}));

    // A block whose payload runs past the section is not returned; the
    // section's own checksum is still right.
    Bytes over = join(base_block(plain()), {sim::fixtures::displayid_block({timing, tile})});
    over[128 + 5 + 23 + 2] = 30;  // the tile block claims 30 bytes
    u8 sum = 0;
    for (int i = 1; i < 5 + over[130]; i++) sum = static_cast<u8>(sum + over[128 + i]);
    over[128 + 5 + over[130]] = static_cast<u8>(256 - sum);
    fix_checksums(over);
    EXPECT_EQ(tags_of(E(over)), (std::vector<int>{0x03}));

    // A payload too long for the block is refused.
    Bytes longer = join(base_block(plain()), {sim::fixtures::displayid_block({tile})});
    longer[130] = 122;
    fix_checksums(longer);
    EXPECT_TRUE(tags_of(E(longer)).empty());
    EXPECT_TRUE(tags_of(nullptr).empty());
  });
  EXPECT_NE(board.find("[drm] DisplayID checksum invalid, remainder is 1\n"), std::string::npos) << board;
}

// ---------------------------------------------------------------------------
// Sink information.

TEST_F(Parse, edid_1_3_dfp_and_hdmi_vsdb_without_deep_colour_give_8_bpc) {
  BaseBlock b = plain();
  b.revision = 3;
  b.input = 0x81;  // digital, DFP 1.x
  Bytes dfp = join(base_block(b));
  on_board([&] { drm_edid_parse_display_info(&conn, E(dfp)); });
  EXPECT_EQ(conn.display_info.bpc, 8u);

  b.input = 0x80;
  Bytes vsdb5 = join(base_block(b), {cta_block({hdmi_vsdb({})})});
  ASSERT_EQ(vsdb5[128 + 4] & 0x1f, 5);
  on_board([&] { drm_edid_parse_display_info(&conn, E(vsdb5)); });
  EXPECT_EQ(conn.display_info.bpc, 8u);
  EXPECT_TRUE(conn.display_info.is_hdmi);
  EXPECT_EQ(conn.display_info.hdmi_rgb444_dc_modes, 0);
}

TEST_F(Parse, hf_vsdb_at_300_mhz_keeps_the_hdmi_clock_but_scrambles) {
  BaseBlock b = plain();
  Bytes e = join(base_block(b), {cta_block({cta_hdmi_vsdb(0x1000, 60), cta_hf_vsdb(60, 0x88, 0)})});
  on_board([&] { drm_edid_parse_display_info(&conn, E(e)); });
  EXPECT_EQ(conn.display_info.max_tmds_clock, 300000);
  EXPECT_TRUE(conn.display_info.hdmi.scdc.supported);
  EXPECT_TRUE(conn.display_info.hdmi.scdc.scrambling.supported);
  EXPECT_TRUE(conn.display_info.hdmi.scdc.scrambling.low_rates);
}

TEST_F(Parse, hf_vsdb_dsc_and_frl) {
  // FRL 5 (4 lanes at 10 Gbit/s), DSC 1.2 with 12 bpc, slices code 6.
  Bytes hf{(3 << 5) | 13, 0xd8, 0x5d, 0xc4, 1, 120, 0x80, 0x50, 0, 0, 0, 0x82, 0x36, 0x0f};
  Bytes e = join(base_block(plain()), {cta_block({hf})});
  on_board([&] { drm_edid_parse_display_info(&conn, E(e)); });
  const drm_hdmi_info& h = conn.display_info.hdmi;
  EXPECT_EQ(h.max_lanes, 4);
  EXPECT_EQ(h.max_frl_rate_per_lane, 10);
  EXPECT_TRUE(h.dsc_cap.v_1p2);
  EXPECT_FALSE(h.dsc_cap.native_420);
  EXPECT_EQ(h.dsc_cap.bpc_supported, 12);
  EXPECT_EQ(h.dsc_cap.max_slices, 12);
  EXPECT_EQ(h.dsc_cap.clk_per_slice, 400);
  EXPECT_EQ(h.dsc_cap.max_lanes, 4);
  EXPECT_EQ(h.dsc_cap.max_frl_rate_per_lane, 6);
  EXPECT_EQ(h.dsc_cap.total_chunk_kbytes, 15);
}

TEST_F(Parse, short_hf_vsdb_at_the_block_end_reads_no_dsc_bytes) {
  // An HF-VSDB of payload 7 as the last data block of the last block: its
  // DSC bytes would lie past the EDID.  The bytes after it are 0xFF.
  Bytes e = join(base_block(plain()), {cta_block({})});
  u8* cea = &e[128];
  cea[2] = 127;
  Bytes hf{(3 << 5) | 7, 0xd8, 0x5d, 0xc4, 1, 120, 0x80, 0x50};
  std::memcpy(&cea[119], hf.data(), hf.size());
  // Filler data blocks before it (vendor blocks of no known OUI).
  for (int at = 4; at < 119; at += 23) {
    int len = std::min(22, 119 - at - 1);
    cea[at] = static_cast<u8>((3 << 5) | len);
  }
  fix_checksums(e);
  on_board([&] {
    u8* buf = static_cast<u8*>(kmalloc(256 + 16, GFP_KERNEL));
    std::memcpy(buf, e.data(), 256);
    std::memset(buf + 256, 0xff, 16);
    drm_edid_parse_display_info(&conn, reinterpret_cast<edid*>(buf));
    kfree(buf);
  });
  EXPECT_TRUE(conn.display_info.has_hdmi_infoframe);
  EXPECT_EQ(conn.display_info.hdmi.max_lanes, 4);  // byte 7 is inside the block
  EXPECT_FALSE(conn.display_info.hdmi.dsc_cap.v_1p2);
  EXPECT_EQ(conn.display_info.hdmi.dsc_cap.total_chunk_kbytes, 0);
}

TEST_F(Parse, ycbcr420_capability_map_of_payload_1_sets_every_bit) {
  Bytes e = join(base_block(plain()), {cta_block({cta_video_block({16, 4}), cta_extended(15, {})})});
  on_board([&] { drm_edid_add_modes(&conn, E(e)); });
  EXPECT_EQ(conn.display_info.hdmi.y420_cmdb_map, ~0ull);
  EXPECT_TRUE(conn.display_info.color_formats & DRM_COLOR_FORMAT_YCBCR420);
  on_board([&] {
    EXPECT_TRUE(drm_mode_is_420_also(&conn.display_info, cea_mode_for_vic(16)));
    EXPECT_TRUE(drm_mode_is_420_also(&conn.display_info, cea_mode_for_vic(4)));
    EXPECT_FALSE(drm_mode_is_420_also(&conn.display_info, cea_mode_for_vic(3)));
    EXPECT_FALSE(drm_mode_is_420_only(&conn.display_info, cea_mode_for_vic(16)));
  });
}

TEST_F(Parse, validate_420_refuses_only_420_modes_where_not_allowed) {
  Bytes e = join(base_block(plain()), {cta_block({cta_video_block({16}), cta_extended(14, {97})})});
  on_board([&] {
    drm_edid_add_modes(&conn, E(e));
    const drm_display_mode* only = cea_mode_for_vic(97);
    const drm_display_mode* normal = cea_mode_for_vic(16);
    conn.ycbcr_420_allowed = false;
    EXPECT_EQ(drm_mode_validate_420(only, &conn), MODE_NO_420);
    EXPECT_EQ(drm_mode_validate_420(normal, &conn), MODE_OK);
    conn.ycbcr_420_allowed = true;
    EXPECT_EQ(drm_mode_validate_420(only, &conn), MODE_OK);
    EXPECT_STREQ(drm_mode_status_name(MODE_NO_420), "NO_420");
  });
}

TEST_F(Parse, deep_colour_is_forgotten_when_another_sink_is_parsed) {
  Bytes tv = edid_hdmi_tv();
  Bytes panel = edid_laptop_panel();
  on_board([&] {
    drm_edid_parse_display_info(&conn, E(tv));
    EXPECT_NE(conn.display_info.hdmi_rgb444_dc_modes, 0);
    EXPECT_NE(conn.display_info.hdmi_ycbcr444_dc_modes, 0);
    drm_edid_parse_display_info(&conn, E(panel));
  });
  EXPECT_EQ(conn.display_info.hdmi_rgb444_dc_modes, 0);
  EXPECT_EQ(conn.display_info.hdmi_ycbcr444_dc_modes, 0);
  EXPECT_FALSE(conn.display_info.is_hdmi);
  EXPECT_EQ(conn.display_info.bpc, 6u);
}

Bytes audio_block(int sads, uint8_t format) {
  Bytes b{static_cast<uint8_t>((1 << 5) | (3 * sads))};
  for (int i = 0; i < sads; i++) {
    b.push_back(static_cast<uint8_t>((format << 3) | 1));
    b.push_back(0x07);
    b.push_back(static_cast<uint8_t>(i));
  }
  return b;
}

TEST_F(Parse, eld_takes_at_most_15_sads_and_read_sads_the_first_block) {
  BaseBlock b = plain();
  b.name = "SPEAKERS";
  Bytes e = join(base_block(b), {cta_block({audio_block(10, 1), audio_block(10, 2), Bytes{(4 << 5) | 3, 0x4f, 0, 0},
                                            hdmi_vsdb({0x80, 60, 0xc0, 21, 11, 41, 31})})});
  conn.connector_type = DRM_MODE_CONNECTOR_DisplayPort;
  int sads = 0;
  drm_cea_sad first{}, last{};
  u8 speaker[3] = {};
  int speakers = 0;
  on_board([&] {
    drm_edid_build_eld(&conn, E(e));
    drm_cea_sad* list = nullptr;
    sads = drm_edid_read_sads(E(e), &list);
    if (list) {
      first = list[0];
      last = list[sads - 1];
    }
    kfree(list);
    u8* sa = nullptr;
    speakers = drm_edid_read_speaker_allocation(E(e), &sa);
    if (sa) std::memcpy(speaker, sa, 3);
    kfree(sa);
    EXPECT_TRUE(drm_edid_has_monitor_audio(E(e)));
    EXPECT_TRUE(drm_edid_is_hdmi_monitor(E(e)));
  });
  const u8* eld = conn.eld;
  EXPECT_EQ(eld[0], 0x10);
  EXPECT_EQ(eld[4], (3 << 5) | 8);
  EXPECT_EQ(eld[5], (15 << 4) | (1 << 2) | (1 << 1));  // 15 SADs, DisplayPort, AI
  EXPECT_EQ(eld[7], 0x4f);
  EXPECT_EQ(eld[2], (16 + 8 + 45 + 3) / 4);
  EXPECT_EQ(std::memcmp(&eld[20], "SPEAKERS", 8), 0);
  EXPECT_EQ(eld[20 + 8 + 3 * 14], (2 << 3) | 1);  // the 15th is the second block's 5th
  EXPECT_EQ(eld[20 + 8 + 3 * 14 + 2], 4);
  EXPECT_EQ(eld[20 + 8 + 45], 0);
  EXPECT_EQ(eld[16], e[8]);
  EXPECT_EQ(eld[19], e[11]);
  EXPECT_EQ(sads, 10);
  EXPECT_EQ(first.format, 1);
  EXPECT_EQ(first.channels, 1);
  EXPECT_EQ(first.freq, 7);
  EXPECT_EQ(last.byte2, 9);
  EXPECT_EQ(speakers, 3);
  EXPECT_EQ(speaker[0], 0x4f);
  // Latencies: video 21 and audio 11 give 2 x 20 - 2 x 10 = 20 ms.
  EXPECT_TRUE(conn.latency_present[0]);
  EXPECT_EQ(conn.video_latency[0], 21);
  EXPECT_EQ(conn.audio_latency[0], 11);
  drm_display_mode progressive{};
  EXPECT_EQ(drm_av_sync_delay(&conn, &progressive), 20);
  conn.audio_latency[0] = 255;
  EXPECT_EQ(drm_av_sync_delay(&conn, &progressive), 0);
}

TEST_F(Parse, audio_queries_without_a_usable_cta_block) {
  Bytes none = join(base_block(plain()));
  Bytes rev2 = join(base_block(plain()), {cta_block({audio_block(2, 1)})});
  rev2[129] = 2;
  Bytes bad = join(base_block(plain()), {cta_block({audio_block(2, 1)})});
  bad[130] = 2;  // data blocks would end before they start
  fix_checksums(rev2);
  fix_checksums(bad);
  std::string board;
  show();
  board = on_board([&] {
    drm_cea_sad* sads = nullptr;
    EXPECT_EQ(drm_edid_read_sads(E(none), &sads), 0);
    EXPECT_EQ(drm_edid_read_sads(E(rev2), &sads), 0);
    EXPECT_EQ(drm_edid_read_sads(E(bad), &sads), -71);
    EXPECT_EQ(sads, nullptr);
    u8* sa = nullptr;
    EXPECT_EQ(drm_edid_read_speaker_allocation(E(bad), &sa), -71);
    EXPECT_FALSE(drm_edid_has_monitor_audio(E(none)));
    drm_edid_build_eld(&conn, E(none));
  });
  EXPECT_NE(board.find("SAD: no CEA Extension found\n"), std::string::npos) << board;
  EXPECT_NE(board.find("SAD: wrong CEA revision\n"), std::string::npos) << board;
  EXPECT_NE(board.find("SAD: invalid data block offsets\n"), std::string::npos) << board;
  EXPECT_NE(board.find("ELD: no CEA Extension found\n"), std::string::npos) << board;
}

TEST_F(Parse, short_tile_block_is_skipped_and_the_tile_forgotten) {
  Bytes good = join(base_block(plain()), {sim::fixtures::displayid_block({displayid_tile_block(2, 2, 1, 0, 1920, 2160)})});
  Bytes tile = displayid_tile_block(2, 2, 1, 0, 1920, 2160);
  tile.resize(3 + 20);
  tile[2] = 20;
  Bytes short_tile = join(base_block(plain()), {sim::fixtures::displayid_block({tile})});
  show();
  std::string board = on_board([&] {
    drm_edid_read_tile_info(&conn, E(good));
    EXPECT_TRUE(conn.has_tile);
    EXPECT_EQ(conn.num_h_tile, 2);
    EXPECT_EQ(conn.tile_h_loc, 1);
    drm_edid_read_tile_info(&conn, E(short_tile));
  });
  EXPECT_FALSE(conn.has_tile);
  EXPECT_NE(board.find("HDMI-A-1] Unexpected tiled block size 20\n"), std::string::npos) << board;
  EXPECT_NE(board.find("topo num tiles 2x2, location 1x0\n"), std::string::npos) << board;
}

// ---------------------------------------------------------------------------
// Modes.

TEST_F(Parse, interlaced_detailed_timings) {
  BaseBlock b = plain();
  DetailedTiming i1080{74250, 1920, 88, 44, 280, 540, 2, 5, 22, 0, 0, true, true, true};
  DetailedTiming i384{44900, 1024, 8, 176, 240, 384, 0, 4, 24, 0, 0, true, true, true};
  b.detailed = {i1080, i384};
  Bytes e = join(base_block(b));
  add(e);
  const drm_display_mode* a = find(1920, 1080, true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->v_total, 1125);
  EXPECT_EQ(a->v_sync_start, 1084);
  EXPECT_EQ(std::string(a->name), "1920x1080i");
  const drm_display_mode* c = find(1024, 384, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->v_total, 408);
}

TEST_F(Parse, detailed_clock_near_a_cea_clock_takes_it) {
  for (int clock : {148350, 148360}) {
    SetUp();
    BaseBlock b = plain();
    DetailedTiming t{clock, 1920, 88, 44, 280, 1080, 4, 5, 45, 0, 0};
    b.detailed = {t};
    Bytes e = join(base_block(b));
    show();
    std::string board = add(e);
    const drm_display_mode* m = find(1920, 1080);
    ASSERT_NE(m, nullptr);
    // The 59.94 Hz clock is (148500 x 1000 + 500) / 1001 = 148352, the
    // rounded value of 148351.65.
    if (clock == 148350) {
      EXPECT_EQ(m->clock, 148352);
      EXPECT_NE(board.find("detailed mode matches CEA VIC 16, adjusting clock 148350 -> 148352\n"),
                std::string::npos)
          << board;
    } else {
      EXPECT_EQ(m->clock, 148360);
    }
  }
}

TEST_F(Parse, standard_timings) {
  BaseBlock b = plain();
  b.standard = {0x81c0, standard_timing(1368, 3, 60)};
  b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 0, 0}};
  Bytes e = join(base_block(b));
  add(e);
  const drm_display_mode* hd = find(1280, 720);
  ASSERT_NE(hd, nullptr);
  EXPECT_EQ(hd->clock, 74250);  // the DMT timing
  const drm_display_mode* wx = find(1366, 768);
  ASSERT_NE(wx, nullptr);
  EXPECT_EQ(wx->h_sync_start, 1431);
  EXPECT_EQ(wx->h_sync_end, 1567);
  EXPECT_EQ(wx->h_total, 1776);
  EXPECT_EQ(std::string(wx->name), "1366x768");
}

TEST_F(Parse, hdmi_vsdb_vics_3d_and_unknown_vic) {
  BaseBlock b = plain();
  b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 0, 0}};
  // HDMI video present, 3D present; HDMI VICs 1 and 5; no 3D entries.
  Bytes vsdb = hdmi_vsdb({0x00, 60, 0x20, 0x80, (2 << 5) | 0, 1, 5});
  Bytes e = join(base_block(b), {cta_block({cta_video_block({16, 32}), vsdb})});
  std::string board = add(e);
  EXPECT_NE(board.find("Unknown HDMI VIC: 5\n"), std::string::npos) << board;
  const drm_display_mode* k = find(3840, 2160);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->h_total, 4400);
  EXPECT_TRUE(conn.display_info.has_hdmi_infoframe);
  // 1080p24 (VIC 32) gets its mandatory top-and-bottom and frame-packing twins.
  int layouts = 0;
  for (const drm_display_mode& m : modes())
    if (m.h_display == 1920 && drm_mode_vrefresh(&m) == 24 && (m.flags & DRM_MODE_FLAG_3D_MASK)) layouts++;
  EXPECT_EQ(layouts, 2 * 2);  // the 24 Hz mode and its 23.98 Hz twin
}

TEST_F(Parse, quirks_set_non_desktop_and_depth) {
  BaseBlock b = plain();
  b.manufacturer = "VLV";
  b.product = 0x91a8;
  b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 0, 0}};
  Bytes vr = join(base_block(b));
  add(vr);
  EXPECT_TRUE(conn.display_info.non_desktop);

  SetUp();
  b.manufacturer = "BOE";
  b.product = 0x078b;
  b.input = 0xa5;  // 8 bits in the EDID, 6 by the quirk
  Bytes panel = join(base_block(b));
  add(panel);
  EXPECT_EQ(conn.display_info.bpc, 6u);
  EXPECT_FALSE(conn.display_info.non_desktop);
}

TEST_F(Parse, prefer_large_quirk_moves_the_preferred_mode) {
  BaseBlock b = plain();
  b.manufacturer = "ACR";
  b.product = 0xad46;
  b.established[1] = 0x08;  // 1024x768@60
  b.detailed = {{65000, 1024, 24, 136, 320, 768, 3, 6, 38, 0, 0}, {148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 0, 0}};
  Bytes e = join(base_block(b));
  add(e);
  int preferred = 0;
  for (const drm_display_mode& m : modes())
    if (m.type & DRM_MODE_TYPE_PREFERRED) {
      preferred++;
      EXPECT_EQ(m.h_display, 1920);
    }
  EXPECT_EQ(preferred, 1);
}

TEST_F(Parse, invalid_or_missing_edid_adds_nothing) {
  Bytes e = edid_laptop_panel();
  e[20] ^= 1;
  conn.eld[0] = 0x10;
  int n = -1;
  std::string board = add(e, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(conn.eld[0], 0);
  EXPECT_NE(board.find("[drm] HDMI-A-1: EDID invalid.\n"), std::string::npos) << board;
  on_board([&] { EXPECT_EQ(drm_edid_add_modes(&conn, nullptr), 0); });
}

TEST_F(Parse, modes_without_edid_stay_within_limits_and_61_hz) {
  int n = 0;
  on_board([&] { n = drm_add_modes_noedid(&conn, 1024, 768); });
  EXPECT_GT(n, 0);
  for (const drm_display_mode& m : modes()) {
    EXPECT_LE(m.h_display, 1024);
    EXPECT_LE(m.v_display, 768);
    EXPECT_LE(drm_mode_vrefresh(&m), 61);
  }
  on_board([&] { drm_mode_set_preferred_size(&conn, 800, 600); });
  for (const drm_display_mode& m : modes())
    EXPECT_EQ((m.type & DRM_MODE_TYPE_PREFERRED) != 0, m.h_display == 800 && m.v_display == 600);
}

TEST_F(Parse, cea_matching) {
  on_board([&] {
    for (int vic = 1; vic <= 219; vic++) {
      const drm_display_mode* m = cea_mode_for_vic(vic);
      if (!m) continue;
      // Every table mode finds its own VIC, unless an earlier VIC has the
      // same timings and aspect.
      u8 got = drm_match_cea_mode(m);
      ASSERT_NE(got, 0) << vic;
      EXPECT_TRUE(drm_mode_match(m, cea_mode_for_vic(got), DRM_MODE_MATCH_TIMINGS | DRM_MODE_MATCH_FLAGS |
                                                               DRM_MODE_MATCH_ASPECT_RATIO))
          << vic;
      EXPECT_LE(got, vic);
    }
    // 59.94 Hz of VIC 16, and VIC 8's one-line-longer alternate.
    drm_display_mode m = *cea_mode_for_vic(16);
    m.clock = 148352;
    EXPECT_EQ(drm_match_cea_mode(&m), 16);
    drm_display_mode v8 = *cea_mode_for_vic(8);
    v8.v_sync_start++;
    v8.v_sync_end++;
    v8.v_total++;
    EXPECT_EQ(drm_match_cea_mode(&v8), 8);
    m.clock = 0;
    EXPECT_EQ(drm_match_cea_mode(&m), 0);
    drm_display_mode* d = drm_display_mode_from_cea_vic(nullptr, 97);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->h_display, 3840);
    drm_mode_destroy(nullptr, d);
    EXPECT_EQ(drm_display_mode_from_cea_vic(nullptr, 128), nullptr);
    EXPECT_EQ(drm_match_hdmi_mode(&edid_4k_modes[4]), 4);
  });
}

TEST_F(Parse, inferred_gtf_and_cvt_modes) {
  // Default GTF with a GTF range: DMT modes in range, then GTF extras.
  BaseBlock b = plain();
  b.revision = 3;
  b.input = 0x80;
  b.features = 0x0b;
  b.range_limits = true;
  b.detailed = {{162000, 1600, 64, 192, 560, 1200, 1, 3, 50, 0, 0}};
  Bytes gtf = join(base_block(b));
  ASSERT_EQ(gtf[54 + 18 + 10], 0);  // default GTF formula
  add(gtf);
  EXPECT_NE(find(1366, 768), nullptr);  // a GTF extra, 1368 made 1366
  EXPECT_NE(find(1280, 1024), nullptr);  // a DMT entry
  EXPECT_EQ(find(1920, 1080), nullptr);  // wider than every listed mode
}

TEST_F(Parse, standard_timing_below_the_gtf_line_rate_gives_no_mode) {
  // 256x144@60 (code 01 C0) on a 1.3 display with default GTF: about 9 kHz,
  // where the blanking duty is negative.
  BaseBlock b = plain();
  b.revision = 3;
  b.input = 0x80;
  b.features = 0x0b;
  b.standard = {sim::fixtures::standard_timing(256, 3, 60), sim::fixtures::standard_timing(1280, 1, 60)};
  b.detailed = {{162000, 1600, 64, 192, 560, 1200, 1, 3, 50, 0, 0}};
  Bytes e = join(base_block(b));
  ASSERT_EQ(e[38], 0x01);
  ASSERT_EQ(e[39], 0xc0);
  add(e);
  for (const drm_display_mode& m : modes()) EXPECT_GE(m.h_display, 640) << m.name << " clock " << m.clock;
  EXPECT_NE(find(1280, 960), nullptr);
}

// Standard timings in a 0xFA display descriptor (six codes from byte 5)
// count from EDID 1.1 on; an EDID 1.0 display's descriptor is not read.
TEST_F(Parse, standard_timing_descriptor_from_edid_1_1_on) {
  for (const int revision : {4, 1, 0}) {
    SCOPED_TRACE(revision);
    BaseBlock b = plain();
    b.revision = static_cast<uint8_t>(revision);
    b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 0, 0}};
    Bytes d(18, 0);
    d[3] = 0xfa;
    for (int i = 0; i < 6; i++) d[5 + 2 * i] = d[6 + 2 * i] = 0x01;  // unused
    const uint16_t codes[2] = {standard_timing(1600, 3, 60), standard_timing(1400, 1, 60)};
    for (int i = 0; i < 2; i++) {
      d[5 + 2 * i] = static_cast<uint8_t>(codes[i] >> 8);
      d[6 + 2 * i] = static_cast<uint8_t>(codes[i]);
    }
    d[17] = 0x0a;
    b.descriptors = {d};
    Bytes e = join(base_block(b));
    clear_modes();
    add(e);
    EXPECT_EQ(find(1600, 900) != nullptr, revision > 0);
    EXPECT_EQ(find(1400, 1050) != nullptr, revision > 0);
    EXPECT_NE(find(1920, 1080), nullptr) << "the detailed timing either way";
  }
}

// An HDMI 1.4 sink's 3D multi-structure field: with 3D_Multi_present 1 the
// structures of 3D_Structure_ALL apply to every listed video code, with 2
// only to the codes set in 3D_MASK; each gives one stereo twin of the mode
// per structure (frame packing, top-and-bottom, side-by-side half), for the
// mode and for its 1000/1001 twin.
TEST_F(Parse, hdmi_3d_multi_structures_give_stereo_twins) {
  struct Case {
    const char* what;
    uint8_t multi;       // 3D_Multi_present
    Bytes structures;    // 3D_Structure_ALL, then 3D_MASK for 2
    int on_1080p60, on_480p60;
  } cases[] = {
      {"all codes, three structures", 1, {0x01, 0x41}, 3, 3},
      {"all codes, top-and-bottom only", 1, {0x00, 0x40}, 1, 1},
      {"masked to the first code", 2, {0x01, 0x41, 0x00, 0x01}, 3, 0},
      {"masked to the second code", 2, {0x00, 0x01, 0x00, 0x02}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_modes();
    BaseBlock b = plain();
    b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 0, 0}};
    // HDMI video present; 3D present with the multi field; no HDMI VICs;
    // the 3D bytes are the structure (and mask) fields only.
    Bytes after_pa = {0x00, 60, 0x20, static_cast<uint8_t>(0x80 | c.multi << 5),
                      static_cast<uint8_t>(c.structures.size())};
    after_pa.insert(after_pa.end(), c.structures.begin(), c.structures.end());
    Bytes e = join(base_block(b), {cta_block({cta_video_block({16, 2}), hdmi_vsdb(after_pa)})});
    add(e);
    auto layouts_of = [&](int w, int h) {
      std::vector<u32> got;
      for (const drm_display_mode& m : modes())
        if (m.h_display == w && m.v_display == h && drm_mode_vrefresh(&m) == 60 && (m.flags & DRM_MODE_FLAG_3D_MASK))
          got.push_back(m.flags & DRM_MODE_FLAG_3D_MASK);
      std::sort(got.begin(), got.end());
      return got;
    };
    const std::vector<u32> all = {DRM_MODE_FLAG_3D_FRAME_PACKING, DRM_MODE_FLAG_3D_TOP_AND_BOTTOM,
                                  DRM_MODE_FLAG_3D_SIDE_BY_SIDE_HALF};
    // Each twin twice: at the code's own clock and at its 1000/1001 twin.
    auto want = [&](int n) {
      std::vector<u32> w;
      if (n == 3) w = all;
      if (n == 1) w = {c.multi == 2 ? DRM_MODE_FLAG_3D_FRAME_PACKING : DRM_MODE_FLAG_3D_TOP_AND_BOTTOM};
      std::vector<u32> twice;
      for (u32 f : w) twice.insert(twice.end(), {f, f});
      std::sort(twice.begin(), twice.end());
      return twice;
    };
    EXPECT_EQ(layouts_of(1920, 1080), want(c.on_1080p60));
    EXPECT_EQ(layouts_of(720, 480), want(c.on_480p60));
  }
}

int occurrences(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

// Audio without the basic-audio flag: a CTA audio data block is enough, and
// its formats are logged; without the flag or a block there is none.
TEST_F(Parse, monitor_audio_from_an_audio_block_without_the_basic_audio_flag) {
  Bytes block = join(base_block(plain()), {cta_block({audio_block(2, 7)}, {}, 0xb0)});
  Bytes flag = join(base_block(plain()), {cta_block({cta_video_block({16})}, {}, 0xf0)});
  Bytes neither = join(base_block(plain()), {cta_block({cta_video_block({16})}, {}, 0xb0)});
  show();
  bool has[3] = {};
  std::string board = on_board([&] {
    has[0] = drm_edid_has_monitor_audio(E(block));
    has[1] = drm_edid_has_monitor_audio(E(flag));
    has[2] = drm_edid_has_monitor_audio(E(neither));
  });
  EXPECT_TRUE(has[0]);
  EXPECT_TRUE(has[1]);
  EXPECT_FALSE(has[2]);
  EXPECT_EQ(occurrences(board, "CEA audio format 7\n"), 2) << board;
  EXPECT_EQ(occurrences(board, "Monitor has basic audio support\n"), 1) << board;
}


// The driver's modes of an EDID against the model's monitor with that
// EDID: every mode the driver lists for one of the built-in monitors (and
// for small EDIDs of each timing kind) is one the monitor shows when sent
// as the driver made it.  The monitor reads its EDID by the published
// timing lists and formulas, the driver by its own tables and integer
// steps, so a row of the driver's tables off by a line, or a mode inferred
// past the range limits, shows here; where the driver's formula steps give
// another timing than the published formula, the case names it.
std::vector<std::pair<std::string, sim::WireTiming>> wire_modes(const std::vector<drm_display_mode>& modes) {
  std::vector<std::pair<std::string, sim::WireTiming>> out;
  for (const drm_display_mode& m : modes) {
    sim::WireTiming w;
    w.h_active = m.h_display, w.h_front = m.h_sync_start - m.h_display;
    w.h_sync = m.h_sync_end - m.h_sync_start, w.h_total = m.h_total;
    w.v_active = m.v_display, w.v_front = m.v_sync_start - m.v_display;
    w.v_sync = m.v_sync_end - m.v_sync_start, w.v_total = m.v_total;
    w.h_negative = m.flags & DRM_MODE_FLAG_NHSYNC, w.v_negative = m.flags & DRM_MODE_FLAG_NVSYNC;
    w.interlaced = m.flags & DRM_MODE_FLAG_INTERLACE;
    w.clock_khz = uint32_t(m.clock);
    char name[64];
    std::snprintf(name, sizeof name, "%ux%u%s@%d %u kHz", w.h_active, w.v_active, w.interlaced ? "i" : "",
                  drm_mode_vrefresh(&m), w.clock_khz);
    out.push_back({name, w});
  }
  return out;
}

// A range-limits descriptor of EDID 1.4: 48-75 Hz, 30-90 kHz, 200 MHz,
// with the CVT formula and reduced blanking, or the default GTF one.
Bytes range_limits(bool cvt) {
  Bytes d(18, 0);
  d[3] = 0xfd;
  d[5] = 48, d[6] = 75, d[7] = 30, d[8] = 90, d[9] = 20;
  if (cvt) d[10] = 0x04, d[11] = 0x11, d[14] = 0xf8, d[15] = 0x10, d[17] = 60;
  else d[10] = 0x00, d[11] = 0x0a, std::fill(d.begin() + 12, d.end(), 0x20);
  return d;
}

TEST_F(Parse, every_listed_mode_of_a_monitor_is_one_the_model_shows) {
  struct Case {
    std::string name;
    std::vector<uint8_t> edid;
    // Listed modes the monitor refuses, by the driver's formula steps
    // ("1600x900@60 118250 kHz").
    std::vector<std::string> refused;
  };
  std::vector<Case> cases;
  for (sim::MonitorModel m : sim::monitor_models())
    if (m != sim::MonitorModel::NoEdid) cases.push_back({sim::monitor_model_name(m), sim::monitor_edid(m, true), {}});
  // Continuous-frequency EDIDs 1.4: CVT range modes with reduced blanking,
  // GTF ones; standard timings of every kind; CVT 3-byte codes.
  auto base = [](uint8_t features, std::vector<Bytes> descriptors, std::vector<uint16_t> standard) {
    BaseBlock b;
    b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340}};
    b.features = features;
    b.range_limits = false;
    b.descriptors = std::move(descriptors);
    b.standard = std::move(standard);
    b.established[0] = 0xff, b.established[1] = 0xff, b.established[2] = 0x80;
    return base_block(b);
  };
  cases.push_back({"CVT range limits", base(0x0f, {range_limits(true)}, {}), {}});
  cases.push_back({"GTF range limits", base(0x0f, {range_limits(false)}, {}), {}});
  cases.push_back({"standard timings",
                   base(0x0e, {range_limits(true)},
                        {standard_timing(1280, 2, 75), standard_timing(1440, 0, 60), standard_timing(1600, 1, 75),
                         standard_timing(1920, 0, 60), standard_timing(1680, 0, 60), standard_timing(1280, 3, 60)}),
                   {}});
  cases.push_back({"CVT codes",
                   base(0x0e, {cvt3_descriptor({cvt3_code(900, 1, 0x1e, 1), cvt3_code(1200, 0, 0x1e, 0),
                                                    cvt3_code(1050, 2, 0x1e, 1), cvt3_code(768, 0, 0x1e, 0)})},
                        {}),
                   // The driver raises the sync start to the next multiple
                   // of 8 even when it is one, so where 8 % of the total
                   // truncates to whole cells its sync is a cell narrower
                   // than the formula's: within the cell a monitor takes.
                   {}});
  for (const Case& c : cases) {
    std::vector<std::string> refused;
    clear_modes();
    Bytes e = c.edid;
    add(e);
    for (const auto& [name, w] : wire_modes(modes())) {
      const std::string v = sim::monitor_verdict(c.edid, w);
      if (!v.empty()) refused.push_back(name + ": " + v);
    }
    EXPECT_EQ(refused, c.refused) << c.name;
  }
}

}  // namespace
