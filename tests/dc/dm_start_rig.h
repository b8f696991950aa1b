// A board for the display manager's block: a Ziza 10 board brought up
// with its display block a test block, and a Display Core whose resource pool and
// links are fakes with knobs (pipes, stream encoders, audio endpoints,
// plane capabilities, the links' signals), so initialisation builds its DRM
// objects over a Display Core of the test's shape.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/dc_bios_tables.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/test_blocks.h"

namespace dmstart {

// What the fakes saw.
struct Seen {
  int pools_created = 0;
  int pools_destroyed = 0;
  int links_created = 0;
  int links_destroyed = 0;
  int init_hw = 0;
};
inline Seen seen;

// The Display Core's shape.
struct Knobs {
  orv::u32 pipes = 4;
  orv::u32 stream_encs = 4;
  orv::u32 audios = 2;
  orv::u32 cursor = 256;
  std::vector<orv::signal_type> links = {orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::SIGNAL_TYPE_DISPLAY_PORT};
  // Plane capabilities; the first is the primary planes' record.
  std::vector<orv::dc_plane_cap> planes = {};
  bool pool_fails = false;
  void (*init_sys_ctx)(orv::dce_hwseq*, orv::dc*, orv::dc_phy_addr_space_config*) = nullptr;
};
inline Knobs knobs;

inline orv::dc_plane_cap dcn_universal(bool above, bool below, bool argb) {
  orv::dc_plane_cap c{};
  c.type = orv::DC_PLANE_TYPE_DCN_UNIVERSAL;
  c.blends_with_above = above;
  c.blends_with_below = below;
  c.per_pixel_alpha = true;
  c.pixel_format_support.argb8888 = argb;
  return c;
}

inline void fake_pool_destroy(orv::resource_pool** pool) {
  seen.pools_destroyed++;
  if ((*pool)->irqs) orv::dal_irq_service_destroy(&(*pool)->irqs);
  orv::kfree(*pool);
  *pool = nullptr;
}
inline void fake_init_hw(orv::dc*) { seen.init_hw++; }
inline constexpr orv::resource_funcs kPoolFuncs = {.destroy = fake_pool_destroy};

inline orv::resource_pool* fake_create_pool(orv::dc* dc, const orv::dc_init_data*, orv::dce_version) {
  if (knobs.pool_fails) return nullptr;
  auto* p = static_cast<orv::resource_pool*>(orv::kzalloc(sizeof(orv::resource_pool), orv::GFP_KERNEL));
  if (!p) return nullptr;
  seen.pools_created++;
  p->funcs = &kPoolFuncs;
  p->pipe_count = knobs.pipes;
  p->underlay_pipe_index = orv::NO_UNDERLAY_PIPE;
  p->stream_enc_count = knobs.stream_encs;
  p->audio_count = knobs.audios;
  p->timing_generator_count = knobs.pipes;
  // The board's own interrupt service, so display vectors map to sources.
  orv::irq_service_init_data irq_init = {.ctx = dc->ctx};
  p->irqs = orv::dal_irq_service_dcn20_create(&irq_init);
  dc->hwss.init_hw = fake_init_hw;
  dc->hwss.init_sys_ctx = knobs.init_sys_ctx;
  dc->debug.force_single_disp_pipe_split = true;   // as a DCN pool starts
  dc->caps.max_cursor_size = knobs.cursor;
  dc->caps.max_planes = static_cast<orv::u32>(knobs.planes.size());
  for (size_t i = 0; i < knobs.planes.size() && i < orv::MAX_PLANES; ++i) dc->caps.planes[i] = knobs.planes[i];
  return p;
}

// Every fake link has an encoder that can drive four lanes at HBR2.
inline void fake_max_link_cap(orv::link_encoder*, orv::dc_link_settings* s) {
  *s = {};
  s->lane_count = orv::LANE_COUNT_FOUR;
  s->link_rate = orv::LINK_RATE_HIGH2;
}
inline constexpr orv::link_encoder_funcs kLinkEncFuncs = {.get_max_link_cap = fake_max_link_cap};
inline orv::link_encoder fake_link_enc = {.funcs = &kLinkEncFuncs};

inline orv::dc_link* fake_link_create(orv::dc*, orv::dc_context* ctx, orv::u32 connector_index, orv::u32 link_index) {
  auto* link = static_cast<orv::dc_link*>(orv::kzalloc(sizeof(orv::dc_link), orv::GFP_KERNEL));
  if (!link) return nullptr;
  seen.links_created++;
  link->ctx = ctx;
  link->link_index = link_index;
  link->connector_signal =
      connector_index < knobs.links.size() ? knobs.links[connector_index] : orv::SIGNAL_TYPE_HDMI_TYPE_A;
  // No hot-plug pin behind a fake link: detection answers from its
  // hot-plug status (low, nothing connected), as for a tunnelled endpoint.
  link->ep_type = orv::DISPLAY_ENDPOINT_USB4_DPIA;
  link->link_enc = &fake_link_enc;
  return link;
}
inline void fake_link_destroy(orv::dc_link** link) {
  seen.links_destroyed++;
  orv::kfree(*link);
  *link = nullptr;
}

inline constexpr orv::dc_layer_funcs kLayers = {
    .create_resource_pool = fake_create_pool,
    .link_create = fake_link_create,
    .link_destroy = fake_link_destroy,
};

class DmStartBoard : public ::testing::Test {
 protected:
  zt::Board board{zt::BoardConfig{.device = 0x731F}};

  void SetUp() override {
    seen = Seen{};
    knobs = Knobs{};
    knobs.planes = {dcn_universal(true, true, true), dcn_universal(true, true, true)};
    orv::dc_set_layers(&kLayers);
    // The board's own display manager stays a test block: the tests start
    // it themselves over their fake Display Core.
    orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_DCE;
    board.run();
    orv::drm_debug_mask = orv::DRM_UT_DRIVER | orv::DRM_UT_KMS;
    orv::console_set_level(8);
  }
  void TearDown() override { orv::dc_set_layers(nullptr); }

  // Lines of the board after `from`.
  std::vector<std::string> lines_since(size_t from) const {
    const std::vector<std::string> all = board.machine->board_lines();
    return std::vector<std::string>(all.begin() + static_cast<long>(from < all.size() ? from : all.size()), all.end());
  }
  size_t mark() const { return board.machine->board_lines().size(); }
  static bool has_line(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // The display manager's connectors of the device, in list order.
  static std::vector<orv::zeduve_dm_connector*> connectors(orv::zeduve_device* adev) {
    std::vector<orv::zeduve_dm_connector*> out;
    orv::drm_connector_list_iter iter;
    orv::drm_connector* c;
    orv::drm_connector_list_iter_begin(orv::adev_to_drm(adev), &iter);
    drm_for_each_connector_iter(c, &iter) {
      if (c->funcs == &orv::zeduve_dm_connector_funcs) out.push_back(orv::to_zeduve_dm_connector(c));
    }
    orv::drm_connector_list_iter_end(&iter);
    return out;
  }

  // A video BIOS image whose display object table lists one path per link.
  static std::string links_image(size_t n) {
    sim::fixtures::DisplayObjectInfo o;
    o.device_support = 0x0008;
    for (size_t i = 0; i < n; ++i)
      o.paths.push_back({static_cast<uint16_t>(0x3113 | (i << 8)), static_cast<uint16_t>(0x211E + 2 * i), 0x0008, {}, {}});
    std::map<int, std::vector<uint8_t>> tables;
    tables[sim::fixtures::kTableObjects] = sim::fixtures::display_object_info_table(o);
    // Firmware clocks with a 27 MHz crystal.
    tables[sim::fixtures::kTableFirmwareInfo] = sim::atom::DataTable(3, 3, 72).u32(8, 60000).u32(12, 87500).build();
    tables[sim::fixtures::kTableDceInfo] = sim::atom::DataTable(4, 1, 84).u16(12, 2700).u16(14, 1000).build();
    return sim::fixtures::dc_bios_image(tables, 2, 2);
  }

  // Runs the display manager's initialisation as hardware init would: the
  // DRM device not registered yet, and the Display Core reading an image of
  // the knobs' links (the device keeps its own BIOS otherwise).
  int dm_init(orv::zeduve_device* adev) {
    image = links_image(knobs.links.size());
    orv::atom_context* ctx = adev->mode_info.atom_context;
    orv::u8* saved = ctx->bios;
    ctx->bios = reinterpret_cast<orv::u8*>(image.data());
    orv::drm_device* ddev = orv::adev_to_drm(adev);
    const bool registered = ddev->registered;
    ddev->registered = false;
    orv::zeduve_dm_set_irq_funcs(adev);   // early init's interrupt tables
    const int r = orv::zeduve_dm_init(adev);
    ddev->registered = registered;
    ctx->bios = saved;
    return r;
  }
  std::string image;

  // Frees the display manager's DRM objects as a teardown before the
  // device's registration would.
  static void destroy_objects(orv::zeduve_device* adev) {
    orv::drm_device* ddev = orv::adev_to_drm(adev);
    const bool registered = ddev->registered;
    ddev->registered = false;
    orv::zeduve_dm_destroy_drm_device(&adev->dm);
    ddev->registered = registered;
  }

  static int count_list(const orv::list_head* head) {
    int n = 0;
    for (const orv::list_head* p = head->next; p != head; p = p->next) ++n;
    return n;
  }
};

}  // namespace dmstart
