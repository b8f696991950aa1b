// The QP range tables of the DSC rate control: for each table group (4:4:4,
// 4:2:2, 4:2:0), bits per component and kind (minimum, maximum QP), one entry
// every half bit per pixel from the group's first bpp to its last, each with
// the QPs of the fifteen ranges.
//
// The tables are built at compile time from anchor rows: the listed rows of
// 8 bits per component, the rows of 10 and 12 bits at their first bpp, and
// rows derived from the 8-bit ones (two QP steps per extra bit, the first
// range of the minimum kept at 0) elsewhere.  Between anchors each QP is
// interpolated linearly, rounded half away from zero, and a QP never rises
// as the bpp grows.  Only rc_calc.cpp includes this file (floating point).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dsc/rc_calc.h"

namespace orv::dsc_qp {

struct qp_entry {
  float bpp;
  int qps[QP_SET_SIZE];
};

struct qp_row {
  int qps[QP_SET_SIZE];
};

struct qp_anchor {
  int bpp_x2;  // bits per pixel times two
  qp_row row;
};

template <int N>
struct qp_table {
  qp_entry entry[N];
};

constexpr int round_div(int num, int den) { return num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den)); }

// The row two QP steps higher per bit above 8; the minimum table keeps its
// first range at 0.
constexpr qp_row raised(const qp_row& row, int bpc, max_min kind) {
  qp_row out = row;
  for (int r = 0; r < QP_SET_SIZE; ++r)
    if (kind == DAL_MM_MAX || r > 0) out.qps[r] += 2 * (bpc - 8);
  return out;
}

template <int N, int A>
constexpr qp_table<N> build(int first_bpp_x2, const qp_anchor (&anchors)[A]) {
  qp_table<N> t{};
  for (int i = 0; i < N; ++i) {
    const int x2 = first_bpp_x2 + i;
    t.entry[i].bpp = static_cast<float>(x2) / 2.0f;
    int k = 0;
    while (k + 2 < A && anchors[k + 1].bpp_x2 <= x2) ++k;
    const qp_anchor& lo = anchors[k];
    const qp_anchor& hi = anchors[k + 1];
    for (int r = 0; r < QP_SET_SIZE; ++r) {
      const int q = lo.row.qps[r] + round_div((hi.row.qps[r] - lo.row.qps[r]) * (x2 - lo.bpp_x2), hi.bpp_x2 - lo.bpp_x2);
      t.entry[i].qps[r] = (i > 0 && t.entry[i - 1].qps[r] < q) ? t.entry[i - 1].qps[r] : q;
    }
  }
  return t;
}

// 4:4:4, 8 bits per component.
inline constexpr qp_row min444_8_6 = {{0, 1, 3, 3, 5, 5, 5, 5, 5, 6, 6, 6, 6, 9, 14}};
inline constexpr qp_row min444_8_8 = {{0, 0, 1, 1, 3, 3, 3, 3, 3, 4, 5, 5, 5, 8, 12}};
inline constexpr qp_row min444_8_12 = {{0, 0, 1, 1, 3, 3, 3, 3, 3, 3, 5, 5, 5, 7, 10}};
inline constexpr qp_row min444_8_24 = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3}};
inline constexpr qp_row max444_8_6 = {{4, 6, 8, 8, 9, 9, 9, 10, 11, 12, 12, 12, 12, 13, 15}};
inline constexpr qp_row max444_8_8 = {{4, 4, 5, 6, 7, 7, 7, 8, 9, 10, 10, 11, 11, 12, 13}};
inline constexpr qp_row max444_8_12 = {{2, 3, 4, 5, 6, 6, 7, 8, 8, 9, 9, 9, 9, 10, 11}};
inline constexpr qp_row max444_8_24 = {{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 4}};
// 4:4:4 at 6 bits per pixel, 10 and 12 bits per component.
inline constexpr qp_row min444_10_6 = {{0, 4, 7, 7, 9, 9, 9, 9, 9, 10, 10, 10, 10, 12, 18}};
inline constexpr qp_row max444_10_6 = {{8, 10, 12, 12, 13, 13, 13, 14, 15, 16, 16, 16, 16, 17, 19}};
inline constexpr qp_row min444_12_6 = {{0, 5, 11, 11, 13, 13, 13, 13, 13, 14, 14, 14, 14, 17, 22}};
inline constexpr qp_row max444_12_6 = {{12, 14, 16, 16, 17, 17, 17, 18, 19, 20, 20, 20, 20, 21, 23}};
// 4:2:2 and 4:2:0, 8 bits per component.
inline constexpr qp_row min422_8_6 = {{0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 5, 5, 5, 8, 12}};
inline constexpr qp_row min422_8_16 = {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3}};
inline constexpr qp_row max422_8_6 = {{4, 4, 5, 6, 7, 7, 7, 8, 9, 10, 10, 11, 11, 12, 13}};
inline constexpr qp_row max422_8_16 = {{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 4}};
inline constexpr qp_row min420_8_4 = {{0, 0, 1, 1, 3, 3, 3, 3, 3, 3, 5, 5, 5, 9, 13}};
inline constexpr qp_row min420_8_12 = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 3}};
inline constexpr qp_row max420_8_4 = {{4, 4, 5, 6, 7, 7, 7, 8, 9, 10, 10, 11, 11, 13, 14}};
inline constexpr qp_row max420_8_12 = {{0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 4}};

// 4:4:4 anchors by bpc: first row, the 8-bit rows at 8 and 12 bpp raised,
// the 8-bit top row at the group's last bpp.
constexpr qp_anchor a444_min_8[] = {{12, min444_8_6}, {16, min444_8_8}, {24, min444_8_12}, {48, min444_8_24}};
constexpr qp_anchor a444_max_8[] = {{12, max444_8_6}, {16, max444_8_8}, {24, max444_8_12}, {48, max444_8_24}};
constexpr qp_anchor a444_min_10[] = {{12, min444_10_6},
                                     {16, raised(min444_8_8, 10, DAL_MM_MIN)},
                                     {24, raised(min444_8_12, 10, DAL_MM_MIN)},
                                     {60, min444_8_24}};
constexpr qp_anchor a444_max_10[] = {{12, max444_10_6},
                                     {16, raised(max444_8_8, 10, DAL_MM_MAX)},
                                     {24, raised(max444_8_12, 10, DAL_MM_MAX)},
                                     {60, max444_8_24}};
constexpr qp_anchor a444_min_12[] = {{12, min444_12_6},
                                     {16, raised(min444_8_8, 12, DAL_MM_MIN)},
                                     {24, raised(min444_8_12, 12, DAL_MM_MIN)},
                                     {72, min444_8_24}};
constexpr qp_anchor a444_max_12[] = {{12, max444_12_6},
                                     {16, raised(max444_8_8, 12, DAL_MM_MAX)},
                                     {24, raised(max444_8_12, 12, DAL_MM_MAX)},
                                     {72, max444_8_24}};
constexpr qp_anchor a422_min_8[] = {{12, min422_8_6}, {32, min422_8_16}};
constexpr qp_anchor a422_max_8[] = {{12, max422_8_6}, {32, max422_8_16}};
constexpr qp_anchor a422_min_10[] = {{12, raised(min422_8_6, 10, DAL_MM_MIN)}, {40, min422_8_16}};
constexpr qp_anchor a422_max_10[] = {{12, raised(max422_8_6, 10, DAL_MM_MAX)}, {40, max422_8_16}};
constexpr qp_anchor a422_min_12[] = {{12, raised(min422_8_6, 12, DAL_MM_MIN)}, {48, min422_8_16}};
constexpr qp_anchor a422_max_12[] = {{12, raised(max422_8_6, 12, DAL_MM_MAX)}, {48, max422_8_16}};
constexpr qp_anchor a420_min_8[] = {{8, min420_8_4}, {24, min420_8_12}};
constexpr qp_anchor a420_max_8[] = {{8, max420_8_4}, {24, max420_8_12}};
constexpr qp_anchor a420_min_10[] = {{8, raised(min420_8_4, 10, DAL_MM_MIN)}, {30, min420_8_12}};
constexpr qp_anchor a420_max_10[] = {{8, raised(max420_8_4, 10, DAL_MM_MAX)}, {30, max420_8_12}};
constexpr qp_anchor a420_min_12[] = {{8, raised(min420_8_4, 12, DAL_MM_MIN)}, {36, min420_8_12}};
constexpr qp_anchor a420_max_12[] = {{8, raised(max420_8_4, 12, DAL_MM_MAX)}, {36, max420_8_12}};

inline constexpr auto qp_table_min_444_8bpc = build<37>(12, a444_min_8);
inline constexpr auto qp_table_max_444_8bpc = build<37>(12, a444_max_8);
inline constexpr auto qp_table_min_444_10bpc = build<49>(12, a444_min_10);
inline constexpr auto qp_table_max_444_10bpc = build<49>(12, a444_max_10);
inline constexpr auto qp_table_min_444_12bpc = build<61>(12, a444_min_12);
inline constexpr auto qp_table_max_444_12bpc = build<61>(12, a444_max_12);
inline constexpr auto qp_table_min_422_8bpc = build<21>(12, a422_min_8);
inline constexpr auto qp_table_max_422_8bpc = build<21>(12, a422_max_8);
inline constexpr auto qp_table_min_422_10bpc = build<29>(12, a422_min_10);
inline constexpr auto qp_table_max_422_10bpc = build<29>(12, a422_max_10);
inline constexpr auto qp_table_min_422_12bpc = build<37>(12, a422_min_12);
inline constexpr auto qp_table_max_422_12bpc = build<37>(12, a422_max_12);
inline constexpr auto qp_table_min_420_8bpc = build<17>(8, a420_min_8);
inline constexpr auto qp_table_max_420_8bpc = build<17>(8, a420_max_8);
inline constexpr auto qp_table_min_420_10bpc = build<23>(8, a420_min_10);
inline constexpr auto qp_table_max_420_10bpc = build<23>(8, a420_max_10);
inline constexpr auto qp_table_min_420_12bpc = build<29>(8, a420_min_12);
inline constexpr auto qp_table_max_420_12bpc = build<29>(8, a420_max_12);

// Every table: the minimum never above the maximum, neither rising with the
// bpp, and every QP within what the bpc allows.
template <int N>
constexpr bool well_formed(const qp_table<N>& lo, const qp_table<N>& hi, int bpc) {
  const int top = 15 + 4 * (bpc - 8);
  for (int i = 0; i < N; ++i)
    for (int r = 0; r < QP_SET_SIZE; ++r) {
      if (lo.entry[i].qps[r] < 0 || lo.entry[i].qps[r] > hi.entry[i].qps[r] || hi.entry[i].qps[r] > top) return false;
      if (i > 0 && (lo.entry[i].qps[r] > lo.entry[i - 1].qps[r] || hi.entry[i].qps[r] > hi.entry[i - 1].qps[r]))
        return false;
    }
  return true;
}
static_assert(well_formed(qp_table_min_444_8bpc, qp_table_max_444_8bpc, 8));
static_assert(well_formed(qp_table_min_444_10bpc, qp_table_max_444_10bpc, 10));
static_assert(well_formed(qp_table_min_444_12bpc, qp_table_max_444_12bpc, 12));
static_assert(well_formed(qp_table_min_422_8bpc, qp_table_max_422_8bpc, 8));
static_assert(well_formed(qp_table_min_422_10bpc, qp_table_max_422_10bpc, 10));
static_assert(well_formed(qp_table_min_422_12bpc, qp_table_max_422_12bpc, 12));
static_assert(well_formed(qp_table_min_420_8bpc, qp_table_max_420_8bpc, 8));
static_assert(well_formed(qp_table_min_420_10bpc, qp_table_max_420_10bpc, 10));
static_assert(well_formed(qp_table_min_420_12bpc, qp_table_max_420_12bpc, 12));

}  // namespace orv::dsc_qp
