// Link creation from the BIOS connector table and link destruction: the
// signal and interrupt sources per connector kind with the hot-plug filter
// they program, the encoder request, the device-tag choice, the lane
// swizzle from the integrated information, every construction failure
// leaving nothing behind, and what destruction gives back to the pool.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "tests/dc/dc_link_obj_rig.h"

namespace dclinkobj {
namespace {


// Drives link construction and destruction against a described board (g_board) and a counting
// resource pool (g_pool), then compares link fields, registers, pool table and log text with what
// the connector calls for. A test fills g_board.conns, calls create with an index into it and
// hands the result to destroy; calls made directly into the driver go through run. Two
// parameterised suites cover the connector kinds, whose rows have this type, and the construction
// failures, while single tests cover tags, display paths, shared engines, virtual links and sinks.
// The fakes' records add up within a test, so loops must clear or allow for what earlier rounds
// left.
struct KindCase {
  const char* name;
  u32 connector;
  int hpd_line;
  bool allow_edp_hpd;
  signal_type signal;
  u32 irq_hpd, irq_hpd_rx;
  u32 filter;  // the toggle-filter register afterwards
  bool panel;
};

class DcLinkObjCreate : public DcLinkObjTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(DcLinkObjCreate, connector_kind_sets_signal_sources_filter_and_panel) {
  const KindCase& k = GetParam();
  g_board.conns = {Conn{.id = k.connector, .ddc_line = 1, .hpd_line = k.hpd_line}};
  dc->config.allow_edp_hotplug_detection = k.allow_edp_hpd;
  if (k.hpd_line >= 0) poke(rg::mmDC_HPD1_TOGGLE_FILT_CNTL + 8 * u32(k.hpd_line), kFilterSentinel);

  std::string board;
  dc_link* link = create(0, &board);
  ASSERT_NE(link, nullptr) << board;
  EXPECT_EQ(link->connector_signal, k.signal);
  EXPECT_EQ(u32(link->irq_source_hpd), k.irq_hpd);
  EXPECT_EQ(u32(link->irq_source_hpd_rx), k.irq_hpd_rx);
  EXPECT_EQ(link->hpd_gpio != nullptr, k.hpd_line >= 0);
  // The encoder's hot-plug source is the line, 7 without one.
  EXPECT_EQ(link->hpd_src, k.hpd_line >= 0 ? k.hpd_line : 7);
  ASSERT_EQ(g_pool.enc_inits.size(), 1u);
  EXPECT_EQ(int(g_pool.enc_inits[0].hpd_source), k.hpd_line >= 0 ? k.hpd_line : 7);
  // Skipped without a line, as there is no register to read; the 0 in the dp_without_hpd row is
  // therefore not compared. The value 50 | 10u << 20 means a connect delay of 500 and a disconnect
  // delay of 100, while the DP value 8 means 80 and no disconnect delay.
  if (k.hpd_line >= 0) EXPECT_EQ(hpd_filter(k.hpd_line), k.filter);
  EXPECT_EQ(link->panel_cntl != nullptr, k.panel);
  // The newline closes the number, so signal 3 cannot pass by matching the start of 32.
  EXPECT_NE(board.find("Connector[0] description:signal " + std::to_string(u32(k.signal)) + "\n"), std::string::npos);
  destroy(link);
}

// Filter fields: connect delay / 10 in bits 7:0, disconnect delay / 10 in 27:20.
INSTANTIATE_TEST_SUITE_P(
    DcLinkObjKinds, DcLinkObjCreate,
    ::testing::Values(
        KindCase{"dvi_i_single", 1, 1, false, SIGNAL_TYPE_DVI_SINGLE_LINK, 2, 0, 50 | 10u << 20, false},
        KindCase{"dvi_i_dual", 2, 1, false, SIGNAL_TYPE_DVI_DUAL_LINK, 2, 0, 50 | 10u << 20, false},
        KindCase{"dvi_d_single", 3, 1, false, SIGNAL_TYPE_DVI_SINGLE_LINK, 2, 0, 50 | 10u << 20, false},
        KindCase{"dvi_d_dual", 4, 1, false, SIGNAL_TYPE_DVI_DUAL_LINK, 2, 0, 50 | 10u << 20, false},
        KindCase{"hdmi", 12, 2, false, SIGNAL_TYPE_HDMI_TYPE_A, 3, 0, 50 | 10u << 20, false},
        KindCase{"dp", 19, 0, false, SIGNAL_TYPE_DISPLAY_PORT, 1, 7, 8, false},
        KindCase{"dp_line5", 19, 5, false, SIGNAL_TYPE_DISPLAY_PORT, 6, 12, 8, false},
        KindCase{"dp_without_hpd", 19, -1, false, SIGNAL_TYPE_DISPLAY_PORT, 0, 0, 0, false},
        KindCase{"edp_hpd_not_allowed", 20, 3, false, SIGNAL_TYPE_EDP, 0, 10, kFilterSentinel, true},
        KindCase{"edp_hpd_allowed", 20, 3, true, SIGNAL_TYPE_EDP, 4, 10, kFilterSentinel, true},
        KindCase{"lvds", 14, 4, false, SIGNAL_TYPE_LVDS, 5, 0, kFilterSentinel, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DcLinkObjTest, DcLinkObj_link_records_bios_facts_and_registers_its_encoder) {
  g_board.conns = {Conn{.id = 19, .ddc_line = 2, .hpd_line = 4, .encoder = 0x2110, .internal = true}};
  g_pool.engine = ENGINE_ID_DIGC;
  g_pool.encoder_flags = ENCODER_FEATURE_DP_IS_USB_C;
  std::string board;
  // Connector index 0 and link index 3 differ on purpose, so that mixing them up shows in
  // link_index below.
  dc_link* link = create(0, &board, 3);
  ASSERT_NE(link, nullptr) << board;

  EXPECT_EQ(link->link_index, 3u);
  EXPECT_EQ(link->dc, dc.get());
  EXPECT_EQ(link->ctx, &ctx);
  EXPECT_EQ(link->link_id.id, 19u);
  EXPECT_EQ(link->ep_type, DISPLAY_ENDPOINT_PHY);
  EXPECT_TRUE(link->is_internal_display);
  // The status points into the link itself, so a link copied by value would still refer to the
  // caps of the one it was copied from.
  EXPECT_EQ(link->link_status.dpcd_caps, &link->dpcd_caps);
  EXPECT_EQ(link->psr_settings.psr_version, DC_PSR_VERSION_UNSUPPORTED);
  EXPECT_EQ(link->ddc_hw_inst, 2);
  EXPECT_NE(link->ddc, nullptr);
  EXPECT_EQ(g_pool.link_inits, 1);
  EXPECT_EQ(g_board.golden_calls, 1);

  // The encoder request: source object, connector, channel = line + 1,
  // hot-plug source = line, transmitter of UNIPHY2 enum 1.
  ASSERT_EQ(g_pool.enc_inits.size(), 1u);
  const encoder_init_data& req = g_pool.enc_inits[0];
  EXPECT_EQ(dal_graphics_object_id_to_uint(req.encoder), 0x2110u);
  EXPECT_EQ(req.connector.id, 19u);
  EXPECT_EQ(u32(req.channel), 3u);
  EXPECT_EQ(u32(req.hpd_source), 4u);
  EXPECT_EQ(req.transmitter, TRANSMITTER_UNIPHY_E);
  EXPECT_EQ(req.ctx, &ctx);
  EXPECT_EQ(link->hpd_src, 4);
  // The hardware instance follows the transmitter, which comes from the encoder's object id, while
  // eng_id and the pool slot follow the engine the encoder reports. Here these are UNIPHY E and
  // DIG C, so swapping the two would fail.
  EXPECT_EQ(link->link_enc_hw_inst, u8(TRANSMITTER_UNIPHY_E));
  EXPECT_EQ(link->eng_id, ENGINE_ID_DIGC);
  EXPECT_EQ(pool.link_encoders[ENGINE_ID_DIGC], link->link_enc);
  EXPECT_EQ(pool.dig_link_enc_count, 1u);

  // The lines are matched as substrings. The one for the hot-plug id ends before its number, so
  // just its presence is checked.
  for (const char* line : {"BIOS object table - link_id: 19", "BIOS object table - is_internal_display: 1",
                           "BIOS object table - hpd_gpio id: ", "BIOS object table - hpd_gpio en: 4",
                           "BIOS object table - DP_IS_USB_C: 1",
                           "BIOS object table - dc_link_construct finished successfully.\n"})
    EXPECT_NE(board.find(line), std::string::npos) << line;

  destroy(link);
  // Destruction undoes the registration as well as the encoder: the slot is emptied and the count
  // goes back down.
  EXPECT_EQ(pool.link_encoders[ENGINE_ID_DIGC], nullptr);
  EXPECT_EQ(pool.dig_link_enc_count, 0u);
  EXPECT_EQ(g_pool.encoders_destroyed, 1);
}

TEST_F(DcLinkObjTest, DcLinkObj_vga_ddc_line_is_channel_7_and_missing_hotplug_is_source_7) {
  // DDC line 6 (the VGA line) is channel 7; no hot-plug record: source 7.
  g_board.conns = {Conn{.id = 12, .ddc_line = 6, .hpd_line = -1}};
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  // Both values are 7 but for separate reasons: the channel agrees with line + 1, as for ordinary
  // lines, while the hot-plug source is the value for "none".
  EXPECT_EQ(u32(g_pool.enc_inits[0].channel), 7u);
  EXPECT_EQ(u32(g_pool.enc_inits[0].hpd_source), 7u);
  EXPECT_EQ(link->hpd_src, 7);
  destroy(link);
}

TEST_F(DcLinkObjTest, DcLinkObj_encoder_ids_translate_to_transmitters) {
  // The low byte is the object id, bits 8-11 the enum id and bits 12-15 the type: 0x220F is type 2
  // (encoder), enum 2, id 0x0F and gives UNIPHY D. An id or enum without a transmitter gives
  // TRANSMITTER_UNKNOWN, and the link is still built.
  struct {
    u32 encoder;  // packed: enum id in bits 8-11
    transmitter want;
  } cases[] = {
      {0x210D, TRANSMITTER_UNIPHY_A},  {0x220D, TRANSMITTER_UNIPHY_B},  {0x210F, TRANSMITTER_UNIPHY_C},
      {0x220F, TRANSMITTER_UNIPHY_D},  {0x2110, TRANSMITTER_UNIPHY_E},  {0x2210, TRANSMITTER_UNIPHY_F},
      {0x2111, TRANSMITTER_VEDRUZ_CRT}, {0x2211, TRANSMITTER_UNKNOWN},  {0x2112, TRANSMITTER_TAZURO_CRT},
      {0x2212, TRANSMITTER_TAZURO_LCD}, {0x2114, TRANSMITTER_UNIPHY_G}, {0x2214, TRANSMITTER_UNKNOWN},
      {0x230D, TRANSMITTER_UNKNOWN},    {0x2104, TRANSMITTER_UNKNOWN},  {0x2113, TRANSMITTER_UNKNOWN},
  };
  for (const auto& c : cases) {
    g_board.conns = {Conn{.id = 12, .encoder = c.encoder}};
    // Requests pile up over successive creates; clearing them makes entry 0 the one of this round.
    g_pool.enc_inits.clear();
    dc_link* link = create(0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(g_pool.enc_inits[0].transmitter, c.want) << std::hex << c.encoder;
    destroy(link);
  }
}

// One way for construction to fail: the connector, whether the pool refuses the encoder or the
// panel controller, and the log text that must name the cause.
struct FailCase {
  const char* name;
  Conn conn;
  bool encoder_fails, panel_fails;
  const char* line;
};

class DcLinkObjFail : public DcLinkObjTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(DcLinkObjFail, construction_failure_reports_and_leaves_nothing) {
  const FailCase& f = GetParam();
  g_board.conns = {f.conn};
  g_pool.encoder_fails = f.encoder_fails;
  g_pool.panel_fails = f.panel_fails;
  std::string board;
  EXPECT_EQ(create(0, &board), nullptr);
  EXPECT_NE(board.find(f.line), std::string::npos) << board;
  EXPECT_NE(board.find("BIOS object table - dc_link_construct failed.\n"), std::string::npos);
  EXPECT_EQ(board.find("finished successfully"), std::string::npos);
  // Whatever was made is gone again; the pool's table holds nothing.
  EXPECT_EQ(g_pool.encoders_destroyed, int(g_pool.enc_inits.size()) - (f.encoder_fails ? 1 : 0));
  // Requests are recorded even when refused, so what must be destroyed is requests minus refusals.
  // A refused panel gives 1 - 1 = 0; in the encoder_refused row the panel was made, so 1 - 0 = 1
  // panel has to go.
  EXPECT_EQ(g_pool.panels_destroyed, int(g_pool.panel_insts.size()) - (f.panel_fails ? 1 : 0));
  for (link_encoder* e : pool.link_encoders) EXPECT_EQ(e, nullptr);
  EXPECT_EQ(pool.dig_link_enc_count, 0u);

  // The hot-plug pin was given back: the same connector builds afterwards.
  g_board.conns[0].type = OBJECT_TYPE_CONNECTOR;
  g_board.conns[0].id = 20;
  g_board.conns[0].ddc_line = 0;
  g_board.conns[0].tags = Conn{}.tags;
  g_pool.encoder_fails = g_pool.panel_fails = false;
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  EXPECT_NE(link->hpd_gpio, nullptr);
  // The GPIO object alone does not show that the line was obtained; its pin does.
  EXPECT_NE(link->hpd_gpio->pin, nullptr);
  destroy(link);
}

INSTANTIATE_TEST_SUITE_P(
    DcLinkObjFailures, DcLinkObjFail,
    ::testing::Values(
        FailCase{"not_a_connector", Conn{.id = 20, .type = OBJECT_TYPE_ENCODER, .hpd_line = 2}, false, false,
                 "dc_link_construct: Invalid Connector ObjectID from Adapter Service for connector index:0! type 2 "
                 "expected 3\n"},
        FailCase{"vga_connector", Conn{.id = 5, .hpd_line = 2}, false, false, "[drm] Unsupported Connector type:5!\n"},
        FailCase{"no_i2c_record", Conn{.id = 20, .ddc_line = -1, .hpd_line = 2}, false, false,
                 "Failed to get I2C info for connector!\n"},
        FailCase{"panel_refused", Conn{.id = 20, .hpd_line = 2}, false, true, "Failed to create link panel_cntl!\n"},
        FailCase{"encoder_refused", Conn{.id = 20, .hpd_line = 2}, true, false, "Failed to create link encoder!\n"},
        FailCase{"no_device_tag", Conn{.id = 20, .hpd_line = 2, .tags = {}}, false, false,
                 "Failed to find device tag!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DcLinkObjTest, DcLinkObj_allocation_failures_leave_nothing_behind) {
  // An eDP connector makes every part: pin, DDC service, panel, encoder.
  g_board.conns = {Conn{.id = 20, .hpd_line = 2}};
  dc_link* link = create(0);  // the heap's classes reach their peak
  ASSERT_NE(link, nullptr);
  destroy(link);
  const std::vector<u32> base = heap_usage();
  // The difference in the running allocation count over one create is how many allocations the
  // loop below has to fail one by one.
  const u64 start = slab_allocations;
  link = create(0);
  const u64 allocations = slab_allocations - start;
  ASSERT_NE(link, nullptr);
  destroy(link);
  // Needed for the loop to mean anything: if a clean create and destroy did not return to the
  // base, the comparison there could not point to a failed allocation.
  ASSERT_EQ(heap_usage(), base);
  ASSERT_GT(allocations, 2u);

  // Each allocation of a construction failing in turn: a link that is still
  // made is whole, and afterwards the heap is as it was.
  int refused = 0;
  for (u64 k = 1; k <= allocations; ++k) {
    // The number to fail is counted from the start of the program, not of this create: with 100
    // allocations done and k = 3, the 103rd fails, which is the third of this construction.
    slab_fail_at = slab_allocations + k;
    link = create(0);
    // Switched off before destroy and the heap check, so the failure cannot hit anything outside
    // the construction.
    slab_fail_at = 0;
    // Both outcomes are accepted, because construction may carry on without some allocations. What
    // is not accepted is a link returned without its DDC service or encoder.
    if (link) {
      EXPECT_NE(link->ddc, nullptr) << k;
      EXPECT_NE(link->link_enc, nullptr) << k;
      destroy(link);
    } else {
      refused++;
    }
    EXPECT_EQ(heap_usage(), base) << "allocation " << k;
    for (link_encoder* e : pool.link_encoders) EXPECT_EQ(e, nullptr) << k;
    EXPECT_EQ(pool.dig_link_enc_count, 0u) << k;
  }
  // At least one refusal is required; otherwise the injected failures may not have reached the
  // construction at all.
  EXPECT_GT(refused, 0);
}

TEST_F(DcLinkObjTest, DcLinkObj_pool_without_creators_gives_no_link) {
  // A pool that cannot make encoders (nor panel controllers) refuses every
  // connector, eDP included, and asks for nothing it lacks.
  constexpr resource_funcs kBare = {};
  // All hooks of this table are null, so construction has to look at each pointer before calling
  // it.
  pool.funcs = &kBare;
  g_board.conns = {Conn{.id = 20, .hpd_line = 1}};
  std::string board;
  EXPECT_EQ(create(0, &board), nullptr);
  EXPECT_NE(board.find("Failed to create link encoder!\n"), std::string::npos) << board;
  // A missing panel creator is passed over without a message; the missing encoder creator is what
  // refuses the link.
  EXPECT_EQ(board.find("panel_cntl"), std::string::npos);
  // The eDP counter stays at 0, so a panel that was never made uses up no instance number.
  EXPECT_EQ(ctx.dc_edp_id_count, 0u);
  EXPECT_EQ(g_pool.link_inits, 0);
}

TEST_F(DcLinkObjTest, DcLinkObj_device_tag_is_the_first_that_fits_the_signal) {
  // Each tag has its own ACPI number, so the number found in the link tells which tag was chosen.
  const bios_device_tag crt = {.acpi_device = 1, .dev_id = {DEVICE_TYPE_CRT, 1}, .raw_device_tag = 0x10};
  const bios_device_tag lcd = {.acpi_device = 2, .dev_id = {DEVICE_TYPE_LCD, 1}, .raw_device_tag = 0x20};
  const bios_device_tag dfp = {.acpi_device = 3, .dev_id = {DEVICE_TYPE_DFP, 2}, .raw_device_tag = 0x30};
  const bios_device_tag tv1 = {.acpi_device = 4, .dev_id = {DEVICE_TYPE_TV, 1}, .raw_device_tag = 0x41};
  const bios_device_tag tv4 = {.acpi_device = 7, .dev_id = {DEVICE_TYPE_TV, 4}, .raw_device_tag = 0x44};
  struct {
    const char* name;
    std::vector<bios_device_tag> tags;
    u32 want_acpi;
    bool logged;
  } cases[] = {
      {"crt_is_skipped_off_rgb", {crt, dfp}, 3, true},
      {"lcd_is_kept_off_rgb", {lcd, dfp}, 2, true},
      {"unsupported_is_skipped", {tv1, crt, lcd}, 2, true},
      {"all_four_skipped_keeps_the_fourth", {tv1, crt, tv1, tv4}, 7, false},
  };
  // TV tags are refused by the BIOS and CRT tags by the HDMI signal. For {tv1, crt, lcd} the first
  // two are passed over and the LCD tag, ACPI number 2, is taken. For {tv1, crt, tv1, tv4} none
  // fits, yet the link is built and keeps the last one read, number 7.
  g_board.unsupported_types = {DEVICE_TYPE_TV};
  for (const auto& c : cases) {
    g_board.conns = {Conn{.id = 12, .tags = c.tags}};
    std::string board;
    dc_link* link = create(0, &board);
    ASSERT_NE(link, nullptr) << c.name;
    EXPECT_EQ(link->device_tag.acpi_device, c.want_acpi) << c.name;
    // The log line appears just when a tag was accepted, which sets a real choice apart from the
    // leftover fourth tag.
    EXPECT_EQ(board.find("BIOS object table - device_tag.acpi_device: ") != std::string::npos, c.logged) << c.name;
    if (c.logged)
      EXPECT_NE(board.find("BIOS object table - device_tag.acpi_device: " + std::to_string(c.want_acpi)),
                std::string::npos);
    destroy(link);
  }
}

TEST_F(DcLinkObjTest, DcLinkObj_display_path_of_the_connector_gives_swizzle_and_chip_caps) {
  // The two ids differ in the enum id alone, so a search that compared just the connector kind
  // would stop at the wrong path.
  const graphics_object_id hdmi = dal_graphics_object_id_init(12, 1, 3);
  const graphics_object_id other = dal_graphics_object_id_init(12, 2, 3);
  auto path = [](graphics_object_id conn, u32 tag, u32 acpi, u8 map, u16 caps) {
    bios_ext_display_path p{};
    p.device_connector_id = conn;
    p.device_tag = tag;
    p.device_acpi_enum = acpi;
    p.channel_mapping = map;
    p.caps = caps;
    return p;
  };
  // The first path with the link's connector id decides, by an equal non-zero ACPI number or an
  // equal raw tag. In acpi_match path 0 has both right but belongs to the other connector, so path
  // 1 (0xE4, 0x08) is used. In first_path_of_the_connector_ends_the_search path 0 has the
  // connector but matches neither way, and path 1, which would match both, is not reached, leaving
  // 0 and 0.
  struct {
    const char* name;
    u32 link_acpi;
    u16 link_raw_tag;
    std::vector<bios_ext_display_path> paths;
    u8 want_map;
    u16 want_caps;
  } cases[] = {
      {"acpi_match", 0x100, 9, {path(other, 9, 0x100, 0x11, 1), path(hdmi, 5, 0x100, 0xE4, 0x08)}, 0xE4, 0x08},
      {"tag_match_without_acpi", 0, 9, {path(hdmi, 9, 0x222, 0x1B, 0x04)}, 0x1B, 0x04},
      {"tag_match_when_acpi_differs", 0x100, 9, {path(hdmi, 9, 0x222, 0x1B, 0x04)}, 0x1B, 0x04},
      {"zero_acpi_never_matches_zero", 0, 9, {path(hdmi, 5, 0, 0x1B, 0x04)}, 0, 0},
      {"first_path_of_the_connector_ends_the_search", 0x100, 9,
       {path(hdmi, 1, 0x333, 0x1B, 0x04), path(hdmi, 9, 0x100, 0xE4, 0x08)}, 0, 0},
      {"seventh_path_is_read", 0x100, 9,
       {path(other, 0, 0, 0, 0), path(other, 0, 0, 0, 0), path(other, 0, 0, 0, 0), path(other, 0, 0, 0, 0),
        path(other, 0, 0, 0, 0), path(other, 0, 0, 0, 0), path(hdmi, 9, 0, 0x39, 0x10)},
       0x39, 0x10},
  };
  for (const auto& c : cases) {
    // Wiped for each case, so paths from a longer earlier list cannot be found by a shorter one.
    integrated = {};
    for (size_t i = 0; i < c.paths.size(); ++i) integrated.ext_disp_conn_info.path[i] = c.paths[i];
    bios.integrated_info = &integrated;
    g_board.conns = {Conn{.id = 12, .tags = {{.acpi_device = c.link_acpi, .dev_id = {DEVICE_TYPE_DFP, 1},
                                               .raw_device_tag = c.link_raw_tag}}}};
    std::string board;
    dc_link* link = create(0, &board);
    ASSERT_NE(link, nullptr) << c.name;
    EXPECT_EQ(link->ddi_channel_mapping, c.want_map) << c.name;
    EXPECT_EQ(link->chip_caps, c.want_caps) << c.name;
    // The caps are logged just when they are not zero, so a case without a match must leave no
    // such line.
    EXPECT_EQ(board.find("BIOS object table - chip_caps: ") != std::string::npos, c.want_caps != 0) << c.name;
    destroy(link);
  }
  bios.integrated_info = nullptr;
}

TEST_F(DcLinkObjTest, DcLinkObj_panel_instances_count_up_per_embedded_link) {
  g_board.conns = {Conn{.id = 20, .ddc_line = 0, .hpd_line = 0}, Conn{.id = 19, .ddc_line = 1, .hpd_line = 1},
                   Conn{.id = 14, .ddc_line = 2, .hpd_line = 2}};
  dc_link* a = create(0);
  dc_link* b = create(1);
  dc_link* c = create(2);
  ASSERT_TRUE(a && b && c);
  // The DP link in the middle asks for no panel controller and takes no number, so eDP gets 0 and
  // LVDS gets 1 although they are links 0 and 2 here.
  EXPECT_EQ(g_pool.panel_insts, (std::vector<u32>{0, 1}));
  EXPECT_EQ(a->panel_cntl->inst, 0u);
  EXPECT_EQ(b->panel_cntl, nullptr);
  EXPECT_EQ(c->panel_cntl->inst, 1u);
  EXPECT_EQ(ctx.dc_edp_id_count, 2u);
  destroy(a);
  destroy(b);
  destroy(c);
  EXPECT_EQ(g_pool.panels_destroyed, 2);
}

TEST_F(DcLinkObjTest, DcLinkObj_encoder_without_a_dig_engine_stays_out_of_the_pool_table) {
  // An engine the pool's seven-entry table does not hold must not be
  // written there, nor counted, nor cleared on destruction.
  for (engine_id e : {ENGINE_ID_UNKNOWN, ENGINE_ID_DACA, ENGINE_ID_VIRTUAL}) {
    g_board.conns = {Conn{.id = 12}};
    g_pool.engine = e;
    pool.dig_link_enc_count = 0;
    dc_link* link = create(0);
    ASSERT_NE(link, nullptr);
    // The link still records the engine it was given; staying out of the table does not make
    // construction fail.
    EXPECT_EQ(link->eng_id, e);
    EXPECT_EQ(pool.dig_link_enc_count, 0u);
    for (link_encoder* enc : pool.link_encoders) EXPECT_EQ(enc, nullptr);
    destroy(link);
    // A decrement on destruction without the matching increment on creation would show here.
    EXPECT_EQ(pool.dig_link_enc_count, 0u);
  }
  // The last slot of the table is a DIG engine like the others.
  g_pool.engine = ENGINE_ID_DIGG;
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(pool.link_encoders[ENGINE_ID_DIGG], link->link_enc);
  destroy(link);
  EXPECT_EQ(pool.link_encoders[ENGINE_ID_DIGG], nullptr);
}

TEST_F(DcLinkObjTest, DcLinkObj_destroy_keeps_an_encoder_that_took_over_the_slot) {
  // Two connectors whose encoders prefer the same engine: the later one
  // holds the slot, and destroying the earlier link must not free it.
  g_board.conns = {Conn{.id = 12, .ddc_line = 0, .hpd_line = 0}, Conn{.id = 19, .ddc_line = 1, .hpd_line = 1}};
  dc_link* first = create(0);
  dc_link* second = create(1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(pool.link_encoders[ENGINE_ID_DIGB], second->link_enc);
  // The count goes by encoders registered, not by slots in use: two encoders share DIG B, and the
  // slot points to the second.
  EXPECT_EQ(pool.dig_link_enc_count, 2u);
  destroy(first);
  // Destruction may empty the slot just when it still holds the link's own encoder. The count
  // drops by one either way, here from 2 to 1.
  EXPECT_EQ(pool.link_encoders[ENGINE_ID_DIGB], second->link_enc);
  EXPECT_EQ(pool.dig_link_enc_count, 1u);
  destroy(second);
  EXPECT_EQ(pool.link_encoders[ENGINE_ID_DIGB], nullptr);
  EXPECT_EQ(pool.dig_link_enc_count, 0u);

  // Nothing to destroy is no fault.
  dc_link* none = nullptr;
  // Both a pointer to a null link and a null pointer itself must be accepted.
  run([&] {
    link_destroy(&none);
    link_destroy(nullptr);
  });
}

TEST_F(DcLinkObjTest, DcLinkObj_destroy_leaves_pool_encoders_of_flexible_and_virtual_links) {
  g_board.conns = {Conn{.id = 12}};
  g_pool.engine = ENGINE_ID_DIGA;
  // A flexible link takes its encoders from the pool: destruction leaves
  // the table and the encoder alone.
  dc_link* flexible = create(0);
  ASSERT_NE(flexible, nullptr);
  // Kept because destroy takes the link away while this encoder has to outlive it.
  link_encoder* enc = flexible->link_enc;
  // Set after creation, so the encoder was registered as usual and just the destruction takes the
  // flexible path.
  flexible->is_dig_mapping_flexible = true;
  destroy(flexible);
  EXPECT_EQ(g_pool.encoders_destroyed, 0);
  EXPECT_EQ(pool.link_encoders[ENGINE_ID_DIGA], enc);
  EXPECT_EQ(pool.dig_link_enc_count, 1u);

  // A virtual link as the Display Core makes it (zeroed, so its engine
  // reads as DIG A): its encoder is its own and never in the pool's table,
  // so the real DIG A encoder stays where it is.
  dc_link* virt = nullptr;
  run([&] {
    // Link and encoder come from kzalloc because destruction frees them as kernel heap memory.
    virt = static_cast<dc_link*>(kzalloc(sizeof(dc_link), GFP_KERNEL));
    virt->dc = dc.get();
    virt->ctx = &ctx;
    virt->connector_signal = SIGNAL_TYPE_VIRTUAL;
    virt->link_id = dal_graphics_object_id_init(CONNECTOR_ID_VIRTUAL, 1, OBJECT_TYPE_CONNECTOR);
    virt->link_enc = static_cast<link_encoder*>(kzalloc(sizeof(link_encoder), GFP_KERNEL));
    virt->link_enc->funcs = &kEncFuncs;
    // Names the slot the flexible link's encoder still occupies, so clearing by engine alone would
    // remove the wrong encoder.
    virt->link_enc->preferred_engine = ENGINE_ID_DIGA;
  });
  // Nothing of a virtual link reaches hardware: no pin to read or resume.
  virt->hpd_status = true;
  bool hpd = false;
  run([&] {
    hpd = dc_link_get_hpd_state(virt);
    core_link_resume(virt);
  });
  EXPECT_TRUE(hpd);
  destroy(virt);
  // This one is the virtual link's own encoder, as the flexible link's destruction left the
  // counter at 0.
  EXPECT_EQ(g_pool.encoders_destroyed, 1);
  EXPECT_EQ(pool.link_encoders[ENGINE_ID_DIGA], enc);
  EXPECT_EQ(pool.dig_link_enc_count, 1u);

  // A virtual link without an encoder goes as well.
  run([&] {
    // This link has no dc, no context and no encoder, so its destruction must not reach through
    // any of them.
    virt = static_cast<dc_link*>(kzalloc(sizeof(dc_link), GFP_KERNEL));
    virt->link_id = dal_graphics_object_id_init(CONNECTOR_ID_VIRTUAL, 1, OBJECT_TYPE_CONNECTOR);
    virt->connector_signal = SIGNAL_TYPE_VIRTUAL;
  });
  destroy(virt);
  EXPECT_EQ(pool.dig_link_enc_count, 1u);
  // The flexible link left its encoder alive, so the test frees it itself.
  run([&] { kfree(enc); });
}

TEST_F(DcLinkObjTest, DcLinkObj_destroy_releases_the_sinks_it_counts) {
  g_board.conns = {Conn{.id = 19}};
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  dc_sink* sinks[5] = {};
  run([&] {
    for (dc_sink*& s : sinks) {
      const dc_sink_init_data init = {.sink_signal = SIGNAL_TYPE_DISPLAY_PORT, .link = link};
      s = dc_sink_create(&init);
      // Each sink now has two references, one from creation, which the link takes over below, and
      // one for the test. The sink can therefore still be inspected after the link has gone.
      dc_sink_retain(s);  // the test's own reference
    }
  });
  link->local_sink = sinks[0];
  // Sinks 1 to 4 become remote sinks 0 to 3, and sink 0 is the local one.
  for (u32 i = 0; i < 4; ++i) link->remote_sinks[i] = sinks[i + 1];
  link->sink_count = 3;  // the fourth remote sink is not counted
  destroy(link);
  // The local sink and the three counted remote ones each lost the link's reference, 2 - 1 = 1.
  // Sink 4 sits past sink_count and keeps both.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(refcount_read(&sinks[i]->refcount), 1u) << i;
  EXPECT_EQ(refcount_read(&sinks[4]->refcount), 2u);
  run([&] {
    for (dc_sink* s : sinks) dc_sink_release(s);
    // Sink 4 still has the reference the link never released, so it needs a second release to be
    // freed.
    dc_sink_release(sinks[4]);
  });
}

TEST_F(DcLinkObjTest, DcLinkObj_layer_table_builds_links_by_connector_and_table_position) {
  g_board.conns = {Conn{.id = 12, .ddc_line = 0, .hpd_line = 0}, Conn{.id = 19, .ddc_line = 1, .hpd_line = 1}};
  // The null table is set first, and the table dc_layers returns afterwards must still have its
  // link entries filled in.
  dc_set_layers(nullptr);
  const dc_layer_funcs* layers = dc_layers();
  ASSERT_NE(layers->link_create, nullptr);
  ASSERT_NE(layers->link_destroy, nullptr);
  dc_link* link = nullptr;
  // Connector 1 and link index 5 are passed apart: the connector picks the DP entry (id 19) of the
  // board, and the index is stored in the link as given.
  run([&] { link = layers->link_create(dc.get(), &ctx, 1, 5); });
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->link_id.id, 19u);
  EXPECT_EQ(link->link_index, 5u);
  run([&] { layers->link_destroy(&link); });
  // Destruction takes the address of the caller's pointer and clears it, so no stale link is left
  // behind.
  EXPECT_EQ(link, nullptr);
  EXPECT_EQ(layers->core_link_resume, &core_link_resume);
}

}  // namespace
}  // namespace dclinkobj
