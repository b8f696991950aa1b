// The display manager's IP block: the display counts of each chip in early
// init, the Display Core's creation and the DRM device built over it in
// hardware init, the panel tables in late init, and the teardown.  Every
// step runs on the start-up thread; a failed hardware init is undone and
// leaves the device running without a display manager.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/display/modules/power/power_helpers.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_dmub.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_commit.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_irq.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_suspend.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_color.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_psr.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/backlight.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/workqueue.h"

namespace orv {

// The callbacks in dm_ip_funcs drive this code, and they meet in adev->dm, the state they all
// share. dm_early_init publishes the chip's display counts. dm_hw_init runs zeduve_dm_init, which
// makes interrupt support, the CGS device, the Display Core, the DMUB service and the work queues,
// and then has initialize_drm_device build planes, CRTCs and connectors over them. Each layer uses
// the ones before it, so the order matters. A failure at a required step jumps to one error path
// that ends in zeduve_dm_fini, which normal teardown uses too. dm_hw_init returns 0 either way, so
// dm_late_init tests dm.dc.
constinit u32 zeduve_dc_feature_mask = 2;
// The bits are read once, in apply_debug_options, right after the Display Core is created. Zero
// adds no override.
constinit u32 zeduve_dc_debug_mask = 0;
constinit int zeduve_dm_abm_level = 0;
// Tested only for being non-zero, so the default of -1 turns audio on and just 0 turns it off.
constinit int zeduve_dm_audio = -1;

namespace {

constexpr int kObjectHeaderTable = 22;   // the video BIOS's object header data table
// Bounds the link count (caps.max_links). The stream count has its own limit, kMaxPrimaryPlanes.
constexpr u32 kMaxDisplayIndexes = 12;
constexpr u32 kMaxPrimaryPlanes = 6;
constexpr u32 kDmubNotificationHpd = 2;   // a hot-plug notification of the DMUB
constexpr s32 kBacklightRaw = 1;

// --- Display counts per chip ---

struct chip_counts {
  u32 chip;
  dm_display_counts counts;
};
// Searched by chip, so row order is free. A chip without a row fails dm_early_init with -EINVAL,
// and initialize_drm_device checks it once more.
constexpr chip_counts kChipCounts[] = {
    {CHIP_RIZOV, {2, 2, 2}},          {CHIP_DORIV_UROV, {2, 2, 2}},
    {CHIP_RAZOZO, {4, 6, 7}},         {CHIP_VAVUZI, {2, 6, 6}},
    {CHIP_ZODUDEV, {2, 6, 6}},        {CHIP_VIVUR, {6, 6, 7}},
    {CHIP_DUVA, {6, 6, 7}},           {CHIP_ZOZEDEZ, {3, 6, 9}},
    {CHIP_RERADO, {2, 6, 9}},         {CHIP_DEDUZUV11, {5, 5, 5}},
    {CHIP_DEDUZUV12, {5, 5, 5}},      {CHIP_ZIZA14, {5, 5, 5}},
    {CHIP_REDIZAV_UZUVIVEZ, {5, 5, 5}}, {CHIP_DADED, {4, 4, 4}},
    {CHIP_VAZEZI, {4, 4, 4}},         {CHIP_VEROZUD, {4, 4, 4}},
    {CHIP_VEZUDO_DURO, {4, 4, 4}},    {CHIP_VEZIZU, {6, 6, 6}},
    {CHIP_ROVAZAZI, {6, 6, 6}},       {CHIP_VODEZ, {6, 6, 6}},
    {CHIP_ZUVADIV, {6, 6, 6}},        {CHIP_VURURI, {6, 6, 6}},
    {CHIP_DEDUZUV10, {6, 6, 6}},      {CHIP_ZOROV, {6, 6, 6}},
    {CHIP_ZEDA10, {6, 6, 6}},         {CHIP_ZEDA12, {6, 6, 6}},
    {CHIP_ZEDA20, {6, 6, 6}},         {CHIP_ZIZA10, {6, 6, 6}},
    {CHIP_ZIZA12, {6, 6, 6}},         {CHIP_ROROZE_ZARUZOR, {6, 6, 6}},
    {CHIP_DARA_ZUDIVEVO, {6, 6, 6}},
};

// --- Stutter quirks ---

struct stutter_quirk {
  u16 chip_vendor, chip_device, subsys_vendor, subsys_device;
  u8 revision;
};
// The scan has no element count and stops at the first zero chip_vendor. The all-zero row must
// stay last, and a quirk added below it would not be found.
constexpr stutter_quirk kStutterQuirks[] = {
    {0x1002, 0x15dd, 0x1002, 0x15dd, 0xc8},
    {0, 0, 0, 0, 0},
};

// --- Slots without work ---

bool dm_is_idle(zeduve_device*) { return true; }
int dm_wait_for_idle(zeduve_device*) { return 0; }
bool dm_check_soft_reset(zeduve_device*) { return false; }
int dm_soft_reset(zeduve_device*) { return 0; }
int dm_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }
int dm_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }
// Gives dm_sw_fini the int-returning shape that the sw_fini slot takes, and reports success.
int dm_sw_fini_slot(zeduve_device* adev) {
  dm_sw_fini(adev);
  return 0;
}

// --- Initialisation steps ---

void fill_asic_flags(zeduve_device* adev, dc_init_data* init) {
  // For the first four chips, versions 0, 1 and 0x01000000 keep the DMCU in use, and any other
  // value, such as 0x01000001, sets disable_dmcu. The version must be in place before this runs,
  // because the flags are handed to dc_create straight afterwards.
  const u32 v = adev->dm.dmcub_fw_version;
  switch (adev->asic_type) {
    case CHIP_ZOZEDEZ:
    case CHIP_RERADO:
    case CHIP_DADED:
    case CHIP_VAZEZI:
      init->flags.gpu_vm_support = true;
      // Firmware that runs the panel features itself replaces the DMCU.
      if (v != 0 && v != 1 && v != 0x01000000) init->flags.disable_dmcu = true;
      break;
    case CHIP_VEROZUD:
    case CHIP_VEZUDO_DURO:
      init->flags.gpu_vm_support = true;
      break;
    default:
      break;
  }
  // The caller's init data starts zeroed, so a mask bit that is clear leaves its flag false.
  if (zeduve_dc_feature_mask & DC_FBC_MASK) init->flags.fbc_support = true;
  if (zeduve_dc_feature_mask & DC_MULTI_MON_PP_MCLK_SWITCH_MASK) init->flags.multi_mon_pp_mclk_switch = true;
  if (zeduve_dc_feature_mask & DC_DISABLE_FRACTIONAL_PWM_MASK) init->flags.disable_fractional_pwm = true;
  // The bit and the flag have different names: setting DC_EDP_NO_POWER_SEQUENCING is what allows
  // hot-plug detection on eDP.
  if (zeduve_dc_feature_mask & DC_EDP_NO_POWER_SEQUENCING) init->flags.allow_edp_hotplug_detection = true;
  init->flags.power_down_display_on_boot = true;
}

// The order of the stutter lines matters. The feature mask assigns disable_stutter either way,
// while the quirk table and the debug mask can only raise it to true. With PP_STUTTER_MODE set and
// a matching quirk, the value goes from false to true; moving the assignment last would lose the
// quirk.
void apply_debug_options(zeduve_device* adev, dc* dc) {
  if (zeduve_dc_debug_mask & DC_DISABLE_PIPE_SPLIT) {
    dc->debug.force_single_disp_pipe_split = false;
    dc->debug.pipe_split_policy = MPC_SPLIT_AVOID;
  }
  // CHIP_ZOZEDEZ and CHIP_RERADO skip the feature mask and keep the value the Display Core was
  // created with, unless a quirk or the debug mask disables stutter below.
  if (adev->asic_type != CHIP_ZOZEDEZ && adev->asic_type != CHIP_RERADO)
    dc->debug.disable_stutter = !(zeduve_pp_feature_mask & PP_STUTTER_MODE);
  const pci_dev* p = adev->pdev;
  if (p && dm_should_disable_stutter(p->vendor, p->device, p->subsystem_vendor, p->subsystem_device, p->revision))
    dc->debug.disable_stutter = true;
  if (zeduve_dc_debug_mask & DC_DISABLE_STUTTER) dc->debug.disable_stutter = true;
  if (zeduve_dc_debug_mask & DC_DISABLE_DSC) dc->debug.disable_dsc = true;
  if (zeduve_dc_debug_mask & DC_DISABLE_CLOCK_GATING) dc->debug.disable_clock_gate = true;
}

// Copes with a half-built array, since entries without a queue are skipped, and with a second
// call, since the array pointer is cleared. create_hpd_rx_offload_wq relies on the first,
// zeduve_dm_fini on both.
void destroy_hpd_rx_offload_wq(zeduve_display_manager* dm) {
  if (!dm->hpd_rx_offload_wq) return;
  for (u32 i = 0; i < dm->hpd_rx_offload_wq_count; ++i) {
    if (dm->hpd_rx_offload_wq[i].wq) destroy_workqueue(dm->hpd_rx_offload_wq[i].wq);
    dm->hpd_rx_offload_wq[i].wq = nullptr;
  }
  kfree(dm->hpd_rx_offload_wq);
  dm->hpd_rx_offload_wq = nullptr;
  dm->hpd_rx_offload_wq_count = 0;
}

// One ordered queue per link for the HPD RX work.
bool create_hpd_rx_offload_wq(zeduve_display_manager* dm) {
  // With no links one element is still allocated, so a null result means a failed allocation and
  // not an empty table. The stored count stays 0 in that case.
  const u32 n = dm->dc->caps.max_links;
  dm->hpd_rx_offload_wq = static_cast<hpd_rx_irq_offload_work_queue*>(
      kcalloc(n ? n : 1, sizeof(hpd_rx_irq_offload_work_queue), GFP_KERNEL));
  if (!dm->hpd_rx_offload_wq) return false;
  // The count is stored before any queue exists so that cleanup can walk the array. If queue 2
  // cannot be made, queues 0 and 1 are destroyed, and the zeroed slots after them are skipped.
  dm->hpd_rx_offload_wq_count = n;
  for (u32 i = 0; i < n; ++i) {
    dm->hpd_rx_offload_wq[i].wq = alloc_ordered_workqueue("zeduve_dm_hpd_rx_offload_wq", 0);
    if (!dm->hpd_rx_offload_wq[i].wq) {
      DRM_ERROR("create zeduve_dm_hpd_rx_offload_wq fail!");
      destroy_hpd_rx_offload_wq(dm);
      return false;
    }
  }
  return true;
}

// The backlight device of an eDP or LVDS panel found at boot.
const backlight_ops zeduve_dm_backlight_ops = {
    .options = 1,   // the core's suspend handling
    .update_status = zeduve_dm_backlight_update_status,
    .get_brightness = zeduve_dm_backlight_get_brightness,
};

// Takes the next free panel slot, dm->num_of_edps, for a connected eDP or LVDS link. The count
// grows only once the slot holds a backlight device, so after a failed registration the next panel
// tries the same slot. A slot that already has a device is not registered again; it only gets the
// new link.
void register_backlight_device(zeduve_display_manager* dm, dc_link* link) {
  if (!link || link->type == dc_connection_none ||
      (link->connector_signal != SIGNAL_TYPE_EDP && link->connector_signal != SIGNAL_TYPE_LVDS))
    return;
  const int idx = dm->num_of_edps;
  if (idx >= DM_MAX_EDPS) return;   // the panel tables hold two panels
  if (!dm->backlight_dev[idx]) {
    // A panel with aux_support keeps the limits it already has. The others get the input range 12
    // to 255.
    dm_backlight_caps& caps = dm->backlight_caps[idx];
    if (!caps.aux_support) {
      caps.min_input_signal = 12;
      caps.max_input_signal = 255;
    }
    dm->brightness[idx] = 255;
    char name[16];
    // The suffix is the primary node's index plus the panel slot: index 1 and slot 0 give
    // zeduve_bl1. Without a primary node the slot alone is used.
    snprintf(name, sizeof(name), "zeduve_bl%d", dm->ddev->primary ? dm->ddev->primary->index + idx : idx);
    backlight_properties props = {};
    props.max_brightness = 255;
    props.brightness = 255;
    props.type = kBacklightRaw;
    backlight_device* bd = backlight_device_register(name, dm->ddev->dev, dm, &zeduve_dm_backlight_ops, &props);
    if (IS_ERR_OR_NULL(bd)) {
      DRM_ERROR("DM: Backlight registration failed!\n");
    } else {
      dm->backlight_dev[idx] = bd;
      DRM_DEBUG_DRIVER("DM: Registered Backlight device: %s\n", name);
    }
  }
  if (dm->backlight_dev[idx]) {
    dm->backlight_link[idx] = link;
    dm->num_of_edps++;
  }
}

// The display manager's atomic private object over a copy of the current state.
bool init_atomic_obj(zeduve_display_manager* dm) {
  // Until the private object is initialised this function owns the state, and a failure to create
  // its context must free it here. From then on the object owns it and releases it through
  // dm_atomic_destroy_state.
  auto* state = static_cast<dm_atomic_state*>(kzalloc(sizeof(dm_atomic_state), GFP_KERNEL));
  if (!state) return false;
  state->context = dc_create_state(dm->dc);
  if (!state->context) {
    kfree(state);
    return false;
  }
  dc_resource_state_copy_construct_current(dm->dc, state->context);
  static constexpr drm_private_state_funcs kFuncs = {.atomic_duplicate_state = dm_atomic_duplicate_state,
                                                     .atomic_destroy_state = dm_atomic_destroy_state};
  drm_atomic_private_obj_init(dm->ddev, &dm->atomic_obj, &state->base, &kFuncs);
  // Tells zeduve_dm_fini that there is an object to finish. Without it, the error path would
  // finish one that was never initialised when setup stops earlier.
  dm->atomic_obj_initialized = true;
  return true;
}

int init_mode_config(zeduve_display_manager* dm) {
  zeduve_device* adev = dm->adev;
  drm_mode_config& mc = dm->ddev->mode_config;
  // Static because mode_config keeps a pointer to it long after this function has returned.
  static constexpr drm_mode_config_helper_funcs kHelpers = {.atomic_commit_tail = zeduve_dm_atomic_commit_tail};
  mc.funcs = &zeduve_dm_mode_funcs;
  mc.helper_private = &kHelpers;
  mc.max_width = 16384;
  mc.max_height = 16384;
  mc.preferred_depth = 24;
  mc.prefer_shadow = 1;
  mc.async_page_flip = true;
  mc.fb_base = adev->gmc.aper_base;
  // Both flags go up before the steps below that can fail. The error path of zeduve_dm_init clears
  // them again.
  adev->mode_info.mode_config_initialized = true;
  adev->mode_config_initialized = true;

  int r = zeduve_display_modeset_create_props(adev);
  if (r) return r;
  if (!init_atomic_obj(dm)) return -ENOMEM;

  if (zeduve_dm_audio) {
    zeduve_audio_info& audio = adev->mode_info.audio;
    const resource_pool* pool = dm->dc->res_pool;
    // Without a resource pool the count is 0, and audio is still marked enabled, with no pins.
    const u32 n = pool ? pool->audio_count : 0;
    audio.enabled = true;
    audio.num_pins = 0;
    // Each pin reads the pool's endpoint of its index: both tables bound it.
    for (u32 i = 0; i < n && i < MAX_AUDIOS && i < static_cast<u32>(ZEDUVE_MAX_AFMT_BLOCKS); ++i) {
      // A pin starts disconnected, with -1 for channels, rate and sample size. Its id is the
      // endpoint's instance number, or the pin's own index where the pool has no endpoint.
      zeduve_audio_pin& pin = audio.pin[i];
      pin = zeduve_audio_pin{.channels = -1, .rate = -1, .bits_per_sample = -1, .status_bits = 0,
                             .category_code = 0, .offset = 0, .connected = false,
                             .id = pool->audios[i] ? pool->audios[i]->inst : i};
      audio.num_pins++;
    }
    // The port layer has no audio partner to bind; the component counts as added.
    dm->audio_registered = true;
  }
  return 0;
}

// Creates the encoder and connector of one link and runs its first detection.
int init_link_outputs(zeduve_display_manager* dm, u32 i) {
  // Both objects are allocated before either is initialised, so one check covers both; kfree
  // accepts the null one. After successful initialisation they stay with the DRM device, and later
  // failures go through zeduve_dm_destroy_drm_device.
  auto* aconnector = static_cast<zeduve_dm_connector*>(kzalloc(sizeof(zeduve_dm_connector), GFP_KERNEL));
  auto* aencoder = static_cast<zeduve_encoder*>(kzalloc(sizeof(zeduve_encoder), GFP_KERNEL));
  if (!aconnector || !aencoder) {
    kfree(aencoder);
    kfree(aconnector);
    return -ENOMEM;
  }
  if (zeduve_dm_encoder_init(dm->ddev, aencoder, i)) {
    DRM_ERROR("KMS: Failed to initialize encoder\n");
    kfree(aencoder);
    kfree(aconnector);
    return -EINVAL;
  }
  if (zeduve_dm_connector_init(dm, aconnector, i, aencoder)) {
    DRM_ERROR("KMS: Failed to initialize connector\n");
    // The encoder is already on the device's list: take it off before freeing.
    drm_encoder_cleanup(&aencoder->base);
    kfree(aencoder);
    kfree(aconnector);
    return -EINVAL;
  }

  dc_link* link = dm->dc->links[i];
  dc_connection_type new_connection_type = dc_connection_none;
  // A failed probe is only logged. The type starts as dc_connection_none, so a connector the user
  // forces on can still take the emulated branch below.
  if (!dc_link_detect_sink(link, &new_connection_type)) DRM_ERROR("KMS: Failed to detect connector\n");

  // A forced connector with nothing attached gets an emulated sink. Otherwise real detection runs,
  // and only its success updates the connector and looks at backlight, extended caps and PSR.
  if (aconnector->base.force && new_connection_type == dc_connection_none) {
    emulated_link_detect(link);
    zeduve_dm_update_connector_after_detect(aconnector);
  } else if (dc_link_detect(link, DETECT_REASON_BOOT)) {
    zeduve_dm_update_connector_after_detect(aconnector);
    register_backlight_device(dm, link);
    if (dm->num_of_edps) update_connector_ext_caps(aconnector);
    if (zeduve_dc_feature_mask & DC_PSR_MASK) (void)zeduve_dm_set_psr_caps(link);
    // A panel that refreshes itself needs its vblanks kept a little longer.
    if (link->psr_settings.psr_feature_enabled) dm->ddev->vblank_disable_immediate = false;
  }
  // An empty connector is a normal result, so only allocation or initialisation failures are
  // reported to the caller.
  return 0;
}

bool outbox_chip(u32 asic_type) {
  return asic_type == CHIP_VAZEZI || asic_type == CHIP_ROROZE_ZARUZOR || asic_type == CHIP_DARA_ZUDIVEVO ||
         asic_type == CHIP_VEZUDO_DURO;
}

// Builds in order of dependency: mode configuration, planes, CRTCs, link outputs, then the
// interrupt handlers that refer to them. It undoes nothing on failure, because the error path of
// zeduve_dm_init destroys whatever exists by then.
int initialize_drm_device(zeduve_device* adev) {
  zeduve_display_manager* dm = &adev->dm;
  zeduve_mode_info* mode_info = &adev->mode_info;
  dc* dc = dm->dc;
  const u32 streams = dc->caps.max_streams;
  const u32 link_cnt = dc->caps.max_links;

  dm->display_indexes_num = static_cast<u16>(streams);
  // Replaces the per-chip CRTC count from dm_early_init with the stream count the Display Core
  // reports.
  adev->mode_info.num_crtc = static_cast<int>(streams);
  if (init_mode_config(dm)) {
    DRM_ERROR("DM: Failed to initialize mode config\n");
    return -EINVAL;
  }

  // Each stream gets one primary plane, so this must come before the loop that creates them.
  if (streams > kMaxPrimaryPlanes) {
    DRM_ERROR("DM: Plane nums out of 6 planes\n");
    return -EINVAL;
  }
  // Runs from the highest index down: four streams give planes 3, 2, 1, 0. Each uses the
  // capability entry of its own index.
  for (int i = static_cast<int>(streams) - 1; i >= 0; --i) {
    if (initialize_plane(dm, mode_info, i, DRM_PLANE_TYPE_PRIMARY, &dc->caps.planes[i])) {
      DRM_ERROR("KMS: Failed to initialize primary plane\n");
      return -EINVAL;
    }
  }

  const u32 planes = dc->caps.max_planes < MAX_PLANES ? dc->caps.max_planes : MAX_PLANES;
  for (u32 i = 0; i < planes; ++i) {
    const dc_plane_cap* cap = &dc->caps.planes[i];
    // An overlay has to be a universal plane that blends with the planes above and below it and
    // scans out ARGB8888. The first entry that qualifies is used, and finding none is no error.
    if (cap->type != DC_PLANE_TYPE_DCN_UNIVERSAL) continue;
    if (!cap->blends_with_above || !cap->blends_with_below) continue;
    if (!cap->pixel_format_support.argb8888) continue;
    // Overlay indexes follow the primary ones: with four streams, capability entry 0 becomes plane
    // 4.
    if (initialize_plane(dm, nullptr, static_cast<int>(streams + i), DRM_PLANE_TYPE_OVERLAY, cap)) {
      DRM_ERROR("KMS: Failed to initialize overlay plane\n");
      return -EINVAL;
    }
    break;   // one overlay plane at most
  }

  // CRTC i takes primary plane i from mode_info, so the primary planes must already be there.
  for (u32 i = 0; i < streams; ++i) {
    if (zeduve_dm_crtc_init(dm, mode_info->planes[i], i)) {
      DRM_ERROR("KMS: Failed to initialize crtc\n");
      return -EINVAL;
    }
  }

  if (outbox_chip(adev->asic_type)) {
    if (dm_register_outbox_irq_handlers(adev)) {
      DRM_ERROR("Failed to add outbox irq id!\n");
      DRM_ERROR("DM: Failed to initialize IRQ\n");
      return -EINVAL;
    }
  } else {
    DRM_DEBUG_KMS("Unsupported ASIC type for outbox: 0x%X\n", adev->asic_type);
  }

  if (link_cnt > kMaxDisplayIndexes) {
    DRM_ERROR("KMS: Cannot support more than %d display indexes\n", kMaxDisplayIndexes);
    return -EINVAL;
  }
  // The link table is what exists; a count above it finds no link to drive.
  const u32 links = link_cnt < dc->link_count ? link_cnt : dc->link_count;
  // The loop uses the smaller of the two counts: with max_links 4 and link_count 3, links 0 to 2
  // get outputs. The first failure ends the whole setup.
  for (u32 i = 0; i < links; ++i) {
    const int r = init_link_outputs(dm, i);
    if (r) return r;
  }

  // Only the result of the lookup matters here: it rejects a chip without a table row. The counts
  // themselves are not used.
  dm_display_counts counts;
  if (dm_display_counts_for_chip(adev->asic_type, &counts)) {
    DRM_ERROR("Unsupported ASIC type: 0x%X\n", adev->asic_type);
    return -EINVAL;
  }
  if (dm_register_irq_handlers(adev)) {
    DRM_ERROR("DM: Failed to initialize IRQ\n");
    return -EINVAL;
  }
  register_hpd_handlers(adev);
  return 0;
}

}  // namespace

// Returns 0 and fills *out on a match. For an unknown chip it returns -EINVAL and leaves *out as
// it was, so callers must check before reading it.
int dm_display_counts_for_chip(u32 asic_type, dm_display_counts* out) {
  for (const chip_counts& c : kChipCounts) {
    if (c.chip != asic_type) continue;
    *out = c.counts;
    return 0;
  }
  return -EINVAL;
}

// All five values must be equal; the same board with another revision does not match.
bool dm_should_disable_stutter(u16 vendor, u16 device, u16 subsystem_vendor, u16 subsystem_device, u8 revision) {
  for (const stutter_quirk* q = kStutterQuirks; q->chip_vendor; ++q) {
    if (q->chip_vendor == vendor && q->chip_device == device && q->subsys_vendor == subsystem_vendor &&
        q->subsys_device == subsystem_device && q->revision == revision)
      return true;
  }
  return false;
}

// Turns the memory controller's ranges into the Display Core's address setup. Shifting right and
// back left rounds each bound down to its unit: 256 KB for the system aperture, 16 MB for AGP and
// 4 KB for the GART page table.
void mmhub_read_system_context(zeduve_device* adev, dc_phy_addr_space_config* pa_config) {
  const zeduve_gmc& gmc = adev->gmc;
  const u64 pt_base = adev->gart.bo ? zeduve_gmc_pd_addr(adev->gart.bo) : 0;

  // The lower of the two starts opens the aperture. A start of 0x1234567 becomes unit 0x48, which
  // is address 0x1200000.
  const u64 low = (gmc.fb_start < gmc.agp_start ? gmc.fb_start : gmc.agp_start) >> 18;
  u64 high;
  if (adev->apu_flags & ZEDUVE_APU_IS_DADED2) {
    // The last unit of the frame buffer is reached through the aperture too.
    const u64 fb = (gmc.fb_end >> 18) + 1;
    const u64 agp = gmc.agp_end >> 18;
    high = fb > agp ? fb : agp;
  } else {
    // The end is the start of the last unit: 0x3FFFFFFF gives unit 0xFFF and address 0x3FFC0000.
    // On the DADED2 branch the same frame buffer end gives unit 0x1000 and address 0x40000000.
    high = (gmc.fb_end > gmc.agp_end ? gmc.fb_end : gmc.agp_end) >> 18;
  }
  const u64 agp_bot = gmc.agp_start >> 24;
  const u64 agp_top = gmc.agp_end >> 24;
  // Splits the address into bits 44 to 47 and bits 12 to 43, which are joined again below.
  // 0xF00012345678 becomes 0xF and 0x00012345, then 0xF00012345000; bits above 47 are dropped.
  const u64 start_high = (gmc.gart_start >> 44) & 0xF, start_low = static_cast<u32>(gmc.gart_start >> 12);
  const u64 end_high = (gmc.gart_end >> 44) & 0xF, end_low = static_cast<u32>(gmc.gart_end >> 12);

  *pa_config = {};
  pa_config->system_aperture.start_addr = low << 18;
  pa_config->system_aperture.end_addr = high << 18;
  pa_config->system_aperture.agp_base = 0;
  pa_config->system_aperture.agp_bot = agp_bot << 24;
  pa_config->system_aperture.agp_top = agp_top << 24;
  pa_config->system_aperture.fb_base = gmc.fb_start;
  pa_config->system_aperture.fb_offset = adev->vm_manager.vram_base_offset;
  pa_config->system_aperture.fb_top = gmc.fb_end;
  pa_config->gart_config.page_table_start_addr = (start_high << 32 | start_low) << 12;
  pa_config->gart_config.page_table_end_addr = (end_high << 32 | end_low) << 12;
  pa_config->gart_config.page_table_base_addr = pt_base;
  pa_config->is_hvm_enabled = false;
}

int dm_early_init(zeduve_device* adev) {
  atom_context* ctx = adev->mode_info.atom_context;
  u16 size = 0, data = 0;
  u8 frev = 0, crev = 0;
  if (!ctx || !zeduve_atom_parse_data_header(ctx, kObjectHeaderTable, &size, &frev, &crev, &data)) {
    // A missing ATOM context and a missing object header are treated alike: the block is marked as
    // harvested and early init returns -ENOENT.
    adev->harvest_ip_mask |= ZEDUVE_HARVEST_IP_DMU_MASK;
    dev_info(adev->dev, "zeduve: No object header, skipping DM\n");
    return -ENOENT;
  }
  dm_display_counts c;
  if (dm_display_counts_for_chip(adev->asic_type, &c)) {
    DRM_ERROR("Unsupported ASIC type: 0x%X\n", adev->asic_type);
    return -EINVAL;
  }
  // These counts come from the chip table alone, as no Display Core exists yet.
  adev->mode_info.num_crtc = c.crtcs;
  adev->mode_info.num_hpd = c.hpds;
  adev->mode_info.num_dig = c.digs;
  zeduve_dm_set_irq_funcs(adev);
  // Display functions that were installed earlier are kept.
  if (!adev->mode_info.funcs) adev->mode_info.funcs = &dm_display_funcs;
  return 0;
}

int zeduve_dm_init(zeduve_device* adev) {
  zeduve_display_manager& dm = adev->dm;
  // Declared up here because C++ does not let goto error jump over an initialised local. Later
  // locals therefore live in inner scopes, such as r and pa_config.
  dc_init_data init = {};
  dm.adev = adev;
  dm.ddev = adev_to_drm(adev);
  mutex_init(&dm.dc_lock, "&adev->dm.dc_lock");
  mutex_init(&dm.audio_lock, "&adev->dm.audio_lock");

  // Even a failure here runs the full error path, so every helper it calls must accept a manager
  // whose part was never made.
  if (zeduve_dm_irq_init(adev)) {
    DRM_ERROR("zeduve: failed to initialize DM IRQ support.\n");
    goto error;
  }

  init.asic_id.chip_family = adev->family;
  init.asic_id.pci_revision_id = adev->pdev ? adev->pdev->revision : 0;
  init.asic_id.hw_internal_rev = adev->external_rev_id;
  init.asic_id.chip_id = adev->pdev ? adev->pdev->device : 0;
  init.asic_id.vram_width = adev->gmc.vram_bus_width;
  init.asic_id.vbios_base_address = adev->mode_info.atom_context ? adev->mode_info.atom_context->bios : adev->bios;
  init.driver = adev;

  // Must precede dc_create: the Display Core's register reads and writes go through the CGS handle
  // of its context.
  dm.cgs_device = zeduve_cgs_create_device(adev);
  if (!dm.cgs_device) {
    DRM_ERROR("zeduve: failed to create cgs device.\n");
    goto error;
  }
  init.cgs_device = dm.cgs_device;
  init.dce_environment = 0;   // production hardware
  fill_asic_flags(adev, &init);
  INIT_LIST_HEAD(&dm.da_list);

  dm.dc = dc_create(&init);
  if (dm.dc) {
    DRM_INFO("Display Core initialized with v%s!\n", DC_VER);
  } else {
    DRM_INFO("Display Core failed to initialize with v%s!\n", DC_VER);
    goto error;
  }
  apply_debug_options(adev, dm.dc);

  if (const int r = dm_dmub_hw_init(adev)) {
    DRM_ERROR("DMUB interface failed to initialize: status=%d\n", r);
    goto error;
  }
  dc_hardware_init(dm.dc);

  if (!create_hpd_rx_offload_wq(&dm)) {
    DRM_ERROR("zeduve: failed to create hpd rx offload workqueue.\n");
    goto error;
  }

  // The >= comparison depends on the order of the chip enumeration; a chip placed before
  // CHIP_ZOZEDEZ gets no system context.
  if ((adev->flags & ZEDUVE_IS_APU) && adev->asic_type >= CHIP_ZOZEDEZ) {
    dc_phy_addr_space_config pa_config;
    mmhub_read_system_context(adev, &pa_config);
    dc_setup_system_context(dm.dc, &pa_config);
  }

  // Not required for a display: a failure is logged and start-up goes on, and zeduve_dm_fini
  // checks the pointer. The vblank queue below is treated the same way.
  dm.zuvedaza_module = mod_zuvedaza_create(dm.dc);
  if (!dm.zuvedaza_module)
    DRM_ERROR("zeduve: failed to initialize zuvedaza_module.\n");
  else
    DRM_DEBUG_DRIVER("zeduve: zuvedaza_module init done %p.\n", static_cast<void*>(dm.zuvedaza_module));

  (void)dm_init_color_module();

  if (dm.dc->caps.max_links > 0) {
    dm.vblank_control_workqueue = alloc_ordered_workqueue("dm_vblank_control_workqueue", 0);
    if (!dm.vblank_control_workqueue) DRM_ERROR("zeduve: failed to initialize vblank_workqueue.\n");
  }

  if (dc_enable_dmub_notifications(dm.dc)) {
    // The completion, the reply buffer and the hot-plug queue must exist before the outbox and its
    // callbacks. dmub_aux_setconfig_callback copies a reply into dmub_notify and then completes
    // this, which wakes a waiting AUX transfer.
    init_completion(&dm.dmub_aux_transfer_done);
    dm.dmub_notify = static_cast<dmub_notification*>(kzalloc(sizeof(dmub_notification), GFP_KERNEL));
    if (!dm.dmub_notify) {
      DRM_INFO("zeduve: fail to allocate adev->dm.dmub_notify");
      goto error;
    }
    dm.delayed_hpd_wq = alloc_ordered_workqueue("zeduve_dm_hpd_wq", 0);
    if (!dm.delayed_hpd_wq) {
      DRM_ERROR("zeduve: failed to create hpd offload workqueue.\n");
      goto error;
    }
    zeduve_dm_outbox_init(adev);
    (void)register_dmub_notify_callback(adev, DMUB_NOTIFICATION_AUX_REPLY, dmub_aux_setconfig_callback, false);
    (void)register_dmub_notify_callback(adev, kDmubNotificationHpd, dmub_hpd_callback, true);
  }

  if (initialize_drm_device(adev)) {
    DRM_ERROR("zeduve: failed to initialize sw for display support.\n");
    goto error;
  }

  dm_create_mst_encoders(adev);

  adev_to_drm(adev)->mode_config.cursor_width = dm.dc->caps.max_cursor_size;
  adev_to_drm(adev)->mode_config.cursor_height = dm.dc->caps.max_cursor_size;

  // Needs the stream count that initialize_drm_device stored, so it cannot move above that call.
  if (drm_vblank_init(adev_to_drm(adev), dm.display_indexes_num)) {
    DRM_ERROR("zeduve: failed to initialize sw for display support.\n");
    goto error;
  }

  DRM_DEBUG_DRIVER("KMS initialized.\n");
  return 0;

error:
  // The objects made so far point at the Display Core's links, which
  // zeduve_dm_fini frees: they go first, so no connector, CRTC or plane
  // outlives the display manager that would serve it.
  zeduve_dm_destroy_drm_device(&dm);
  if (dm.ddev) dm.ddev->mode_config.funcs = nullptr;
  adev->mode_info.mode_config_initialized = false;
  adev->mode_config_initialized = false;
  // The interrupt handlers registered so far would reach a Display Core
  // that is about to be freed.
  zeduve_dm_irq_fini(adev);
  zeduve_dm_fini(adev);
  return -EINVAL;
}

// Serves both dm_hw_fini and the error path, so most parts are tested before release and their
// pointers cleared afterwards.
void zeduve_dm_fini(zeduve_device* adev) {
  zeduve_display_manager& dm = adev->dm;
  // Goes first because destroying a queue lets its pending work finish, and the Display Core is
  // still there for that work.
  if (dm.vblank_control_workqueue) {
    destroy_workqueue(dm.vblank_control_workqueue);
    dm.vblank_control_workqueue = nullptr;
  }
  if (dm.atomic_obj_initialized) {
    drm_atomic_private_obj_fini(&dm.atomic_obj);
    dm.atomic_obj_initialized = false;
  }
  // The service hangs off the Display Core's context, so it must go before dc_destroy.
  if (dm.dc && dm.dc->ctx && dm.dc->ctx->dmub_srv) dc_dmub_srv_destroy(&dm.dc->ctx->dmub_srv);
  kfree(dm.dmub_notify);
  dm.dmub_notify = nullptr;
  if (dm.delayed_hpd_wq) {
    destroy_workqueue(dm.delayed_hpd_wq);
    dm.delayed_hpd_wq = nullptr;
  }
  dm_dmub_bo_fini(adev);
  // The eDP panel's compression buffer goes with the display manager.
  zeduve_bo_free_kernel(&dm.compressor.bo, &dm.compressor.gpu_addr, &dm.compressor.cpu_addr);
  if (dm.dc) dc_destroy(&dm.dc);
  // The CGS device outlives the Display Core, whose register accesses go through it.
  if (dm.cgs_device) {
    zeduve_cgs_destroy_device(dm.cgs_device);
    dm.cgs_device = nullptr;
  }
  if (dm.zuvedaza_module) {
    mod_zuvedaza_destroy(dm.zuvedaza_module);
    dm.zuvedaza_module = nullptr;
  }
  destroy_hpd_rx_offload_wq(&dm);
}

int dm_hw_init(zeduve_device* adev) {
  // A failed initialisation was logged and undone; the device runs on without a display.
  if (!zeduve_dm_init(adev)) zeduve_dm_hpd_init(adev);
  return 0;
}

// Undoes hardware init from the outside in: hot-plug first, then the interrupt handlers, and last
// the Display Core they reach.
int dm_hw_fini(zeduve_device* adev) {
  zeduve_dm_hpd_fini(adev);
  zeduve_dm_irq_fini(adev);
  zeduve_dm_fini(adev);
  return 0;
}

int dm_late_init(zeduve_device* adev) {
  dc* dc = adev->dm.dc;
  // Without a Display Core (a failed hardware init) there is no panel to set up.
  if (!dc) return 0;

  u32 lut[16];
  // A straight line over the 16-bit range: entry 1 is 0x1111, entry 8 is 0x8888 and entry 15 is
  // 0xFFFF. The largest product, 0xFFFF * 15, still fits in 32 bits.
  for (u32 i = 0; i < 16; ++i) lut[i] = 0xFFFF * i / 15;
  dmcu_iram_parameters params = {};
  params.backlight_lut_array = lut;
  params.backlight_lut_array_size = 16;
  params.backlight_ramping_override = false;
  params.backlight_ramping_start = 0xCCCC;
  params.backlight_ramping_reduction = 0xCCCCCCCC;
  params.min_abm_backlight = 0x28F;   // 1 % of full scale

  dmcu* dmcu = dc->res_pool ? dc->res_pool->dmcu : nullptr;
  // The DMCU gets the tables if there is one, otherwise the DMUB does. With neither, the panel
  // setup is skipped and MST detection still runs.
  if (dmcu) {
    if (!dmcu_load_iram(dmcu, params)) return -EINVAL;
  } else if (dc->ctx && dc->ctx->dmub_srv) {
    // Counts eDP panels, not links: with DP on link 0 and eDP on links 1 and 2, the panels are
    // configured as 0 and 1.
    u32 edp = 0;
    for (u32 i = 0; i < dc->link_count && edp < static_cast<u32>(DM_MAX_EDPS); ++i) {
      if (!dc->links[i] || dc->links[i]->connector_signal != SIGNAL_TYPE_EDP) continue;
      if (!dmub_init_abm_config(dc->res_pool, params, edp)) return -EINVAL;
      ++edp;
    }
  }
  // MST detection decides the result of late init once the panel tables are loaded.
  return detect_mst_link_for_all_connectors(adev_to_drm(adev));
}

int dm_early_fini(zeduve_device* adev) {
  // Only the flags are cleared here. With audio switched off by zeduve_dm_audio, they were never
  // set by init_mode_config.
  zeduve_audio_info& audio = adev->mode_info.audio;
  if (zeduve_dm_audio && audio.enabled) {
    if (adev->dm.audio_registered) adev->dm.audio_registered = false;
    audio.enabled = false;
  }
  return 0;
}

namespace {
constexpr zeduve_ip_funcs dm_ip_funcs = {
    .name = "dm",
    .early_init = dm_early_init,
    .late_init = dm_late_init,
    .sw_init = dm_sw_init,
    .sw_fini = dm_sw_fini_slot,
    .early_fini = dm_early_fini,
    .hw_init = dm_hw_init,
    .hw_fini = dm_hw_fini,
    .suspend = dm_suspend,
    .resume = dm_resume,
    .is_idle = dm_is_idle,
    .wait_for_idle = dm_wait_for_idle,
    .check_soft_reset = dm_check_soft_reset,
    .soft_reset = dm_soft_reset,
    .set_clockgating_state = dm_set_clockgating_state,
    .set_powergating_state = dm_set_powergating_state,
};
}  // namespace

// Stops the build if the enumeration value of this block type ever moves.
static_assert(DOV_IP_BLOCK_TYPE_DCE == 5);
const zeduve_ip_block_version dm_ip_block = {DOV_IP_BLOCK_TYPE_DCE, 1, 0, 0, &dm_ip_funcs};

}  // namespace orv
