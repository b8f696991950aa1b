// A rig for the link object: the DDC rig's register file (DCE 11.0 GPIO,
// AUX and I2C model, its GPIO service and resource pool with AUX and I2C
// engines) with a video BIOS that describes a board of connectors (object
// id, DDC line, hot-plug line, encoder, device tags, internal caps) and a
// pool whose link-encoder and panel-control creators are recording fakes.
#pragma once

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/irq_types.h"
#include "include/kernel/slab.h"
#include "tests/dc/ddc_aux_rig.h"

namespace dclinkobj {

using namespace orv;
namespace rg = orv::regs::dce110_gpio;
namespace rc = orv::regs::dc_gpio;

// A toggle-filter value with both delay fields set, to see a write.
inline constexpr u32 kFilterSentinel = 0x0FF000FF;

// One connector of the board.
struct Conn {
  u32 id = 19;            // connector object id
  u32 enum_id = 1;
  u32 type = OBJECT_TYPE_CONNECTOR;
  int ddc_line = 0;       // -1: no I2C record
  int hpd_line = 0;       // -1: no hot-plug record
  bios_parser_result pin_result = BP_RESULT_OK;  // of the hot-plug pin query
  u32 encoder = 0x210D;   // packed id of the first source (UNIPHY, enum 2)
  std::vector<bios_device_tag> tags = {{.acpi_device = 0x100, .dev_id = {DEVICE_TYPE_DFP, 1}, .raw_device_tag = 8}};
  bool internal = false;
};

struct Board {
  std::vector<Conn> conns;
  std::vector<u16> unsupported_types;  // device types the parser does not support
  int golden_calls = 0;
};
inline Board g_board;

// What the fake pool saw and how it answers.
struct PoolKnobs {
  engine_id engine = ENGINE_ID_DIGB;  // preferred engine of created encoders
  bool encoder_fails = false;
  bool panel_fails = false;
  u32 encoder_flags = 0;
  std::vector<encoder_init_data> enc_inits;
  std::vector<u32> panel_insts;
  int link_inits = 0;
  int encoders_destroyed = 0;
  int panels_destroyed = 0;
  int hpd_enables = 0, hpd_disables = 0, lane_settings = 0;
};
inline PoolKnobs g_pool;

inline const Conn* conn_of(graphics_object_id id) {
  for (const Conn& c : g_board.conns)
    if (c.id == id.id && c.enum_id == id.enum_id && c.type == id.type) return &c;
  return nullptr;
}

inline graphics_object_id bios_connector_id(dc_bios*, u8 index) {
  if (index >= g_board.conns.size()) return {};
  const Conn& c = g_board.conns[index];
  return dal_graphics_object_id_init(c.id, c.enum_id, c.type);
}

inline bios_parser_result bios_i2c_info(dc_bios* bp, graphics_object_id id, bios_i2c_info* info) {
  const Conn* c = conn_of(id);
  if (!c || c->ddc_line < 0) return BP_RESULT_NORECORD;
  // The DDC rig's BIOS names line n for enum id n.
  return ddcaux::fake_get_i2c_info(bp, dal_graphics_object_id_init(19, u32(c->ddc_line), 3), info);
}

inline bios_parser_result bios_hpd_info(dc_bios*, graphics_object_id id, bios_hpd_info* info) {
  const Conn* c = conn_of(id);
  if (!c || c->hpd_line < 0) return BP_RESULT_NORECORD;
  info->hpd_int_gpio_uid = u8(c->hpd_line);
  info->hpd_active = 1;
  return BP_RESULT_OK;
}

// Pin uid n is hot-plug line n; uids 0x80 and up carry the board's result.
inline bios_parser_result bios_gpio_pin(dc_bios*, u32 uid, bios_gpio_pin_info* info) {
  for (const Conn& c : g_board.conns)
    if (c.hpd_line == int(uid) && c.pin_result != BP_RESULT_OK) return c.pin_result;
  if (uid >= 6) return BP_RESULT_NORECORD;
  *info = {};
  info->offset = rg::mmDC_GPIO_HPD_MASK + rc::GPIO_A;
  info->mask = rc::HPD_MASKS[uid];
  return BP_RESULT_OK;
}

inline bios_parser_result bios_src_obj(dc_bios*, graphics_object_id id, u32 index, graphics_object_id* src) {
  const Conn* c = conn_of(id);
  if (!c || index != 0) return BP_RESULT_BADINPUT;
  *src = dal_graphics_object_id_init(c->encoder & 0xFF, (c->encoder >> 8) & 0xF, (c->encoder >> 12) & 0xF);
  return BP_RESULT_OK;
}

inline bios_parser_result bios_device_tag_of(dc_bios*, graphics_object_id id, u32 index, bios_device_tag* tag) {
  const Conn* c = conn_of(id);
  if (!c || index >= c->tags.size()) return BP_RESULT_NORECORD;
  *tag = c->tags[index];
  return BP_RESULT_OK;
}

inline bool bios_device_supported(dc_bios*, device_id id) {
  for (u16 t : g_board.unsupported_types)
    if (t == id.device_type) return false;
  return true;
}

inline bios_parser_result bios_connector_caps(dc_bios*, graphics_object_id id, bios_connector_caps* caps) {
  const Conn* c = conn_of(id);
  if (!c) return BP_RESULT_BADINPUT;
  caps->bits = c->internal ? BIOS_CONNECTOR_CAP_INTERNAL_DISPLAY : 0;
  return BP_RESULT_OK;
}

inline bios_parser_result bios_golden(dc_bios*) {
  g_board.golden_calls++;
  return BP_RESULT_OK;
}

inline u8 bios_connectors(dc_bios*) { return u8(g_board.conns.size()); }

inline constexpr dc_vbios_funcs kLinkBiosFuncs = {
    .get_connectors_number = bios_connectors,
    .get_connector_id = bios_connector_id,
    .get_src_obj = bios_src_obj,
    .get_i2c_info = bios_i2c_info,
    .get_hpd_info = bios_hpd_info,
    .get_device_tag = bios_device_tag_of,
    .get_gpio_pin_info = bios_gpio_pin,
    .is_device_id_supported = bios_device_supported,
    .get_atom_dc_golden_table = bios_golden,
    .get_disp_connector_caps_info = bios_connector_caps,
};

// --- The fake pool's creators ---
inline void fake_enc_destroy(link_encoder** enc) {
  g_pool.encoders_destroyed++;
  kfree(*enc);
  *enc = nullptr;
}
inline void fake_enable_hpd(link_encoder*) { g_pool.hpd_enables++; }
inline void fake_disable_hpd(link_encoder*) { g_pool.hpd_disables++; }
inline void fake_lane_settings(link_encoder*, const link_training_settings*) { g_pool.lane_settings++; }

inline constexpr link_encoder_funcs kEncFuncs = {
    .dp_set_lane_settings = fake_lane_settings,
    .enable_hpd = fake_enable_hpd,
    .disable_hpd = fake_disable_hpd,
    .destroy = fake_enc_destroy,
};

inline link_encoder* fake_link_enc_create(const encoder_init_data* init) {
  g_pool.enc_inits.push_back(*init);
  if (g_pool.encoder_fails) return nullptr;
  auto* enc = static_cast<link_encoder*>(kzalloc(sizeof(link_encoder), GFP_KERNEL));
  if (!enc) return nullptr;
  enc->funcs = &kEncFuncs;
  enc->ctx = init->ctx;
  enc->id = init->encoder;
  enc->connector = init->connector;
  enc->transmitter = init->transmitter == TRANSMITTER_UNKNOWN ? TRANSMITTER_UNIPHY_B : init->transmitter;
  enc->preferred_engine = g_pool.engine;
  enc->features.flags = g_pool.encoder_flags;
  return enc;
}

inline void fake_panel_destroy(panel_cntl** p) {
  g_pool.panels_destroyed++;
  kfree(*p);
  *p = nullptr;
}
inline constexpr panel_cntl_funcs kPanelFuncs = {.destroy = fake_panel_destroy};

inline panel_cntl* fake_panel_create(const panel_cntl_init_data* init) {
  g_pool.panel_insts.push_back(init->inst);
  if (g_pool.panel_fails) return nullptr;
  auto* p = static_cast<panel_cntl*>(kzalloc(sizeof(panel_cntl), GFP_KERNEL));
  if (!p) return nullptr;
  p->funcs = &kPanelFuncs;
  p->ctx = init->ctx;
  p->inst = init->inst;
  return p;
}

inline void fake_link_init(dc_link*) { g_pool.link_inits++; }

inline constexpr resource_funcs kPoolFuncs = {
    .link_init = fake_link_init,
    .panel_cntl_create = fake_panel_create,
    .link_enc_create = fake_link_enc_create,
};

class DcLinkObjTest : public ddcaux::DdcAuxTest {
 protected:
  bios_integrated_info integrated{};

  void SetUp() override {
    DdcAuxTest::SetUp();
    g_board = Board{};
    g_pool = PoolKnobs{};
    bios.funcs = &kLinkBiosFuncs;
    pool.funcs = &kPoolFuncs;
    caps.num_dig_link_enc = 7;
  }

  // Builds the link of connector `index` on an OS thread; the board lines
  // it logged go to *board when asked.
  dc_link* create(u32 index, std::string* board = nullptr, u32 link_index = 0) {
    dc_link* link = nullptr;
    const std::string out = on_board([&] {
      const link_init_data init = {.dc = dc.get(), .ctx = &ctx, .connector_index = index, .link_index = link_index};
      link = link_create(&init);
    });
    if (board) *board = out;
    return link;
  }
  void destroy(dc_link*& link) {
    run([&] { link_destroy(&link); });
    EXPECT_EQ(link, nullptr);
  }

  // The kernel heap's size classes: pages held and free objects of each.
  std::vector<u32> heap_usage() {
    std::vector<u32> out(2 * KMALLOC_CLASSES);
    run([&] { kmalloc_class_usage(out.data(), out.data() + KMALLOC_CLASSES); });
    return out;
  }

  u32 hpd_filter(int line) const { return peek(rg::mmDC_HPD1_TOGGLE_FILT_CNTL + 8 * u32(line)); }
  void set_hpd_sense(int line, bool high) {
    poke(rg::mmDC_HPD1_INT_STATUS + 8 * u32(line), high ? 1u << rc::HPD_SENSE_DELAYED_BIT : 0u);
  }
};

}  // namespace dclinkobj
