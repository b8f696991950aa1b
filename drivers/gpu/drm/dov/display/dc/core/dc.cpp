// The Display Core object (`dc`): creation with its context, video-BIOS
// parser, GPIO service, resource pool, clock manager, current state and
// links; destruction in the reverse order; first hardware initialisation,
// power states and resume.  Creation fails as a whole: whatever was built
// before a failing step is destroyed again and the caller gets NULL.
#include "drivers/gpu/drm/dov/display/dc/dc.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Connector object id of a virtual link.
constexpr u32 CONNECTOR_ID_VIRTUAL = 100;

// Publishes the context in dc->ctx only as the last step, once both allocations have succeeded. On
// failure it frees what it made itself and dc->ctx stays null, which is how dc_destruct knows
// there is no context to take down. dc_create calls it directly for virtual hardware, and
// dc_construct calls it for real hardware.
bool dc_construct_ctx(dc* dc, const dc_init_data* init_params) {
  auto* ctx = static_cast<dc_context*>(kzalloc(sizeof(dc_context), GFP_KERNEL));
  if (!ctx) {
    DRM_ERROR("%s: failed to create ctx\n", "dc_construct_ctx");
    return false;
  }
  // The back pointer lets code that is handed only a context reach the device, as
  // arm_pipe_vert_intr does.
  ctx->dc = dc;
  ctx->driver_context = init_params->driver;
  ctx->cgs_device = init_params->cgs_device;
  ctx->asic_id = init_params->asic_id;
  ctx->dce_environment = init_params->dce_environment;
  ctx->dc_sink_id_count = 0;
  ctx->dc_stream_id_count = 0;
  // The version derived here later selects the BIOS parser, the GPIO service and the resource
  // pool, so it has to be set before dc_construct goes on to build them.
  ctx->dce_version = resource_parse_asic_id(init_params->asic_id);

  ctx->perf_trace = static_cast<dc_perf_trace*>(kzalloc(sizeof(dc_perf_trace), GFP_KERNEL));
  if (!ctx->perf_trace) {
    kfree(ctx);
    WARN_ON_ONCE(true);
    DRM_ERROR("%s: failed to create ctx\n", "dc_construct_ctx");
    return false;
  }
  dc->ctx = ctx;
  return true;
}

// A virtual link at the end of the table.
bool create_virtual_link(dc* dc) {
  auto* link = static_cast<dc_link*>(kzalloc(sizeof(dc_link), GFP_KERNEL));
  if (!link) {
    DRM_DEBUG_DRIVER("%s():%d\n", "create_links", __LINE__);
    return false;
  }
  // The link enters the table before its encoder exists. If the encoder cannot be created, the
  // false return leads to dc_destruct, which finds the half-built link through the table and frees
  // it. The index is the slot, so both come from link_count before it is raised.
  link->link_index = dc->link_count;
  dc->links[dc->link_count] = link;
  dc->link_count++;

  link->ctx = dc->ctx;
  link->dc = dc;
  link->connector_signal = SIGNAL_TYPE_VIRTUAL;
  link->link_id = dal_graphics_object_id_init(CONNECTOR_ID_VIRTUAL, 1, OBJECT_TYPE_CONNECTOR);
  link->psr_settings.psr_version = DC_PSR_VERSION_UNSUPPORTED;
  // This points into the link object itself, so a byte copy of a link would still refer to the
  // capabilities of the first one.
  link->link_status.dpcd_caps = &link->dpcd_caps;

  // The encoder comes from the virtual encoders of the DCE blocks; without
  // them the link simply has none (nothing drives a virtual link's encoder).
  const dc_layer_funcs* layers = dc_layers();
  if (!layers->virtual_link_encoder_create) return true;
  link->link_enc = layers->virtual_link_encoder_create(dc->ctx, link->link_id);
  if (!link->link_enc) {
    DRM_DEBUG_DRIVER("%s():%d\n", "create_links", __LINE__);
    return false;
  }
  return true;
}

// Fills the table with the BIOS connectors first and the virtual links after them. Slots are
// handed out without gaps, so a connector number and a link index can differ: with four connectors
// of which number 1 yields no link, connectors 0, 2 and 3 take slots 0, 1 and 2, and the first
// virtual link takes slot 3.
bool create_links(dc* dc, u32 num_virtual_links) {
  dc_bios* bios = dc->ctx->dc_bios;
  dc->link_count = 0;
  const u32 connectors_num = bios->funcs->get_connectors_number(bios);
  DRM_DEBUG_KMS("BIOS object table - number of connectors: %d", static_cast<int>(connectors_num));

  // The count must be bounded before the capacity test below subtracts it from MAX_LINKS, because
  // an unsigned difference would wrap to a huge value for a larger count. Subtracting there,
  // instead of adding the two counts, also keeps a very large virtual request from overflowing the
  // sum.
  if (connectors_num > MAX_CONNECTORS_FROM_BIOS) {
    DRM_ERROR("DC: Number of connectors %d exceeds maximum of %d!\n", static_cast<int>(connectors_num),
              static_cast<int>(MAX_CONNECTORS_FROM_BIOS));
    return false;
  }
  // The table holds BIOS links and virtual links together.
  if (num_virtual_links > MAX_LINKS - connectors_num) {
    DRM_ERROR("DC: %d virtual links do not fit beside %d connectors (table of %d)\n",
              static_cast<int>(num_virtual_links), static_cast<int>(connectors_num), static_cast<int>(MAX_LINKS));
    return false;
  }

  DRM_DEBUG_KMS("DC: %s: connectors_num: physical:%d, virtual:%d\n", "create_links",
                static_cast<int>(connectors_num), static_cast<int>(num_virtual_links));

  const dc_layer_funcs* layers = dc_layers();
  for (u32 i = 0; i < connectors_num; ++i) {
    DRM_DEBUG_KMS("BIOS object table - printing link object info for connector number: %d, link_index: %d",
                  static_cast<int>(i), static_cast<int>(dc->link_count));
    // Without a link layer no physical connector gets a link, yet creation still succeeds and the
    // virtual links start at slot 0.
    if (!layers->link_create) {
      DRM_DEBUG_KMS("DC: no link layer; connector %d has no link\n", static_cast<int>(i));
      continue;
    }
    dc_link* link = layers->link_create(dc, dc->ctx, i, dc->link_count);
    // A connector for which the layer returns null is skipped, not treated as a failure, and
    // link_count stays put so the next connector reuses the slot.
    if (!link) continue;
    dc->links[dc->link_count] = link;
    link->dc = dc;
    dc->link_count++;
  }
  DRM_DEBUG_KMS("BIOS object table - end");

  for (u32 i = 0; i < num_virtual_links; ++i)
    if (!create_virtual_link(dc)) return false;

  // Counted after both loops so that the table is complete. A link counts once, even when it is
  // eDP and also flagged as internal.
  u32 internal = 0;
  for (u32 i = 0; i < dc->link_count; ++i)
    if (dc->links[i] && (dc->links[i]->connector_signal == SIGNAL_TYPE_EDP || dc->links[i]->is_internal_display))
      internal++;
  dc->caps.num_of_internal_disp = internal;
  return true;
}

// Destroys a link of the table; the link layer releases what it owns, and
// without it only the virtual links the core made itself can exist.
void destroy_link(dc_link** link) {
  const dc_layer_funcs* layers = dc_layers();
  if (layers->link_destroy) {
    layers->link_destroy(link);
    *link = nullptr;
    return;
  }
  dc_link* l = *link;
  if (l->link_enc && l->link_enc->funcs && l->link_enc->funcs->destroy) l->link_enc->funcs->destroy(&l->link_enc);
  dc_sink_release(l->local_sink);
  for (u32 i = 0; i < l->sink_count && i < MAX_SINKS_PER_LINK; ++i) dc_sink_release(l->remote_sinks[i]);
  kfree(l);
  *link = nullptr;
}

// Takes down a device in any stage of construction. It relies on dc_create having zeroed the
// object: a member that was never built is null and its step is skipped. The state, links, clock
// manager and pool go before the context, since they were created with it and may still use it
// while being destroyed. Pointers are cleared as they are released.
void dc_destruct(dc* dc) {
  if (dc->current_state) {
    dc_release_state(dc->current_state);
    dc->current_state = nullptr;
  }

  for (u32 i = 0; i < dc->link_count && i < MAX_LINKS; ++i)
    if (dc->links[i]) destroy_link(&dc->links[i]);
  dc->link_count = 0;

  if (dc->clk_mgr) {
    dc_destroy_clk_mgr(dc->clk_mgr);
    dc->clk_mgr = nullptr;
  }

  dc_destroy_resource_pool(dc);

  if (dc->ctx) {
    if (dc->ctx->gpio_service) dal_gpio_service_destroy(&dc->ctx->gpio_service);
    // Only a parser created by dc_construct is destroyed here. One passed in as vbios_override
    // leaves created_bios false and still belongs to the caller.
    if (dc->ctx->created_bios && dc->ctx->dc_bios) dal_bios_parser_destroy(&dc->ctx->dc_bios);
    kfree(dc->ctx->perf_trace);
    dc->ctx->perf_trace = nullptr;
    kfree(dc->ctx);
    dc->ctx = nullptr;
  }

  // These need no checks because kfree accepts a null pointer, which is what an early construction
  // failure leaves behind.
  kfree(dc->bw_vbios);
  dc->bw_vbios = nullptr;
  kfree(dc->bw_dceip);
  dc->bw_dceip = nullptr;
  kfree(dc->dcn_soc);
  dc->dcn_soc = nullptr;
  kfree(dc->dcn_ip);
  dc->dcn_ip = nullptr;
  kfree(dc->vm_helper);
  dc->vm_helper = nullptr;
}

// Returns false at the first failing step without undoing anything; dc_create then runs
// dc_destruct on the partial object. The order follows the dependencies: the context comes before
// the BIOS parser and GPIO service, the pool before the clock manager that takes its pp_smu and
// dccg, and the BIOS parser before the links, whose number it supplies.
bool dc_construct(dc* dc, const dc_init_data* init_params) {
  dc->config = init_params->flags;

  dc->vm_helper = static_cast<vm_helper*>(kzalloc(sizeof(vm_helper), GFP_KERNEL));
  if (!dc->vm_helper) {
    DRM_ERROR("%s: failed to create dc->vm_helper\n", "dc_construct");
    return false;
  }
  dc->bb_overrides = init_params->bb_overrides;

  dc->bw_dceip = static_cast<bw_calcs_dceip*>(kzalloc(sizeof(bw_calcs_dceip), GFP_KERNEL));
  if (!dc->bw_dceip) {
    DRM_ERROR("%s: failed to create dceip\n", "dc_construct");
    return false;
  }
  dc->bw_vbios = static_cast<bw_calcs_vbios*>(kzalloc(sizeof(bw_calcs_vbios), GFP_KERNEL));
  if (!dc->bw_vbios) {
    DRM_ERROR("%s: failed to create vbios\n", "dc_construct");
    return false;
  }
  dc->dcn_soc = static_cast<dcn_soc_bounding_box*>(kzalloc(sizeof(dcn_soc_bounding_box), GFP_KERNEL));
  if (!dc->dcn_soc) {
    DRM_ERROR("%s: failed to create dcn_soc\n", "dc_construct");
    return false;
  }
  dc->dcn_ip = static_cast<dcn_ip_params*>(kzalloc(sizeof(dcn_ip_params), GFP_KERNEL));
  if (!dc->dcn_ip) {
    DRM_ERROR("%s: failed to create dcn_ip\n", "dc_construct");
    return false;
  }

  if (!dc_construct_ctx(dc, init_params)) return false;
  dc_context* ctx = dc->ctx;

  if (init_params->vbios_override) {
    ctx->dc_bios = init_params->vbios_override;
  } else {
    bp_init_data bp_init = {.ctx = ctx, .bios = static_cast<const u8*>(init_params->asic_id.vbios_base_address)};
    ctx->dc_bios = dal_bios_parser_create(&bp_init, ctx->dce_version);
    if (!ctx->dc_bios) {
      WARN_ON_ONCE(true);
      DRM_ERROR("%s: failed to create the video BIOS parser\n", "dc_construct");
      return false;
    }
    ctx->created_bios = true;
  }

  dc->vendor_signature = init_params->vendor_signature;

  ctx->gpio_service = dal_gpio_service_create(ctx->dce_version, ctx->dce_environment, ctx);
  if (!ctx->gpio_service) {
    WARN_ON_ONCE(true);
    DRM_ERROR("%s: failed to create the GPIO service\n", "dc_construct");
    return false;
  }

  dc->res_pool = dc_create_resource_pool(dc, init_params, ctx->dce_version);
  if (!dc->res_pool) return false;

  // Zero means that nothing has set a limit by now, the pool included, so the default applies; a
  // value already chosen is kept.
  if (dc->caps.max_optimizable_video_width == 0)
    dc->caps.max_optimizable_video_width = DC_DEFAULT_MAX_OPTIMIZABLE_VIDEO_WIDTH;

  dc->clk_mgr = dc_clk_mgr_create(ctx, dc->res_pool->pp_smu, dc->res_pool->dccg);
  if (!dc->clk_mgr) return false;
  dc->clk_mgr->force_smu_not_present = init_params->force_smu_not_present;

  // A clock manager whose bandwidth parameters could not be allocated
  // (DCN 3.0 allocates its own) reads no clock table, as its clock start
  // does: the bounding box keeps the pool's defaults.
  if (dc->res_pool->funcs && dc->res_pool->funcs->update_bw_bounding_box && dc->clk_mgr->bw_params) {
    // Kernel code may use floating-point registers only inside such a section, so the begin and
    // end calls must stay paired around the update, with no return between them.
    dc_fpu_begin("dc_construct", __LINE__);
    dc->res_pool->funcs->update_bw_bounding_box(dc, dc->clk_mgr->bw_params);
    dc_fpu_end("dc_construct", __LINE__);
  }

  dc->current_state = dc_create_state(dc);
  if (!dc->current_state) {
    DRM_ERROR("%s: failed to create validate ctx\n", "dc_construct");
    return false;
  }
  dc_resource_state_construct(dc, dc->current_state);

  // A negative count is treated as none. Cast directly, -1 would become 4294967295, fail the
  // capacity check in create_links and make the whole creation fail.
  if (!create_links(dc, init_params->num_virtual_links < 0 ? 0u : static_cast<u32>(init_params->num_virtual_links)))
    return false;

  // This optional hook comes last because the links and the current state must both exist by then.
  if (dc_layers()->link_enc_cfg_init) dc_layers()->link_enc_cfg_init(dc, dc->current_state);
  return true;
}

// Capabilities that follow from the pool and the links.
void dc_finish_caps(dc* dc) {
  // The pool is null for virtual hardware, which also passes through here; stream and audio limits
  // then keep the zero from allocation, and max_links is zero too.
  const resource_pool* pool = dc->res_pool;
  if (pool) {
    // A stream needs both a pipe and a stream encoder, so the smaller count is the limit, and an
    // underlay pipe does not count as a full pipe. With 4 pipes, one of them underlay, and 6
    // encoders the limit is 3; without the underlay it is 4.
    u32 full_pipe_count = pool->pipe_count;
    if (pool->underlay_pipe_index != NO_UNDERLAY_PIPE && full_pipe_count > 0) full_pipe_count--;
    dc->caps.max_streams = full_pipe_count < pool->stream_enc_count ? full_pipe_count : pool->stream_enc_count;
    dc->caps.max_audios = pool->audio_count;
  }
  dc->caps.max_links = dc->link_count;
  dc->caps.linear_pitch_alignment = 64;
  dc->caps.internal_disp_caps_word = 0;
  if (pool && pool->dmcu) {
    const dmcu_version& v = pool->dmcu->dmcu_version;
    dc->versions.dmcu_version.fw_version_major = v.interface_version;
    dc->versions.dmcu_version.fw_version_minor = v.abm_version;
    dc->versions.dmcu_version.fw_version_revision = v.psr_version;
    dc->versions.dmcu_version.fw_version_build = v.build_version;
  }
}

// The DCE VBLANK set arms vertical interrupt 0 of the timing generator of
// the pipe with the source's index in the current state; false when that
// pipe has none.
bool arm_pipe_vert_intr(const dc_context* ctx, unsigned int pipe, u8 width) {
  // The timing generator is looked up in the current state at each call, so the result follows
  // whatever state is in place. The pipe number is checked before it indexes pipe_ctx.
  if (!ctx || !ctx->dc || !ctx->dc->current_state || pipe >= MAX_PIPES) return false;
  timing_generator* tg = ctx->dc->current_state->res_ctx.pipe_ctx[pipe].stream_res.tg;
  if (!tg || !tg->funcs || !tg->funcs->arm_vert_intr) return false;
  return tg->funcs->arm_vert_intr(tg, width);
}

}  // namespace

// Both construction paths share one cleanup: any failure runs dc_destruct on the zeroed, partly
// filled object, frees it and returns null.
dc* dc_create(const dc_init_data* init_params) {
  if (!init_params) return nullptr;
  // The type has to be written as struct dc here, because the variable being declared already
  // hides the plain name. The zeroed memory is what lets dc_destruct tell built members from
  // unbuilt ones.
  auto* dc = static_cast<struct dc*>(kzalloc(sizeof(struct dc), GFP_KERNEL));
  if (!dc) return nullptr;

  bool ok;
  if (init_params->dce_environment == DCE_ENV_VIRTUAL_HW) {
    // No display engine: a context and the version strings, nothing else.
    dc->caps.linear_pitch_alignment = 64;
    ok = dc_construct_ctx(dc, init_params);
  } else {
    ok = dc_construct(dc, init_params);
  }
  if (!ok) {
    dc_destruct(dc);
    kfree(dc);
    return nullptr;
  }

  // Has to follow construction, since it reads the finished pool and the final link count.
  dc_finish_caps(dc);
  // One plain function is registered; it finds its device through the context it is passed, so it
  // holds no pointer to this dc.
  dal_irq_service_set_arm_vert_intr(arm_pipe_vert_intr);
  dc->versions.dc_ver = DC_VER;
  dc->build_id = DC_BUILD_ID;
  DRM_DEBUG_KMS("Display Core initialized\n");
  return dc;
}

// Takes the address of the caller's pointer and clears it, so a second call through the same
// pointer does nothing.
void dc_destroy(dc** dc) {
  if (!dc || !*dc) return;
  dc_destruct(*dc);
  kfree(*dc);
  *dc = nullptr;
}

// Settles whether a panel is present on up to two eDP links before init_hw runs, so the sequencer
// can already rely on edp_sink_present.
void dc_hardware_init(dc* dc) {
  if (!dc) return;
  dc_link* edp_links[2] = {};
  u32 edp_num = 0;
  for (u32 i = 0; i < dc->link_count && edp_num < 2; ++i)
    if (dc->links[i] && dc->links[i]->connector_signal == SIGNAL_TYPE_EDP) edp_links[edp_num++] = dc->links[i];

  for (u32 i = 0; i < edp_num; ++i) {
    dc_link* link = edp_links[i];
    // The configuration flag overrides detection, and without a detection hook the panel counts as
    // absent.
    if (dc->config.edp_not_connected)
      link->edp_sink_present = false;
    else
      link->edp_sink_present = dc_layers()->link_detect_sink ? dc_layers()->link_detect_sink(link) : false;
  }

  if (dc->ctx && dc->ctx->dce_environment == DCE_ENV_VIRTUAL_HW) return;
  if (!dc->hwss.init_hw) {
    DRM_ERROR("DC: the hardware sequencer has no %s\n", "init_hw");
    return;
  }
  dc->hwss.init_hw(dc);
}

void dc_power_down_on_boot(dc* dc) {
  if (!dc || (dc->ctx && dc->ctx->dce_environment == DCE_ENV_VIRTUAL_HW)) return;
  if (dc->hwss.power_down_on_boot) dc->hwss.power_down_on_boot(dc);
}

void dc_hardware_release(dc* dc) {
  if (dc && dc->hwss.hardware_release) dc->hwss.hardware_release(dc);
}

// D0 rebuilds the state and brings the hardware up again. Every other power state empties the
// current state in place, so the pointer and outstanding references remain usable until D0 fills
// it again.
void dc_set_power_state(dc* dc, dc_acpi_cm_power_state power_state) {
  if (!dc || !dc->current_state) return;

  if (power_state == DC_ACPI_CM_POWER_STATE_D0) {
    // The low-power path below left the state zeroed, so it must be rebuilt before init_hw and the
    // other steps that may read it.
    dc_resource_state_construct(dc, dc->current_state);
    dc_z10_restore(dc);
    if (dc->ctx && dc->ctx->dmub_srv) dc_dmub_srv_wait_phy_init(dc->ctx->dmub_srv);
    if (dc->hwss.init_hw)
      dc->hwss.init_hw(dc);
    else
      DRM_ERROR("DC: the hardware sequencer has no %s\n", "init_hw");
    // Replays the system context from the copy kept by dc_setup_system_context. The valid flag is
    // false if none was ever set, and the step is then skipped.
    if (dc->hwss.init_sys_ctx && dc->vm_pa_config.valid) dc->hwss.init_sys_ctx(dc->hwseq, dc, &dc->vm_pa_config);
    return;
  }

  // Streams should have been removed before power-down; if some remain, this only warns and the
  // state is cleared all the same.
  WARN_ON_ONCE(dc->current_state->stream_count != 0);
  // The state object stays: whoever holds a reference keeps a valid,
  // empty state across the low-power period, with its mode library.
  dc_state* state = dc->current_state;
  // The mode library is embedded in the state that is about to be zeroed, so it is copied out
  // first. If the allocation fails, the function returns before touching the state, which then
  // keeps its old contents.
  auto* dml = static_cast<display_mode_lib*>(kmalloc(sizeof(display_mode_lib), GFP_KERNEL));
  if (!dml) {
    WARN_ON_ONCE(true);
    return;
  }
  memcpy(dml, &state->bw_ctx.dml, sizeof(*dml));
  // Must come before the memset, which would wipe the pointers the destruct step needs to release
  // what the state holds.
  dc_resource_state_destruct(state);
  // The count is carried across the memset because other holders will still drop their references;
  // left at zero, those releases would underflow.
  const refcount_t refcount = state->refcount;
  memset(state, 0, sizeof(*state));
  state->refcount = refcount;
  memcpy(&state->bw_ctx.dml, dml, sizeof(*dml));
  kfree(dml);
}

// Goes through the table in slot order, physical links before virtual ones, and does nothing when
// no link layer supplies the hook.
void dc_resume(dc* dc) {
  if (!dc) return;
  const dc_layer_funcs* layers = dc_layers();
  if (!layers->core_link_resume) return;
  for (u32 i = 0; i < dc->link_count; ++i)
    if (dc->links[i]) layers->core_link_resume(dc->links[i]);
}

// Only reports the debug flag, and false for a null device; it switches nothing on.
bool dc_enable_dmub_notifications(dc* dc) { return dc && dc->debug.enable_dmub_aux_for_legacy_ddc; }

void dc_disable_accelerated_mode(dc* dc) {
  if (dc && dc->ctx && dc->ctx->dc_bios) bios_set_scratch_acc_mode_change(dc->ctx->dc_bios, 0);
}

void vm_helper_init(vm_helper* vm_helper, unsigned int num_vmid) {
  if (!vm_helper) return;
  vm_helper->num_vmid = num_vmid;
  memset(vm_helper->hubp_vmid_usage, 0, sizeof(vm_helper->hubp_vmid_usage));
}

void vm_helper_mark_vmid_used(vm_helper*, unsigned int, u8) {}

u32 dc_get_vmid_use_vector(dc* dc) {
  u32 in_use = 0;
  if (!dc || !dc->vm_helper) return 0;
  // Merges both usage words of each entry into one bit mask. Words 0x1 and 0x2 in one entry and
  // 0x8 in another give 0xB.
  for (const vm_hubp_usage& u : dc->vm_helper->hubp_vmid_usage) in_use |= u.vmid_usage[0] | u.vmid_usage[1];
  return in_use;
}

void dc_setup_system_context(dc* dc, dc_phy_addr_space_config* pa_config) {
  if (!dc || !pa_config || !dc->hwss.init_sys_ctx) return;
  // The hardware is programmed first and the configuration saved afterwards for dc_set_power_state
  // to replay on D0. Without the hook the function returns early and nothing is saved.
  dc->hwss.init_sys_ctx(dc->hwseq, dc, pa_config);
  memcpy(&dc->vm_pa_config, pa_config, sizeof(dc->vm_pa_config));
  // Set after the copy, because the memcpy overwrites the whole structure, including this flag,
  // with the caller's value.
  dc->vm_pa_config.valid = true;
  dc_z10_save_init(dc);
}

void dc_setup_vm_context(dc* dc, dc_virtual_addr_space_config* va_config, int vmid) {
  if (dc && dc->hwss.init_vm_ctx) dc->hwss.init_vm_ctx(dc->hwseq, dc, va_config, vmid);
}

}  // namespace orv
