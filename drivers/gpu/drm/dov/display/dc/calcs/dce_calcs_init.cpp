// The bandwidth model's constant inputs per ASIC: the display engine's IP
// parameters and the board's memory, clock levels and latencies.
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"

#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The columns of the parameter tables, in the order the chips are listed.
enum column : int { ZOZEDEZ, RERADO, DEDUZUV10, DEDUZUV11, DEDUZUV12, ZEDAM, ZEDA10, COLUMNS };

// Any version without a column, BW_CALCS_VERSION_INVALID included, gives -1. bw_calcs_init tests
// for that before it indexes a table, so a new version needs a case here as well as an enum
// column.
int column_of(bw_calcs_version v) {
  switch (v) {
    case BW_CALCS_VERSION_ZOZEDEZ: return ZOZEDEZ;
    case BW_CALCS_VERSION_RERADO: return RERADO;
    case BW_CALCS_VERSION_DEDUZUV10: return DEDUZUV10;
    case BW_CALCS_VERSION_DEDUZUV11: return DEDUZUV11;
    case BW_CALCS_VERSION_DEDUZUV12: return DEDUZUV12;
    case BW_CALCS_VERSION_ZEDAM: return ZEDAM;
    case BW_CALCS_VERSION_ZEDA10: return ZEDA10;
    default: return -1;
  }
}

// A value per column: a fraction n / d (d = 1 for integers).
struct frac {
  // With d defaulting to 1, {1333} in a table reads as 1333 / 1, while {66666, 100} reads as
  // 666.66.
  s64 n, d = 1;
};

// Values are matched to chips by position alone, in the order of the column enum. A list that is
// too short still builds and gives the last chips 0 / 1, so a new column means extending each
// table below.
struct per_chip {
  frac v[COLUMNS];
};

// Keeps the fraction when converting, so 153 / 10 becomes 15.3 and not 15. There is no range
// check: c must be a real column, never -1.
bw_fixed fx(const per_chip& p, int c) { return bw_fixed_from_fraction(p.v[c].n, p.v[c].d); }
// Integer division drops any remainder, so this suits the whole-number tables such as pipe counts
// and channel widths.
u32 u(const per_chip& p, int c) { return static_cast<u32>(p.v[c].n / p.v[c].d); }

// Chips differ either through a table read with u() or through a comparison on c; plain
// assignments are shared by each column. The version field is not set here but by bw_calcs_init.
void fill_dceip(bw_calcs_dceip* d, int c) {
  d->percent_of_ideal_port_bw_received_after_urgent_latency = 100;
  d->max_average_percent_of_ideal_port_bw_display_can_use_in_normal_system_operation = 100;
  d->max_average_percent_of_ideal_drambw_display_can_use_in_normal_system_operation = 100;
  d->large_cursor = false;
  d->cursor_max_outstanding_group_num = 1;
  d->dmif_pipe_en_fbc_chunk_tracker = c == ZEDA10;
  d->dmif_request_buffer_size = bw_fixed_from_int(c == ZEDA10 ? 2304 : 768);
  d->lines_interleaved_into_lb = 2;
  d->low_power_tiling_mode = 0;
  d->chunk_size = 256;
  // Read by column: 3 pipes for ZOZEDEZ, 2 for RERADO, 6 for DEDUZUV10 and so on up to 6 for
  // ZEDA10.
  d->number_of_graphics_pipes = u({{{3}, {2}, {6}, {5}, {5}, {6}, {6}}}, c);
  // Only the first two columns have an underlay pipe, yet the underlay parameters further down are
  // filled in for every column.
  d->number_of_underlay_pipes = u({{{1}, {1}, {0}, {0}, {0}, {0}, {0}}}, c);
  d->display_write_back_supported = c == DEDUZUV12 || c == ZEDA10;
  d->argb_compression_support = c != ZOZEDEZ;
  // The ratios are given as integer fractions, here 3.5556, and fall as the component depth grows:
  // 3.5556, 3.4286, 3.2, 3.
  d->underlay_vscaler_efficiency6_bit_per_component = bw_fixed_from_fraction(35556, 10000);
  d->underlay_vscaler_efficiency8_bit_per_component = bw_fixed_from_fraction(34286, 10000);
  d->underlay_vscaler_efficiency10_bit_per_component = bw_fixed_from_fraction(32, 10);
  d->underlay_vscaler_efficiency12_bit_per_component = bw_fixed_from_int(3);
  // The graphics scaler differs from the underlay one only at 6 bits, with 3.5 in place of 3.5556.
  d->graphics_vscaler_efficiency6_bit_per_component = bw_fixed_from_fraction(35, 10);
  d->graphics_vscaler_efficiency8_bit_per_component = bw_fixed_from_fraction(34286, 10000);
  d->graphics_vscaler_efficiency10_bit_per_component = bw_fixed_from_fraction(32, 10);
  d->graphics_vscaler_efficiency12_bit_per_component = bw_fixed_from_int(3);
  d->alpha_vscaler_efficiency = bw_fixed_from_int(3);
  d->max_dmif_buffer_allocated = c == ZOZEDEZ || c == RERADO ? 2 : 4;
  d->graphics_dmif_size = c == ZEDA10 ? 24576 : 12288;
  d->underlay_luma_dmif_size = 19456;
  d->underlay_chroma_dmif_size = 23552;
  d->pre_downscaler_enabled = true;
  d->underlay_downscale_prefetch_enabled = c != ZEDA10;
  d->lb_write_pixels_per_dispclk = bw_fixed_from_int(1);
  d->lb_size_per_component444 = bw_fixed_from_int(c == ZOZEDEZ || c == RERADO ? 82176 : 245952);
  d->graphics_lb_nodownscaling_multi_line_prefetching = !(c == ZOZEDEZ || c == RERADO);
  // Stored as a fixed-point 0 or 1 rather than a bool, so it has to go through bw_fixed_from_int
  // like the sizes around it.
  d->stutter_and_dram_clock_state_change_gated_before_cursor =
      bw_fixed_from_int(c == ZOZEDEZ || c == RERADO ? 0 : 1);
  d->underlay420_luma_lb_size_per_component = bw_fixed_from_int(82176);
  d->underlay420_chroma_lb_size_per_component = bw_fixed_from_int(164352);
  d->underlay422_lb_size_per_component = bw_fixed_from_int(82176);
  d->cursor_chunk_width = bw_fixed_from_int(64);
  d->cursor_dcp_buffer_lines = bw_fixed_from_int(4);
  d->underlay_maximum_width_efficient_for_tiling = bw_fixed_from_int(1920);
  d->underlay_maximum_height_efficient_for_tiling = bw_fixed_from_int(1080);
  d->peak_pte_request_to_eviction_ratio_limiting_multiple_displays_or_single_rotated_display =
      bw_fixed_from_fraction(3, 10);
  d->peak_pte_request_to_eviction_ratio_limiting_single_display_no_rotation = bw_fixed_from_int(25);
  d->minimum_outstanding_pte_request_limit = bw_fixed_from_int(2);
  d->maximum_total_outstanding_pte_requests_allowed_by_saw = bw_fixed_from_int(128);
  d->limit_excessive_outstanding_dmif_requests = true;
  d->linear_mode_line_request_alternation_slice = bw_fixed_from_int(64);
  d->scatter_gather_lines_of_pte_prefetching_in_linear_mode = 32;
  d->display_write_back420_luma_mcifwr_buffer_size = 12288;
  d->display_write_back420_chroma_mcifwr_buffer_size = 8192;
  d->request_efficiency = bw_fixed_from_fraction(8, 10);
  d->dispclk_per_request = bw_fixed_from_int(2);
  d->dispclk_ramping_factor = bw_fixed_from_fraction(105, 100);
  d->display_pipe_throughput_factor = bw_fixed_from_fraction(105, 100);
  d->scatter_gather_pte_request_rows_in_tiling_mode = 2;
  d->mcifwr_all_surfaces_burst_time = bw_fixed_from_int(0);
}

// Only the channel count depends on the board at hand, through vram_width; the rest is chosen by
// column or is the same for each chip.
void fill_vbios(bw_calcs_vbios* v, int c, u32 vram_width) {
  v->memory_type = c == ZEDA10 ? bw_def_hbm : bw_def_gddr5;
  v->dram_channel_width_in_bits = u({{{64}, {64}, {32}, {32}, {32}, {32}, {128}}}, c);
  // The channel width must be set first because it is the divisor. A 256-bit board with 32-bit
  // channels gets 8 channels, and one with 64-bit channels gets 4.
  v->number_of_dram_channels = vram_width / v->dram_channel_width_in_bits;
  v->number_of_dram_banks = c == ZEDA10 ? 16 : 8;
  v->low_yclk = fx({{{66666, 100}, {1333}, {1000}, {1000}, {1000}, {1000}, {1000}}}, c);
  // The first two columns have no separate middle level: their mid and high memory clocks are
  // equal.
  v->mid_yclk = fx({{{1600}, {1866}, {3200}, {3200}, {3200}, {3200}, {1700}}}, c);
  v->high_yclk = fx({{{1600}, {1866}, {6000}, {6000}, {6000}, {6000}, {2400}}}, c);
  // The eight sclk levels from low to high never decrease within a column, for example 300, 400,
  // 500, 600, 700, 800, 974, 1154 for DEDUZUV10. Keep that order when editing a column.
  v->low_sclk = fx({{{200}, {200}, {300}, {300}, {678}, {300}, {300}}}, c);
  v->mid1_sclk = fx({{{300}, {600}, {400}, {400}, {864}, {400}, {350}}}, c);
  v->mid2_sclk = fx({{{300}, {600}, {500}, {500}, {900}, {500}, {400}}}, c);
  v->mid3_sclk = fx({{{300}, {600}, {600}, {600}, {920}, {600}, {500}}}, c);
  v->mid4_sclk = fx({{{300}, {600}, {700}, {700}, {940}, {700}, {600}}}, c);
  v->mid5_sclk = fx({{{300}, {600}, {800}, {800}, {960}, {800}, {700}}}, c);
  v->mid6_sclk = fx({{{300}, {600}, {974}, {974}, {980}, {974}, {760}}}, c);
  v->high_sclk = fx({{{62609, 100}, {800}, {1154}, {1154}, {1049}, {1154}, {776}}}, c);
  v->low_voltage_max_dispclk = fx({{{352}, {352}, {459}, {459}, {459}, {459}, {460}}}, c);
  v->mid_voltage_max_dispclk = fx({{{467}, {467}, {654}, {654}, {654}, {654}, {670}}}, c);
  v->high_voltage_max_dispclk = fx({{{643}, {643}, {1108}, {1108}, {1108}, {1108}, {1133}}}, c);
  v->low_voltage_max_phyclk = bw_fixed_from_int(540);
  v->mid_voltage_max_phyclk = bw_fixed_from_int(810);
  v->high_voltage_max_phyclk = bw_fixed_from_int(810);
  v->data_return_bus_width = bw_fixed_from_int(32);
  v->trc = bw_fixed_from_int(c == ZOZEDEZ || c == RERADO ? 50 : 48);
  v->dmifmc_urgent_latency = bw_fixed_from_int(c == ZOZEDEZ || c == RERADO ? 4 : 3);
  v->stutter_self_refresh_exit_latency = fx({{{153, 10}, {158, 10}, {5}, {5}, {5}, {5}, {75, 10}}}, c);
  v->stutter_self_refresh_entry_latency = fx({{{0}, {0}, {0}, {0}, {0}, {0}, {19, 10}}}, c);
  // The fractions give 19.649 and 20.08 for the first two chips. DEDUZUV12 stands apart with 250,
  // where its neighbours have 45.
  v->nbp_state_change_latency = fx({{{19649, 1000}, {2008, 100}, {45}, {45}, {250}, {45}, {39}}}, c);
  v->mcifwrmc_urgent_latency = bw_fixed_from_int(10);
  // Off for exactly the two chips on which fill_dceip turns display_write_back_supported on.
  v->scatter_gather_enable = !(c == DEDUZUV12 || c == ZEDA10);
  v->down_spread_percentage = bw_fixed_from_fraction(5, 10);
  v->cursor_width = 32;
  v->average_compression_rate = 4;
  v->number_of_request_slots_gmc_reserves_for_dmif_per_channel = c == ZEDA10 ? 8 : 256;
  v->blackout_duration = bw_fixed_from_int(0);
  v->maximum_blackout_recovery_time = bw_fixed_from_int(0);
}

}  // namespace

// The family picks the group and the internal revision picks the chip within it. Unknown families
// give BW_CALCS_VERSION_INVALID, which column_of turns into -1.
bw_calcs_version bw_calcs_version_from_asic_id(hw_asic_id asic_id) {
  const u32 rev = asic_id.hw_internal_rev;
  switch (asic_id.chip_family) {
    case 135:
      // Revisions 97 to 254 are RERADO; anything else in this family, 255 included, falls back to
      // ZOZEDEZ rather than to invalid.
      return rev >= 97 && rev < 255 ? BW_CALCS_VERSION_RERADO : BW_CALCS_VERSION_ZOZEDEZ;
    case 130:
      // The ranges do not overlap, so the order of the tests does not matter: 85 gives DEDUZUV10,
      // 95 DEDUZUV11, 105 DEDUZUV12 and 110 or more ZEDAM. Below 80 nothing matches.
      if (rev >= 100 && rev < 110) return BW_CALCS_VERSION_DEDUZUV12;
      if (rev >= 80 && rev < 90) return BW_CALCS_VERSION_DEDUZUV10;
      if (rev >= 90 && rev < 100) return BW_CALCS_VERSION_DEDUZUV11;
      if (rev >= 110) return BW_CALCS_VERSION_ZEDAM;
      return BW_CALCS_VERSION_INVALID;
    case 141:
      return BW_CALCS_VERSION_ZEDA10;
    default:
      return BW_CALCS_VERSION_INVALID;
  }
}

// Both records are built in heap copies and copied out at the end, so a failed allocation returns
// with the caller's two records untouched. GFP_KERNEL may sleep, so call this from process
// context.
void bw_calcs_init(bw_calcs_dceip* bw_dceip, bw_calcs_vbios* bw_vbios, hw_asic_id asic_id) {
  const bw_calcs_version version = bw_calcs_version_from_asic_id(asic_id);
  // The zeroed allocation matters for a chip without a column: its fields are then copied out as
  // zeros instead of stale heap data.
  auto* dceip = static_cast<bw_calcs_dceip*>(kzalloc(sizeof(bw_calcs_dceip), GFP_KERNEL));
  if (!dceip) return;
  auto* vbios = static_cast<bw_calcs_vbios*>(kzalloc(sizeof(bw_calcs_vbios), GFP_KERNEL));
  if (!vbios) {
    kfree(dceip);
    return;
  }
  // Set before the column test, so the caller gets the version even when it is invalid and nothing
  // else was filled in.
  dceip->version = version;
  const int c = column_of(version);
  if (c >= 0) {
    fill_dceip(dceip, c);
    fill_vbios(vbios, c, asic_id.vram_width);
  }
  *bw_dceip = *dceip;
  *bw_vbios = *vbios;
  kfree(dceip);
  kfree(vbios);
}

}  // namespace orv
