// Golden-register tables of the SI and CIK chips, built at compile time from
// their leading rows, a run of clock-gating or tuning rows over a register
// range, and their closing rows.
//
// The run's rows step over every register of a skip list: the registers the
// driver names for a purpose of their own (status registers it polls,
// controls it programs later).  A run row that wrote one of them would leave
// a value there that no part of the driver expects, and a poll of a status
// register that such a row filled would never end.
#pragma once

#include "include/kernel/types.h"

namespace orv::golden {

struct row {
  u32 reg, and_mask, or_mask;
};

template <u32 N>
struct table {
  u32 words[N * 3];
  static constexpr u32 triples = N;
};

// No leading or closing rows.
struct no_rows {};
inline constexpr no_rows none{};

// head rows, then N - H - T rows {reg_k, mask, value + k} with reg_0 the
// first register from base on and reg_k+1 the first after reg_k, both
// outside skip; then the tail rows.
template <u32 N>
constexpr table<N> build(const row* head, u32 h, const row* tail, u32 t, u32 base, u32 mask, u32 value,
                         const u32* skip, u32 s) {
  table<N> out{};
  u32 i = 0;
  auto put = [&](row r) {
    out.words[3 * i] = r.reg;
    out.words[3 * i + 1] = r.and_mask;
    out.words[3 * i + 2] = r.or_mask;
    ++i;
  };
  auto skipped = [&](u32 reg) {
    for (u32 j = 0; j < s; ++j)
      if (skip[j] == reg) return true;
    return false;
  };
  for (u32 k = 0; k < h; ++k) put(head[k]);
  u32 reg = base;
  for (u32 k = 0; k < N - h - t; ++k, ++reg) {
    while (skipped(reg)) ++reg;
    put({reg, mask, value + k});
  }
  for (u32 k = 0; k < t; ++k) put(tail[k]);
  return out;
}

template <u32 N, u32 H, u32 T, u32 S>
constexpr table<N> make(const row (&head)[H], const row (&tail)[T], u32 base, u32 mask, u32 value,
                        const u32 (&skip)[S]) {
  static_assert(N >= H + T);
  return build<N>(head, H, tail, T, base, mask, value, skip, S);
}
template <u32 N, u32 H, u32 S>
constexpr table<N> make(const row (&head)[H], no_rows, u32 base, u32 mask, u32 value, const u32 (&skip)[S]) {
  static_assert(N >= H);
  return build<N>(head, H, nullptr, 0, base, mask, value, skip, S);
}
template <u32 N, u32 S>
constexpr table<N> make(no_rows, no_rows, u32 base, u32 mask, u32 value, const u32 (&skip)[S]) {
  return build<N>(nullptr, 0, nullptr, 0, base, mask, value, skip, S);
}

// The register of the last run row of a table with T closing rows.
template <u32 N>
constexpr u32 last_run_reg(const table<N>& t, u32 closing) {
  return t.words[3 * (N - closing - 1)];
}

template <u32 N>
constexpr table<N> rows(const row (&r)[N]) {
  table<N> t{};
  for (u32 i = 0; i < N; ++i) {
    t.words[3 * i] = r[i].reg;
    t.words[3 * i + 1] = r[i].and_mask;
    t.words[3 * i + 2] = r[i].or_mask;
  }
  return t;
}

}  // namespace orv::golden
