// The display manager's DRM objects: planes (formats, modifiers and their
// properties), CRTCs with their cursor planes, encoders and connectors
// (detection, mode list, properties, the DDC adapter), the extended atomic
// states that carry Display Core objects, the private validation state and
// the audio component's ELD read.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_check.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_commit.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_irq.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display_flip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_blend.h"
#include "include/drm/drm_color_mgmt.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_probe_helper.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/backlight.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/uapi/drm_mode.h"

namespace orv {

namespace {

// The formats this display takes, by their FourCC codes.
constexpr u32 kXRGB8888 = fourcc_code('X', 'R', '2', '4'), kARGB8888 = fourcc_code('A', 'R', '2', '4'),
              kRGBA8888 = fourcc_code('R', 'A', '2', '4'), kXBGR8888 = fourcc_code('X', 'B', '2', '4'),
              kABGR8888 = fourcc_code('A', 'B', '2', '4'), kXRGB2101010 = fourcc_code('X', 'R', '3', '0'),
              kXBGR2101010 = fourcc_code('X', 'B', '3', '0'), kARGB2101010 = fourcc_code('A', 'R', '3', '0'),
              kABGR2101010 = fourcc_code('A', 'B', '3', '0'), kXRGB16161616 = fourcc_code('X', 'R', '4', '8'),
              kXBGR16161616 = fourcc_code('X', 'B', '4', '8'), kARGB16161616 = fourcc_code('A', 'R', '4', '8'),
              kABGR16161616 = fourcc_code('A', 'B', '4', '8'), kRGB565 = fourcc_code('R', 'G', '1', '6'),
              kNV12 = fourcc_code('N', 'V', '1', '2'), kP010 = fourcc_code('P', '0', '1', '0'),
              kXRGB16161616F = fourcc_code('X', 'R', '4', 'H'), kARGB16161616F = fourcc_code('A', 'R', '4', 'H'),
              kXBGR16161616F = fourcc_code('X', 'B', '4', 'H'), kABGR16161616F = fourcc_code('A', 'B', '4', 'H');

// These are offered whatever the plane's capabilities say; dm_plane_formats appends NV12, P010 and
// the half-float formats when the capability bits allow them. All together that makes 14 + 2 + 4 =
// 20 entries.
constexpr u32 kPrimaryFormats[] = {kXRGB8888,     kARGB8888,     kRGBA8888,     kXRGB2101010, kXBGR2101010,
                                   kARGB2101010,  kABGR2101010,  kXRGB16161616, kXBGR16161616, kARGB16161616,
                                   kABGR16161616, kXBGR8888,     kABGR8888,     kRGB565};
// An overlay gets just this fixed list: dm_plane_formats looks at no capability bit for it, so no
// YUV or half-float format is added.
constexpr u32 kOverlayFormats[] = {kXRGB8888, kARGB8888, kRGBA8888, kXBGR8888, kABGR8888, kRGB565};
constexpr u32 kCursorFormats[] = {kARGB8888};
// Size of the stack array in zeduve_dm_plane_init. The longest list today is a primary plane's 20
// formats; anything past this limit would be dropped silently by dm_plane_formats, so raise it
// when the tables grow.
constexpr int kMaxFormats = 32;

// Swizzle modes of the modifiers (the DRM format-modifier layout's values).
enum : u32 {
  // The low two bits give the swizzle kind and the _X variants lie 16 above the plain ones: 9 & 3
  // = 1 and 25 & 3 = 1 for S, 10 & 3 = 2 and 26 & 3 = 2 for D, 27 & 3 = 3 for R.
  // dm_plane_format_mod_supported relies on this to recognise D with one mask.
  TILE_64K_S = 9,
  TILE_64K_D = 10,
  TILE_64K_S_X = 25,
  TILE_64K_D_X = 26,
  TILE_64K_R_X = 27,
};
constexpr u32 kDccBlock64B = 0;   // maximum compressed block of 64 bytes

// The logarithm rounded down, by counting shifts until one bit is left: 8 gives 3, 6 gives 2 (6,
// 3, 1). Both 0 and 1 give 0, so a zero field in the address configuration yields no bits instead
// of a loop or a wrap.
u32 ilog2(u32 v) {
  u32 r = 0;
  while (v > 1) {
    v >>= 1;
    ++r;
  }
  return r;
}
u32 min_u32(u32 a, u32 b) { return a < b ? a : b; }

// A growing modifier list: starts with room for 128, doubles when full.
struct mod_list {
  // Owned by the list until dm_plane_modifiers returns it to its caller; null once an attempt to
  // grow has failed.
  u64* mods;
  // Entries in use and entries allocated; size never passes cap, since add_modifier grows the
  // array before it stores.
  u32 size, cap;
  // Set on the first failed growth and never cleared, so callers can add a whole series and test
  // once at the end.
  bool failed;
};

// Appends one modifier. Failure is sticky: the old array is freed here, later calls return at
// once, and the caller must neither use nor free `mods` afterwards. With the lists built in this
// file, at most ten entries, the initial 128 are enough and the growth path stays idle.
void add_modifier(mod_list* l, u64 mod) {
  if (l->failed) return;
  if (l->size == l->cap) {
    const u32 cap = l->cap * 2;
    auto* grown = static_cast<u64*>(kmalloc_array(cap, sizeof(u64), GFP_KERNEL));
    if (!grown) {
      kfree(l->mods);
      l->mods = nullptr;
      l->failed = true;
      return;
    }
    // The entries must be copied before the old array is freed, and `size` keeps its value because
    // the contents don't change.
    memcpy(grown, l->mods, l->size * sizeof(u64));
    kfree(l->mods);
    l->mods = grown;
    l->cap = cap;
  }
  l->mods[l->size++] = mod;
}

// The part every tiled modifier shares: the vendor code, the tiling version and the swizzle mode.
// Callers OR the XOR and DCC fields into the result, which works because the fields occupy
// separate bits.
u64 mod_base(u32 tile_version, u32 tile) {
  return DOV_FMT_MOD | dov_mod_set(DOV_MOD_TILE_VERSION, tile_version) | dov_mod_set(DOV_MOD_TILE, tile);
}

// Adds the GFX9 layouts, compressed ones first. RV parts get the DCC and S layouts in addition to
// the two D layouts that the other family sent here receives. The pipe and bank numbers come from
// the chip's address configuration, so the same swizzle yields different modifiers on chips with
// different pipe counts.
void add_gfx9_modifiers(const zeduve_device* adev, mod_list* l) {
  const zeduve_gb_addr_config_fields& f = adev->gfx.config.gb_addr_config_fields;
  const u32 pipes = ilog2(f.num_pipes);
  // Pipe bits include the shader engines and are capped at 8. With 4 pipes and 1 engine this is
  // min(8, 2 + 0) = 2.
  const u32 pipe_xor = min_u32(8, pipes + ilog2(f.num_se));
  // Banks get what the pipes leave of the 8 bits. Continuing with 2 pipe bits and 16 banks: min(8
  // - 2, 4) = 4. The cap on pipe_xor keeps the unsigned subtraction from wrapping.
  const u32 bank_xor = min_u32(8 - pipe_xor, ilog2(f.num_banks));
  const u64 xor_bits = dov_mod_set(DOV_MOD_PIPE_XOR_BITS, pipe_xor) | dov_mod_set(DOV_MOD_BANK_XOR_BITS, bank_xor);
  const u32 v = DOV_FMT_MOD_TILE_VER_GFX9;

  if (adev->family == ZEDUVE_FAMILY_RV) {
    // Constant encoding depends on the chip or its external revision. Where it is available, each
    // DCC layout is listed twice, first with the bit and then without, so buffers from producers
    // that don't use it are still accepted.
    const bool constant_encode = adev->asic_type > CHIP_DADED || adev->external_rev_id >= 0x81;
    const u32 rb = ilog2(f.num_se) + ilog2(f.num_rb_per_se);
    const u64 dcc = dov_mod_set(DOV_MOD_DCC, 1) | dov_mod_set(DOV_MOD_DCC_INDEPENDENT_64B, 1) |
                    dov_mod_set(DOV_MOD_DCC_MAX_COMPRESSED_BLOCK, kDccBlock64B);
    const u64 ce = dov_mod_set(DOV_MOD_DCC_CONSTANT_ENCODE, 1);
    // A retiled layout also records the render-backend and pipe counts as logarithms. The plain
    // DCC variants below leave these two fields at zero.
    const u64 retile = dov_mod_set(DOV_MOD_DCC_RETILE, 1) | dov_mod_set(DOV_MOD_RB, rb) | dov_mod_set(DOV_MOD_PIPE, pipes);
    if (constant_encode) add_modifier(l, mod_base(v, TILE_64K_S_X) | xor_bits | dcc | ce);
    add_modifier(l, mod_base(v, TILE_64K_S_X) | xor_bits | dcc);
    if (constant_encode) add_modifier(l, mod_base(v, TILE_64K_S_X) | xor_bits | dcc | retile | ce);
    add_modifier(l, mod_base(v, TILE_64K_S_X) | xor_bits | dcc | retile);
  }
  // The uncompressed layouts. The _X ones carry the pipe and bank XOR bits; the plain D and S ones
  // must not, as their addressing does not use them.
  add_modifier(l, mod_base(v, TILE_64K_D_X) | xor_bits);
  if (adev->family == ZEDUVE_FAMILY_RV) add_modifier(l, mod_base(v, TILE_64K_S_X) | xor_bits);
  add_modifier(l, mod_base(v, TILE_64K_D));
  if (adev->family == ZEDUVE_FAMILY_RV) add_modifier(l, mod_base(v, TILE_64K_S));
}

// Adds the GFX10 layouts. `rbplus` selects the newer tiling version, and with it the packer count
// and the 128-byte independent-block flag; the two kinds of chip thus produce modifiers that do
// not compare equal even for the same swizzle.
void add_gfx10_modifiers(const zeduve_device* adev, mod_list* l, bool rbplus) {
  const zeduve_gb_addr_config_fields& f = adev->gfx.config.gb_addr_config_fields;
  // Unlike the GFX9 version, this uses the pipe count alone: neither shader engines nor banks
  // enter the XOR bits.
  const u32 pipe_xor = ilog2(f.num_pipes);
  u64 bits = dov_mod_set(DOV_MOD_PIPE_XOR_BITS, pipe_xor);
  if (rbplus) bits |= dov_mod_set(DOV_MOD_PACKERS, ilog2(f.num_pkrs));
  const u32 v = rbplus ? DOV_FMT_MOD_TILE_VER_GFX10_RBPLUS : DOV_FMT_MOD_TILE_VER_GFX10;
  u64 dcc = dov_mod_set(DOV_MOD_DCC, 1) | dov_mod_set(DOV_MOD_DCC_CONSTANT_ENCODE, 1) |
            dov_mod_set(DOV_MOD_DCC_INDEPENDENT_64B, 1) | dov_mod_set(DOV_MOD_DCC_MAX_COMPRESSED_BLOCK, kDccBlock64B);
  // The 64-byte flag stays set; on these chips both flags are present together while the maximum
  // compressed block remains 64 bytes.
  if (rbplus) dcc |= dov_mod_set(DOV_MOD_DCC_INDEPENDENT_128B, 1);
  add_modifier(l, mod_base(v, TILE_64K_R_X) | bits | dcc);
  add_modifier(l, mod_base(v, TILE_64K_R_X) | bits | dcc | dov_mod_set(DOV_MOD_DCC_RETILE, 1));
  add_modifier(l, mod_base(v, TILE_64K_R_X) | bits);
  add_modifier(l, mod_base(v, TILE_64K_S_X) | bits);
  // The older layouts the display reads as well.
  add_modifier(l, mod_base(DOV_FMT_MOD_TILE_VER_GFX9, TILE_64K_D));
  add_modifier(l, mod_base(DOV_FMT_MOD_TILE_VER_GFX9, TILE_64K_S));
}

bool cursor_or(const drm_plane* plane) { return plane->type == DRM_PLANE_TYPE_CURSOR; }

// --- Properties ----------------------------------------------------------------------

int add_plane_properties(zeduve_device* adev, drm_plane* plane, const dc_plane_cap* cap) {
  if (plane->type == DRM_PLANE_TYPE_OVERLAY && cap && cap->per_pixel_alpha) {
    // DRM refuses a blend-mode property whose set lacks premultiplied alpha, so that bit has to
    // stay in the mask.
    const unsigned int blends = (1u << DRM_MODE_BLEND_PIXEL_NONE) | (1u << DRM_MODE_BLEND_PREMULTI);
    if (const int r = drm_plane_create_alpha_property(plane)) return r;
    if (const int r = drm_plane_create_blend_mode_property(plane, blends)) return r;
  }
  if (plane->type == DRM_PLANE_TYPE_PRIMARY && cap &&
      (cap->pixel_format_support.nv12 || cap->pixel_format_support.p010)) {
    // The YCbCr matrix and range matter just for planes that can scan out NV12 or P010. The
    // defaults given below, BT.709 and limited range, must be members of these two masks or DRM
    // rejects the property.
    const u32 encodings = (1u << DRM_COLOR_YCBCR_BT601) | (1u << DRM_COLOR_YCBCR_BT709) | (1u << DRM_COLOR_YCBCR_BT2020);
    const u32 ranges = (1u << DRM_COLOR_YCBCR_LIMITED_RANGE) | (1u << DRM_COLOR_YCBCR_FULL_RANGE);
    if (const int r = drm_plane_create_color_properties(plane, encodings, ranges, DRM_COLOR_YCBCR_BT709,
                                                        DRM_COLOR_YCBCR_LIMITED_RANGE))
      return r;
  }
  if (adev->asic_type >= CHIP_ZUVADIV && plane->type != DRM_PLANE_TYPE_CURSOR) {
    const unsigned int rotations = DRM_MODE_ROTATE_0 | DRM_MODE_ROTATE_90 | DRM_MODE_ROTATE_180 | DRM_MODE_ROTATE_270;
    if (const int r = drm_plane_create_rotation_property(plane, DRM_MODE_ROTATE_0, rotations)) return r;
  }
  return 0;
}

// --- Tables ----------------------------------------------------------------------------

void dm_plane_destroy(drm_plane* plane) {
  drm_plane_cleanup(plane);
  kfree(plane);
}

// One table serves primary, overlay and cursor planes alike; where they differ, as in the
// asynchronous check, the callback looks at the plane type.
const drm_plane_helper_funcs dm_plane_helper_funcs = {
    .prepare_fb = dm_plane_helper_prepare_fb,
    .cleanup_fb = dm_plane_helper_cleanup_fb,
    .atomic_check = dm_plane_atomic_check,
    .atomic_async_check = dm_plane_atomic_async_check,
    .atomic_async_update = dm_plane_atomic_async_update,
};

// The DRM object is embedded in zeduve_crtc, so the whole record is freed, after cleanup has
// unlinked it. The cursor plane made in zeduve_dm_crtc_init is not freed here: it goes with the
// device's plane list.
void zeduve_dm_crtc_destroy(drm_crtc* crtc) {
  drm_crtc_cleanup(crtc);
  kfree(to_zeduve_crtc(crtc));
}

// Accepts every mode and leaves the adjusted mode as it was given.
bool dm_crtc_helper_mode_fixup(drm_crtc*, const drm_display_mode*, drm_display_mode*) { return true; }
void dm_crtc_helper_disable(drm_crtc*) {}

const drm_crtc_helper_funcs dm_crtc_helper_funcs = {
    .mode_fixup = dm_crtc_helper_mode_fixup,
    .disable = dm_crtc_helper_disable,
    .atomic_check = dm_crtc_helper_atomic_check,
    .get_scanout_position = zeduve_crtc_get_scanout_position,
};

void zeduve_dm_encoder_destroy(drm_encoder* encoder) {
  drm_encoder_cleanup(encoder);
  kfree(to_zeduve_encoder(encoder));
}
void dm_encoder_helper_disable(drm_encoder*) {}

const drm_encoder_helper_funcs zeduve_dm_encoder_helper_funcs = {
    .disable = dm_encoder_helper_disable,
    .atomic_check = dm_encoder_helper_atomic_check,
};

const drm_connector_helper_funcs zeduve_dm_connector_helper_funcs = {
    .get_modes = zeduve_dm_connector_get_modes,
    .mode_valid = zeduve_dm_connector_mode_valid,
    .atomic_check = zeduve_dm_connector_atomic_check,
};

// Passes the modifier of the first plane along with the pixel format, since the lookup depends on
// both. Looking at one plane is enough because DRM requires a framebuffer's planes to share one
// modifier.
const drm_format_info* dov_get_format_info(const drm_mode_fb_cmd2* cmd) {
  return zeduve_lookup_format_info(cmd->pixel_format, cmd->modifier[0]);
}
void dm_output_poll_changed(drm_device*) {}

int zeduve_dm_connector_late_register(drm_connector*) {
  // The AUX channel of DisplayPort and eDP connectors registers with the MST
  // glue; nothing else is registered per connector.
  return 0;
}
void zeduve_dm_connector_unregister(drm_connector*) {}

// Releases everything the connector holds, in dependency order: backlight, sinks, the link's back
// pointer, the DisplayPort state, the DRM connector, the I2C adapter and last the record. It
// tolerates missing parts, since both sinks, the adapter and the Display Core may be null.
void zeduve_dm_connector_destroy(drm_connector* connector) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  zeduve_device* adev = drm_to_adev(connector->dev);
  zeduve_display_manager& dm = adev->dm;
  // The backlight belongs to the link of the panel, so it is found by comparing links. Both table
  // slots are cleared so that nothing reaches the device after it is unregistered.
  for (int i = 0; i < dm.num_of_edps && i < DM_MAX_EDPS; ++i) {
    if (dm.backlight_link[i] != aconnector->dc_link || !dm.backlight_dev[i]) continue;
    backlight_device_unregister(dm.backlight_dev[i]);
    dm.backlight_dev[i] = nullptr;
    dm.backlight_link[i] = nullptr;
  }
  // Each of the two pointers owns a reference of its own, so both are released even if they name
  // the same sink.
  if (aconnector->dc_em_sink) dc_sink_release(aconnector->dc_em_sink);
  aconnector->dc_em_sink = nullptr;
  if (aconnector->dc_sink) dc_sink_release(aconnector->dc_sink);
  aconnector->dc_sink = nullptr;
  // The link is the Display Core's: after its teardown the pointer is stale.
  if (dm.dc) {
    // The connector's link pointer is compared with the live links before it is followed, which
    // keeps a stale one from being dereferenced. The back pointer is cleared only if it still
    // names this connector; a link that has been given to another connector keeps its owner.
    for (u32 i = 0; i < dm.dc->link_count && i < MAX_LINKS; ++i)
      if (dm.dc->links[i] == aconnector->dc_link && aconnector->dc_link->priv == aconnector)
        aconnector->dc_link->priv = nullptr;
  }
  drm_connector_unregister(connector);
  dm_dp_connector_fini(aconnector);
  drm_connector_cleanup(connector);
  // The connector was created with this adapter as its DDC channel, so the adapter has to outlast
  // drm_connector_cleanup.
  if (aconnector->i2c) {
    i2c_del_adapter(&aconnector->i2c->base);
    kfree(aconnector->i2c);
    aconnector->i2c = nullptr;
  }
  kfree(aconnector);
}

// Builds the adapter record but does not register it; zeduve_dm_connector_init does that and owns
// the memory on failure. The adapter's private data points back to the record, which is how
// zeduve_dm_i2c_xfer finds the DDC service.
zeduve_i2c_adapter* create_i2c(zeduve_device* adev, ddc_service* ddc_service, u32 link_index) {
  auto* i2c = static_cast<zeduve_i2c_adapter*>(kzalloc(sizeof(zeduve_i2c_adapter), GFP_KERNEL));
  if (!i2c) return nullptr;
  i2c->base.class_ = I2C_CLASS_DDC;
  i2c->base.algo = &zeduve_dm_i2c_algo;
  i2c->base.dev.parent = adev->dev;
  snprintf(i2c->base.name, sizeof(i2c->base.name), "ZEDUVE DM i2c hw bus %d", link_index);
  i2c_set_adapdata(&i2c->base, i2c);
  i2c->ddc_service = ddc_service;
  // Stores the link index in the pin as well. zeduve_dm_i2c_xfer falls back to this channel number
  // when the DDC service has no link of its own.
  if (ddc_service && ddc_service->ddc_pin) ddc_service->ddc_pin->hw_info.ddc_channel = link_index;
  return i2c;
}

// Several signals share a connector type: single-stream and MST DisplayPort both become
// DisplayPort, and both DVI link widths become DVI-D. A signal not listed gives an unknown
// connector, for which connector_init_helper sets no hot-plug polling.
int to_drm_connector_type(signal_type st) {
  switch (st) {
    case SIGNAL_TYPE_HDMI_TYPE_A: return DRM_MODE_CONNECTOR_HDMIA;
    case SIGNAL_TYPE_EDP: return DRM_MODE_CONNECTOR_eDP;
    case SIGNAL_TYPE_LVDS: return DRM_MODE_CONNECTOR_LVDS;
    case SIGNAL_TYPE_RGB: return DRM_MODE_CONNECTOR_VGA;
    case SIGNAL_TYPE_DISPLAY_PORT:
    case SIGNAL_TYPE_DISPLAY_PORT_MST: return DRM_MODE_CONNECTOR_DisplayPort;
    case SIGNAL_TYPE_DVI_DUAL_LINK:
    case SIGNAL_TYPE_DVI_SINGLE_LINK: return DRM_MODE_CONNECTOR_DVID;
    case SIGNAL_TYPE_VIRTUAL: return DRM_MODE_CONNECTOR_VIRTUAL;
    default: return DRM_MODE_CONNECTOR_Unknown;
  }
}

// The set-up shared by ordinary connectors and the MST glue's ports. The DRM connector must be
// initialised already, since its funcs and properties are used here, and `mst_port` must be set
// beforehand because it decides which properties are attached. `link` may be null, in which case
// 4:2:0 output is not allowed.
void connector_init_helper(zeduve_display_manager* dm, zeduve_dm_connector* aconnector, int connector_type,
                           dc_link* link, u32 link_index) {
  zeduve_device* adev = dm->adev;
  drm_connector* c = &aconnector->base;
  // Creates the first atomic state. It has to come before the bit-depth lines further down, which
  // write into that state.
  if (c->funcs->reset) c->funcs->reset(c);
  aconnector->connector_id = static_cast<int>(link_index);
  aconnector->dc_link = link;
  c->interlace_allowed = false;
  c->doublescan_allowed = false;
  c->stereo_allowed = false;
  c->dpms = DRM_MODE_DPMS_OFF;
  // No audio endpoint yet: -1 matches no real port number in zeduve_dm_audio_component_get_eld.
  aconnector->audio_inst = -1;
  mutex_init(&aconnector->hpd_lock, "&aconnector->hpd_lock");

  const link_encoder* enc = link ? link->link_enc : nullptr;
  switch (connector_type) {
    case DRM_MODE_CONNECTOR_HDMIA:
      // Hot-plug interrupts report changes, so DRM need not poll. The types under `default`, eDP
      // among them, keep the polled value they had.
      c->polled = DRM_CONNECTOR_POLL_HPD;
      c->ycbcr_420_allowed = enc && enc->features.hdmi_ycbcr420_supported;
      break;
    case DRM_MODE_CONNECTOR_DisplayPort:
      c->polled = DRM_CONNECTOR_POLL_HPD;
      c->ycbcr_420_allowed = enc && enc->features.dp_ycbcr420_supported;
      break;
    case DRM_MODE_CONNECTOR_DVID:
      c->polled = DRM_CONNECTOR_POLL_HPD;
      break;
    default:
      break;
  }

  const zeduve_mode_info& mi = adev->mode_info;
  // Properties that were not created are null and are skipped. Their values live in
  // dm_connector_state and are read through zeduve_dm_connector_atomic_get_property, so the
  // initial 0 given here is not what user space reads back.
  if (drm_property* p = dm->ddev->mode_config.scaling_mode_property) drm_object_attach_property(&c->base, p, 0);
  if (mi.underscan_property) drm_object_attach_property(&c->base, mi.underscan_property, 0);
  if (mi.underscan_hborder_property) drm_object_attach_property(&c->base, mi.underscan_hborder_property, 0);
  if (mi.underscan_vborder_property) drm_object_attach_property(&c->base, mi.underscan_vborder_property, 0);
  // DRM's helper puts its maximum, 16, into the current state, so the lines that follow must come
  // after it to lower the request to 8 for everything but eDP.
  if (!aconnector->mst_port) (void)drm_connector_attach_max_bpc_property(c, 8, 16);
  if (c->state) {
    const u8 bpc = connector_type == DRM_MODE_CONNECTOR_eDP ? 16 : 8;
    c->state->max_bpc = bpc;
    c->state->max_requested_bpc = bpc;
  }
  // The level can take effect only with firmware to carry it out, so the property appears just
  // when the DMCU is running or a DMUB service exists.
  if (connector_type == DRM_MODE_CONNECTOR_eDP && mi.abm_level_property &&
      (dc_is_dmcu_initialized(dm->dc) || (dm->dc->ctx && dm->dc->ctx->dmub_srv)))
    drm_object_attach_property(&c->base, mi.abm_level_property, 0);
  if (connector_type == DRM_MODE_CONNECTOR_HDMIA || connector_type == DRM_MODE_CONNECTOR_DisplayPort ||
      connector_type == DRM_MODE_CONNECTOR_eDP) {
    (void)drm_connector_attach_hdr_metadata_property(c);
    if (!aconnector->mst_port) (void)drm_connector_attach_vrr_capable_property(c);
  }
}

// The probed modes of the last probe are dropped before the EDID's are added.
void empty_probed_modes(drm_connector* connector) {
  drm_display_mode *mode, *t;
  // The body frees the entry it stands on, which is why the walk must be the variant that
  // remembers the next one.
  list_for_each_entry_safe(mode, t, &connector->probed_modes, head) {
    list_del(&mode->head);
    drm_mode_destroy(connector->dev, mode);
  }
}

// A copy of the sink's EDID when it is whole and valid, else null.  The
// block count comes from the display: the copy is taken only when every
// block it names was received.
edid* valid_edid_copy(const zeduve_dm_connector* aconnector) {
  const dc_sink* sink = aconnector->dc_sink;
  if (!aconnector->edid || !sink) return nullptr;
  // The usable length is the sink's claim, cut to the size of its buffer. It has to cover one full
  // block before byte 126 may be read.
  const u32 len = sink->dc_edid.length < sizeof(sink->dc_edid.raw_edid) ? sink->dc_edid.length
                                                                         : static_cast<u32>(sizeof(sink->dc_edid.raw_edid));
  if (len < EDID_LENGTH) return nullptr;
  // Byte 126 is the number of extension blocks that follow the base block. A value of 1 needs 2 *
  // 128 = 256 bytes and passes with a length of 256; a value of 3 needs 512 and is refused. The
  // test must precede drm_edid_duplicate, which sizes its copy by the same byte.
  const u32 blocks = static_cast<u32>(aconnector->edid[126]) + 1;
  if (blocks * EDID_LENGTH > len) return nullptr;
  edid* copy = drm_edid_duplicate(reinterpret_cast<const edid*>(aconnector->edid));
  // The validity check runs on the copy, so a damaged EDID costs one short allocation and the
  // caller sees just null. A non-null result belongs to the caller, who frees it with kfree.
  if (copy && !drm_edid_is_valid(copy)) {
    kfree(copy);
    copy = nullptr;
  }
  return copy;
}

// Walks the device's encoders in list order and takes the first one whose bit is in the
// connector's mask. Null is a normal answer when no encoder has been attached, and
// zeduve_dm_connector_get_modes handles it.
drm_encoder* first_possible_encoder(drm_connector* connector) {
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, connector->dev) {
    if (connector->possible_encoders & drm_encoder_mask(encoder)) return encoder;
  }
  return nullptr;
}

}  // namespace

// The encoder helper table and the connector set-up, for the MST glue's
// fake encoders and port connectors.
const drm_encoder_helper_funcs* zeduve_dm_encoder_helper_table() { return &zeduve_dm_encoder_helper_funcs; }
void zeduve_dm_connector_init_helper(zeduve_display_manager* dm, zeduve_dm_connector* aconnector, int connector_type,
                                     dc_link* link, u32 link_index) {
  connector_init_helper(dm, aconnector, connector_type, link, link_index);
}

// --- Operations tables -------------------------------------------------------------------

const drm_plane_funcs dm_plane_funcs = {
    .update_plane = drm_atomic_helper_update_plane,
    .disable_plane = drm_atomic_helper_disable_plane,
    .destroy = dm_plane_destroy,
    .reset = dm_drm_plane_reset,
    .atomic_duplicate_state = dm_drm_plane_duplicate_state,
    .atomic_destroy_state = dm_drm_plane_destroy_state,
    .format_mod_supported = dm_plane_format_mod_supported,
};

// The table's address also serves as a mark: zeduve_dm_destroy_drm_device destroys just those
// CRTCs whose funcs pointer equals it.
const drm_crtc_funcs zeduve_dm_crtc_funcs = {
    .reset = dm_crtc_reset_state,
    .destroy = zeduve_dm_crtc_destroy,
    .set_config = drm_atomic_helper_set_config,
    .page_flip = drm_atomic_helper_page_flip,
    .atomic_duplicate_state = dm_crtc_duplicate_state,
    .atomic_destroy_state = dm_crtc_destroy_state,
    .get_vblank_counter = zeduve_kms_get_vblank_counter,
    .enable_vblank = dm_enable_vblank,
    .disable_vblank = dm_disable_vblank,
    .get_vblank_timestamp = drm_crtc_vblank_helper_get_vblank_timestamp,
};

// Teardown compares against this address too. Encoders with another table are left alone by that
// loop, and the MST ones are handed to dm_destroy_mst_encoders.
const drm_encoder_funcs zeduve_dm_encoder_funcs = {
    .destroy = zeduve_dm_encoder_destroy,
};

// Both the ELD read and the teardown pick out connectors by this address, so a connector with a
// different table is invisible to them. The generic destroy-state helper frees the base pointer
// directly, which works because the base is the first member of dm_connector_state.
const drm_connector_funcs zeduve_dm_connector_funcs = {
    .reset = zeduve_dm_connector_funcs_reset,
    .detect = zeduve_dm_connector_detect,
    .fill_modes = drm_probe_helper_fill_modes,
    .late_register = zeduve_dm_connector_late_register,
    .early_unregister = zeduve_dm_connector_unregister,
    .destroy = zeduve_dm_connector_destroy,
    .atomic_duplicate_state = zeduve_dm_connector_atomic_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_connector_destroy_state,
    .atomic_set_property = zeduve_dm_connector_atomic_set_property,
    .atomic_get_property = zeduve_dm_connector_atomic_get_property,
};

const drm_mode_config_funcs zeduve_dm_mode_funcs = {
    .fb_create = zeduve_display_user_framebuffer_create,
    .get_format_info = dov_get_format_info,
    .output_poll_changed = dm_output_poll_changed,
    .atomic_check = zeduve_dm_atomic_check,
    .atomic_commit = drm_atomic_helper_commit,
};

const i2c_algorithm zeduve_dm_i2c_algo = {
    .master_xfer = zeduve_dm_i2c_xfer,
    .functionality = zeduve_dm_i2c_func,
};

const drm_audio_component_ops zeduve_dm_audio_component_ops = {
    .get_eld = zeduve_dm_audio_component_get_eld,
};

// --- Planes --------------------------------------------------------------------------------

int dm_plane_formats(drm_plane_type type, const dc_plane_cap* cap, u32* formats, int max) {
  int n = 0;
  auto add = [&](u32 f) {
    if (n < max) formats[n++] = f;
  };
  switch (type) {
    case DRM_PLANE_TYPE_PRIMARY:
      for (u32 f : kPrimaryFormats) add(f);
      if (cap && cap->pixel_format_support.nv12) add(kNV12);
      if (cap && cap->pixel_format_support.p010) add(kP010);
      if (cap && cap->pixel_format_support.fp16) {
        add(kXRGB16161616F);
        add(kARGB16161616F);
        add(kXBGR16161616F);
        add(kABGR16161616F);
      }
      break;
    case DRM_PLANE_TYPE_OVERLAY:
      for (u32 f : kOverlayFormats) add(f);
      break;
    case DRM_PLANE_TYPE_CURSOR:
      for (u32 f : kCursorFormats) add(f);
      break;
  }
  return n;
}

// Returns a kmalloc'ed list that the caller frees, ended by DRM_FORMAT_MOD_INVALID. Null has two
// meanings, so the caller must test `*err`: with 0 the chip family predates modifiers, with
// -ENOMEM memory ran out.
u64* dm_plane_modifiers(zeduve_device* adev, drm_plane_type type, int* err) {
  *err = 0;
  if (adev->family < ZEDUVE_FAMILY_AI) return nullptr;
  mod_list l = {static_cast<u64*>(kmalloc_array(128, sizeof(u64), GFP_KERNEL)), 0, 128, false};
  if (!l.mods) {
    *err = -ENOMEM;
    return nullptr;
  }
  // A cursor plane skips the tiled layouts and is left with linear alone.
  if (type != DRM_PLANE_TYPE_CURSOR) {
    switch (adev->family) {
      case ZEDUVE_FAMILY_AI:
      case ZEDUVE_FAMILY_RV:
        add_gfx9_modifiers(adev, &l);
        break;
      case ZEDUVE_FAMILY_NV:
      case ZEDUVE_FAMILY_VGH:
      case ZEDUVE_FAMILY_YC:
        add_gfx10_modifiers(adev, &l, adev->asic_type >= CHIP_ROROZE_ZARUZOR);
        break;
      default:
        break;
    }
  }
  // Linear comes last among the real layouts. The INVALID entry is not a layout but the terminator
  // by which DRM finds the list's length, so nothing may be added after it.
  add_modifier(&l, DRM_FORMAT_MOD_LINEAR);
  add_modifier(&l, DRM_FORMAT_MOD_INVALID);
  // One test covers every add above. The array was already freed inside add_modifier, so there is
  // nothing to release here.
  if (l.failed) {
    *err = -ENOMEM;
    return nullptr;
  }
  return l.mods;
}

// Answers for one format and modifier pair. Linear and the absent modifier pass for any known
// format; others must be in the plane's own list and then meet the limits of swizzle and
// compression.
bool dm_plane_format_mod_supported(drm_plane* plane, u32 format, u64 modifier) {
  zeduve_device* adev = drm_to_adev(plane->dev);
  const drm_format_info* info = __drm_format_info(format);
  if (!info) return false;
  if (modifier == DRM_FORMAT_MOD_LINEAR || modifier == DRM_FORMAT_MOD_INVALID) return true;
  bool listed = false;
  for (unsigned int i = 0; i < plane->modifier_count; ++i) listed |= plane->modifiers[i] == modifier;
  if (!listed) return false;

  const u32 cpp = info->char_per_block[0];
  // The mask catches both D modes: 10 & 3 and 26 & 3 are 2, while the S and R modes give 1 and 3.
  // The R mode 27 therefore passes by this block.
  if ((dov_mod_get(modifier, DOV_MOD_TILE) & 3) == 2) {   // the D swizzle
    if (dov_mod_get(modifier, DOV_MOD_TILE_VERSION) == DOV_FMT_MOD_TILE_VER_GFX9 &&
        adev->family >= ZEDUVE_FAMILY_NV && cpp == 4)
      return false;
    // From this family on, a D layout is taken only at 8 bytes per pixel or more: a
    // 16-bit-per-channel format passes, an 8-bit-per-channel one with 4 bytes does not.
    if (adev->family >= ZEDUVE_FAMILY_RV && cpp < 8) return false;
  }
  // Compression is limited to single-plane formats of 4 bytes per pixel. XRGB8888 qualifies; NV12
  // fails because it has two planes, RGB565 because it has 2 bytes.
  if (dov_mod_is_vendor(modifier) && dov_mod_get(modifier, DOV_MOD_DCC))
    return cpp == 4 && info->num_planes == 1;
  return true;
}

// Only the cursor may bypass the normal commit. The error for other types makes DRM take the
// ordinary synchronous path.
int dm_plane_atomic_async_check(drm_plane* plane, drm_atomic_state*) {
  return cursor_or(plane) ? 0 : -EINVAL;
}

// Replaces whatever state the plane has with a zeroed one. If the allocation fails the plane is
// left with no state, which dm_drm_plane_duplicate_state answers with null.
void dm_drm_plane_reset(drm_plane* plane) {
  if (plane->state) plane->funcs->atomic_destroy_state(plane, plane->state);
  plane->state = nullptr;
  auto* state = static_cast<dm_plane_state*>(kzalloc(sizeof(dm_plane_state), GFP_KERNEL));
  if (WARN_ON(!state)) return;
  drm_atomic_helper_plane_reset_base(plane, &state->base);
}

// Copies the DRM part and the Display Core plane state. Members other than these two start at zero
// in the copy, so a new field that must survive from one commit to the next has to be carried over
// here.
drm_plane_state* dm_drm_plane_duplicate_state(drm_plane* plane) {
  if (!plane->state) return nullptr;
  dm_plane_state* old = to_dm_plane_state(plane->state);
  auto* state = static_cast<dm_plane_state*>(kzalloc(sizeof(dm_plane_state), GFP_KERNEL));
  if (!state) return nullptr;
  drm_atomic_helper_plane_duplicate_state_base(plane, &state->base);
  if (old->dc_state) {
    state->dc_state = old->dc_state;
    // The copy holds its own reference, which dm_drm_plane_destroy_state gives back. Without it,
    // destroying the old state would free the object under the new one.
    dc_plane_state_retain(state->dc_state);
  }
  return &state->base;
}

// The Display Core reference goes first because the helper at the end frees the memory. It frees
// the base pointer it is given, so the base must remain the first member of dm_plane_state.
void dm_drm_plane_destroy_state(drm_plane* plane, drm_plane_state* state) {
  dm_plane_state* s = to_dm_plane_state(state);
  if (s->dc_state) dc_plane_state_release(s->dc_state);
  s->dc_state = nullptr;
  drm_atomic_helper_plane_destroy_state(plane, state);
}

// Turns a zeroed plane into a registered DRM plane. `plane->type` must be set before the call, as
// the formats, modifiers and properties depend on it. On failure the plane is off the device's
// list and its memory is still the caller's to free.
int zeduve_dm_plane_init(zeduve_display_manager* dm, drm_plane* plane, unsigned long possible_crtcs,
                         const dc_plane_cap* plane_cap) {
  zeduve_device* adev = dm->adev;
  u32 formats[kMaxFormats];
  const int n = dm_plane_formats(plane->type, plane_cap, formats, kMaxFormats);
  int err = 0;
  u64* modifiers = dm_plane_modifiers(adev, plane->type, &err);
  if (err) return err;
  int r = drm_universal_plane_init(dm->ddev, plane, static_cast<u32>(possible_crtcs), &dm_plane_funcs, formats,
                                   static_cast<unsigned int>(n), modifiers, plane->type, nullptr);
  // DRM has taken its own copy of the list by now, so it is freed on success and failure alike;
  // null is fine for kfree. The format array can live on the stack for the same reason.
  kfree(modifiers);
  if (r) return r;
  r = add_plane_properties(adev, plane, plane_cap);
  if (r) {
    // Already on the device's list: off it again before the caller frees it.
    drm_plane_cleanup(plane);
    return r;
  }
  drm_plane_helper_add(plane, &dm_plane_helper_funcs);
  // Installs the first atomic state; DRM expects every plane to have one before the first commit.
  if (plane->funcs->reset) plane->funcs->reset(plane);
  return 0;
}

// Allocates a plane and chooses the CRTCs it may feed. With max_streams of 4, plane_id 2 gives 1
// << 2 = 0x4, that is CRTC 2 alone, and plane_id 5 gives 0xff. After success the plane belongs to
// the DRM device and is freed through dm_plane_destroy; on failure it is freed here.
int initialize_plane(zeduve_display_manager* dm, zeduve_mode_info* mode_info, int plane_id,
                     drm_plane_type plane_type, const dc_plane_cap* plane_cap) {
  auto* plane = static_cast<drm_plane*>(kzalloc(sizeof(drm_plane), GFP_KERNEL));
  if (!plane) {
    DRM_ERROR("KMS: Failed to allocate plane\n");
    return -ENOMEM;
  }
  plane->type = plane_type;
  // A plane of a stream index drives that CRTC; the others any of them.
  const unsigned long possible_crtcs =
      plane_id >= 0 && static_cast<u32>(plane_id) < dm->dc->caps.max_streams ? 1ul << plane_id : 0xff;
  const int r = zeduve_dm_plane_init(dm, plane, possible_crtcs, plane_cap);
  if (r) {
    DRM_ERROR("KMS: Failed to initialize plane\n");
    kfree(plane);
    return r;
  }
  // The table is just an index for lookups and does not own the plane. A plane outside its range
  // still works but is not recorded.
  if (mode_info && plane_id >= 0 && plane_id < ZEDUVE_MAX_PLANES) mode_info->planes[plane_id] = plane;
  return 0;
}

// --- CRTCs -----------------------------------------------------------------------------

void dm_crtc_reset_state(drm_crtc* crtc) {
  if (crtc->state) dm_crtc_destroy_state(crtc, crtc->state);
  crtc->state = nullptr;
  auto* state = static_cast<dm_crtc_state*>(kzalloc(sizeof(dm_crtc_state), GFP_KERNEL));
  if (WARN_ON(!state)) return;
  drm_atomic_helper_crtc_reset_base(crtc, &state->base);
}

// Copies field by field into a zeroed record, so a field added to dm_crtc_state starts at zero in
// each new state unless a line for it is added here.
drm_crtc_state* dm_crtc_duplicate_state(drm_crtc* crtc) {
  if (WARN_ON(!crtc->state)) return nullptr;
  dm_crtc_state* cur = to_dm_crtc_state(crtc->state);
  auto* state = static_cast<dm_crtc_state*>(kzalloc(sizeof(dm_crtc_state), GFP_KERNEL));
  if (!state) return nullptr;
  drm_atomic_helper_crtc_duplicate_state_base(crtc, &state->base);
  if (cur->stream) {
    state->stream = cur->stream;
    // Old and new state each hold a reference on the stream, released in dm_crtc_destroy_state.
    // This lets the two be destroyed in either order.
    dc_stream_retain(state->stream);
  }
  state->active_planes = cur->active_planes;
  state->vrr_infopacket = cur->vrr_infopacket;
  state->abm_level = cur->abm_level;
  state->vrr_supported = cur->vrr_supported;
  state->zuvedaza_config = cur->zuvedaza_config;
  state->has_degamma = cur->has_degamma;
  state->degamma_is_srgb = cur->degamma_is_srgb;
  return &state->base;
}

void dm_crtc_destroy_state(drm_crtc*, drm_crtc_state* state) {
  dm_crtc_state* s = to_dm_crtc_state(state);
  if (s->stream) dc_stream_release(s->stream);
  s->stream = nullptr;
  drm_atomic_helper_crtc_destroy_state_base(state);
  kfree(s);
}

// Creates a CRTC together with its cursor plane and joins them to the primary plane passed in. On
// failure everything created here is undone, while the primary plane stays the caller's.
int zeduve_dm_crtc_init(zeduve_display_manager* dm, drm_plane* plane, u32 crtc_index) {
  zeduve_crtc* acrtc = nullptr;
  auto* cursor_plane = static_cast<drm_plane*>(kzalloc(sizeof(drm_plane), GFP_KERNEL));
  int r = -ENOMEM;
  if (!cursor_plane) return r;
  cursor_plane->type = DRM_PLANE_TYPE_CURSOR;
  // The empty CRTC mask is filled in by drm_crtc_init_with_planes, which assigns a cursor plane
  // without a mask to the CRTC being created. A direct kfree is right on failure, since
  // zeduve_dm_plane_init has already taken the plane off the list.
  r = zeduve_dm_plane_init(dm, cursor_plane, 0, nullptr);
  if (r) {
    kfree(cursor_plane);
    return r;
  }
  acrtc = static_cast<zeduve_crtc*>(kzalloc(sizeof(zeduve_crtc), GFP_KERNEL));
  if (!acrtc) {
    r = -ENOMEM;
    goto fail;
  }
  r = drm_crtc_init_with_planes(dm->ddev, &acrtc->base, plane, cursor_plane, &zeduve_dm_crtc_funcs, nullptr);
  if (r) goto fail;
  drm_crtc_helper_add(&acrtc->base, &dm_crtc_helper_funcs);
  if (acrtc->base.funcs->reset) acrtc->base.funcs->reset(&acrtc->base);
  acrtc->max_cursor_width = static_cast<int>(dm->dc->caps.max_cursor_size);
  acrtc->max_cursor_height = static_cast<int>(dm->dc->caps.max_cursor_size);
  acrtc->crtc_id = static_cast<int>(crtc_index);
  acrtc->enabled = false;
  // No timing generator is assigned until the CRTC is brought up; -1 keeps it apart from instance
  // 0.
  acrtc->otg_inst = -1;
  if (crtc_index < static_cast<u32>(ZEDUVE_MAX_CRTCS)) dm->adev->mode_info.crtcs[crtc_index] = acrtc;
  // Tables of 4096 entries before and after the colour matrix, with the matrix enabled. The
  // 256-entry table set next is the one of the legacy gamma interface.
  drm_crtc_enable_color_mgmt(&acrtc->base, 4096, true, 4096);
  r = drm_crtc_set_gamma_size(&acrtc->base, 256);
  if (r) {
    // The CRTC was already published in the table, so the entry is withdrawn before the record is
    // freed. The state is destroyed and set to null by hand so that drm_crtc_cleanup does not
    // release it a second time.
    if (crtc_index < static_cast<u32>(ZEDUVE_MAX_CRTCS)) dm->adev->mode_info.crtcs[crtc_index] = nullptr;
    if (acrtc->base.state) dm_crtc_destroy_state(&acrtc->base, acrtc->base.state);
    acrtc->base.state = nullptr;
    drm_crtc_cleanup(&acrtc->base);
    goto fail;
  }
  return 0;

fail:
  // `acrtc` is null when its own allocation failed, which kfree accepts. The cursor plane is
  // registered by this point, so it needs the full dm_plane_destroy and not just a kfree.
  kfree(acrtc);
  dm_plane_destroy(cursor_plane);
  return r;
}

// --- Encoders ------------------------------------------------------------------------------

u32 zeduve_dm_get_encoder_crtc_mask(zeduve_device* adev) {
  switch (adev->mode_info.num_crtc) {
    case 1: return 0x1;
    case 2: return 0x3;
    case 3: return 0x7;
    case 4: return 0xf;
    case 5: return 0x1f;
    default: return 0x3f;
  }
}

// Lets the encoder drive every CRTC of the device. The caller owns `aencoder`; on failure its
// encoder_id is set to all ones and the error is returned for the caller to act on.
int zeduve_dm_encoder_init(drm_device* dev, zeduve_encoder* aencoder, u32 link_index) {
  zeduve_device* adev = drm_to_adev(dev);
  const int r = drm_encoder_init(dev, &aencoder->base, &zeduve_dm_encoder_funcs, DRM_MODE_ENCODER_TMDS, nullptr);
  aencoder->base.possible_crtcs = zeduve_dm_get_encoder_crtc_mask(adev);
  aencoder->encoder_id = r ? static_cast<u32>(-1) : link_index;
  drm_encoder_helper_add(&aencoder->base, &zeduve_dm_encoder_helper_funcs);
  return r;
}

// --- Connectors ----------------------------------------------------------------------------

void zeduve_dm_connector_funcs_reset(drm_connector* connector) {
  if (connector->state) {
    drm_atomic_helper_connector_destroy_state_base(connector->state);
    kfree(to_dm_connector_state(connector->state));
  }
  connector->state = nullptr;
  auto* state = static_cast<dm_connector_state*>(kzalloc(sizeof(dm_connector_state), GFP_KERNEL));
  if (WARN_ON(!state)) return;
  state->scaling = DRM_MODE_SCALE_NONE;
  state->underscan_enable = false;
  state->underscan_hborder = 0;
  state->underscan_vborder = 0;
  state->base.max_requested_bpc = 8;
  state->vcpi_slots = 0;
  state->pbn = 0;
  // Just eDP starts from the driver-wide level; other connectors keep the zero from kzalloc.
  if (connector->connector_type == DRM_MODE_CONNECTOR_eDP) state->abm_level = static_cast<u8>(zeduve_dm_abm_level);
  drm_atomic_helper_connector_reset_base(connector, &state->base);
}

drm_connector_state* zeduve_dm_connector_atomic_duplicate_state(drm_connector* connector) {
  if (!connector->state) return nullptr;
  const dm_connector_state* cur = to_dm_connector_state(connector->state);
  auto* state = static_cast<dm_connector_state*>(kzalloc(sizeof(dm_connector_state), GFP_KERNEL));
  if (!state) return nullptr;
  *state = *cur;
  // Has to follow the whole-record copy above. That copy carried the DRM pointers over without
  // references; this helper rewrites the base and takes the references that the destroy helper
  // later drops.
  drm_atomic_helper_connector_duplicate_state_base(connector, &state->base);
  state->zuvedaza_capable = cur->zuvedaza_capable;
  state->abm_level = cur->abm_level;
  state->scaling = cur->scaling;
  state->underscan_enable = cur->underscan_enable;
  state->underscan_hborder = cur->underscan_hborder;
  state->underscan_vborder = cur->underscan_vborder;
  state->vcpi_slots = cur->vcpi_slots;
  state->pbn = cur->pbn;
  return &state->base;
}

namespace {
// Lets the three real scaling modes through and turns every other number into "none". Both
// property functions use it, so an unsupported value is neither stored nor reported.
int scaling_of(u64 val) {
  switch (val) {
    case DRM_MODE_SCALE_FULLSCREEN:
    case DRM_MODE_SCALE_CENTER:
    case DRM_MODE_SCALE_ASPECT: return static_cast<int>(val);
    default: return DRM_MODE_SCALE_NONE;
  }
}
}  // namespace

// Stores into the state being built; nothing reaches the hardware until that state is committed. A
// property that is not one of this driver's gives -EINVAL, which DRM passes on to user space.
int zeduve_dm_connector_atomic_set_property(drm_connector* connector, drm_connector_state* state,
                                            drm_property* property, u64 val) {
  drm_device* dev = connector->dev;
  const zeduve_mode_info& mi = drm_to_adev(dev)->mode_info;
  dm_connector_state* s = to_dm_connector_state(state);
  // Must come before the comparisons: a property the driver did not create is a null pointer in
  // mode_info, and a null argument would match it.
  if (!property) return -EINVAL;
  if (property == dev->mode_config.scaling_mode_property) {
    const int rmx = scaling_of(val);
    if (connector->state && to_dm_connector_state(connector->state)->scaling == rmx) return 0;
    s->scaling = rmx;
    return 0;
  }
  if (property == mi.underscan_hborder_property) {
    // Borders are kept in eight bits, so the range of the two border properties has to stay within
    // 255.
    s->underscan_hborder = static_cast<u8>(val);
    return 0;
  }
  if (property == mi.underscan_vborder_property) {
    s->underscan_vborder = static_cast<u8>(val);
    return 0;
  }
  if (property == mi.underscan_property) {
    s->underscan_enable = val != 0;
    return 0;
  }
  if (property == mi.abm_level_property) {
    s->abm_level = static_cast<u8>(val);
    return 0;
  }
  return -EINVAL;
}

// The mirror of the setter, reading from the state it is handed and not from the connector's
// current one. For an unknown property it returns -EINVAL and leaves `*val` as it was.
int zeduve_dm_connector_atomic_get_property(drm_connector* connector, const drm_connector_state* state,
                                            drm_property* property, u64* val) {
  drm_device* dev = connector->dev;
  const zeduve_mode_info& mi = drm_to_adev(dev)->mode_info;
  const dm_connector_state* s = reinterpret_cast<const dm_connector_state*>(state);   // the state is the record's first member
  if (!property) return -EINVAL;
  if (property == dev->mode_config.scaling_mode_property) {
    *val = static_cast<u64>(scaling_of(static_cast<u64>(s->scaling)));
    return 0;
  }
  if (property == mi.underscan_hborder_property) {
    *val = s->underscan_hborder;
    return 0;
  }
  if (property == mi.underscan_vborder_property) {
    *val = s->underscan_vborder;
    return 0;
  }
  if (property == mi.underscan_property) {
    *val = s->underscan_enable;
    return 0;
  }
  if (property == mi.abm_level_property) {
    *val = s->abm_level;
    return 0;
  }
  return -EINVAL;
}

// Reports what is already known and does not probe the hardware: without an override, connected
// means that a sink is attached. A forced connector ignores the sink, so one forced off reads as
// disconnected even with a display plugged in.
drm_connector_status zeduve_dm_connector_detect(drm_connector* connector, bool) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  bool connected;
  if (connector->force == DRM_FORCE_UNSPECIFIED && !aconnector->fake_enable)
    connected = aconnector->dc_sink != nullptr;
  else
    connected = connector->force == DRM_FORCE_ON;
  update_subconnector_property(aconnector);
  return connected ? connector_status_connected : connector_status_disconnected;
}

// Adds usual resolutions smaller than the panel's, to be shown with the panel's own timing. For a
// native 1920x1080, 1680x1050 is added if the EDID lacks it; 1600x1200 and 1920x1200 are too tall,
// and 1920x1080 itself is skipped.
void zeduve_dm_connector_add_common_modes(drm_encoder* encoder, drm_connector* connector) {
  struct common_mode {
    char name[DRM_DISPLAY_MODE_LEN];
    int w, h;
  };
  static constexpr common_mode kCommonModes[] = {
      {"640x480", 640, 480},     {"800x600", 800, 600},     {"1024x768", 1024, 768},   {"1280x720", 1280, 720},
      {"1280x800", 1280, 800},   {"1280x1024", 1280, 1024}, {"1440x900", 1440, 900},   {"1680x1050", 1680, 1050},
      {"1600x1200", 1600, 1200}, {"1920x1080", 1920, 1080}, {"1920x1200", 1920, 1200},
  };
  zeduve_encoder* zenc = to_zeduve_encoder(encoder);
  const drm_display_mode* native = &zenc->native_mode;
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  // A zero clock is how zeduve_dm_connector_get_modes marks that no preferred mode was found;
  // without one there is no timing to derive from.
  if (native->clock == 0) return;
  for (const common_mode& m : kCommonModes) {
    if (m.w > native->h_display || m.h > native->v_display) continue;
    if (m.w == native->h_display && m.h == native->v_display) continue;
    bool exists = false;
    drm_display_mode* cur;
    // Compares by size alone and ignores the refresh rate, so any probed mode of the same size
    // suppresses the common one.
    list_for_each_entry(cur, &connector->probed_modes, head) {
      if (cur->h_display == m.w && cur->v_display == m.h) {
        exists = true;
        break;
      }
    }
    if (exists) continue;
    // The duplicate keeps the native clock, totals and sync positions; just the visible size and
    // the name change. A failed allocation costs this one mode and the loop goes on.
    drm_display_mode* mode = drm_mode_duplicate(connector->dev, native);
    if (!mode) continue;
    mode->h_display = static_cast<u16>(m.w);
    mode->v_display = static_cast<u16>(m.h);
    // The copy inherited the native mode's preferred mark, which must be removed or user space
    // would see several preferred modes.
    mode->type &= static_cast<u8>(~DRM_MODE_TYPE_PREFERRED);
    strscpy(mode->name, m.name, sizeof(mode->name));
    drm_mode_probed_add(connector, mode);
    aconnector->num_modes++;
  }
}

namespace {

// The frame-buffer compression buffer of an eDP panel, once per device when
// the Display Core has a compressor: four bytes per pixel of the largest
// total (blanking included) of the connector's modes, in GTT.
void fbc_init(zeduve_dm_connector* aconnector) {
  drm_connector* connector = &aconnector->base;
  zeduve_device* adev = drm_to_adev(connector->dev);
  zeduve_display_manager& dm = adev->dm;
  const dc_link* link = aconnector->dc_link;
  if (!link || link->connector_signal != SIGNAL_TYPE_EDP) return;
  // An existing buffer ends the call, so it is sized by the first eDP probe that finds modes and
  // is not enlarged by later ones.
  if (!dm.dc || !dm.dc->fbc_compressor || dm.compressor.bo) return;
  unsigned long max_size = 0;
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->probed_modes, head) {
    // Widened before multiplying so that the product of two 16-bit totals cannot overflow an int.
    // A 1920x1080 mode with totals of 2200 by 1125 gives 2475000 pixels, and 9900000 bytes after
    // the factor of four.
    const unsigned long pixels = static_cast<unsigned long>(mode->h_total) * mode->v_total;
    if (pixels > max_size) max_size = pixels;
  }
  if (!max_size) return;   // no mode: nothing to compress
  const unsigned long size = max_size * 4;
  if (zeduve_bo_create_kernel(adev, size, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_GTT, &dm.compressor.bo, &dm.compressor.gpu_addr,
                              &dm.compressor.cpu_addr)) {
    DRM_ERROR("DM: Failed to initialize FBC\n");
    return;
  }
  // The Display Core learns the buffer's address through its context; this must wait until the
  // allocation has succeeded.
  dm.dc->ctx->fbc_gpu_addr = dm.compressor.gpu_addr;
  DRM_INFO("DM: FBC alloc %lu\n", size);
}

}  // namespace

// Fills the probed list and returns its size. Without a usable EDID a small fallback set up to
// 640x480 is offered. Otherwise the order matters: add the EDID's modes, sort, take the native
// mode from the head, then derive the common modes from it.
int zeduve_dm_connector_get_modes(drm_connector* connector) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  drm_encoder* encoder = first_possible_encoder(connector);
  edid* e = valid_edid_copy(aconnector);
  if (!e) {
    aconnector->num_modes = drm_add_modes_noedid(connector, 640, 480);
    fbc_init(aconnector);
    return aconnector->num_modes;
  }
  empty_probed_modes(connector);
  aconnector->num_modes = drm_edid_add_modes(connector, e);
  // DRM's sort puts preferred modes first, which is what makes looking at the head of the list
  // enough below.
  drm_mode_sort(&connector->probed_modes);

  // The first mode of the sorted list is the panel's native one when marked preferred.
  drm_display_mode* native = nullptr;
  if (encoder) {
    zeduve_encoder* zenc = to_zeduve_encoder(encoder);
    // Clears the mode of the previously attached display, so that
    // zeduve_dm_connector_add_common_modes does nothing unless a new preferred mode is found.
    zenc->native_mode.clock = 0;
    if (!list_empty(&connector->probed_modes)) {
      drm_display_mode* first = list_first_entry(&connector->probed_modes, drm_display_mode, head);
      if (first->type & DRM_MODE_TYPE_PREFERRED) {
        zenc->native_mode = *first;
        // The structure copy also copied the list links, which still point into the connector's
        // probed list. They are reset so that the encoder's copy is not taken for a member of it.
        INIT_LIST_HEAD(&zenc->native_mode.head);
        native = &zenc->native_mode;
      }
    }
  }
  zeduve_dm_update_zuvedaza_caps(connector, e);
  if (native && (connector->connector_type == DRM_MODE_CONNECTOR_eDP ||
                 connector->connector_type == DRM_MODE_CONNECTOR_LVDS))
    (void)drm_connector_set_panel_orientation_with_quirk(connector, DRM_MODE_PANEL_ORIENTATION_UNKNOWN,
                                                         native->h_display, native->v_display);
  if (encoder) zeduve_dm_connector_add_common_modes(encoder, connector);
  // The last user of the private EDID copy has run; nothing after this line refers to it.
  kfree(e);
  fbc_init(aconnector);
  return aconnector->num_modes;
}

// Joins a link, its I2C adapter, the DRM connector and the encoder. The adapter is registered
// first because the connector is created on top of it, and the AUX channel comes last because it
// needs a finished connector. On failure the steps are undone, and `aconnector` itself is left for
// the caller to free.
int zeduve_dm_connector_init(zeduve_display_manager* dm, zeduve_dm_connector* aconnector, u32 link_index,
                             zeduve_encoder* aencoder) {
  dc_link* link = link_index < dm->dc->link_count ? dm->dc->links[link_index] : nullptr;
  if (!link) return -EINVAL;
  link->priv = aconnector;
  DRM_DEBUG_DRIVER("%s()\n", "zeduve_dm_connector_init");

  zeduve_i2c_adapter* i2c = create_i2c(dm->adev, link->ddc, link_index);
  if (!i2c) {
    DRM_ERROR("Failed to create i2c adapter data\n");
    link->priv = nullptr;
    return -ENOMEM;
  }
  aconnector->i2c = i2c;
  int r = i2c_add_adapter(&i2c->base);
  if (r) {
    DRM_ERROR("Failed to register hw i2c %d\n", link->link_index);
    goto out_free;
  }
  {
    // The inner block ends the scope of `type`, since C++ does not allow the earlier goto to jump
    // past its initialisation.
    const int type = to_drm_connector_type(link->connector_signal);
    r = drm_connector_init_with_ddc(dm->ddev, &aconnector->base, &zeduve_dm_connector_funcs, type, &i2c->base);
    if (r) {
      DRM_ERROR("connector_init failed\n");
      aconnector->connector_id = -1;
      // Registered above: off the bus before the record goes.
      i2c_del_adapter(&i2c->base);
      goto out_free;
    }
    drm_connector_helper_add(&aconnector->base, &zeduve_dm_connector_helper_funcs);
    connector_init_helper(dm, aconnector, type, link, link_index);
    r = drm_connector_attach_encoder(&aconnector->base, &aencoder->base);
    // The connector is fully registered with DRM by now, so more has to be undone: the adapter,
    // the atomic state and the connector itself. The state pointer is cleared so that the cleanup
    // does not free it again.
    if (r) {
      i2c_del_adapter(&i2c->base);
      if (aconnector->base.state) {
        drm_atomic_helper_connector_destroy_state_base(aconnector->base.state);
        kfree(to_dm_connector_state(aconnector->base.state));
        aconnector->base.state = nullptr;
      }
      drm_connector_cleanup(&aconnector->base);
      goto out_free;
    }
    if (type == DRM_MODE_CONNECTOR_DisplayPort || type == DRM_MODE_CONNECTOR_eDP)
      dm_init_dp_connector_aux(dm, aconnector, static_cast<int>(link_index));
  }
  return 0;

// Reached only with the adapter off the bus: either it was not registered, or the failing branch
// removed it. The link's back pointer is cleared because the caller may free the connector next.
out_free:
  kfree(i2c);
  aconnector->i2c = nullptr;
  link->priv = nullptr;
  return r;
}

// --- I2C over the link's DDC line -----------------------------------------------------------

int zeduve_dm_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num) {
  auto* i2c = static_cast<zeduve_i2c_adapter*>(i2c_get_adapdata(adap));
  ddc_service* ddc = i2c ? i2c->ddc_service : nullptr;
  // The command counts its payloads in a byte.
  if (!ddc || !ddc->ctx || !ddc->ctx->dc || num <= 0 || num > 255) return -EIO;
  u32 link_index;
  if (ddc->link)
    link_index = ddc->link->link_index;
  else if (ddc->ddc_pin)
    link_index = ddc->ddc_pin->hw_info.ddc_channel;
  else
    return -EIO;
  auto* payloads = static_cast<i2c_payload*>(kcalloc(static_cast<size_t>(num), sizeof(i2c_payload), GFP_KERNEL));
  if (!payloads) return -EIO;
  for (int i = 0; i < num; ++i) {
    payloads[i].write = !(msgs[i].flags & I2C_M_RD);
    payloads[i].address = static_cast<u8>(msgs[i].addr);
    payloads[i].length = msgs[i].len;
    // The payload points at the message's own buffer, so data read from the display lands there
    // directly and needs no copying back.
    payloads[i].data = msgs[i].buf;
  }
  i2c_command cmd = {};
  cmd.payloads = payloads;
  cmd.number_of_payloads = static_cast<u8>(num);
  cmd.engine = I2C_COMMAND_ENGINE_DEFAULT;
  cmd.speed = 100;
  const int result = dc_submit_i2c(ddc->ctx->dc, link_index, &cmd) ? num : -EIO;
  kfree(payloads);
  return result;
}

u32 zeduve_dm_i2c_func(i2c_adapter*) { return 0x0eff0009u; }   // plain I2C and SMBus emulation

// --- Audio component -----------------------------------------------------------------------

int zeduve_dm_audio_component_bind(zeduve_device* adev, drm_audio_component* acomp) {
  if (!acomp) return -EINVAL;
  acomp->ops = &zeduve_dm_audio_component_ops;
  acomp->dev = adev->dev;
  adev->dm.audio_component = acomp;
  return 0;
}

// Undoes the binding. The display manager's pointer is cleared even when no component is passed.
void zeduve_dm_audio_component_unbind(zeduve_device* adev, drm_audio_component* acomp) {
  if (acomp) {
    acomp->ops = nullptr;
    acomp->dev = nullptr;
  }
  adev->dm.audio_component = nullptr;
}

// Finds the connector whose audio endpoint is `port` and copies its ELD. The return value is the
// full ELD size even if the buffer was smaller, so the caller can tell that it was cut. With no
// match it returns 0 and leaves `*enabled` false.
int zeduve_dm_audio_component_get_eld(device* kdev, int port, int, bool* enabled, unsigned char* buf,
                                      int max_bytes) {
  auto* dev = static_cast<drm_device*>(dev_get_drvdata(kdev));
  if (!dev) return 0;
  zeduve_device* adev = drm_to_adev(dev);
  int ret = 0;
  *enabled = false;
  // Held over the whole walk so that the endpoint number and the ELD are read under one lock.
  mutex_lock(&adev->dm.audio_lock);
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->funcs != &zeduve_dm_connector_funcs) continue;
    if (to_zeduve_dm_connector(connector)->audio_inst != port) continue;
    *enabled = true;
    // The baseline length is the sink's: never past the connector's copy.
    ret = connector->eld[2] * 4 + 4;
    // Byte 2 counts the baseline block in units of four bytes, after a four-byte header: a value
    // of 10 gives 10 * 4 + 4 = 44. With max_bytes of 32, 32 bytes are copied and 44 is returned.
    if (ret > static_cast<int>(sizeof(connector->eld))) ret = static_cast<int>(sizeof(connector->eld));
    const int n = max_bytes < ret ? max_bytes : ret;
    if (n > 0 && buf) memcpy(buf, connector->eld, static_cast<size_t>(n));
    // Leaves just the loop, so the iterator is still ended and the lock released below.
    break;
  }
  drm_connector_list_iter_end(&iter);
  mutex_unlock(&adev->dm.audio_lock);
  DRM_DEBUG_KMS("Get ELD : idx=%d ret=%d en=%d\n", port, ret, *enabled);
  return ret;
}

// --- Teardown of the DRM objects --------------------------------------------------------------

void zeduve_dm_destroy_drm_device(zeduve_display_manager* dm) {
  drm_device* dev = dm->ddev;
  if (!dev) return;
  drm_mode_config* mc = &dev->mode_config;
  drm_encoder *encoder, *et;
  list_for_each_entry_safe(encoder, et, &mc->encoder_list, head) {
    if (encoder->funcs == &zeduve_dm_encoder_funcs) encoder->funcs->destroy(encoder);
  }
  dm_destroy_mst_encoders(dm);
  // Connectors go with their last reference, on the free work.
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    // Drops the initial reference only. The iterator holds one of its own on the current
    // connector, so the memory stays valid until the walk has moved on.
    if (connector->funcs == &zeduve_dm_connector_funcs) drm_connector_put(connector);
  }
  drm_connector_list_iter_end(&iter);
  // Waits until the deferred destroy callbacks have run. They use the display manager and the
  // links, so they must finish before the caller takes those apart.
  flush_work(&mc->connector_free_work);
  drm_crtc *crtc, *ct;
  list_for_each_entry_safe(crtc, ct, &mc->crtc_list, head) {
    if (crtc->funcs == &zeduve_dm_crtc_funcs) crtc->funcs->destroy(crtc);
  }
  drm_plane *plane, *pt;
  // Planes go after the CRTCs that point at them. This loop also frees the cursor planes, which
  // zeduve_dm_crtc_destroy leaves behind.
  list_for_each_entry_safe(plane, pt, &mc->plane_list, head) {
    if (plane->funcs == &dm_plane_funcs) plane->funcs->destroy(plane);
  }
  zeduve_mode_info& mi = dm->adev->mode_info;
  // The objects are gone, so the lookup tables are emptied to keep no stale pointers.
  for (int i = 0; i < ZEDUVE_MAX_CRTCS; ++i) mi.crtcs[i] = nullptr;
  for (int i = 0; i < ZEDUVE_MAX_PLANES; ++i) mi.planes[i] = nullptr;
}

// --- Timing synchronisation and the private state ------------------------------------------------

void zeduve_dm_trigger_timing_sync(drm_device* dev) {
  zeduve_device* adev = drm_to_adev(dev);
  dc* dc = adev->dm.dc;
  if (!dc) return;
  mutex_lock(&adev->dm.dc_lock);
  if (dc_state* ctx = dc->current_state) {
    for (u32 i = 0; i < ctx->stream_count && i < MAX_STREAMS; ++i)
      if (ctx->streams[i]) ctx->streams[i]->triggered_crtc_reset.enabled = adev->dm.force_timing_sync;
    dm_enable_per_frame_crtc_master_sync(ctx);
    dc_trigger_sync(dc, ctx);
  }
  mutex_unlock(&adev->dm.dc_lock);
}

// Gives the new private state a Display Core context of its own, so a check can change it without
// touching the one in use. The object must have been set up with a context: if there is none to
// copy, or copying fails, the half-built state is freed and null is returned.
drm_private_state* dm_atomic_duplicate_state(drm_private_obj* obj) {
  auto* state = static_cast<dm_atomic_state*>(kzalloc(sizeof(dm_atomic_state), GFP_KERNEL));
  if (!state) return nullptr;
  drm_atomic_helper_private_obj_duplicate_state_base(obj, &state->base);
  const dm_atomic_state* old = obj->state ? container_of(obj->state, dm_atomic_state, base) : nullptr;
  if (old && old->context) state->context = dc_copy_state(old->context);
  if (!state->context) {
    kfree(state);
    return nullptr;
  }
  return &state->base;
}

// Releases the context that dm_atomic_duplicate_state created, then the record that held it.
void dm_atomic_destroy_state(drm_private_obj*, drm_private_state* state) {
  dm_atomic_state* s = container_of(state, dm_atomic_state, base);
  if (s->context) dc_release_state(s->context);
  kfree(s);
}

}  // namespace orv
