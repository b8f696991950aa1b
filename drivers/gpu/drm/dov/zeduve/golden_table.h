// Golden-register tables of the SI and CIK chips, built at compile time from
// their leading rows, a run of clock-gating or tuning rows over a register
// range, and their closing rows.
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

// head rows, then N - H - T rows {base + k, mask, value + k}, then tail rows.
template <u32 N, u32 H, u32 T>
constexpr table<N> make(const row (&head)[H], const row (&tail)[T], u32 base, u32 mask, u32 value) {
  static_assert(N >= H + T);
  table<N> t{};
  u32 i = 0;
  auto put = [&](row r) {
    t.words[3 * i] = r.reg;
    t.words[3 * i + 1] = r.and_mask;
    t.words[3 * i + 2] = r.or_mask;
    ++i;
  };
  for (const row& r : head) put(r);
  for (u32 k = 0; k < N - H - T; ++k) put({base + k, mask, value + k});
  for (const row& r : tail) put(r);
  return t;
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
