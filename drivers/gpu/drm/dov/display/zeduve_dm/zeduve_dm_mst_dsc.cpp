// The fair MST DSC bandwidth search of the display manager's atomic check.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_dsc.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// 63 of the 64 time slots of an MTP carry payload.
constexpr int kPayloadSlots = 63;

u32 min_slice_height_override(const dc* dc) {
  return dc ? static_cast<u32>(dc->debug.dsc_min_slice_height_override) : 0;
}

display_stream_compressor* first_dsc(const dc* dc) {
  return dc && dc->res_pool ? dc->res_pool->dscs[0] : nullptr;
}

int reserve(drm_atomic_state* state, const dm_dsc_fairness_params& p, int pbn, int divider) {
  return drm_dp_mst_atomic_find_vcpi_slots(state, p.port->mgr, p.port, pbn, divider);
}

bool mst_fits(drm_atomic_state* state) { return drm_dp_mst_atomic_check(state) == 0; }

// The bits per pixel dc_dsc_compute_config chooses for the bandwidth that
// `pbn` carries (PBN x 54 / 64 MB/s, less the 0.6 % margin).
int bpp_x16_from_pbn(const dm_dsc_fairness_params& p, int pbn) {
  const u64 kbps = static_cast<u64>(pbn) * 994 * 8 * 54 / 64;
  dc_dsc_config cfg = {};
  (void)dc_dsc_compute_config(first_dsc(p.dc), &p.sink->dsc_caps.dsc_dec_caps, min_slice_height_override(p.dc), 0,
                              static_cast<u32>(kbps), p.timing, &cfg);
  return static_cast<int>(cfg.bits_per_pixel);
}

// Step by step, the DSC stream with the least slack (the first on ties)
// takes a fair share of the free slots, or its whole slack when that is
// smaller; a step the MST check refuses is taken back.  A refused
// reservation ends the raising.
void increase_dsc_bpp(drm_atomic_state* state, const dm_dsc_fairness_params* params, dm_dsc_fairness_vars* vars,
                      int count, int divider) {
  bool done[DM_MST_DSC_MAX_STREAMS] = {};
  int slack[DM_MST_DSC_MAX_STREAMS] = {};
  int remaining = 0;
  for (int i = 0; i < count; ++i) {
    if (vars[i].dsc_enabled) {
      slack[i] = dm_kbps_to_peak_pbn(params[i].bw_range.max_kbps) - vars[i].pbn;
      ++remaining;
    } else {
      done[i] = true;
    }
  }
  while (remaining > 0) {
    int next = -1;
    for (int j = 0; j < count; ++j)
      if (!done[j] && (next < 0 || slack[j] < slack[next])) next = j;
    if (next < 0) break;

    int slots_used = 0;
    for (int k = 0; k < count; ++k) slots_used += (vars[k].pbn + divider - 1) / divider;
    const int fair_pbn_alloc = (kPayloadSlots - slots_used) / remaining * divider;

    const bool share = slack[next] > fair_pbn_alloc;
    const int step = share ? fair_pbn_alloc : slack[next];
    vars[next].pbn += step;
    if (reserve(state, params[next], vars[next].pbn, divider) < 0) return;
    if (mst_fits(state)) {
      vars[next].bpp_x16 = share ? bpp_x16_from_pbn(params[next], vars[next].pbn)
                                 : static_cast<int>(params[next].bw_range.max_target_bpp_x16);
    } else {
      vars[next].pbn -= step;
      if (reserve(state, params[next], vars[next].pbn, divider) < 0) return;
    }
    done[next] = true;
    --remaining;
  }
}

// Streams at their maximum compression that are free to choose try to run
// uncompressed, those that gain the most first (the first on ties); a try
// the MST check refuses goes back to maximum compression.  A refused
// reservation ends the tries.
void try_disable_dsc(drm_atomic_state* state, const dm_dsc_fairness_params* params, dm_dsc_fairness_vars* vars,
                     int count, int divider) {
  bool tried[DM_MST_DSC_MAX_STREAMS] = {};
  int kbps_increase[DM_MST_DSC_MAX_STREAMS] = {};
  int remaining = 0;
  for (int i = 0; i < count; ++i) {
    if (vars[i].dsc_enabled && vars[i].bpp_x16 == static_cast<int>(params[i].bw_range.max_target_bpp_x16) &&
        params[i].clock_force_enable == DSC_CLK_FORCE_DEFAULT) {
      kbps_increase[i] = static_cast<int>(params[i].bw_range.stream_kbps - params[i].bw_range.max_kbps);
      ++remaining;
    } else {
      tried[i] = true;
    }
  }
  while (remaining > 0) {
    int next = -1;
    for (int j = 0; j < count; ++j)
      if (!tried[j] && (next < 0 || kbps_increase[j] > kbps_increase[next])) next = j;
    if (next < 0) break;

    vars[next].pbn = dm_kbps_to_peak_pbn(params[next].bw_range.stream_kbps);
    if (reserve(state, params[next], vars[next].pbn, divider) < 0) return;
    if (mst_fits(state)) {
      vars[next].dsc_enabled = false;
      vars[next].bpp_x16 = 0;
    } else {
      vars[next].pbn = dm_kbps_to_peak_pbn(params[next].bw_range.max_kbps);
      if (reserve(state, params[next], vars[next].pbn, divider) < 0) return;
    }
    tried[next] = true;
    --remaining;
  }
}

zeduve_dm_connector* mst_connector_of(const dc_stream_state* stream) {
  auto* aconnector = static_cast<zeduve_dm_connector*>(stream->dm_stream_context);
  if (!aconnector || !aconnector->port || !aconnector->port->mgr || !aconnector->dc_sink) return nullptr;
  return aconnector;
}

// An MST stream whose sink can decompress.
bool may_compress(const dc_stream_state* stream) {
  if (!stream || stream->signal != SIGNAL_TYPE_DISPLAY_PORT_MST) return false;
  const zeduve_dm_connector* aconnector = mst_connector_of(stream);
  return aconnector && aconnector->dc_sink->dsc_caps.dsc_dec_caps.is_dsc_supported;
}

}  // namespace

void dm_set_dsc_configs_from_fairness(dm_dsc_fairness_params* params, const dm_dsc_fairness_vars* vars, int count) {
  for (int i = 0; i < count; ++i) {
    dm_dsc_fairness_params& p = params[i];
    memset(&p.timing->dsc_cfg, 0, sizeof(p.timing->dsc_cfg));
    if (vars[i].dsc_enabled &&
        dc_dsc_compute_config(first_dsc(p.dc), &p.sink->dsc_caps.dsc_dec_caps, min_slice_height_override(p.dc), 0, 0,
                              p.timing, &p.timing->dsc_cfg)) {
      p.timing->flags.DSC = 1;
      p.timing->dsc_cfg.bits_per_pixel = p.bpp_overwrite ? p.bpp_overwrite : static_cast<u32>(vars[i].bpp_x16);
      if (p.num_slices_h) p.timing->dsc_cfg.num_slices_h = p.num_slices_h;
      if (p.num_slices_v) p.timing->dsc_cfg.num_slices_v = p.num_slices_v;
    } else {
      p.timing->flags.DSC = 0;
    }
  }
}

bool dm_compute_mst_dsc_for_link(drm_atomic_state* state, dc_state* dc_state, dc_link* dc_link,
                                 dm_dsc_fairness_vars* vars) {
  dm_dsc_fairness_params params[DM_MST_DSC_MAX_STREAMS] = {};
  const int divider = dm_mst_pbn_divider(dc_link);
  bool debugfs_overwrite = false;
  int count = 0;

  // 1. What each stream on the link can do.
  for (u32 i = 0; i < dc_state->stream_count && i < MAX_STREAMS; ++i) {
    dc_stream_state* stream = dc_state->streams[i];
    if (!stream || stream->link != dc_link) continue;
    zeduve_dm_connector* aconnector = mst_connector_of(stream);
    if (!aconnector) continue;
    if (count == DM_MST_DSC_MAX_STREAMS) return false;
    stream->timing.flags.DSC = 0;
    dm_dsc_fairness_params& p = params[count];
    p.timing = &stream->timing;
    p.sink = aconnector->dc_sink;
    p.port = aconnector->port;
    p.dc = stream->ctx ? stream->ctx->dc : nullptr;
    p.clock_force_enable = aconnector->dsc_settings.dsc_force_enable;
    p.num_slices_h = aconnector->dsc_settings.dsc_num_slices_h;
    p.num_slices_v = aconnector->dsc_settings.dsc_num_slices_v;
    p.bpp_overwrite = aconnector->dsc_settings.dsc_bits_per_pixel;
    p.compression_possible = p.sink->dsc_caps.dsc_dec_caps.is_dsc_supported;
    if (p.clock_force_enable == DSC_CLK_FORCE_ENABLE) debugfs_overwrite = true;
    dc_dsc_policy policy = {};
    dc_dsc_get_policy_for_timing(p.timing, 0, &policy);
    if (!dc_dsc_compute_bandwidth_range(first_dsc(p.dc), min_slice_height_override(p.dc), policy.min_target_bpp * 16,
                                        policy.max_target_bpp * 16, &p.sink->dsc_caps.dsc_dec_caps, p.timing,
                                        &p.bw_range))
      p.bw_range.stream_kbps = dc_bandwidth_in_kbps_from_timing(p.timing);
    vars[count].aconnector = aconnector;
    ++count;
  }

  // 2. Everything uncompressed.
  for (int i = 0; i < count; ++i) {
    vars[i].pbn = dm_kbps_to_peak_pbn(params[i].bw_range.stream_kbps);
    vars[i].dsc_enabled = false;
    vars[i].bpp_x16 = 0;
    if (reserve(state, params[i], vars[i].pbn, divider) < 0) return false;
  }
  if (mst_fits(state) && !debugfs_overwrite) {
    dm_set_dsc_configs_from_fairness(params, vars, count);
    return true;
  }

  // 3. Everything that may be compressed at its maximum compression.
  for (int i = 0; i < count; ++i) {
    if (params[i].compression_possible && params[i].clock_force_enable != DSC_CLK_FORCE_DISABLE) {
      vars[i].pbn = dm_kbps_to_peak_pbn(params[i].bw_range.min_kbps);
      vars[i].dsc_enabled = true;
      vars[i].bpp_x16 = static_cast<int>(params[i].bw_range.min_target_bpp_x16);
    } else {
      vars[i].pbn = dm_kbps_to_peak_pbn(params[i].bw_range.stream_kbps);
      vars[i].dsc_enabled = false;
      vars[i].bpp_x16 = 0;
    }
    if (reserve(state, params[i], vars[i].pbn, divider) < 0) return false;
  }
  if (!mst_fits(state)) return false;

  // 4. and 5. Share out what is left, then uncompress where it fits.  A
  // link without a known slot size cannot be shared out: its streams stay
  // at maximum compression.
  if (divider > 0) {
    increase_dsc_bpp(state, params, vars, count, divider);
    try_disable_dsc(state, params, vars, count, divider);
  }

  // 6.
  dm_set_dsc_configs_from_fairness(params, vars, count);
  return true;
}

bool dm_compute_mst_dsc_for_state(drm_atomic_state* state, dc_state* dc_state, dm_dsc_fairness_vars* vars) {
  bool computed[MAX_STREAMS] = {};
  int link_vars_start = 0;
  const u32 stream_count = dc_state->stream_count < MAX_STREAMS ? dc_state->stream_count : MAX_STREAMS;

  for (u32 i = 0; i < stream_count; ++i) {
    dc_stream_state* stream = dc_state->streams[i];
    if (computed[i] || !may_compress(stream)) continue;

    // Every stream of the link the search may compress gives its DSC back
    // first: one that ends uncompressed must not keep a block.
    for (u32 j = i; j < stream_count; ++j) {
      dc_stream_state* s = dc_state->streams[j];
      if (!s || s->link != stream->link || !may_compress(s)) continue;
      dc* dc = s->ctx ? s->ctx->dc : nullptr;
      if (!dc || !dc->res_pool || !dc->res_pool->funcs || !dc->res_pool->funcs->remove_stream_from_ctx) return false;
      if (dc->res_pool->funcs->remove_stream_from_ctx(dc, dc_state, s) != DC_OK) return false;
    }

    // Each link's streams take the entries after the previous links'.
    int on_link = 0;
    for (u32 j = 0; j < stream_count; ++j)
      if (dc_state->streams[j] && dc_state->streams[j]->link == stream->link && mst_connector_of(dc_state->streams[j]))
        ++on_link;
    if (link_vars_start + on_link > DM_MST_DSC_MAX_STREAMS) return false;

    // The manager's lock is not held around the link's search: the MST
    // check it runs takes that lock itself, and the transaction's MST state
    // is the transaction's own.
    if (!dm_compute_mst_dsc_for_link(state, dc_state, stream->link, vars + link_vars_start)) return false;

    for (u32 j = 0; j < stream_count; ++j)
      if (dc_state->streams[j] && dc_state->streams[j]->link == stream->link) computed[j] = true;
    link_vars_start += on_link;
  }

  for (u32 i = 0; i < stream_count; ++i) {
    dc_stream_state* stream = dc_state->streams[i];
    if (!stream || !stream->timing.flags.DSC) continue;
    dc* dc = stream->ctx ? stream->ctx->dc : nullptr;
    if (dc_add_dsc_to_stream_resource(dc, dc_state, stream) != DC_OK) return false;
  }
  return true;
}

}  // namespace orv
