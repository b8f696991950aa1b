// DSC rate control in floating point: the rate-control model (quantisation
// limits, initial offset and delay, line BPG offsets, flatness thresholds,
// the fifteen ranges, buffer thresholds) of a slice, and the compressed bytes
// per pixel.  Runs inside the Display Core's floating-point sections.
#include "drivers/gpu/drm/dov/display/dc/dsc/rc_calc.h"

#include "drivers/gpu/drm/dov/display/dc/dsc/qp_tables.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

using dsc_qp::qp_entry;

// Half away from zero.
int round_half_away(double x) { return x >= 0 ? static_cast<int>(x + 0.5) : static_cast<int>(x - 0.5); }
// The cast drops the fraction towards zero, so 3.06 gives 3 and -0.72 gives 0; this is not a floor
// for negative values.
int truncate_to_int(double x) { return static_cast<int>(x); }
// The truncated value, plus one when x is positive and not whole.
long long ceil_positive(double x) {
  // For 10.2, t is 10 and differs from x, so the result is 11. A negative x needs no step, since
  // truncation towards zero already rounds it up.
  const long long t = static_cast<long long>(x);
  return (x > 0 && static_cast<double>(t) != x) ? t + 1 : t;
}

// x when 0 <= x < top, else top.
int clamp_below(int x, int top) { return (x >= 0 && x < top) ? x : top; }

// Drops the length from the table's type so that tables of different lengths can share one array.
// The lookup measures its index from first_bpp and checks it against count.
struct table_ref {
  const qp_entry* entries;
  int count;
  float first_bpp;
};

// N is deduced from the table itself, so count follows any change in the table's length.
template <int N>
constexpr table_ref ref(const dsc_qp::qp_table<N>& t) {
  return {t.entry, N, t.entry[0].bpp};
}

// Indexed by group (4:4:4, 4:2:2, 4:2:0), bpc (8, 10, 12) and kind.
constexpr table_ref kTables[3][3][2] = {
    {{ref(dsc_qp::qp_table_min_444_8bpc), ref(dsc_qp::qp_table_max_444_8bpc)},
     {ref(dsc_qp::qp_table_min_444_10bpc), ref(dsc_qp::qp_table_max_444_10bpc)},
     {ref(dsc_qp::qp_table_min_444_12bpc), ref(dsc_qp::qp_table_max_444_12bpc)}},
    {{ref(dsc_qp::qp_table_min_422_8bpc), ref(dsc_qp::qp_table_max_422_8bpc)},
     {ref(dsc_qp::qp_table_min_422_10bpc), ref(dsc_qp::qp_table_max_422_10bpc)},
     {ref(dsc_qp::qp_table_min_422_12bpc), ref(dsc_qp::qp_table_max_422_12bpc)}},
    {{ref(dsc_qp::qp_table_min_420_8bpc), ref(dsc_qp::qp_table_max_420_8bpc)},
     {ref(dsc_qp::qp_table_min_420_10bpc), ref(dsc_qp::qp_table_max_420_10bpc)},
     {ref(dsc_qp::qp_table_min_420_12bpc), ref(dsc_qp::qp_table_max_420_12bpc)}},
};

// The table of a mode's group, bpc and kind; null outside the tables.
const table_ref* table_for(colour_mode cm, bits_per_comp bpc, max_min kind) {
  int group;
  switch (cm) {
    // RGB and YCbCr 4:4:4 read the same tables; their one QP difference, for DSC minor version 1,
    // is applied later in dsc_compute_rc_values.
    case CM_RGB:
    case CM_444: group = 0; break;
    case CM_422: group = 1; break;
    case CM_420: group = 2; break;
    default: return nullptr;
  }
  int depth;
  switch (bpc) {
    case BPC_8: depth = 0; break;
    case BPC_10: depth = 1; break;
    case BPC_12: depth = 2; break;
    default: return nullptr;
  }
  // kind is used directly as the last array index, so anything but 0 or 1 has to be turned away
  // first.
  if (kind != DAL_MM_MIN && kind != DAL_MM_MAX) return nullptr;
  return &kTables[group][depth][kind];
}

// Fills all fifteen offsets. Here bpp is the value already halved for the native modes, and the
// interpolated stretches meet the fixed rows at both ends, so the offsets do not jump at a
// breakpoint.
void get_ofs_set(int* ofs, colour_mode mode, double bpp) {
  if (mode == CM_422 || mode == CM_420) {
    // The 4:2:2 rules; 4:2:0 has its breakpoints two bits lower.
    const double low = mode == CM_422 ? 8.0 : 6.0;
    const double high = low + 2.0;
    const double knee = low - 2.0;  // offset 11's own rule runs from knee to knee + 1
    if (bpp <= low) {
      // This row covers entries 0 to 10 only; entry 11 has its own breakpoints, and the last three
      // are constant, so both are set after the branches.
      const int row[11] = {2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10};
      memcpy(ofs, row, sizeof(row));
    } else if (bpp < high) {
      // Native 4:2:2 at 9 bpp gives a = 4 and x = 3, so the offsets start 6, 4, 3, 1, -1, -3, -5
      // and go on with -6, -7, -9, -10.
      const int a = round_half_away(4 * (bpp - low));
      const int x = round_half_away(3 * (bpp - low));
      ofs[0] = a + 2;
      ofs[1] = a;
      ofs[2] = x;
      ofs[3] = x - 2;
      ofs[4] = x - 4;
      ofs[5] = x - 6;
      ofs[6] = x - 8;
      ofs[7] = round_half_away(2 * (bpp - low)) - 8;
      ofs[8] = round_half_away(bpp - low) - 8;
      ofs[9] = round_half_away(bpp - low) - 10;
      ofs[10] = -10;
    } else {
      const int row[11] = {10, 8, 6, 4, 2, 0, -2, -4, -6, -8, -10};
      memcpy(ofs, row, sizeof(row));
    }
    if (bpp <= knee)
      ofs[11] = -12;
    else if (bpp >= knee + 1)
      ofs[11] = -10;
    else
      ofs[11] = round_half_away(2 * (bpp - knee)) - 12;
    ofs[12] = ofs[13] = ofs[14] = -12;
    return;
  }

  // RGB and 4:4:4.
  if (bpp <= 6) {
    const int row[QP_SET_SIZE] = {0, -2, -2, -4, -6, -6, -8, -8, -8, -10, -10, -12, -12, -12, -12};
    memcpy(ofs, row, sizeof(row));
  } else if (bpp < 8) {
    // u runs from 0 to 2 across this stretch. At 6.5 bpp the half rounds up to u = 1, giving 1,
    // -1, -1, -3, -5 and, at entry 11, -11.
    const int u = round_half_away(bpp - 6);
    const int row[QP_SET_SIZE] = {u, u - 2, u - 2, u - 4, u - 6, -6, -8, -8, -8, -10, -10, u - 12, -12, -12, -12};
    memcpy(ofs, row, sizeof(row));
  } else if (bpp <= 12) {
    const int row[QP_SET_SIZE] = {2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10, -10, -12, -12, -12};
    memcpy(ofs, row, sizeof(row));
  } else if (bpp < 15) {
    // At 13.5 bpp v is 3 and w is 4, so the row starts 6, 4, 3, 1, -1, -3, -5, -6, -7, -9.
    const int v = round_half_away(2 * (bpp - 12));
    const int w = round_half_away((bpp - 12) * 8 / 3);
    const int row[QP_SET_SIZE] = {w + 2,
                                  w,
                                  v,
                                  v - 2,
                                  v - 4,
                                  v - 6,
                                  v - 8,
                                  round_half_away((bpp - 12) * 4 / 3) - 8,
                                  round_half_away((bpp - 12) * 2 / 3) - 8,
                                  round_half_away((bpp - 12) * 2 / 3) - 10,
                                  -10,
                                  -10,
                                  -12,
                                  -12,
                                  -12};
    memcpy(ofs, row, sizeof(row));
  } else {
    const int row[QP_SET_SIZE] = {10, 8, 6, 4, 2, 0, -2, -4, -6, -8, -10, -10, -12, -12, -12};
    memcpy(ofs, row, sizeof(row));
  }
}

// The offset falls as bpp rises, in straight pieces that join at the breakpoints. For RGB and
// 4:4:4 it is 6144 up to 8 bpp, 5888 at 9, 5632 at 10, 3840 at 11 and 2048 from 12 on.
int initial_fullness_offset(colour_mode cm, double bpp) {
  switch (cm) {
    case CM_422:
      if (bpp >= 8) return 2048;
      if (bpp <= 7) return 5632;
      return 5632 - round_half_away((bpp - 7) * 3584);
    case CM_420:
      if (bpp >= 6) return 2048;
      if (bpp <= 4) return 6144;
      // The first bit above 4 bpp costs only 512, reaching 5632 at 5 bpp; the next costs 3584 and
      // lands on 2048 at 6.
      if (bpp <= 5) return 6144 - round_half_away((bpp - 4) * 512);
      return 5632 - round_half_away((bpp - 5) * 3584);
    default:
      if (bpp >= 12) return 2048;
      if (bpp <= 8) return 6144;
      if (bpp <= 10) return 6144 - round_half_away((bpp - 8) * 256);
      return 5632 - round_half_away((bpp - 10) * 1792);
  }
}

}  // namespace

void dsc_lookup_qp_ranges(int* qps, colour_mode cm, bits_per_comp bpc, max_min kind, float bpp) {
  const table_ref* table = table_for(cm, bpc, kind);
  if (!table) return;
  // Entries are taken to lie half a bit apart, and a value between two of them uses the lower one:
  // 2.25 bpp above the first entry gives 4.5, hence index 4.
  int index = static_cast<int>((bpp - table->first_bpp) * 2);
  // Below the first entry the strongest compression's row is used.
  if (index < 0) index = 0;
  if (index >= table->count) {
    DRM_ERROR("ERROR: Requested rc_calc to find a bpp entry that exceeds the table size\n");
    return;
  }
  memcpy(qps, table->entries[index].qps, sizeof(table->entries[index].qps));
}

int dsc_qp_table_entries(colour_mode cm, bits_per_comp bpc) {
  // The count comes from the minimum table alone, while dsc_qp_table_entry checks its index
  // against the table of the kind asked for.
  const table_ref* table = table_for(cm, bpc, DAL_MM_MIN);
  return table ? table->count : 0;
}

bool dsc_qp_table_entry(colour_mode cm, bits_per_comp bpc, max_min kind, int index, float* bpp, int* qps) {
  const table_ref* table = table_for(cm, bpc, kind);
  // A refused request leaves both bpp and qps unwritten.
  if (!table || index < 0 || index >= table->count) return false;
  *bpp = table->entries[index].bpp;
  memcpy(qps, table->entries[index].qps, sizeof(table->entries[index].qps));
  return true;
}

void dsc_compute_rc_values(dsc_rc_values* rc, colour_mode cm, bits_per_comp bpc, u16 drm_bpp, bool is_native_422_or_420,
                           int slice_width, int slice_height, int minor_version) {
  dc_assert_fp_enabled();

  // 128 means 8.0 bits per pixel. drm_bpp must not be zero, because the delay below divides by
  // bpp.
  double bpp = drm_bpp / 16.0;
  if (is_native_422_or_420) bpp /= 2;

  // Applies to CM_444 under minor version 1 but not to CM_RGB; it lowers the quantisation limits,
  // the flatness QPs and the range QPs by one.
  const int adj = (minor_version == 1 && cm == CM_444) ? 1 : 0;
  const int depth_steps = (bpc - 8) / 2;  // 0, 1, 2 for 8, 10, 12 bits

  rc->rc_quant_incr_limit0 = 11 + 4 * depth_steps - adj;
  rc->rc_quant_incr_limit1 = rc->rc_quant_incr_limit0;

  // The line count stops growing at a slice height of 42, where m is 12 + 3 = 15; a height of 8
  // gives 12.
  const int lines = slice_height - 8 < 34 ? slice_height - 8 : 34;
  const int m = 12 + truncate_to_int(0.09 * lines);
  const bool half_width_groups = cm == CM_422 || cm == CM_420;
  // Undoes the halving for the line budgets: 4:2:0 at 6 bpp counts as 12 here.
  const double group_bpp = half_width_groups ? 2 * bpp : bpp;

  rc->initial_fullness_offset = initial_fullness_offset(cm, bpp);
  rc->second_line_bpg_offset = 0;
  switch (cm) {
    case CM_422:
      // clamp_below returns the cap for a negative budget too, not zero. At 8 bpc and 8 bpp the
      // budget is 96 - 48 = 48, which becomes m.
      rc->first_line_bpg_offset = clamp_below(truncate_to_int(12 * bpc - 3 * group_bpp), m);
      break;
    case CM_420: {
      const int x = truncate_to_int(9 * bpc - 3 * group_bpp);
      rc->first_line_bpg_offset = clamp_below(x, m);
      rc->second_line_bpg_offset = clamp_below(x, 12);
      break;
    }
    default:
      rc->first_line_bpg_offset = clamp_below(truncate_to_int(9 * bpc + (cm == CM_RGB ? 6 : 0) - 3 * group_bpp), m);
      break;
  }

  const int delay_factor = half_width_groups ? 2 : 1;
  // At 8 bpp this is 512 for RGB and 4:4:4, and 256 for the native modes.
  int delay = round_half_away(4096 / bpp / delay_factor);
  const int width = half_width_groups ? slice_width / 2 : slice_width;
  // For a width of 100 and a delay of 512 the padding is 2 * 5 = 10. A width of zero has no
  // remainder, so the division is skipped.
  const int padding = (width % 3 != 0) ? (3 - width % 3) * (delay / width) : 0;
  const int group_factor = cm == CM_422 ? 4 : 3;
  // Padding only takes part in the remainder test; the stored delay never includes it.
  if (3 * group_bpp >= ((delay + 2) / 3) * group_factor && (delay + padding) % 3 == 1) delay += 1;
  rc->initial_xmit_delay = delay;

  rc->flatness_min_qp = 3 + 4 * depth_steps - adj;
  rc->flatness_max_qp = 12 + 4 * depth_steps - adj;
  // Gives 2, 8 and 32 for 8, 10 and 12 bits.
  rc->flatness_det_thresh = 2 << (bpc - 8);

  dsc_lookup_qp_ranges(rc->qp_min, cm, bpc, DAL_MM_MIN, static_cast<float>(bpp));
  dsc_lookup_qp_ranges(rc->qp_max, cm, bpc, DAL_MM_MAX, static_cast<float>(bpp));
  // Has to follow both lookups, which overwrite the arrays. The floor keeps a QP of 0 from
  // becoming -1.
  if (adj) {
    for (int i = 0; i < QP_SET_SIZE; ++i) {
      rc->qp_min[i] = rc->qp_min[i] - 1 > 0 ? rc->qp_min[i] - 1 : 0;
      rc->qp_max[i] = rc->qp_max[i] - 1 > 0 ? rc->qp_max[i] - 1 : 0;
    }
  }

  get_ofs_set(rc->ofs, cm, bpp);

  // The thresholds rise strictly, stay below the model size of 8192 and are whole multiples of 64;
  // keep all three properties when changing one.
  static constexpr int kThresholds[DSC_NUM_BUF_THRESH] = {896,  1792, 2688, 3584, 4480, 5376, 6272,
                                                          6720, 7168, 7616, 7744, 7872, 8000, 8064};
  rc->rc_model_size = 8192;
  rc->rc_edge_factor = 6;
  rc->rc_tgt_offset_hi = 3;
  rc->rc_tgt_offset_lo = 3;
  memcpy(rc->rc_buf_thresh, kThresholds, sizeof(kThresholds));
}

u32 dsc_compute_bytes_per_pixel(int slice_width, u16 drm_bpp, bool is_native_422_or_420) {
  dc_assert_fp_enabled();
  // The line is rounded up to whole bytes before the division: ten pixels at 8.5 bpp need 10.625
  // bytes, so 11, or 1.1 bytes per pixel. slice_width must not be zero.
  const double bytes_per_line = static_cast<double>(ceil_positive(drm_bpp / 16.0 * slice_width / 8.0));
  double per_pixel = bytes_per_line / slice_width;
  if (is_native_422_or_420) per_pixel /= 2;
  // Rounds up again in the fixed-point step, so 1.1 becomes 295279002. The 32-bit result holds
  // values below 16 bytes per pixel.
  return static_cast<u32>(ceil_positive(per_pixel * (1 << 28)));
}

}  // namespace orv
