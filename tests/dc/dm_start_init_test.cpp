// The display manager's IP block: early init's display counts and its
// refusals, the initialisation that creates the Display Core and builds the
// DRM device over it (objects per stream, plane and link, flags and debug
// options), the teardown that a second call finds done, and every failure
// undone (the Display Core, its pool and links, and the DRM objects made).
#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_irq.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_plane.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/compressor.h"
#include "include/kernel/slab.h"
#include "tests/dc/dm_start_rig.h"
#include "tests/support/call_ref.h"

namespace dmstart {

using namespace orv;

// Seventeen chips get counts and six are refused with -22 (-EINVAL). The three numbers belong to
// the chip and need not agree with one another: CHIP_RAZOZO has 4 CRTCs, 6 hotplug pins and 7
// encoders.
TEST(DmStartCounts, each_chip_gets_its_counts_and_the_others_are_refused) {
  struct Case {
    u32 chip;
    int r, crtcs, hpds, digs;
  };
  const Case cases[] = {
      {CHIP_RIZOV, 0, 2, 2, 2},       {CHIP_DORIV_UROV, 0, 2, 2, 2},     {CHIP_RAZOZO, 0, 4, 6, 7},
      {CHIP_VAVUZI, 0, 2, 6, 6},      {CHIP_ZODUDEV, 0, 2, 6, 6},        {CHIP_VIVUR, 0, 6, 6, 7},
      {CHIP_DUVA, 0, 6, 6, 7},        {CHIP_ZOZEDEZ, 0, 3, 6, 9},        {CHIP_RERADO, 0, 2, 6, 9},
      {CHIP_DEDUZUV11, 0, 5, 5, 5},   {CHIP_REDIZAV_UZUVIVEZ, 0, 5, 5, 5}, {CHIP_ZIZA14, 0, 5, 5, 5},
      {CHIP_DADED, 0, 4, 4, 4},       {CHIP_VEZUDO_DURO, 0, 4, 4, 4},    {CHIP_VEZIZU, 0, 6, 6, 6},
      {CHIP_ZEDA20, 0, 6, 6, 6},      {CHIP_DARA_ZUDIVEVO, 0, 6, 6, 6},  {CHIP_DAZEVO, -22, 0, 0, 0},
      {CHIP_RUZOR, -22, 0, 0, 0},     {CHIP_VOVUDARU, -22, 0, 0, 0},     {CHIP_DERARERIZ, -22, 0, 0, 0},
      {CHIP_VUDAZI_ROZEV, -22, 0, 0, 0}, {CHIP_LAST, -22, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The -1 values are no valid counts, so a call that returned 0 but left a field unwritten
    // fails the comparisons below. For a refused chip the return value alone is compared.
    dm_display_counts got{-1, -1, -1};
    EXPECT_EQ(dm_display_counts_for_chip(c.chip, &got), c.r) << c.chip;
    if (c.r) continue;
    EXPECT_EQ(got.crtcs, c.crtcs) << c.chip;
    EXPECT_EQ(got.hpds, c.hpds) << c.chip;
    EXPECT_EQ(got.digs, c.digs) << c.chip;
  }
}

// The first row is the match. Each of the next five changes one field of it, so a comparison
// dropped from the lookup turns one of them true. The all-zero row would match an end-of-table
// entry if the search compared before checking for the end.
TEST(DmStartCounts, stutter_quirk_needs_all_five_fields) {
  struct Case {
    u16 v, d, sv, sd;
    u8 rev;
    bool quirk;
  };
  const Case cases[] = {
      {0x1002, 0x15dd, 0x1002, 0x15dd, 0xc8, true},  {0x1002, 0x15dd, 0x1002, 0x15dd, 0xc9, false},
      {0x1002, 0x15dd, 0x1002, 0x15de, 0xc8, false}, {0x1002, 0x15dd, 0x1003, 0x15dd, 0xc8, false},
      {0x1002, 0x15de, 0x1002, 0x15dd, 0xc8, false}, {0x1003, 0x15dd, 0x1002, 0x15dd, 0xc8, false},
      {0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dm_should_disable_stutter(c.v, c.d, c.sv, c.sd, c.rev), c.quirk) << std::hex << c.d << " " << int(c.rev);
}

// Runs dm_early_init four times on one device: with no display funcs table, with one present, with
// a refused chip, and with a BIOS that has no data tables. What the test borrows from the device
// is put back before the board run ends.
TEST_F(DmStartBoard, early_init_sets_counts_or_skips_a_board_without_object_header) {
  const size_t from = mark();
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    const zeduve_display_funcs* funcs = adev->mode_info.funcs;
    // With no table present early init has to install dm_display_funcs. Had the pointer stayed
    // set, the call would leave it alone, as the second call below shows.
    adev->mode_info.funcs = nullptr;
    image = links_image(1);
    atom_context* ctx = adev->mode_info.atom_context;
    u8* saved = ctx->bios;
    // The context now points into the image's own buffer, so the image must stay alive and
    // unresized until the saved BIOS pointer is put back at the end.
    ctx->bios = reinterpret_cast<u8*>(image.data());
    EXPECT_EQ(dm_early_init(adev), 0);
    EXPECT_EQ(adev->mode_info.num_crtc, 6);   // Ziza 10
    EXPECT_EQ(adev->mode_info.num_hpd, 6);
    EXPECT_EQ(adev->mode_info.num_dig, 6);
    EXPECT_EQ(adev->mode_info.funcs, &dm_display_funcs);
    EXPECT_EQ(adev->harvest_ip_mask & ZEDUVE_HARVEST_IP_DMU_MASK, 0u);

    // A display funcs table already there stays.
    static const zeduve_display_funcs kOwn = {};
    adev->mode_info.funcs = &kOwn;
    EXPECT_EQ(dm_early_init(adev), 0);
    EXPECT_EQ(adev->mode_info.funcs, &kOwn);

    // The chip is swapped for one call and restored straight away, because the next refusal has to
    // come from the object header and not from the chip type.
    const u32 chip = adev->asic_type;
    adev->asic_type = CHIP_VUDAZI_ROZEV;
    EXPECT_EQ(dm_early_init(adev), -22);
    adev->asic_type = chip;

    const u32 data_table = ctx->data_table;
    ctx->data_table = 0;   // no data tables: no object header
    // This refusal is -2 (-ENOENT) and not -22. It also marks the display block as harvested in
    // the device's mask, which the successful first call had left clear.
    EXPECT_EQ(dm_early_init(adev), -2);
    EXPECT_EQ(adev->harvest_ip_mask & ZEDUVE_HARVEST_IP_DMU_MASK, ZEDUVE_HARVEST_IP_DMU_MASK);
    ctx->data_table = data_table;
    // Early init set this bit on the device itself, so the test clears it by hand. Otherwise the
    // device would go on being marked as having no display block.
    adev->harvest_ip_mask &= ~ZEDUVE_HARVEST_IP_DMU_MASK;
    ctx->bios = saved;
    adev->mode_info.funcs = funcs;
  });
  // Both refusals must also have been logged. The chip is printed in hexadecimal, so the refused
  // type appears as 0x1B.
  const std::vector<std::string> lines = lines_since(from);
  EXPECT_TRUE(has_line(lines, "Unsupported ASIC type: 0x1B"));
  EXPECT_TRUE(has_line(lines, "zeduve: No object header, skipping DM"));
}

// What one initialisation built, read while it stands.
struct Built {
  // Starts at 1, which is neither success nor a negative error code. An ASSERT inside the board's
  // lambda leaves just that lambda, so a run that stopped before dm_init still fails the caller's
  // check on this field.
  int r = 1;
  int crtcs = 0, encoders = 0, connectors = 0, planes = 0, primaries = 0, overlays = 0, cursors = 0;
  u32 overlay_crtcs = 0;
  std::vector<u32> primary_crtcs;   // by plane index
  std::vector<int> connector_types;
  std::vector<u32> encoder_crtcs;
  std::vector<std::string> i2c_names;
  // Starts true and is cleared by the first connector that breaks the rule, so it also stays true
  // when there are no connectors. Read it together with the connector count.
  bool links_point_at_connectors = true;
  u32 display_indexes = 0, offload_queues = 0;
  bool vblank_queue = false, atomic_obj = false;
  int max_width = 0, max_height = 0, cursor_w = 0, cursor_h = 0;
  int vblank_crtcs = 0;
  int links = 0;   // the Display Core's
};

// Fixture for one full life of the display manager: the before hook, dm_init, a snapshot into
// Built, the inspect hook, then two teardowns. Built holds plain values and can be checked after
// the device objects are gone. Whatever needs live pointers belongs in the inspect hook.
class DmStartInit : public DmStartBoard {
 protected:
  // Initialises, reads what was built, tears down (twice).
  Built init_and_fini(orvtest::CallRef<void(zeduve_device*)> before = {},
                      orvtest::CallRef<void(zeduve_device*)> inspect = {}) {
    Built b;
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      // Both hooks default to empty and are tested before the call. This one runs ahead of
      // dm_init, so it is the place to change the chip, the flags or the masks that initialisation
      // reads.
      if (before) before(adev);
      b.r = dm_init(adev);
      // The snapshot is taken whether or not dm_init succeeded. After a failure its zero counts
      // are the evidence that the objects were undone, so read() has to cope with a display
      // manager whose pointers are null.
      read(adev, &b);
      // Runs after a failed dm_init as well, so a hook must not assume that adev->dm.dc is set.
      // Hooks that changed device state restore it here, before the teardown runs.
      if (inspect) inspect(adev);
      zeduve_dm_fini(adev);
      EXPECT_EQ(adev->dm.dc, nullptr);
      zeduve_dm_fini(adev);   // nothing left to release
      destroy_objects(adev);
      // Initialisation overwrites this count with the number of streams, for instance 4. Going
      // back to 6, the early init count for this chip, lets the next dm_init on the same device
      // start from the same state.
      adev->mode_info.num_crtc = 6;
    });
    return b;
  }

  // Counts an object when its funcs pointer is the display manager's own table, so DRM objects
  // made by anything else do not enter the numbers. It is static, which lets the allocation
  // failure test call it without init_and_fini.
  static void read(zeduve_device* adev, Built* b) {
    drm_device* dev = adev_to_drm(adev);
    drm_mode_config& mc = dev->mode_config;
    const zeduve_display_manager& dm = adev->dm;
    drm_crtc* crtc;
    // The comparison yields 0 or 1 and is added directly. CRTCs with another funcs table add
    // nothing.
    drm_for_each_crtc(crtc, dev) b->crtcs += crtc->funcs == &zeduve_dm_crtc_funcs;
    drm_encoder* enc;
    drm_for_each_encoder(enc, dev) {
      if (enc->funcs != &zeduve_dm_encoder_funcs) continue;
      b->encoders++;
      b->encoder_crtcs.push_back(enc->possible_crtcs);
    }
    drm_plane* plane;
    drm_for_each_plane(plane, dev) {
      if (plane->funcs != &dm_plane_funcs) continue;
      b->planes++;
      if (plane->type == DRM_PLANE_TYPE_PRIMARY) b->primaries++;
      if (plane->type == DRM_PLANE_TYPE_CURSOR) b->cursors++;
      if (plane->type == DRM_PLANE_TYPE_OVERLAY) {
        b->overlays++;
        // Holds the mask of the last overlay plane met. That is enough while there is at most one
        // overlay; with several, the earlier masks would be lost.
        b->overlay_crtcs = plane->possible_crtcs;
      }
    }
    // The primary planes' masks come from the device's own array and not from the DRM list, so
    // their order is the plane index. Empty slots are skipped, which would shift later entries
    // down if there were a gap.
    for (int i = 0; i < ZEDUVE_MAX_PLANES; ++i)
      if (adev->mode_info.planes[i]) b->primary_crtcs.push_back(adev->mode_info.planes[i]->possible_crtcs);
    drm_connector_list_iter iter;
    drm_connector* c;
    drm_connector_list_iter_begin(dev, &iter);
    drm_for_each_connector_iter(c, &iter) {
      if (c->funcs != &zeduve_dm_connector_funcs) continue;
      b->connectors++;
      b->connector_types.push_back(c->connector_type);
      zeduve_dm_connector* ac = to_zeduve_dm_connector(c);
      b->i2c_names.push_back(ac->i2c ? ac->i2c->base.name : "");
      // The tie has to hold in both directions: the connector names its link, the link's priv
      // names the connector, and connector_id equals the link's index. The null test comes first
      // because the other two read through the link.
      if (!ac->dc_link || ac->dc_link->priv != ac || ac->connector_id != static_cast<int>(ac->dc_link->link_index))
        b->links_point_at_connectors = false;
    }
    // The iterator can hold a reference to the connector it stands on, so each begin needs its
    // end, also when the loop body skips entries with continue.
    drm_connector_list_iter_end(&iter);
    b->display_indexes = dm.display_indexes_num;
    // The count is taken only while the queue array exists. A count left over from a freed array
    // would otherwise look like live queues.
    b->offload_queues = dm.hpd_rx_offload_wq ? dm.hpd_rx_offload_wq_count : 0;
    b->vblank_queue = dm.vblank_control_workqueue != nullptr;
    b->atomic_obj = dm.atomic_obj_initialized;
    b->max_width = mc.max_width;
    b->max_height = mc.max_height;
    b->cursor_w = static_cast<int>(mc.cursor_width);
    b->cursor_h = static_cast<int>(mc.cursor_height);
    b->vblank_crtcs = static_cast<int>(dev->num_crtcs);
    b->links = dm.dc ? dm.dc->link_count : 0;
  }
};

// Three links of different signal types and the fixture's default of four streams show which
// number drives what. CRTCs, primary planes and cursors follow the streams, while encoders,
// connectors and offload queues follow the links.
TEST_F(DmStartInit, builds_planes_crtcs_encoders_and_connectors_over_the_display_core) {
  knobs.links = {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DISPLAY_PORT, SIGNAL_TYPE_DVI_SINGLE_LINK};
  const size_t from = mark();
  int dc_pools = 0;
  const Built b = init_and_fini({}, [&](zeduve_device* adev) {
    // Copied while the Display Core stands, so that the check for one creation does not depend on
    // anything done during teardown.
    dc_pools = seen.pools_created;
    EXPECT_EQ(adev->dm.adev, adev);
    EXPECT_EQ(adev->dm.ddev, adev_to_drm(adev));
    EXPECT_NE(adev->dm.cgs_device, nullptr);
    EXPECT_NE(adev->dm.zuvedaza_module, nullptr);
    EXPECT_TRUE(adev->mode_config_initialized);
    EXPECT_EQ(adev_to_drm(adev)->mode_config.funcs, &zeduve_dm_mode_funcs);
    // The early init count of 6 for this chip has been replaced by the four streams the Display
    // Core offers.
    EXPECT_EQ(adev->mode_info.num_crtc, 4);
    // The power-down flag is always set; the default feature mask adds the
    // memory-clock switching only.
    EXPECT_TRUE(adev->dm.dc->config.power_down_display_on_boot);
    EXPECT_TRUE(adev->dm.dc->config.multi_mon_pp_mclk_switch);
    EXPECT_FALSE(adev->dm.dc->config.fbc_support);
    EXPECT_FALSE(adev->dm.dc->debug.disable_stutter);
    // The audio pins, one per endpoint, nothing known of them yet.
    const zeduve_audio_info& audio = adev->mode_info.audio;
    EXPECT_TRUE(audio.enabled);
    EXPECT_TRUE(adev->dm.audio_registered);
    ASSERT_EQ(audio.num_pins, 2);
    EXPECT_EQ(audio.pin[1].channels, -1);
    EXPECT_EQ(audio.pin[1].id, 1u);
    EXPECT_FALSE(audio.pin[1].connected);
    // Every CRTC waits for a stream.
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(adev->mode_info.crtcs[i], nullptr);
      EXPECT_EQ(adev->mode_info.crtcs[i]->crtc_id, i);
      // A value of -1 means no timing generator is assigned. Index 0 could not say that, as it is
      // a real instance.
      EXPECT_EQ(adev->mode_info.crtcs[i]->otg_inst, -1);
      EXPECT_EQ(adev->mode_info.crtcs[i]->max_cursor_width, 256);
      EXPECT_EQ(adev->mode_info.crtcs[i]->base.primary, adev->mode_info.planes[i]);
      ASSERT_NE(adev->mode_info.crtcs[i]->base.cursor, nullptr);
      EXPECT_EQ(adev->mode_info.crtcs[i]->base.gamma_size, 256u);
      EXPECT_NE(adev->mode_info.crtcs[i]->base.state, nullptr);
    }
    // The slot after the last CRTC must be empty, which shows that four were made and not the six
    // from early init.
    EXPECT_EQ(adev->mode_info.crtcs[4], nullptr);
  });
  ASSERT_EQ(b.r, 0);
  EXPECT_EQ(b.crtcs, 4);
  EXPECT_EQ(b.display_indexes, 4u);
  EXPECT_EQ(b.primaries, 4);
  EXPECT_EQ(b.cursors, 4);
  EXPECT_EQ(b.overlays, 1);
  // The overlay's mask is 0xff, wider than the four CRTCs, so it may go on any of them. A primary
  // plane is tied to one CRTC instead, bit 1 << index: plane 2 gets 0x4.
  EXPECT_EQ(b.overlay_crtcs, 0xffu);
  EXPECT_EQ(b.primary_crtcs, (std::vector<u32>{0x1, 0x2, 0x4, 0x8}));
  EXPECT_EQ(b.encoders, 3);
  // One bit per CRTC: four CRTCs give (1 << 4) - 1 = 0xf, so each encoder can be driven by any of
  // them.
  EXPECT_EQ(b.encoder_crtcs, (std::vector<u32>{0xf, 0xf, 0xf}));
  EXPECT_EQ(b.connectors, 3);
  EXPECT_EQ(b.connector_types, (std::vector<int>{DRM_MODE_CONNECTOR_HDMIA, DRM_MODE_CONNECTOR_DisplayPort,
                                                 DRM_MODE_CONNECTOR_DVID}));
  EXPECT_EQ(b.i2c_names, (std::vector<std::string>{"ZEDUVE DM i2c hw bus 0", "ZEDUVE DM i2c hw bus 1",
                                                   "ZEDUVE DM i2c hw bus 2"}));
  EXPECT_TRUE(b.links_point_at_connectors);
  EXPECT_EQ(b.offload_queues, 3u);
  EXPECT_TRUE(b.vblank_queue);
  EXPECT_TRUE(b.atomic_obj);
  EXPECT_EQ(b.max_width, 16384);
  EXPECT_EQ(b.max_height, 16384);
  EXPECT_EQ(b.cursor_w, 256);
  EXPECT_EQ(b.cursor_h, 256);
  EXPECT_EQ(b.vblank_crtcs, 4);
  EXPECT_EQ(dc_pools, 1);
  EXPECT_EQ(seen.init_hw, 1);
  // Torn down: the pool and every link went with the Display Core.
  EXPECT_EQ(seen.pools_destroyed, 1);
  // All three links must be released together with the one pool. The inspect hook sees them alive,
  // so these counts come from the teardown.
  EXPECT_EQ(seen.links_destroyed, 3);
  const std::vector<std::string> lines = lines_since(from);
  EXPECT_EQ(board.lines_equal("[drm] Display Core initialized with v3.2.149!"), 1u);
  EXPECT_TRUE(has_line(lines, "KMS initialized."));
  EXPECT_FALSE(has_line(lines, "*ERROR*"));
  EXPECT_FALSE(has_line(lines, "cut here"));
}

TEST_F(DmStartInit, overlay_plane_only_for_a_universal_plane_blending_both_ways_with_argb) {
  struct Case {
    const char* name;
    std::vector<dc_plane_cap> planes;
    int overlays;
  };
  // This plane blends both ways and supports ARGB, so its type is the one thing that can keep it
  // from becoming an overlay.
  dc_plane_cap dce{};
  dce.type = DC_PLANE_TYPE_DCE_RGB;
  dce.blends_with_above = dce.blends_with_below = true;
  dce.pixel_format_support.argb8888 = true;
  // A plane must meet all the conditions at once, and one overlay is made however many qualify:
  // three suitable planes still give 1. In second_of_two the first plane fails, which shows that
  // the search goes on past it.
  const Case cases[] = {
      {"universal", {dcn_universal(true, true, true)}, 1},
      {"second_of_two", {dcn_universal(false, true, true), dcn_universal(true, true, true)}, 1},
      {"one_of_many", {dcn_universal(true, true, true), dcn_universal(true, true, true), dcn_universal(true, true, true)}, 1},
      {"not_above", {dcn_universal(false, true, true)}, 0},
      {"not_below", {dcn_universal(true, false, true)}, 0},
      {"no_argb", {dcn_universal(true, true, false)}, 0},
      {"dce_plane", {dce}, 0},
      {"none", {}, 0},
  };
  for (const Case& c : cases) {
    seen = Seen{};
    knobs.planes = c.planes;
    const Built b = init_and_fini();
    ASSERT_EQ(b.r, 0) << c.name;
    EXPECT_EQ(b.overlays, c.overlays) << c.name;
    // Primary planes do not depend on the plane capabilities. Even the empty list gives four, one
    // per stream.
    EXPECT_EQ(b.primaries, 4) << c.name;
  }
}

TEST_F(DmStartInit, streams_and_links_shape_crtcs_queues_and_encoder_masks) {
  struct Case {
    u32 pipes;
    size_t links;
    int r;
    int crtcs;
    u32 mask;
    bool vblank_queue;
  };
  // The expected encoder mask is (1 << pipes) - 1, so 5 pipes give 0x1f. With no links there are
  // no encoders to compare, and no vblank queue is made either. Seven pipes ask for one primary
  // plane more than the table of 6 can hold and end in -22.
  const Case cases[] = {
      {1, 1, 0, 1, 0x1, true},  {2, 1, 0, 2, 0x3, true},  {3, 2, 0, 3, 0x7, true},
      {5, 1, 0, 5, 0x1f, true}, {6, 8, 0, 6, 0x3f, true}, {4, 0, 0, 4, 0, false},
      {7, 1, -22, 0, 0, true},   // more than 6 primary planes
  };
  for (const Case& c : cases) {
    seen = Seen{};
    knobs.pipes = knobs.stream_encs = c.pipes;
    knobs.links.assign(c.links, SIGNAL_TYPE_HDMI_TYPE_A);
    const size_t from = mark();
    const Built b = init_and_fini();
    const std::vector<std::string> lines = lines_since(from);
    ASSERT_EQ(b.r, c.r) << c.pipes;
    // Comparing destroyed with created, and not with a fixed number, serves the successful rows
    // and the refused one alike. The counters are reset for each row, so one row's surplus cannot
    // hide another's loss.
    EXPECT_EQ(seen.pools_destroyed, seen.pools_created) << c.pipes;
    EXPECT_EQ(seen.links_destroyed, seen.links_created) << c.pipes;
    if (c.r) {
      EXPECT_TRUE(has_line(lines, "DM: Plane nums out of 6 planes")) << c.pipes;
      EXPECT_TRUE(has_line(lines, "zeduve: failed to initialize sw for display support.")) << c.pipes;
      // Nothing it made stays behind.
      EXPECT_EQ(b.crtcs + b.planes + b.encoders + b.connectors, 0) << c.pipes;
      EXPECT_FALSE(b.atomic_obj) << c.pipes;
      // The remaining columns of a refused row are not compared, since no objects stand to be
      // compared with them.
      continue;
    }
    EXPECT_EQ(b.crtcs, c.crtcs) << c.pipes;
    EXPECT_EQ(b.connectors, static_cast<int>(c.links)) << c.pipes;
    EXPECT_EQ(b.offload_queues, static_cast<u32>(c.links)) << c.pipes;
    EXPECT_EQ(b.vblank_queue, c.vblank_queue) << c.pipes;
    for (u32 m : b.encoder_crtcs) EXPECT_EQ(m, c.mask) << c.pipes;
  }
}

// Each row sets the inputs in the before hook, lets dm_init turn them into config and debug flags,
// and reads the flags from the live Display Core in the inspect hook.
TEST_F(DmStartInit, flags_and_debug_options_follow_chip_and_masks) {
  struct Case {
    const char* name;
    u32 chip;
    u32 feature, debug, pp;
    u32 dmcub;
    bool pci_quirk;
    bool vm, no_dmcu, fbc, mclk, no_frac_pwm, edp_hotplug;
    bool no_split_forced, avoid_split, no_stutter, no_dsc, no_cg;
  };
  const u32 pp = 0xfff7bfff;
  // The first bool of a row, pci_quirk, is an input. The eleven after it are expectations in the
  // order of the struct. In the row "features", mask 0x1F turns on fbc, mclk, no_frac_pwm and
  // edp_hotplug, while feature mask 2 in "defaults" turns on mclk alone. Clearing 0x20000 in the
  // power mask disables stutter on CHIP_ZIZA10 but not on CHIP_ZOZEDEZ or CHIP_RERADO.
  const Case cases[] = {
      {"defaults", CHIP_ZIZA10, 2, 0, pp, 0, false, false, false, false, true, false, false, false, false, false, false, false},
      {"features", CHIP_ZIZA10, 0x1F, 0, pp, 0, false, false, false, true, true, true, true, false, false, false, false, false},
      {"debug", CHIP_ZIZA10, 0, 0xF, pp, 0, false, false, false, false, false, false, false, true, true, true, true, true},
      {"stutter_off_by_pp", CHIP_ZIZA10, 2, 0, pp & ~0x20000u, 0, false, false, false, false, true, false, false, false, false, true, false, false},
      {"zozedez_ignores_pp", CHIP_ZOZEDEZ, 2, 0, pp & ~0x20000u, 0, false, true, false, false, true, false, false, false, false, false, false, false},
      {"rerado_ignores_pp", CHIP_RERADO, 2, 0, pp & ~0x20000u, 0, false, true, false, false, true, false, false, false, false, false, false, false},
      {"quirk_device", CHIP_ZIZA10, 2, 0, pp, 0, true, false, false, false, true, false, false, false, false, true, false, false},
      {"vazezi_old_dmub", CHIP_VAZEZI, 2, 0, pp, 0x01000000, false, true, false, false, true, false, false, false, false, false, false, false},
      {"vazezi_dmub_1", CHIP_VAZEZI, 2, 0, pp, 1, false, true, false, false, true, false, false, false, false, false, false, false},
      {"daded_new_dmub", CHIP_DADED, 2, 0, pp, 0x01000001, false, true, true, false, true, false, false, false, false, false, false, false},
      {"verozud_vm_only", CHIP_VEROZUD, 2, 0, pp, 0x02000000, false, true, false, false, true, false, false, false, false, false, false, false},
      {"vezudo_vm_only", CHIP_VEZUDO_DURO, 2, 0, pp, 0x02000000, false, true, false, false, true, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    seen = Seen{};
    // The three masks are globals and the rest lives on the device, so each row saves them before
    // changing them. Without that a row would run with the settings of the row before.
    u32 chip = 0, feature = zeduve_dc_feature_mask, debug = zeduve_dc_debug_mask, ppm = zeduve_pp_feature_mask;
    u16 vendor = 0, device = 0, svendor = 0, sdevice = 0;
    u8 rev = 0;
    const Built b = init_and_fini(
        [&](zeduve_device* adev) {
          chip = adev->asic_type;
          adev->asic_type = c.chip;
          adev->dm.dmcub_fw_version = c.dmcub;
          zeduve_dc_feature_mask = c.feature;
          zeduve_dc_debug_mask = c.debug;
          zeduve_pp_feature_mask = c.pp;
          pci_dev* p = adev->pdev;
          // All five PCI fields are saved even when the row leaves them alone, so the inspect hook
          // can restore them without asking which case it is in.
          vendor = p->vendor, device = p->device, svendor = p->subsystem_vendor, sdevice = p->subsystem_device;
          rev = p->revision;
          if (c.pci_quirk) {
            p->vendor = 0x1002, p->device = 0x15dd, p->subsystem_vendor = 0x1002, p->subsystem_device = 0x15dd;
            p->revision = 0xc8;
          }
        },
        [&](zeduve_device* adev) {
          const dc* d = adev->dm.dc;
          ASSERT_NE(d, nullptr) << c.name;
          EXPECT_EQ(d->config.gpu_vm_support, c.vm) << c.name;
          EXPECT_EQ(d->config.disable_dmcu, c.no_dmcu) << c.name;
          EXPECT_EQ(d->config.fbc_support, c.fbc) << c.name;
          EXPECT_EQ(d->config.multi_mon_pp_mclk_switch, c.mclk) << c.name;
          EXPECT_EQ(d->config.disable_fractional_pwm, c.no_frac_pwm) << c.name;
          EXPECT_EQ(d->config.allow_edp_hotplug_detection, c.edp_hotplug) << c.name;
          EXPECT_TRUE(d->config.power_down_display_on_boot) << c.name;
          // The column is the negation of the flag: forcing the split for a single display is on
          // by default, and the debug mask in the row "debug" takes it away.
          EXPECT_EQ(!d->debug.force_single_disp_pipe_split, c.no_split_forced) << c.name;
          EXPECT_EQ(d->debug.pipe_split_policy == MPC_SPLIT_AVOID, c.avoid_split) << c.name;
          EXPECT_EQ(d->debug.disable_stutter, c.no_stutter) << c.name;
          EXPECT_EQ(d->debug.disable_dsc, c.no_dsc) << c.name;
          EXPECT_EQ(d->debug.disable_clock_gate, c.no_cg) << c.name;
          // Restored before init_and_fini tears the display manager down, so the teardown runs
          // with the device's own chip type and masks.
          adev->asic_type = chip;
          zeduve_dc_feature_mask = feature;
          zeduve_dc_debug_mask = debug;
          zeduve_pp_feature_mask = ppm;
          adev->dm.dmcub_fw_version = 0;
          pci_dev* p = adev->pdev;
          p->vendor = vendor, p->device = device, p->subsystem_vendor = svendor, p->subsystem_device = sdevice;
          p->revision = rev;
        });
    ASSERT_EQ(b.r, 0) << c.name;
  }
}

// Two early failures: the resource pool cannot be made, so there is no Display Core, or the DMUB
// service is present but cannot be started. Both must end in -22 with the Display Core, the cgs
// device and the offload queues gone.
TEST_F(DmStartInit, failures_before_the_drm_device_undo_the_display_core) {
  struct Case {
    const char* name;
    bool pool_fails;
    bool dmub_without_windows;
    const char* line;
  };
  const Case cases[] = {
      {"dc_create", true, false, "[drm] Display Core failed to initialize with v3.2.149!"},
      {"dmub_hw_init", false, true, "DMUB interface failed to initialize: status=-22"},
  };
  for (const Case& c : cases) {
    seen = Seen{};
    knobs.pool_fails = c.pool_fails;
    const size_t from = mark();
    int hw_init = 1;
    const Built b = init_and_fini(
        [&](zeduve_device* adev) {
          if (c.dmub_without_windows)
            adev->dm.dmub_srv = static_cast<dmub_srv*>(kzalloc(sizeof(dmub_srv), GFP_KERNEL));
        },
        [&](zeduve_device* adev) {
          EXPECT_EQ(adev->dm.dc, nullptr) << c.name;
          EXPECT_EQ(adev->dm.cgs_device, nullptr) << c.name;
          EXPECT_EQ(adev->dm.hpd_rx_offload_wq, nullptr) << c.name;
          // The block reports success all the same: the device runs on without a display.
          hw_init = dm_hw_init(adev);
          EXPECT_EQ(adev->dm.dc, nullptr) << c.name;
          kfree(adev->dm.dmub_srv);
          // Cleared together with the free, because the teardown that follows would otherwise find
          // a pointer to freed memory.
          adev->dm.dmub_srv = nullptr;
        });
    EXPECT_EQ(b.r, -22) << c.name;
    EXPECT_EQ(hw_init, 0) << c.name;
    EXPECT_EQ(b.crtcs + b.planes + b.encoders + b.connectors, 0) << c.name;
    EXPECT_EQ(seen.pools_destroyed, seen.pools_created) << c.name;
    EXPECT_EQ(seen.links_destroyed, seen.links_created) << c.name;
    const std::vector<std::string> lines = lines_since(from);
    EXPECT_TRUE(has_line(lines, c.line)) << c.name;
    EXPECT_FALSE(has_line(lines, "KMS initialized.")) << c.name;
  }
}

// A first, undisturbed run counts the allocations dm_init makes. Then dm_init is repeated once per
// allocation with that one failing, and each repeat must either fail with everything undone or
// succeed with a complete device.
TEST_F(DmStartInit, every_allocation_failure_is_undone_or_survived) {
  knobs.links = {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_EDP};
  u64 allocations = 0;
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    const u64 start = slab_allocations;
    ASSERT_EQ(dm_init(adev), 0);
    allocations = slab_allocations - start;
    zeduve_dm_fini(adev);
    destroy_objects(adev);
  });
  // Guards the loop below: with a count of zero it would not run at all and the test would pass
  // without having tried anything.
  ASSERT_GT(allocations, 20u);
  for (u64 fail = 1; fail <= allocations; ++fail) {
    seen = Seen{};
    int r = 1;
    int registrations = 0;
    Built b;
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      // The failing point is an absolute position in the running allocation count. With 500
      // allocations made so far and fail at 3, the 503rd is the one refused.
      slab_fail_at = slab_allocations + fail;
      r = dm_init(adev);
      // Switched off before the snapshot and the teardown, so the fault can hit dm_init alone even
      // when it returned before reaching that allocation.
      slab_fail_at = 0;
      DmStartInit::read(adev, &b);
      registrations = 0;
      // Each interrupt source has a low and a high handler list. A null next marks a head that was
      // not initialised and has nothing to walk. An initialised list is circular, so the walk
      // stops on returning to its head.
      for (int src = 0; src < DAL_IRQ_SOURCES_NUMBER; ++src)
        for (list_head* head : {&adev->dm.irq_handler_list_low_tab[src], &adev->dm.irq_handler_list_high_tab[src]})
          if (head->next)
            for (list_head* e = head->next; e != head; e = e->next) ++registrations;
      zeduve_dm_fini(adev);
      destroy_objects(adev);
      adev->mode_info.num_crtc = 6;
    });
    EXPECT_EQ(seen.pools_destroyed, seen.pools_created) << fail;
    EXPECT_EQ(seen.links_destroyed, seen.links_created) << fail;
    if (r) {
      // Whichever allocation failed, the caller sees -22 and not -ENOMEM.
      EXPECT_EQ(r, -22) << fail;
      EXPECT_EQ(b.crtcs + b.planes + b.encoders + b.connectors, 0) << fail;
      // No interrupt handler outlives the display manager it would serve.
      EXPECT_EQ(registrations, 0) << fail;
    } else {
      // A failure that initialisation survives leaves nothing half made.
      EXPECT_TRUE(b.atomic_obj) << fail;
      EXPECT_EQ(b.crtcs, 4) << fail;
      // (A link the Display Core could not make is left out by it.)
      EXPECT_EQ(b.connectors, b.links) << fail;
      EXPECT_GE(b.links, 1) << fail;
      EXPECT_EQ(b.vblank_crtcs, 4) << fail;
    }
  }
}

// --- Late init and audio teardown ---

struct LateSeen {
  // The fakes below write to this record and the test reads it after the run. The field answer
  // goes the other way: the test sets it, and both fakes return it as their result.
  int iram_loads = 0;
  u32 iram_first_bytes = 0;
  int abm_configs = 0;
  std::vector<unsigned int> abm_insts;
  bool answer = true;
};
// A global, because the fakes are called through plain function pointers that carry no context of
// their own. The test resets it for each row.
LateSeen late;

bool fake_load_iram(dmcu*, unsigned int start, const u8*, unsigned int bytes) {
  late.iram_loads++;
  // The data arrives in more than one load. Only the one that starts at offset 0 leaves its size
  // here, so a later load cannot overwrite it.
  if (start == 0) late.iram_first_bytes = bytes;
  return late.answer;
}
bool fake_init_abm_config(abm*, const char*, unsigned int, unsigned int inst) {
  late.abm_configs++;
  late.abm_insts.push_back(inst);
  return late.answer;
}

TEST_F(DmStartInit, late_init_loads_the_dmcu_or_configures_each_edp_panels_abm) {
  knobs.links = {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_EDP, SIGNAL_TYPE_EDP, SIGNAL_TYPE_EDP};
  struct Case {
    const char* name;
    bool dmcu, dmub, answer;
    int r, iram_loads, abm_configs;
  };
  // A DMCU that accepts gets two loads, and a refusal stops after the first with -22. Without a
  // DMCU but with a DMUB service the panels' ABM is configured, twice here although three of the
  // four links are eDP. If both are present the DMCU is used and the ABM is left alone.
  const Case cases[] = {
      {"neither", false, false, true, 0, 0, 0},
      {"dmcu", true, false, true, 0, 2, 0},
      {"dmcu_refuses", true, false, false, -22, 1, 0},
      {"dmub_two_panels", false, true, true, 0, 0, 2},
      {"dmub_refuses", false, true, false, -22, 0, 1},
      {"dmcu_before_dmub", true, true, true, 0, 2, 0},
  };
  static constexpr dmcu_funcs kDmcu = {.load_iram = fake_load_iram};
  static constexpr abm_funcs kAbm = {.init_abm_config = fake_init_abm_config};
  for (const Case& c : cases) {
    late = LateSeen{};
    late.answer = c.answer;
    int r = 1;
    init_and_fini({}, [&](zeduve_device* adev) {
      dc* d = adev->dm.dc;
      ASSERT_NE(d, nullptr);
      dmcu dm{};
      dm.funcs = &kDmcu;
      dm.dmcu_version.abm_version = 0x21;
      abm a{};
      a.funcs = &kAbm;
      // One byte whose address serves as a non-null DMUB service pointer. Nothing may be read
      // through it, which holds here because the ABM call ends in the fake.
      char fake_srv = 0;
      d->res_pool->dmcu = c.dmcu ? &dm : nullptr;
      d->res_pool->abm = &a;
      d->ctx->dmub_srv = c.dmub ? reinterpret_cast<dc_dmub_srv*>(&fake_srv) : nullptr;
      r = dm_late_init(adev);
      // The dmcu and abm objects live on this lambda's stack. Their pointers are taken out before
      // init_and_fini tears the Display Core down, which would otherwise work on objects that no
      // longer exist.
      d->res_pool->dmcu = nullptr;
      d->res_pool->abm = nullptr;
      d->ctx->dmub_srv = nullptr;
    });
    EXPECT_EQ(r, c.r) << c.name;
    EXPECT_EQ(late.iram_loads, c.iram_loads) << c.name;
    if (c.iram_loads) EXPECT_EQ(late.iram_first_bytes, 0xF0u) << c.name;
    EXPECT_EQ(late.abm_configs, c.abm_configs) << c.name;
    // Both panels are configured with instance 0, so the number passed does not tell them apart.
    if (c.abm_configs == 2) EXPECT_EQ(late.abm_insts, (std::vector<unsigned int>{0, 0})) << c.name;
  }
  // After a failed hardware init there is nothing to set up.
  board.run([&] {
    // The init_and_fini calls above have left the device without a Display Core, the same state as
    // after a failed hardware init. Late init must then return 0 without touching anything behind
    // the null pointer.
    zeduve_device* adev = zt::Board::adev();
    ASSERT_EQ(adev->dm.dc, nullptr);
    EXPECT_EQ(dm_late_init(adev), 0);
  });
}

// An eDP panel's compression buffer: made when its modes are first read
// (four bytes per pixel of the largest total, 800 x 525 for the 640 x 480
// mode a panel without EDID gets), its GPU address handed to the Display
// Core, and the buffer freed with the display manager.
TEST_F(DmStartInit, an_edp_panels_compression_buffer_goes_to_the_core_and_is_freed_at_fini) {
  knobs.links = {SIGNAL_TYPE_EDP};
  const size_t from = board.machine->board_lines().size();
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_EQ(dm_init(adev), 0);
    // Static and zeroed: it outlives the lambda, and being non-null is what tells the connector
    // code that the core compresses.
    static compressor unit{};
    adev->dm.dc->fbc_compressor = &unit;   // the core compresses
    drm_connector* panel = nullptr;
    drm_connector_list_iter iter;
    drm_connector* c;
    drm_connector_list_iter_begin(adev_to_drm(adev), &iter);
    drm_for_each_connector_iter(c, &iter) {
      const dc_link* link = to_zeduve_dm_connector(c)->dc_link;
      if (c->funcs == &zeduve_dm_connector_funcs && link && link->connector_signal == SIGNAL_TYPE_EDP) panel = c;
    }
    drm_connector_list_iter_end(&iter);
    ASSERT_NE(panel, nullptr);
    // Reading the modes is what triggers the buffer's allocation, so the checks on the buffer have
    // to come after this call.
    EXPECT_GT(zeduve_dm_connector_get_modes(panel), 0);
    ASSERT_NE(adev->dm.compressor.bo, nullptr);
    EXPECT_NE(adev->dm.compressor.gpu_addr, 0u);
    EXPECT_EQ(adev->dm.dc->ctx->fbc_gpu_addr, adev->dm.compressor.gpu_addr);
    // The address is kept in a local because the teardown nulls the field, and the check for freed
    // memory needs it afterwards.
    const void* bo = adev->dm.compressor.bo;
    EXPECT_FALSE(kmalloc_block_is_free(bo));
    // The unit is a static object of this test and did not come from the core. It is detached
    // before the core is destroyed, so the teardown has no chance to release it.
    adev->dm.dc->fbc_compressor = nullptr;
    zeduve_dm_fini(adev);
    EXPECT_EQ(adev->dm.compressor.bo, nullptr);
    EXPECT_EQ(adev->dm.compressor.cpu_addr, nullptr);
    EXPECT_TRUE(kmalloc_block_is_free(bo)) << "the buffer is freed";
    destroy_objects(adev);
    adev->mode_info.num_crtc = 6;
  });
  // The size in the log is the whole sum: 800 x 525 x 4 = 1680000 bytes.
  EXPECT_TRUE(has_line(lines_since(from), "[drm] DM: FBC alloc 1680000"));
}

TEST_F(DmStartInit, early_fini_takes_the_audio_component_away) {
  init_and_fini({}, [&](zeduve_device* adev) {
    ASSERT_TRUE(adev->mode_info.audio.enabled);
    ASSERT_TRUE(adev->dm.audio_registered);
    EXPECT_EQ(dm_early_fini(adev), 0);
    EXPECT_FALSE(adev->mode_info.audio.enabled);
    EXPECT_FALSE(adev->dm.audio_registered);
    // A second call finds the component already gone and still returns 0. The full teardown in
    // init_and_fini then runs with the audio side released, which it has to accept too.
    EXPECT_EQ(dm_early_fini(adev), 0);
  });
  // With audio off nothing is registered.
  const int audio = zeduve_dm_audio;
  // A global setting, saved above and put back at the end of the test, so other tests still see
  // audio as they expect it.
  zeduve_dm_audio = 0;
  init_and_fini({}, [&](zeduve_device* adev) {
    EXPECT_FALSE(adev->dm.audio_registered);
    EXPECT_FALSE(adev->mode_info.audio.enabled);
  });
  zeduve_dm_audio = audio;
}

TEST_F(DmStartInit, audio_pins_are_held_to_the_device_table) {
  struct Case {
    u32 audios;
    int pins;
  };
  // The expected number is the smaller of the pool's count and MAX_AUDIOS. The last row asks for
  // two pins more than the table holds, and writing them would run past its end.
  const Case cases[] = {{0, 0}, {4, 4}, {MAX_AUDIOS, static_cast<int>(MAX_AUDIOS)},
                        {MAX_AUDIOS + 2, static_cast<int>(MAX_AUDIOS)}};   // a count past the pool's table
  for (const Case& c : cases) {
    knobs.audios = c.audios;
    int pins = -1;
    init_and_fini({}, [&](zeduve_device* adev) { pins = adev->mode_info.audio.num_pins; });
    EXPECT_EQ(pins, c.pins) << c.audios;
  }
}

// Handler registration picks its code by chip and comes late in dm_init. Refusing the chip there
// makes the undo path take back planes, CRTCs, encoders, connectors and the mode config, not just
// the Display Core.
TEST_F(DmStartInit, a_chip_without_display_handlers_fails_after_its_connectors_and_leaves_nothing) {
  const size_t from = mark();
  u32 chip = 0;
  const Built b = init_and_fini(
      [&](zeduve_device* adev) {
        chip = adev->asic_type;
        // Changed after early init has set its counts, so dm_init itself has to meet the unknown
        // chip.
        adev->asic_type = CHIP_DAZEVO;
      },
      [&](zeduve_device* adev) {
        adev->asic_type = chip;
        EXPECT_EQ(adev->dm.dc, nullptr);
        EXPECT_FALSE(adev->mode_config_initialized);
        EXPECT_EQ(adev_to_drm(adev)->mode_config.funcs, nullptr);
        // The device's own CRTC slots must be null as well as the DRM lists empty. A pointer left
        // here would lead to a freed CRTC.
        for (int i = 0; i < ZEDUVE_MAX_CRTCS; ++i) EXPECT_EQ(adev->mode_info.crtcs[i], nullptr);
      });
  EXPECT_EQ(b.r, -22);
  EXPECT_EQ(b.crtcs + b.planes + b.encoders + b.connectors, 0);
  EXPECT_FALSE(b.atomic_obj);
  EXPECT_EQ(seen.links_destroyed, seen.links_created);
  const std::vector<std::string> lines = lines_since(from);
  // The connectors were made before the chip check refused.
  EXPECT_TRUE(has_line(lines, "zeduve_dm_connector_init()"));
  EXPECT_TRUE(has_line(lines, "Unsupported ASIC type: 0x4"));
  EXPECT_TRUE(has_line(lines, "zeduve: failed to initialize sw for display support."));
}

// A chip without outbox support is no failure: dm_init returns 0 for all six rows. The log line is
// what tells the two groups apart.
TEST_F(DmStartInit, outbox_handlers_only_on_the_dmub_outbox_chips) {
  struct Case {
    u32 chip;
    bool unsupported_line;
  };
  const Case cases[] = {{CHIP_ZIZA10, true},         {CHIP_VAZEZI, false},      {CHIP_ROROZE_ZARUZOR, false},
                        {CHIP_DARA_ZUDIVEVO, false}, {CHIP_VEZUDO_DURO, false}, {CHIP_VEROZUD, true}};
  for (const Case& c : cases) {
    u32 chip = 0;
    const size_t from = mark();
    const Built b = init_and_fini(
        [&](zeduve_device* adev) {
          chip = adev->asic_type;
          adev->asic_type = c.chip;
        },
        [&](zeduve_device* adev) { adev->asic_type = chip; });
    ASSERT_EQ(b.r, 0) << c.chip;
    // Searches for the text up to 0x and leaves out the number, so one string serves all the chips
    // in the table.
    EXPECT_EQ(has_line(lines_since(from), "Unsupported ASIC type for outbox: 0x"), c.unsupported_line) << c.chip;
  }
}

TEST_F(DmStartInit, system_context_of_an_apu_spans_frame_buffer_and_agp_apertures) {
  struct Case {
    const char* name;
    u32 apu_flags;
    u64 agp_end;
    u64 end;
  };
  // The end is the higher of the two apertures' ends, cut to 256 KiB units: 0x80FFFFFFFF becomes
  // 0x80FFFC0000. DADED2 adds one unit to the frame buffer's end, giving 0x8100000000. In the last
  // row AGP still ends higher, at 0x90FFFC0000, so the extra unit does not show.
  const Case cases[] = {
      {"fb_above_agp", 0, 0x70FFFFFFFFull, 0x80FFFC0000ull},
      {"daded2_takes_one_unit_more", ZEDUVE_APU_IS_DADED2, 0x70FFFFFFFFull, 0x8100000000ull},
      {"agp_above_fb", 0, 0x90FFFFFFFFull, 0x90FFFC0000ull},
      {"daded2_agp_above_fb", ZEDUVE_APU_IS_DADED2, 0x90FFFFFFFFull, 0x90FFFC0000ull},
  };
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    // A copy of the whole structure, so the six addresses changed per row go back in one
    // assignment after the loop.
    const zeduve_gmc saved = adev->gmc;
    const u32 apu = adev->apu_flags;
    const u64 vram_base = adev->vm_manager.vram_base_offset;
    for (const Case& c : cases) {
      adev->gmc.fb_start = 0x8000000000ull;
      adev->gmc.fb_end = 0x80FFFFFFFFull;
      adev->gmc.agp_start = 0x7000000000ull;
      adev->gmc.agp_end = c.agp_end;
      adev->gmc.gart_start = 0x123456789ABCull;
      adev->gmc.gart_end = 0x7FFFFFFFFFFFull;
      adev->apu_flags = c.apu_flags;
      adev->vm_manager.vram_base_offset = 0x40000000ull;
      dc_phy_addr_space_config pa{};
      // Set to true on purpose. The function must overwrite the whole description, so this flag
      // has to come back false.
      pa.valid = true;
      mmhub_read_system_context(adev, &pa);
      EXPECT_EQ(pa.system_aperture.start_addr, 0x7000000000ull) << c.name;
      EXPECT_EQ(pa.system_aperture.end_addr, c.end) << c.name;
      EXPECT_EQ(pa.system_aperture.agp_base, 0u) << c.name;
      EXPECT_EQ(pa.system_aperture.agp_bot, 0x7000000000ull) << c.name;
      // The AGP top is cut to 16 MiB steps, so 0x70FFFFFFFF becomes 0x70FF000000. The frame
      // buffer's top is checked below with its low bits kept.
      EXPECT_EQ(pa.system_aperture.agp_top, c.agp_end & ~0xFFFFFFull) << c.name;
      EXPECT_EQ(pa.system_aperture.fb_base, 0x8000000000ull) << c.name;
      EXPECT_EQ(pa.system_aperture.fb_top, 0x80FFFFFFFFull) << c.name;
      EXPECT_EQ(pa.system_aperture.fb_offset, 0x40000000ull) << c.name;
      // The page table range is cut to 4 KiB pages: the low twelve bits, 0xABC of the start
      // address, are dropped.
      EXPECT_EQ(pa.gart_config.page_table_start_addr, 0x123456789000ull) << c.name;
      EXPECT_EQ(pa.gart_config.page_table_end_addr, 0x7FFFFFFFF000ull) << c.name;
      EXPECT_EQ(pa.gart_config.page_table_base_addr, adev->gart.bo ? zeduve_gmc_pd_addr(adev->gart.bo) : 0) << c.name;
      EXPECT_FALSE(pa.is_hvm_enabled) << c.name;
      EXPECT_FALSE(pa.valid) << c.name;
    }
    adev->gmc = saved;
    adev->apu_flags = apu;
    adev->vm_manager.vram_base_offset = vram_base;
  });
}

int sys_ctx_calls = 0;
// Counts the calls and ignores its arguments. What goes into the address description is covered by
// the test above.
void fake_init_sys_ctx(dce_hwseq*, dc*, dc_phy_addr_space_config*) { sys_ctx_calls++; }

TEST_F(DmStartInit, only_an_apu_from_zozedez_on_describes_its_address_space) {
  struct Case {
    bool apu;
    u32 chip;
    int calls;
  };
  // Two conditions have to meet. CHIP_ZOZEDEZ is the first type that qualifies, CHIP_DUVA shows an
  // APU type below it, and the last row shows a chip that is new enough but has no APU flag.
  const Case cases[] = {{true, CHIP_ZIZA10, 1}, {true, CHIP_ZOZEDEZ, 1}, {true, CHIP_DUVA, 0}, {false, CHIP_ZIZA10, 0}};
  for (const Case& c : cases) {
    sys_ctx_calls = 0;
    knobs.init_sys_ctx = fake_init_sys_ctx;
    u32 chip = 0, flags = 0;
    const Built b = init_and_fini(
        [&](zeduve_device* adev) {
          chip = adev->asic_type;
          flags = adev->flags;
          adev->asic_type = c.chip;
          // The flag is only ever added here, so the row without it relies on the board's device
          // not being an APU to begin with.
          if (c.apu) adev->flags |= ZEDUVE_IS_APU;
        },
        [&](zeduve_device* adev) {
          adev->asic_type = chip;
          adev->flags = flags;
        });
    ASSERT_EQ(b.r, 0) << c.chip;
    EXPECT_EQ(sys_ctx_calls, c.calls) << c.apu << " " << c.chip;
  }
}

}  // namespace dmstart
