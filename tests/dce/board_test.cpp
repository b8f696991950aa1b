// The DCE 8 block on each board: the objects it creates from the board's
// video BIOS (connectors, encoders, masks, properties, the printed map), its
// interrupt registrations and counts, hardware init and fini, suspend and
// resume with the backlight level, soft reset, and the refusals that leave
// nothing behind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/workqueue.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_property.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "tests/dce/dce_fixture.h"

namespace dce_board_test {
namespace {

namespace d = orv::regs::dce8;
// Lives at namespace scope because the work function that raises it is a lambda without captures.
// Nothing resets it, so the check for exactly 1 relies on the process starting at zero.
int hotplugs = 0;

// Walks the connector's property array in storage order, so the result can be compared with an
// expected list position by position; a property attached twice would show up twice.
std::vector<std::string> property_names(orv::drm_connector* c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->base.properties->count; i++) out.push_back(c->base.properties->properties[i]->name);
  return out;
}
// Compares whole strings, so "underscan" does not match "underscan hborder"; an empty list gives
// false.
bool has(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& x : v)
    if (x == s) return true;
  return false;
}

// Expected state of one connector, matched by position with the device's connector list. An hpd of
// 255 marks a connector without a hot-plug pin. The polled value follows from that: 1 (hot-plug)
// with a pin, 6 (poll for connect and disconnect) for VGA without one, 0 for the LVDS panel.
struct ConnectorRow {
  const char* name;
  int type;
  int hpd;
  uint8_t polled;
  uint32_t devices;
  bool shared_ddc;
  // Bit n stands for the n-th row of the board's encoder list. For DVI-I-1, 0xC is bits 2 and 3:
  // the DAC 0x2116 and the TMDS encoder 0x221E.
  uint32_t encoder_mask;   // bits of the device's encoder indexes
  std::vector<const char*> props;   // the driver's properties, in order
};
// Expected state of one encoder, in creation order, which the encoder masks of the connector rows
// depend on. possible_crtcs has one bit per CRTC of the chip: 0x3F for six, 0xF for four, 0x3 for
// two.
struct EncoderRow {
  uint32_t encoder_enum;
  int type;
  uint32_t devices;
  uint32_t possible_crtcs;
  bool ext;
};
// One board's expectations. The counts are independent of each other: Razozo has 4 CRTCs, 6
// hot-plug pins and 7 digital blocks.
struct BoardRow {
  uint32_t chip;
  int num_crtc, num_hpd, num_dig, audio_pins;
  std::vector<ConnectorRow> connectors;
  std::vector<EncoderRow> encoders;
};

// The order counts, since the test compares complete lists and not sets.
const std::vector<const char*> kDigital = {"coherent", "underscan", "underscan hborder", "underscan vborder",
                                           "scaling mode", "audio", "dither"};
// Takes its argument by value so the shared kDigital list stays as it is. The name goes to the
// end, which is where DVI-I carries it; the VGA rows spell out their own list with it in front.
std::vector<const char*> with_load(std::vector<const char*> v) {
  v.push_back("load detection");
  return v;
}

// Test parameters are indexes into this table, so a new row runs only once its index is added to
// the test suite instantiation. The table is built on the first call and copies kDigital, which
// must be initialised by then.
const std::vector<BoardRow>& boards() {
  static const std::vector<BoardRow> rows = {
      {orv::CHIP_ZUVADIV, 6, 6, 6, 7,
       {{"VGA-1", orv::DRM_MODE_CONNECTOR_VGA, 255, 6, 0x1, true, 0x1, {"load detection", "scaling mode"}},
        {"HDMI-A-1", orv::DRM_MODE_CONNECTOR_HDMIA, 1, 1, 0x8, true, 0x2, kDigital},
        {"DVI-I-1", orv::DRM_MODE_CONNECTOR_DVII, 0, 1, 0x90, false, 0xC, with_load(kDigital)},
        {"DP-1", orv::DRM_MODE_CONNECTOR_DisplayPort, 2, 1, 0x200, false, 0x10, kDigital}},
       {{0x2115, orv::DRM_MODE_ENCODER_DAC, 0x1, 0x3F, false},
        {0x211E, orv::DRM_MODE_ENCODER_TMDS, 0x8, 0x3F, false},
        {0x2116, orv::DRM_MODE_ENCODER_DAC, 0x10, 0x3F, false},
        {0x221E, orv::DRM_MODE_ENCODER_TMDS, 0x80, 0x3F, false},
        {0x2120, orv::DRM_MODE_ENCODER_TMDS, 0x200, 0x3F, false}}},
      {orv::CHIP_RAZOZO, 4, 6, 7, 7,
       {{"eDP-1", orv::DRM_MODE_CONNECTOR_eDP, 0, 1, 0x2, false, 0x1, {"scaling mode"}},
        {"DP-1", orv::DRM_MODE_CONNECTOR_DisplayPort, 1, 1, 0x8, false, 0x2, kDigital},
        {"HDMI-A-1", orv::DRM_MODE_CONNECTOR_HDMIA, 2, 1, 0x80, false, 0x4, kDigital}},
       {{0x211E, orv::DRM_MODE_ENCODER_LVDS, 0x2, 0xF, false},
        {0x2120, orv::DRM_MODE_ENCODER_TMDS, 0x8, 0xF, false},
        {0x2121, orv::DRM_MODE_ENCODER_TMDS, 0x80, 0xF, false}}},
      {orv::CHIP_VAVUZI, 2, 6, 6, 3,
       {{"LVDS-1", orv::DRM_MODE_CONNECTOR_LVDS, 255, 0, 0x2, false, 0x1, {"scaling mode"}},
        {"VGA-1", orv::DRM_MODE_CONNECTOR_VGA, 255, 6, 0x1, false, 0x2, {"load detection", "scaling mode"}},
        {"HDMI-A-1", orv::DRM_MODE_CONNECTOR_HDMIA, 1, 1, 0x8, false, 0x4, kDigital}},
       {{0x211E, orv::DRM_MODE_ENCODER_LVDS, 0x2, 0x3, false},
        {0x2115, orv::DRM_MODE_ENCODER_DAC, 0x1, 0x3, false},
        {0x2120, orv::DRM_MODE_ENCODER_TMDS, 0x8, 0x3, false}}},
      {orv::CHIP_ZODUDEV, 2, 6, 6, 3,
       {{"DP-1", orv::DRM_MODE_CONNECTOR_DisplayPort, 0, 1, 0x8, false, 0x1, kDigital},
        {"DVI-D-1", orv::DRM_MODE_CONNECTOR_DVID, 1, 1, 0x80, false, 0x2, kDigital}},
       {{0x211E, orv::DRM_MODE_ENCODER_TMDS, 0x8, 0x3, false},
        {0x2120, orv::DRM_MODE_ENCODER_TMDS, 0x80, 0x3, false}}},
  };
  return rows;
}

}  // namespace

// One process per board: a machine's runtime lives as long as the process.
class DceBoards : public ::testing::TestWithParam<size_t> {};

// The object checks run inside the callback, while the device exists. A failing ASSERT there
// leaves only the lambda, so the two log checks after it still run.
TEST_P(DceBoards, create_the_objects_masks_properties_and_sources_of_their_table) {
  {
    const BoardRow& b = boards()[GetParam()];
    SCOPED_TRACE(sim::fixtures::display_board(b.chip).name);
    dce::Board board(b.chip);
    board.run([&] {
      orv::zeduve_device* adev = dce::Board::adev();
      ASSERT_NE(adev, nullptr);
      const orv::zeduve_mode_info& mi = adev->mode_info;
      EXPECT_EQ(mi.num_crtc, b.num_crtc);
      EXPECT_EQ(mi.num_hpd, b.num_hpd);
      EXPECT_EQ(mi.num_dig, b.num_dig);
      EXPECT_EQ(mi.audio.num_pins, b.audio_pins);
      EXPECT_TRUE(mi.audio.enabled);
      EXPECT_TRUE(adev->mode_config_initialized);
      EXPECT_EQ(mi.funcs, &orv::dce_v8_0_display_funcs);
      // Goes through six slots whatever the chip has, so that surplus CRTCs are noticed: on
      // Zodudev slots 0 and 1 must be filled and slots 2 to 5 null.
      for (int i = 0; i < 6; i++) {
        if (i < b.num_crtc) {
          ASSERT_NE(mi.crtcs[i], nullptr) << i;
          EXPECT_EQ(mi.crtcs[i]->crtc_id, i);
          EXPECT_EQ(mi.crtcs[i]->crtc_offset, d::CRTC_OFFSETS[i]);
          // No PLL belongs to a CRTC at this point.
          EXPECT_EQ(mi.crtcs[i]->pll_id, orv::ZEDUVE_PLL_INVALID);
          EXPECT_EQ(mi.crtcs[i]->max_cursor_width, 128);
          EXPECT_EQ(mi.crtcs[i]->base.gamma_size, 256u);
        } else {
          EXPECT_EQ(mi.crtcs[i], nullptr) << i;
        }
      }
      for (int i = 0; i < b.num_dig; i++) {
        ASSERT_NE(mi.afmt[i], nullptr);
        // The field is a signed int while the offset table is not, hence the cast.
        EXPECT_EQ(mi.afmt[i]->offset, int(d::DIG_OFFSETS[i]));
        EXPECT_EQ(mi.afmt[i]->id, i);
      }
      for (int i = 0; i < b.audio_pins; i++) {
        EXPECT_EQ(mi.audio.pin[i].offset, d::AUDIO_PIN_OFFSETS[i]);
        EXPECT_EQ(mi.audio.pin[i].channels, -1);
      }

      // Interrupt sources: CRTC ids 1..num_crtc, flips 8..18, hot-plug 42.
      orv::zeduve_irq_src** t = adev->irq.client[orv::ZEDUVE_IRQ_CLIENTID_LEGACY];
      // The table of sources is indexed below, so a missing one has to end the test here.
      ASSERT_NE(t, nullptr);
      // Source s belongs to CRTC s - 1, and sources past the chip's count stay unregistered: with
      // Razozo's 4 CRTCs, entries 5 and 6 must be null.
      for (uint32_t s = 1; s <= 6; s++)
        EXPECT_EQ(t[s], s <= uint32_t(b.num_crtc) ? &adev->crtc_irq : nullptr) << s;
      // Flip sources are the even ids 8 + 2 * crtc. Unlike the CRTC sources, all six are
      // registered even on a 2-CRTC chip; the flip handler itself refuses the ones that have no
      // CRTC.
      for (uint32_t s = 8; s <= 18; s += 2) EXPECT_EQ(t[s], &adev->pageflip_irq) << s;
      EXPECT_EQ(t[42], &adev->hpd_irq);
      // Types 0 to 5 are the vblanks, a fixed six, and the vlines follow from type 6, one for each
      // CRTC present. A 2-CRTC chip therefore has 8 types, and type 7 is the vline of CRTC 1.
      EXPECT_EQ(adev->crtc_irq.num_types, uint32_t(6 + b.num_crtc));
      EXPECT_EQ(adev->pageflip_irq.num_types, uint32_t(b.num_crtc));
      EXPECT_EQ(adev->hpd_irq.num_types, 6u);

      // Mode configuration.
      const orv::drm_mode_config& mc = dce::Board::dev()->mode_config;
      EXPECT_EQ(mc.max_width, 16384);
      EXPECT_EQ(mc.max_height, 16384);
      EXPECT_EQ(mc.preferred_depth, 24u);
      EXPECT_EQ(mc.prefer_shadow, 1u);
      EXPECT_TRUE(mc.async_page_flip);
      EXPECT_EQ(mc.cursor_width, 128u);
      EXPECT_EQ(mc.fb_base, adev->gmc.aper_base);
      EXPECT_TRUE(mc.poll_enabled) << "output polling started";

      const auto encs = dce::Board::encoders();
      // Both lists are indexed together below, so a difference in length must stop the test first.
      ASSERT_EQ(encs.size(), b.encoders.size());
      for (size_t i = 0; i < encs.size(); i++) {
        orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encs[i]);
        const EncoderRow& w = b.encoders[i];
        EXPECT_EQ(ze->encoder_enum, w.encoder_enum) << i;
        // The id is the low byte of the enum; the bits above tell instances apart. 0x211E and
        // 0x221E are two encoders with the same id 0x1E.
        EXPECT_EQ(ze->encoder_id, w.encoder_enum & 0xFF) << i;
        EXPECT_EQ(encs[i]->encoder_type, w.type) << i;
        EXPECT_EQ(ze->devices, w.devices) << i;
        EXPECT_EQ(encs[i]->possible_crtcs, w.possible_crtcs) << i;
        EXPECT_EQ(ze->is_ext_encoder, w.ext) << i;
        // Panel encoders start with full scaling (1), the others with scaling off (0).
        EXPECT_EQ(ze->rmx_type, w.type == orv::DRM_MODE_ENCODER_LVDS ? 1 : 0) << i;
      }

      const auto cons = dce::Board::connectors();
      ASSERT_EQ(cons.size(), b.connectors.size());
      for (size_t i = 0; i < cons.size(); i++) {
        const ConnectorRow& w = b.connectors[i];
        SCOPED_TRACE(w.name);
        orv::zeduve_connector* zc = orv::to_zeduve_connector(cons[i]);
        EXPECT_STREQ(cons[i]->name, w.name);
        EXPECT_EQ(cons[i]->connector_type, w.type);
        EXPECT_EQ(zc->hpd.hpd, w.hpd);
        EXPECT_EQ(cons[i]->polled, w.polled);
        EXPECT_EQ(zc->devices, w.devices);
        EXPECT_EQ(zc->shared_ddc, w.shared_ddc);
        EXPECT_EQ(cons[i]->possible_encoders, w.encoder_mask);
        // LVDS and eDP panels count as digital here, and so does DVI-I in spite of its DAC. VGA is
        // the one type in the table without the private digital data.
        const bool digital = w.type != orv::DRM_MODE_CONNECTOR_VGA;
        EXPECT_EQ(zc->con_priv != nullptr, digital);
        // The driver's properties in the order attached (the DRM core's own
        // EDID, DPMS and subconnector properties aside).
        std::vector<std::string> ours;
        // Drops the DRM core's properties by name. If the core attaches another one, its name has
        // to join this list, or the exact comparison below fails on every connector that has it.
        for (const std::string& n : property_names(cons[i]))
          if (n != "EDID" && n != "DPMS" && n != "link-status" && n != "non-desktop" && n != "TILE" &&
              n != "PATH" && n != "subconnector" && n != "CRTC_ID")
            ours.push_back(n);
        std::vector<std::string> want(w.props.begin(), w.props.end());
        EXPECT_EQ(ours, want);
        // Looks in the unfiltered list, because "subconnector" was removed from ours above. It is
        // expected on DisplayPort and eDP and must be absent from the other types.
        EXPECT_EQ(has(property_names(cons[i]), "subconnector"),
                  w.type == orv::DRM_MODE_CONNECTOR_DisplayPort || w.type == orv::DRM_MODE_CONNECTOR_eDP);
        // The audio setting starts at 2 where the audio property is attached and stays 0
        // elsewhere, as on VGA, LVDS and eDP.
        EXPECT_EQ(zc->audio, has(ours, "audio") ? 2 : 0);
      }
    });
    EXPECT_TRUE(board.lines_with("disabled ip block: 6").empty());
    // Counts the header of the printed connector map: it must appear once, not once per connector.
    EXPECT_EQ(board.lines_with("[drm] ZEDUVE Display Connectors").size(), 1u);
  }
}

// The parameters are spelled size_t(n) to match the type of the suite. googletest accepts only
// letters, digits and underscores in the generated names and needs them unique, so the board names
// must keep to that.
INSTANTIATE_TEST_SUITE_P(Boards, DceBoards, ::testing::Values(size_t(0), size_t(1), size_t(2), size_t(3)),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           return std::string(sim::fixtures::display_board(boards()[i.param].chip).name);
                         });

// Compares the printed map as a whole, so a changed order, a missing line or an extra one fails as
// much as a wrong value.
TEST(DceBoard, zuvadiv_prints_its_connector_encoder_map) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run();
  std::vector<std::string> got;
  bool in = false;
  for (const std::string& l : board.machine->board_lines()) {
    // Collecting starts at the header and stops at the first line that is neither a "Connector"
    // line nor indented by two spaces. A call of rfind with position 0 is a prefix test.
    if (l == "[drm] ZEDUVE Display Connectors") in = true;
    if (!in) continue;
    if (l.rfind("[drm] Connector", 0) != 0 && l.rfind("[drm]  ", 0) != 0 && l != "[drm] ZEDUVE Display Connectors")
      break;
    got.push_back(l);
  }
  // Pin numbers are printed from one, so hpd 1 of HDMI-A-1 reads HPD2, and VGA-1, which has no
  // pin, has no HPD line. VGA-1 and HDMI-A-1 print the same DDC registers because they share one
  // bus, the shared_ddc of their table rows.
  const std::vector<std::string> want = {
      "[drm] ZEDUVE Display Connectors",
      "[drm] Connector 0:",
      "[drm]   VGA-1",
      "[drm]   DDC: 0x194c 0x194c 0x194d 0x194d 0x194e 0x194e 0x194f 0x194f",
      "[drm]   Encoders:",
      "[drm]     CRT1: INTERNAL_ZVDSCP_DAC1",
      "[drm] Connector 1:",
      "[drm]   HDMI-A-1",
      "[drm]   HPD2",
      "[drm]   DDC: 0x194c 0x194c 0x194d 0x194d 0x194e 0x194e 0x194f 0x194f",
      "[drm]   Encoders:",
      "[drm]     DFP1: INTERNAL_UNIPHY",
      "[drm] Connector 2:",
      "[drm]   DVI-I-1",
      "[drm]   HPD1",
      "[drm]   DDC: 0x1950 0x1950 0x1951 0x1951 0x1952 0x1952 0x1953 0x1953",
      "[drm]   Encoders:",
      "[drm]     CRT2: INTERNAL_ZVDSCP_DAC2",
      "[drm]     DFP2: INTERNAL_UNIPHY",
      "[drm] Connector 3:",
      "[drm]   DP-1",
      "[drm]   HPD3",
      "[drm]   DDC: 0x1954 0x1954 0x1955 0x1955 0x1956 0x1956 0x1957 0x1957",
      "[drm]   Encoders:",
      "[drm]     DFP3: INTERNAL_UNIPHY1",
  };
  EXPECT_EQ(got, want);
}

TEST(DceBoard, a_connector_without_ddc_bus_names_the_issue_tracker) {
  // A Zodudev board whose DVI-D lists no DDC record.
  sim::fixtures::DisplayBoard b = sim::fixtures::display_board(orv::CHIP_ZODUDEV);
  // Path 1 is the DVI-D connector; -1 stands for no DDC line. Path 0, the DP connector, keeps its
  // bus, which is why the message is expected exactly once.
  b.paths[1].ddc_line = -1;
  const auto tables = sim::fixtures::display_board_tables(b);
  sim::fixtures::SyntheticBios sb{orv::CHIP_ZODUDEV, true, 0x9850};
  // The BIOS description keeps a pointer to the tables, so they must live until synthetic_vbios
  // has built the image from it.
  sb.display_tables = &tables;
  dce::Board board(orv::CHIP_ZODUDEV, sim::fixtures::synthetic_vbios(sb));
  board.run();
  EXPECT_EQ(board.lines_with("[drm]   DDC: no ddc bus - possible BIOS bug - please report to "
                             "https://issues.orvaleos.org/orvgfx")
                .size(),
            1u);
}

TEST(DceBoard, a_board_without_display_paths_fails_software_init_with_einval) {
  sim::fixtures::SyntheticBios sb{orv::CHIP_ZUVADIV, false, 0x6649};
  // An empty map is handed over by address, which gives the BIOS a set of display tables with
  // nothing in it.
  const std::map<int, std::vector<uint8_t>> none;
  sb.display_tables = &none;
  dce::Board board(orv::CHIP_ZUVADIV, sim::fixtures::synthetic_vbios(sb));
  // The failure of software init fails the whole probe, so there is no device to look at. The log
  // line with -22, which is -EINVAL, shows which block refused.
  board.run([&] { EXPECT_EQ(dce::Board::adev(), nullptr); });
  EXPECT_FALSE(board.lines_with("sw_init of IP block <dce_v8_0> failed -22").empty());
}

TEST(DceBoard, a_failed_probe_gives_back_every_page) {
  // Software init fails at the display paths, after the CRTCs exist, and
  // the probe unwinds.
  sim::fixtures::SyntheticBios sb{orv::CHIP_ZUVADIV, false, 0x6649};
  const std::map<int, std::vector<uint8_t>> none;
  sb.display_tables = &none;
  dce::Board board(orv::CHIP_ZUVADIV, sim::fixtures::synthetic_vbios(sb));
  board.run([&] {
    ASSERT_EQ(dce::Board::adev(), nullptr);
    // Together the two bounds allow the count before the probe or one page less. With 10 pages
    // held before, 10 and 9 pass, while 11 would be a leak and 8 a page freed too often. Adding 1
    // on the left avoids an unsigned underflow when the earlier count is 0.
    EXPECT_LE(board.held_pages(), board.held_before);
    EXPECT_GE(board.held_pages() + 1, board.held_before);
  });
}

// Fails the allocations of software init one after another, one per round, and checks that the
// block cleans up after itself each time. The baseline and every round's count are taken in the
// same state: block torn down and interrupt sources removed.
TEST(DceBoard, software_init_failing_at_any_allocation_leaves_no_mode_object_and_no_page) {
  // Vavuzi: two CRTCs, an LVDS panel whose EDID comes from the BIOS.
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    ASSERT_NE(adev, nullptr);
    orv::drm_mode_config& mc = adev_to_drm(adev)->mode_config;
    orv::zeduve_mode_info& mi = adev->mode_info;
    // What the device's teardown does for the block, its interrupt
    // sources included.
    auto drop_sources = [&] {
      orv::zeduve_irq_remove(adev, &adev->crtc_irq);
      orv::zeduve_irq_remove(adev, &adev->pageflip_irq);
      orv::zeduve_irq_remove(adev, &adev->hpd_irq);
    };
    // The probe left the block running, so it is taken down in reverse order, hardware before
    // software, before the rounds begin.
    ASSERT_EQ(orv::dce_v8_0_hw_fini(adev), 0);
    ASSERT_EQ(orv::dce_v8_0_sw_fini(adev), 0);
    drop_sources();
    // One good round warms the caches and counts the allocations.
    const uint64_t first = orv::slab_allocations;
    // Memory that caches keep after their first use would look like a leak if the baseline were
    // taken before this round.
    ASSERT_EQ(orv::dce_v8_0_sw_init(adev), 0);
    const uint64_t allocations = orv::slab_allocations - first;
    // Without the hardcoded EDID the rounds below would never fail its allocation, and the test
    // would cover less than it claims.
    ASSERT_NE(mi.bios_hardcoded_edid, nullptr) << "the panel's EDID is a case";
    ASSERT_EQ(orv::dce_v8_0_sw_fini(adev), 0);
    drop_sources();
    const uint64_t held = board.held_pages();
    int failures = 0;
    for (uint64_t n = 1; n <= allocations; n++) {
      SCOPED_TRACE(n);
      // The failure point is an absolute count of allocations. If 500 have been made so far and n
      // is 3, allocation 503 fails.
      orv::slab_fail_at = orv::slab_allocations + n;
      const int r = orv::dce_v8_0_sw_init(adev);
      // Zero switches the failure off; it has to happen before sw_fini and the next round, which
      // must run undisturbed.
      orv::slab_fail_at = 0;
      if (r == 0) {
        // A failure the block may take (a gamma table): a whole init.
        ASSERT_EQ(orv::dce_v8_0_sw_fini(adev), 0);
      } else {
        // No sw_fini is called on this path: a failing sw_init must itself have emptied the lists,
        // cleared the pointers and reset the flag.
        failures++;
        EXPECT_TRUE(list_empty(&mc.crtc_list));
        EXPECT_TRUE(list_empty(&mc.encoder_list));
        EXPECT_TRUE(list_empty(&mc.connector_list));
        for (int i = 0; i < orv::ZEDUVE_MAX_CRTCS; i++) EXPECT_EQ(mi.crtcs[i], nullptr) << i;
        for (int i = 0; i < orv::ZEDUVE_MAX_AFMT_BLOCKS; i++) EXPECT_EQ(mi.afmt[i], nullptr) << i;
        EXPECT_EQ(mi.bios_hardcoded_edid, nullptr);
        EXPECT_FALSE(adev->mode_config_initialized);
      }
      drop_sources();
      // Checked inside the loop, so that a leak is reported with the allocation number that caused
      // it.
      EXPECT_EQ(board.held_pages(), held);
    }
    // Shows that the injected failures really reach software init. Were they all tolerated or
    // never triggered, the checks in the branch above would pass without having run.
    EXPECT_GT(failures, 4);
    // The block comes back whole.
    ASSERT_EQ(orv::dce_v8_0_sw_init(adev), 0);
    EXPECT_EQ(orv::dce_v8_0_hw_init(adev), 0);
  });
}

// Needs no board: early init is given a bare device with nothing but the chip type filled in. This
// also covers Vururi, which has no row in the board table.
TEST(DceBoard, early_init_sets_counts_per_chip_and_refuses_other_chips) {
  struct Row {
    uint32_t chip;
    int ret, crtc, dig;
  };
  const Row rows[] = {{orv::CHIP_ZUVADIV, 0, 6, 6}, {orv::CHIP_RAZOZO, 0, 4, 7}, {orv::CHIP_VAVUZI, 0, 2, 6},
                      {orv::CHIP_VURURI, 0, 6, 6},  {orv::CHIP_ZODUDEV, 0, 2, 6}, {orv::CHIP_VIVUR, -22, 0, 0},
                      {orv::CHIP_RIZOV, -22, 0, 0}};
  for (const Row& r : rows) {
    // The parentheses value-initialise the device, so the zero counts expected for refused chips
    // are known starting values.
    std::unique_ptr<orv::zeduve_device> adev(new orv::zeduve_device());
    adev->asic_type = r.chip;
    EXPECT_EQ(orv::dce_v8_0_early_init(adev.get()), r.ret) << r.chip;
    EXPECT_EQ(adev->mode_info.num_crtc, r.crtc) << r.chip;
    // The function tables are expected on refused chips too; only the counts depend on the chip
    // being accepted.
    EXPECT_EQ(adev->mode_info.funcs, &orv::dce_v8_0_display_funcs);
    EXPECT_NE(adev->audio_endpt_rreg, nullptr);
    if (r.ret) continue;
    EXPECT_EQ(adev->mode_info.num_hpd, 6);
    EXPECT_EQ(adev->mode_info.num_dig, r.dig);
    EXPECT_EQ(adev->crtc_irq.num_types, uint32_t(6 + r.crtc));
    EXPECT_EQ(adev->pageflip_irq.num_types, uint32_t(r.crtc));
  }
}

TEST(DceBoard, hardware_init_sets_up_pins_flips_vga_and_audio_and_fini_undoes_them) {
  dce::Board board(orv::CHIP_RAZOZO);
  // Plugged in before the probe, so that hardware init finds pin 1 connected and pin 2 empty and
  // has to choose opposite polarities.
  board.gpu->set_hpd(1, true);   // a monitor on the DP pin
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    ASSERT_NE(adev, nullptr);
    // Without the interrupt block the line is not installed; install it so
    // the enable references reach the hardware.
    ASSERT_EQ(orv::dce_v8_0_hw_fini(adev), 0);
    // Set between the fini and the init, so that the references taken by hw_init are the ones that
    // write the enable bits.
    adev->irq.installed = true;
    // An interrupt enable left on the panel's pin is switched off.
    board.gpu->regs().poke(4 * (d::mmDC_HPD1_INT_CONTROL + d::HPD_OFFSETS[0]), d::DC_HPD_INT_EN);
    ASSERT_EQ(orv::dce_v8_0_hw_init(adev), 0);
    auto& regs = board.gpu->regs();
    // Register constants are indexes of 32-bit registers, while peek and poke take byte addresses,
    // hence the factor 4 throughout.
    EXPECT_TRUE(regs.peek(4 * d::mmVGA_HDP_CONTROL) & d::VGA_MEMORY_DISABLE);
    EXPECT_EQ(regs.peek(4 * d::mmVGA_RENDER_CONTROL) & d::VGA_VSTATUS_CNTL_MASK, 0u);
    for (int pin = 0; pin < 6; pin++) {
      const uint32_t ctl = regs.peek(4 * (d::mmDC_HPD1_CONTROL + d::HPD_OFFSETS[pin]));
      const uint32_t ic = regs.peek(4 * (d::mmDC_HPD1_INT_CONTROL + d::HPD_OFFSETS[pin]));
      // Razozo's connectors use pins 0 (eDP), 1 (DP) and 2 (HDMI), so pins 3 to 5 stay off.
      EXPECT_EQ(ctl & d::DC_HPD_EN, pin < 3 ? d::DC_HPD_EN : 0u) << pin;
      // The eDP panel's pin 0 raises no interrupts and holds no reference.
      EXPECT_EQ(ic & d::DC_HPD_INT_EN, pin == 1 || pin == 2 ? d::DC_HPD_INT_EN : 0u) << pin;
      EXPECT_EQ(adev->hpd_irq.enabled_types[pin], pin == 1 || pin == 2 ? 1 : 0) << pin;
    }
    // Pin 1 senses its monitor: the next interrupt comes on disconnection.
    EXPECT_EQ(regs.peek(4 * (d::mmDC_HPD1_INT_CONTROL + d::HPD_OFFSETS[1])) & d::DC_HPD_INT_POLARITY, 0u);
    // Pin 2 has no monitor, so its polarity bit is set and the next interrupt comes on connection.
    EXPECT_EQ(regs.peek(4 * (d::mmDC_HPD1_INT_CONTROL + d::HPD_OFFSETS[2])) & d::DC_HPD_INT_POLARITY,
              d::DC_HPD_INT_POLARITY);
    // Bit 0 is the flip interrupt enable. It is on for the four CRTCs of this chip and stays off
    // in the register blocks 4 and 5.
    for (int c = 0; c < 6; c++)
      EXPECT_EQ(regs.peek(4 * (d::mmGRPH_INTERRUPT_CONTROL + d::CRTC_OFFSETS[c])) & 1u, c < 4 ? 1u : 0u) << c;
    // Every audio pin was disabled through its endpoint pair.
    for (int p = 0; p < 7; p++) {
      // The endpoint registers are reached through an index and data pair, so the values left in
      // the pair show the last access: the hot-plug control of each pin, written as 0.
      EXPECT_EQ(regs.peek(4 * (d::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + d::AUDIO_PIN_OFFSETS[p])), d::AZ_HOT_PLUG_CONTROL);
      EXPECT_EQ(regs.peek(4 * (d::mmAUDIO_F0_CODEC_ENDPOINT_DATA + d::AUDIO_PIN_OFFSETS[p])), 0u);
    }

    // Unplugging pin 1 raises one interrupt; the hot-plug vector acks it.
    board.gpu->set_hpd(1, false);
    EXPECT_EQ(board.gpu->hpd_interrupts(1), 1u);
    EXPECT_TRUE(regs.peek(4 * d::DISP_INTERRUPT_STATUS[1]) & d::DISP_INT_HPD);
    // The test puts its own function in the hot-plug work, so it can count the runs and re-detect
    // the connectors without the rest of the interrupt path.
    INIT_WORK(&adev->hotplug_work, [](orv::work_struct*) {
      ++hotplugs;
      for (orv::drm_connector* c : dce::Board::connectors()) orv::zeduve_connector_hotplug(c);
    });
    // Without an interrupt block nobody delivers the vector, so the entry is built by hand: source
    // 42 is hot-plug and the first data word is the pin.
    orv::zeduve_iv_entry e = {};
    e.src_id = 42;
    e.src_data[0] = 1;
    EXPECT_EQ(orv::dce_v8_0_hpd_irq(adev, &adev->hpd_irq, &e), 0);
    EXPECT_FALSE(regs.peek(4 * d::DISP_INTERRUPT_STATUS[1]) & d::DISP_INT_HPD);
    // The hot-plug work (re-detection) flips the polarity: plugging back
    // raises the next interrupt.
    orv::flush_work(&adev->hotplug_work);
    // The flush has to come first, since the handler leaves the re-detection to the work item. One
    // vector must give one run.
    EXPECT_EQ(hotplugs, 1);
    EXPECT_EQ(regs.peek(4 * (d::mmDC_HPD1_INT_CONTROL + d::HPD_OFFSETS[1])) & d::DC_HPD_INT_POLARITY,
              d::DC_HPD_INT_POLARITY);
    board.gpu->set_hpd(1, true);
    // The simulated count is cumulative: one interrupt for the unplug and one for the plug.
    EXPECT_EQ(board.gpu->hpd_interrupts(1), 2u);

    ASSERT_EQ(orv::dce_v8_0_hw_fini(adev), 0);
    for (int pin = 0; pin < 6; pin++) {
      // The complete control register must read 0 here, not just its enable bit, and the enable
      // references must be gone with it.
      EXPECT_EQ(regs.peek(4 * (d::mmDC_HPD1_CONTROL + d::HPD_OFFSETS[pin])), 0u) << pin;
      EXPECT_EQ(adev->hpd_irq.enabled_types[pin], 0) << pin;
    }
    for (int c = 0; c < 4; c++) {
      EXPECT_EQ(adev->pageflip_irq.enabled_types[c], 0);
      EXPECT_EQ(regs.peek(4 * (d::mmGRPH_INTERRUPT_CONTROL + d::CRTC_OFFSETS[c])) & 1u, 0u) << c;
    }
    // Brings the hardware back up and clears the installed flag, which returns the device to the
    // state in which the callback found it.
    EXPECT_EQ(orv::dce_v8_0_hw_init(adev), 0);
    adev->irq.installed = false;
  });
}

// The level sits in bits 8 to 15 of BIOS scratch register 2. Vavuzi is used because its LVDS panel
// gives the device a backlight encoder.
TEST(DceBoard, suspend_saves_the_backlight_level_from_scratch_2_and_resume_writes_it_back) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    ASSERT_NE(adev, nullptr);
    auto& regs = board.gpu->regs();
    const uint32_t s2 = 4 * (orv::ZEDUVE_BIOS_SCRATCH_BASE + 2);
    regs.poke(s2, 0x12345678);
    ASSERT_EQ(orv::dce_v8_0_suspend(adev), 0);
    // 0x12345678 has 0x56 in bits 8 to 15.
    EXPECT_EQ(adev->mode_info.bl_level, 0x56);
    // The register is changed between suspend and resume, so the result shows where each part
    // comes from: 0x56 from the saved level, 0xAAAA and 0xBB from the register as resume finds it.
    regs.poke(s2, 0xAAAA00BB);
    ASSERT_EQ(orv::dce_v8_0_resume(adev), 0);
    EXPECT_EQ(regs.peek(s2), 0xAAAA56BBu) << "only bits 8-15 change";
  });
}

// A board without a panel has no backlight encoder: resume leaves the
// backlight alone.
TEST(DceBoard, resume_without_a_backlight_encoder_leaves_the_backlight_alone) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    ASSERT_NE(adev, nullptr);
    // The precondition of the test: Zuvadiv has neither an LVDS nor an eDP connector. Resume must
    // still succeed.
    ASSERT_EQ(adev->mode_info.bl_encoder, nullptr);
    ASSERT_EQ(orv::dce_v8_0_suspend(adev), 0);
    EXPECT_EQ(orv::dce_v8_0_resume(adev), 0);
  });
}

TEST(DceBoard, soft_reset_resets_only_a_display_whose_counters_stand_still) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    ASSERT_NE(adev, nullptr);
    auto& regs = board.gpu->regs();
    const uint32_t srbm = 4 * d::mmSRBM_SOFT_RESET;
    uint32_t set_writes = 0;
    // Counts the writes that set the display reset bit. The write that clears it again is not
    // counted, so one full reset adds exactly 1.
    regs.on_write(srbm, [&](uint32_t, uint32_t v, uint32_t) { set_writes += (v & d::SRBM_SOFT_RESET_DC) != 0; });
    struct Case {
      const char* what;
      std::vector<int> enabled, stuck;
      bool reset;
    };
    // A single stuck CRTC is enough for a reset even while CRTC 0 still moves, and a stuck one
    // counts only if it is enabled.
    const Case cases[] = {
        {"no CRTC enabled", {}, {}, false},
        {"enabled and moving", {0, 3, 5}, {}, false},
        {"one enabled CRTC stuck", {0, 3}, {3}, true},
        {"a stuck CRTC that is off does not count", {0}, {2}, false},
    };
    for (const Case& c : cases) {
      // Clears what the previous case left in all six CRTCs, so the cases do not depend on their
      // order.
      for (int i = 0; i < 6; i++) {
        regs.poke(4 * (d::mmCRTC_CONTROL + d::CRTC_OFFSETS[i]), 0);
        board.gpu->set_crtc_stuck(i, false);
      }
      for (int i : c.enabled) regs.poke(4 * (d::mmCRTC_CONTROL + d::CRTC_OFFSETS[i]), d::CRTC_MASTER_EN);
      for (int i : c.stuck) board.gpu->set_crtc_stuck(i, true);
      set_writes = 0;
      // The log keeps growing over the cases, so the number of lines before the call is subtracted
      // below.
      const size_t before = board.lines_with("zeduve: SRBM_SOFT_RESET=").size();
      // Finding nothing to reset is a success as well; the return value does not tell whether a
      // reset took place.
      EXPECT_EQ(orv::dce_v8_0_soft_reset(adev), 0) << c.what;
      EXPECT_EQ(set_writes, c.reset ? 1u : 0u) << c.what;
      EXPECT_EQ(board.lines_with("zeduve: SRBM_SOFT_RESET=0x00000020").size() - before, c.reset ? 1u : 0u) << c.what;
      // The reset bit must be released again, or the display would stay in reset.
      EXPECT_EQ(regs.peek(srbm) & d::SRBM_SOFT_RESET_DC, 0u) << c.what;
    }
  });
}

TEST(DceBoard, disable_dce_turns_every_enabled_crtc_off_under_its_update_lock) {
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    auto& regs = board.gpu->regs();
    // Records register index and value in the order of the writes, because the order is what the
    // test is about.
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (int c = 0; c < 2; c++) {
      for (uint32_t r : {d::mmCRTC_UPDATE_LOCK, d::mmCRTC_CONTROL}) {
        const uint32_t at = 4 * (r + d::CRTC_OFFSETS[c]);
        // The address is captured by value, since it changes with each turn of the loop; dividing
        // by 4 turns it back into a register index.
        regs.on_write(at, [&writes, at](uint32_t, uint32_t v, uint32_t) { writes.push_back({at / 4, v}); });
      }
    }
    // Enables CRTC 1 alone, with one extra bit to show that the rest of the register survives. The
    // poke does not reach the write hooks, so it does not appear in the expected list.
    regs.poke(4 * (d::mmCRTC_CONTROL + d::CRTC_OFFSETS[1]), d::CRTC_MASTER_EN | 0x100);
    orv::dce_v8_0_disable_dce(adev);
    // 0x300 is the offset of CRTC 1. The lock is taken, the enable bit cleared with 0x100 kept,
    // and the lock released. CRTC 0 is already off and gets no write at all, not even its lock.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {d::mmCRTC_UPDATE_LOCK + 0x300, 1}, {d::mmCRTC_CONTROL + 0x300, 0x100}, {d::mmCRTC_UPDATE_LOCK + 0x300, 0}};
    EXPECT_EQ(writes, want);
  });
}

}  // namespace dce_board_test

namespace dce_board_irq_test {

// A 2-CRTC chip: flip sources 12 to 18 and flip types 2 and up are refused;
// interrupt states other than 0 and 1 change nothing.
TEST(DceBoard, interrupt_sets_and_vectors_outside_the_chip_counts_are_refused) {
  namespace d = orv::regs::dce8;
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    ASSERT_NE(adev, nullptr);
    auto& regs = board.gpu->regs();
    EXPECT_EQ(orv::dce_v8_0_set_pageflip_irq_state(adev, &adev->pageflip_irq, 1, 1), 0);
    EXPECT_EQ(regs.peek(4 * (d::mmGRPH_INTERRUPT_CONTROL + d::CRTC_OFFSETS[1])) & 1u, 1u);
    // Type 2 would be a third CRTC. The error must come before any register access, as the
    // untouched register shows.
    EXPECT_EQ(orv::dce_v8_0_set_pageflip_irq_state(adev, &adev->pageflip_irq, 2, 1), -22);
    EXPECT_EQ(regs.peek(4 * (d::mmGRPH_INTERRUPT_CONTROL + d::CRTC_OFFSETS[2])), 0u);
    for (uint32_t src : {8u, 10u, 12u, 14u, 16u, 18u}) {
      orv::zeduve_iv_entry e = {};
      e.src_id = src;
      // The CRTC is (src - 8) / 2: source 10 gives CRTC 1 and is accepted, source 12 gives CRTC 2
      // and is refused.
      EXPECT_EQ(orv::dce_v8_0_pageflip_irq(adev, &adev->pageflip_irq, &e), src <= 10 ? 0 : -22) << src;
    }
    // One line from the refused type 2 above and four from the sources 12, 14, 16 and 18.
    EXPECT_EQ(board.lines_with("invalid pageflip crtc").size(), 5u);
    // Vblank of CRTC 1 (type 1) on, a state of 2 leaves it, 0 clears it.
    const uint32_t mask = 4 * (d::mmLB_INTERRUPT_MASK + d::CRTC_OFFSETS[1]);
    EXPECT_EQ(orv::dce_v8_0_set_crtc_irq_state(adev, &adev->crtc_irq, 1, 1), 0);
    EXPECT_EQ(regs.peek(mask), d::VBLANK_INTERRUPT_MASK);
    // Type 7 is the vline of CRTC 1 (7 - 6). The unknown state 2 is ignored with a return of 0,
    // and the vblank bit already set stays.
    EXPECT_EQ(orv::dce_v8_0_set_crtc_irq_state(adev, &adev->crtc_irq, 7, 2), 0);
    EXPECT_EQ(regs.peek(mask), d::VBLANK_INTERRUPT_MASK);
    EXPECT_EQ(orv::dce_v8_0_set_crtc_irq_state(adev, &adev->crtc_irq, 7, 1), 0);
    // Vblank and vline share one mask register for each CRTC, so enabling or clearing one must
    // keep the other's bit.
    EXPECT_EQ(regs.peek(mask), d::VBLANK_INTERRUPT_MASK | d::VLINE_INTERRUPT_MASK);
    EXPECT_EQ(orv::dce_v8_0_set_crtc_irq_state(adev, &adev->crtc_irq, 1, 0), 0);
    EXPECT_EQ(regs.peek(mask), d::VLINE_INTERRUPT_MASK);
    // CRTC 2 does not exist here: its types change nothing.
    EXPECT_EQ(orv::dce_v8_0_set_crtc_irq_state(adev, &adev->crtc_irq, 2, 1), 0);
    EXPECT_EQ(regs.peek(4 * (d::mmLB_INTERRUPT_MASK + d::CRTC_OFFSETS[2])), 0u);
  });
}

}  // namespace dce_board_irq_test

namespace dce_board_encoder_test {

// Encoder kinds by BIOS object id: the internal DACs, the digital
// transmitters (LVDS for an LCD, with full scaling; DAC for a CRT; TMDS
// otherwise) and the external encoders and bridges; other ids add nothing.
// DCE 6 gives the external encoders a mode fixup that accepts every mode.
void check_encoder_kinds(uint32_t chip) {
  // One call of encoder_add and what it must create. An ext of true means the encoder sits outside
  // the chip, and rmx is 1 for the panel encoders.
  struct Case {
    uint32_t enum_;
    uint32_t devices;
    int type;   // -1: no encoder
    bool ext;
    int rmx;
  };
  // The low byte of the enum picks the kind of block and the device mask the encoder type. 0x2221
  // has id 0x21 and device 0x20, an LCD, so it becomes LVDS with scaling 1. None of these enums is
  // in Zuvadiv's own table, so each known one must add an entry.
  const Case cases[] = {
      {0x2125, 0x400, orv::DRM_MODE_ENCODER_TMDS, false, 0},   // UNIPHY3
      {0x2114, 0x10, orv::DRM_MODE_ENCODER_DAC, false, 0},     // DVO serving a CRT
      {0x2221, 0x20, orv::DRM_MODE_ENCODER_LVDS, false, 1},    // UNIPHY2 link B on LCD2
      {0x2123, 0x800, orv::DRM_MODE_ENCODER_TMDS, true, 0},    // TAZURO bridge
      {0x2122, 0x2, orv::DRM_MODE_ENCODER_LVDS, true, 1},      // VEDRUZ bridge on LCD1
      {0x2108, 0x1, orv::DRM_MODE_ENCODER_DAC, true, 0},       // external CH7303 on CRT1
      {0x2130, 0x400, -1, false, 0},                           // not an encoder of these blocks
  };
  {
    dce::Board board(chip);
    board.run([&] {
      orv::zeduve_device* adev = dce::Board::adev();
      for (const Case& c : cases) {
        // Encoders pile up on top of the board's own over the cases, so the size is taken again
        // before each call.
        const size_t before = dce::Board::encoders().size();
        orv::dce_v8_0_encoder_add(adev, c.enum_, c.devices, 0);
        const auto encs = dce::Board::encoders();
        if (c.type < 0) {
          EXPECT_EQ(encs.size(), before) << std::hex << c.enum_;
          // There is no new encoder to look at; encs.back() would be the one of an earlier case.
          continue;
        }
        ASSERT_EQ(encs.size(), before + 1) << std::hex << c.enum_;
        // The newest encoder is at the end of the list, which the size check above has just
        // confirmed to have grown by one.
        orv::drm_encoder* e = encs.back();
        orv::zeduve_encoder* ze = orv::to_zeduve_encoder(e);
        EXPECT_EQ(e->encoder_type, c.type) << std::hex << c.enum_;
        EXPECT_EQ(ze->is_ext_encoder, c.ext) << std::hex << c.enum_;
        EXPECT_EQ(ze->rmx_type, c.rmx) << std::hex << c.enum_;
        // Only internal TMDS encoders are checked for private data here; the other kinds are left
        // open.
        if (!c.ext && c.type == orv::DRM_MODE_ENCODER_TMDS) EXPECT_NE(ze->enc_priv, nullptr) << std::hex << c.enum_;
        const auto* h = static_cast<const orv::drm_encoder_helper_funcs*>(e->helper_private);
        ASSERT_NE(h, nullptr);
        // The same encoder_add serves both chips, so the choice of helpers depends on the chip: a
        // mode fixup for external encoders on Vezizu, none on Zuvadiv.
        if (c.ext) EXPECT_EQ(h->mode_fixup != nullptr, chip == orv::CHIP_VEZIZU) << std::hex << c.enum_;
      }
    });
  }
}

// The two chips are separate tests because the runtime of a simulated machine lasts as long as its
// process.
TEST(DceBoard, encoders_take_their_kind_from_the_object_id) { check_encoder_kinds(orv::CHIP_ZUVADIV); }
TEST(DceBoard, dce6_encoders_take_their_kind_from_the_object_id) { check_encoder_kinds(orv::CHIP_VEZIZU); }

}  // namespace dce_board_encoder_test
