// The mode library inside bandwidth validation: a full validation (voltage
// level, watermark sets, clocks and every pipe's register images) against
// the fast one (voltage level and splits only), for 1 and 4 streams of
// 1080p60 and 2160p60 with a full-screen 32-bit plane each, on the DCN 2.0,
// 2.1, 3.0 and 3.1 pools' bandwidth slots with the chips' own records: the
// Ziza 10 SoC and IP records for DCN 2.0, the built-in DCN 2.1 bounding
// box, and the DCN 3.0 and 3.1 built-in boxes updated by the pools' own
// update from a four-row clock table (the Roroze board's SMU levels for
// DCN 3.0, an APU's fabric states for DCN 3.1); watermark rows at the
// bounding box's latencies.  Every validation starts from a new state
// holding a copy of the pool's mode library, as an atomic check's does.
// The fast ("host") and full ("driver") columns are the best of 40 rounds
// of 16 validations each, taken in turn.
//
// Goals: a full validation within 3x the fast one, and 4 streams within
// 4.5x one stream (no worse than linear), on every generation.  Each line
//   ratio <gen> <size> <n>x full/fast | driver <full> | host <fast> | r
// compares the full validation (the "driver" column) with the fast one;
//   ratio <gen> <size> full 4/1 | driver <4 streams> | host <1 stream> | r
// shows the growth (and "fast 4/1" the fast validation's).
// ORV_BENCH_DML_ONLY=<gen>[,<size>] (e.g. "DCN3.0,2160p") runs one
// generation (and size) alone, for a profiler.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource_bw.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "sim/machine.h"
#include "bench/bench_time.h"

namespace {

using namespace orv;

using bench::now_s;

// Unscaled planes take one tap.
bool taps(dpp*, scaler_data* d, const scaling_taps*) {
  d->taps.h_taps = d->taps.v_taps = d->taps.h_taps_c = d->taps.v_taps_c = 1;
  return true;
}
bool dsc_ok(display_stream_compressor*, const dsc_config*) { return true; }

enum class Gen { dcn20, dcn21, dcn30, dcn31 };
const char* gen_name(Gen g) {
  switch (g) {
    case Gen::dcn20: return "DCN2.0";
    case Gen::dcn21: return "DCN2.1";
    case Gen::dcn30: return "DCN3.0";
    default: return "DCN3.1";
  }
}

struct Stream {
  dc_stream_state s{};
  dc_link link{};
};

// One pool of the generation: six pipes (four on DCN 2.1 and 3.1) whose
// blocks are plain objects, the pool's bandwidth slots and a clock manager
// with watermark rows.
struct Rig {
  Gen gen;
  std::unique_ptr<dc> core = std::make_unique<dc>();
  dc_context ctx{};
  resource_pool pool{};
  resource_caps caps{};
  resource_funcs funcs{};
  dpp_funcs dppf{};
  dsc_funcs dscf{};
  dpp dpps[6]{};
  hubp hubps[6]{};
  timing_generator tgs[6]{};
  output_pixel_processor opps[6]{};
  display_stream_compressor dscs[6]{};
  dcn20_hubbub hub{};
  clk_mgr clk{};
  clk_bw_params bw{};
  std::unique_ptr<dc_state> current = std::make_unique<dc_state>();
  std::vector<std::unique_ptr<Stream>> streams;
  std::vector<std::unique_ptr<dc_plane_state>> planes;

  explicit Rig(Gen g) : gen(g) {
    ctx.dc = core.get();
    core->ctx = &ctx;
    dppf.dpp_get_optimal_number_of_taps = taps;
    dscf.dsc_validate_stream = dsc_ok;
    const int pipes = g == Gen::dcn21 || g == Gen::dcn31 ? 4 : 6;
    for (int i = 0; i < 6; ++i) {
      dpps[i].inst = i;
      dpps[i].funcs = &dppf;
      hubps[i].inst = i;
      tgs[i].inst = i;
      dscs[i].inst = i;
      dscs[i].funcs = &dscf;
      pool.dpps[i] = &dpps[i];
      pool.hubps[i] = &hubps[i];
      pool.timing_generators[i] = &tgs[i];
      pool.opps[i] = &opps[i];
      pool.dscs[i] = &dscs[i];
    }
    caps.num_timing_generator = pipes;
    caps.num_opp = pipes;
    caps.num_dsc = pipes;
    caps.num_dwb = 1;
    pool.res_cap = &caps;
    pool.pipe_count = static_cast<u32>(pipes);
    pool.timing_generator_count = static_cast<u32>(pipes);
    pool.ref_clocks.dchub_ref_clock_inKhz = 100000;
    funcs.populate_dml_writeback_from_context = dcn20_populate_dml_writeback_slot;
    funcs.set_mcif_arb_params = dcn20_set_mcif_arb_params_slot;
    pool.funcs = &funcs;
    core->res_pool = &pool;
    core->current_state = current.get();
    core->clk_mgr = &clk;
    clk.bw_params = &bw;
    clk.dentist_vco_freq_khz = 3600000;
    switch (g) {
      case Gen::dcn20:
        ctx.dce_version = DCN_VERSION_2_0;
        funcs.validate_bandwidth = dcn20_validate_bandwidth;
        funcs.populate_dml_pipes = dcn20_populate_dml_pipes_slot;
        dml_init_instance(&core->dml, &dcn20_soc_ziza10, &dcn20_ip_ziza10, DML_PROJECT_DCN20_V2);
        break;
      case Gen::dcn21:
        ctx.dce_version = DCN_VERSION_2_1;
        funcs.validate_bandwidth = dcn21_validate_bandwidth;
        funcs.populate_dml_pipes = dcn21_populate_dml_pipes_slot;
        pool.hubbub = &hub.hb.base;
        latency_rows(dcn21_soc);
        dml_init_instance(&core->dml, &dcn21_soc, &dcn21_ip, DML_PROJECT_DCN21);
        break;
      case Gen::dcn30:
        ctx.dce_version = DCN_VERSION_3_0;
        funcs.validate_bandwidth = dcn30_validate_bandwidth;
        funcs.calculate_wm_and_dlg = dcn30_calculate_wm_and_dlg;
        funcs.update_soc_for_wm_a = dcn30_update_soc_for_wm_a;
        funcs.populate_dml_pipes = dcn30_populate_dml_pipes_slot;
        funcs.populate_dml_writeback_from_context = dcn30_populate_dml_writeback_slot;
        funcs.set_mcif_arb_params = dcn30_set_mcif_arb_params_slot;
        caps.num_mpc_3dlut = 3;
        dcn30_reset_bw_records();
        // The clock levels the Roroze board's SMU reports: memory clock
        // 100 - 1000 MHz, DCFCLK up to 1200, display clocks 1200, PHY 810.
        // 16 memory channels of 2 bytes, as its video BIOS reports.
        smu_levels({100, 500, 875, 1000}, {400, 1200, 1200, 1200}, 1200, 810);
        dcn3_0_soc.num_chans = 16;
        dcn3_0_soc.dram_channel_width_bytes = 2;
        update_bounding_box(dcn30_update_bw_bounding_box);
        latency_rows(dcn3_0_soc);
        break;
      case Gen::dcn31:
        ctx.dce_version = DCN_VERSION_3_1;
        funcs.validate_bandwidth = dcn31_validate_bandwidth;
        funcs.calculate_wm_and_dlg = dcn31_calculate_wm_and_dlg;
        funcs.update_soc_for_wm_a = dcn31_update_soc_for_wm_a;
        funcs.populate_dml_pipes = dcn31_populate_dml_pipes_slot;
        funcs.populate_dml_writeback_from_context = dcn30_populate_dml_writeback_slot;
        funcs.set_mcif_arb_params = dcn30_set_mcif_arb_params_slot;
        dcn31_reset_bw_records();
        // An APU's fabric states: memory and fabric clocks with the DCFCLK
        // at each state's voltage, two memory channels.
        smu_levels({400, 800, 1066, 1600}, {400, 600, 800, 1200}, 1200, 810);
        bw.num_channels = 2;
        update_bounding_box(dcn31_update_bw_bounding_box);
        latency_rows(dcn3_1_soc);
        break;
    }
  }

  // The SMU's clock table of four rows.
  void smu_levels(std::initializer_list<u32> memclk, std::initializer_list<u32> dcfclk, u32 dispclk, u32 phyclk) {
    bw.clk_table.num_entries = 4;
    u32 i = 0;
    for (u32 m : memclk) {
      clk_limit_table_entry& e = bw.clk_table.entries[i];
      e.memclk_mhz = m;
      e.fclk_mhz = m;
      e.socclk_mhz = 400 + 200 * i;
      e.dcfclk_mhz = dcfclk.begin()[i];
      e.dispclk_mhz = e.dppclk_mhz = dispclk;
      e.phyclk_mhz = phyclk;
      e.wck_ratio = 1;
      ++i;
    }
  }
  // The pool's update of the bounding box from that table, which installs
  // the mode library.
  void update_bounding_box(void (*update)(dc*, clk_bw_params*)) {
    dc_fpu_begin("bench", 0);
    update(core.get(), &bw);
    dc_fpu_end("bench", 0);
  }

  // Watermark rows at the bounding box's own latencies.
  void latency_rows(const dml_soc_bounding_box& bb) {
    if (gen == Gen::dcn30) {
      for (u32 i = 0; i < 4; ++i) {
        dcn3_wm_range_entry& e = bw.dcn3_wm_table[i];
        e.valid = true;
        e.pstate_latency_us = bb.dram_clock_change_latency_us;
        e.sr_exit_time_us = bb.sr_exit_time_us;
        e.sr_enter_plus_exit_time_us = bb.sr_enter_plus_exit_time_us;
        bw.dummy_pstate_table[i] = {static_cast<u32>(4000 + 4000 * i), bb.dram_clock_change_latency_us};
      }
    } else {
      for (u32 i = 0; i < 4; ++i)
        bw.wm_table[i] = {i, WM_TYPE_PSTATE_CHG, bb.dram_clock_change_latency_us, bb.sr_exit_time_us,
                          bb.sr_enter_plus_exit_time_us, true};
    }
  }

  dc_stream_state* stream(u32 h, u32 v, u32 htotal, u32 vtotal, u32 pix_100hz) {
    auto st = std::make_unique<Stream>();
    dc_stream_state* s = &st->s;
    s->link = &st->link;
    s->ctx = &ctx;
    dc_crtc_timing& t = s->timing;
    t.h_addressable = h;
    t.v_addressable = v;
    t.h_total = htotal;
    t.v_total = vtotal;
    t.h_front_porch = 88;
    t.h_sync_width = 44;
    t.v_front_porch = 4;
    t.v_sync_width = 5;
    t.pix_clk_100hz = pix_100hz;
    t.display_color_depth = COLOR_DEPTH_888;
    t.pixel_encoding = PIXEL_ENCODING_RGB;
    s->src = {0, 0, static_cast<int>(h), static_cast<int>(v)};
    s->dst = s->src;
    s->signal = SIGNAL_TYPE_DISPLAY_PORT;
    s->phy_pix_clk = pix_100hz / 10;
    streams.push_back(std::move(st));
    return s;
  }

  dc_plane_state* plane(u32 w, u32 h) {
    auto p = std::make_unique<dc_plane_state>();
    p->format = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    p->src_rect = {0, 0, static_cast<int>(w), static_cast<int>(h)};
    p->dst_rect = p->src_rect;
    p->clip_rect = p->src_rect;
    p->plane_size.surface_size = p->src_rect;
    p->plane_size.surface_pitch = static_cast<int>(w);
    p->tiling_info.gfx9.swizzle = DC_SW_64KB_S;
    p->visible = true;
    p->address.type = PLN_ADDR_TYPE_GRAPHICS;
    planes.push_back(std::move(p));
    return planes.back().get();
  }

  // A new state with n streams of the size, each on its own pipe.
  bool fill(dc_state* st, int n, bool uhd) {
    memcpy(&st->bw_ctx.dml, &core->dml, sizeof(core->dml));
    for (int i = 0; i < MAX_PIPES; ++i) st->res_ctx.pipe_ctx[i].pipe_idx = static_cast<u8>(i);
    for (int i = 0; i < n; ++i) {
      dc_stream_state* s = uhd ? stream(3840, 2160, 4400, 2250, 5940000) : stream(1920, 1080, 2200, 1125, 1485000);
      dc_plane_state* pl = uhd ? plane(3840, 2160) : plane(1920, 1080);
      pipe_ctx& p = st->res_ctx.pipe_ctx[i];
      p.stream = s;
      p.plane_state = pl;
      p.stream_res.tg = &tgs[i];
      p.stream_res.opp = &opps[i];
      p.plane_res.hubp = &hubps[i];
      p.plane_res.dpp = &dpps[i];
      p.plane_res.mpcc_inst = static_cast<u8>(i);
      st->stream_status[st->stream_count].plane_count = 1;
      st->streams[st->stream_count++] = s;
      if (!resource_build_scaling_params(&p)) return false;
    }
    return true;
  }
};

// Nanoseconds per validation of n streams over `reps` validations, each
// from a new state.
double round_ns(Rig& rig, int n, bool uhd, bool fast, int reps, bool* ok) {
  constexpr int kBatch = 8;
  std::vector<std::unique_ptr<dc_state>> states(kBatch);
  double spent = 0;
  int done = 0;
  while (done < reps) {
    // The previous batch's streams and planes go with its states.
    rig.streams.clear();
    rig.planes.clear();
    for (auto& st : states) {
      st = std::make_unique<dc_state>();
      if (!rig.fill(st.get(), n, uhd)) *ok = false;
    }
    for (auto& st : states) {
      const double t0 = now_s();
      const bool fits = rig.funcs.validate_bandwidth(rig.core.get(), st.get(), fast);
      spent += now_s() - t0;
      if (!fits) *ok = false;
    }
    done += kBatch;
  }
  return spent * 1e9 / done;
}

// The best of 40 rounds of fast and of full validation, the rounds of both taken
// in turn so that a busy machine weighs on both alike.
void best_ns(Rig& rig, int n, bool uhd, double* fast, double* full, bool* ok_fast, bool* ok_full) {
  *fast = *full = 1e30;
  *ok_fast = *ok_full = true;
  const int rounds = bench::scaled(40);
  for (int round = 0; round < rounds; ++round) {
    const double f = round_ns(rig, n, uhd, true, 16, ok_fast);
    const double g = round_ns(rig, n, uhd, false, 16, ok_full);
    if (f < *fast) *fast = f;
    if (g < *full) *full = g;
  }
}

}  // namespace

sim::Machine* g_machine = nullptr;

int main() {
  sim::Machine machine;
  g_machine = &machine;
  machine.run_program([] {
    identify_boot_cpu();
    if (memory_init() != 0) {
      bench::failed = true;
      return;
    }
    const Gen gens[] = {Gen::dcn20, Gen::dcn21, Gen::dcn30, Gen::dcn31};
    const char* only = getenv("ORV_BENCH_DML_ONLY");
    for (Gen g : gens) {
      if (only && strncmp(only, gen_name(g), strlen(gen_name(g))) != 0) continue;
      auto rig = std::make_unique<Rig>(g);
      for (const bool uhd : {false, true}) {
        const char* size = uhd ? "2160p" : "1080p";
        if (only && strchr(only, ',') && strcmp(strchr(only, ',') + 1, size) != 0) continue;
        double full[2] = {}, fast[2] = {};
        const int counts[2] = {1, 4};
        for (int c = 0; c < 2; ++c) {
          bool ok_fast = false, ok_full = false;
          best_ns(*rig, counts[c], uhd, &fast[c], &full[c], &ok_fast, &ok_full);
          if (!ok_fast || !ok_full) {
            printf("%s %d x %s: validation failed (fast %d, full %d)\n", gen_name(g), counts[c], size, ok_fast,
                   ok_full);
            bench::failed = true;
            const std::string& board = g_machine->board();
            printf("%s\n", board.substr(board.size() > 600 ? board.size() - 600 : 0).c_str());
          }
          printf("ratio %s %s %dx full/fast | driver %.0f ns | host %.0f ns | %.2f\n", gen_name(g), size,
                 counts[c], full[c], fast[c], full[c] / fast[c]);
        }
        printf("ratio %s %s full 4/1 | driver %.0f ns | host %.0f ns | %.2f\n", gen_name(g), size, full[1], full[0],
               full[1] / full[0]);
        printf("ratio %s %s fast 4/1 | driver %.0f ns | host %.0f ns | %.2f\n", gen_name(g), size, fast[1], fast[0],
               fast[1] / fast[0]);
      }
      rig.reset();
    }
    bench::completed = true;
  });
  return bench::exit_code();
}
