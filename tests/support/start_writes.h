// Editing a recorded engine start (the register writes the driver made, as
// the model's start judge kept them) to replay it changed in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sim/gpu/engines/start_judge.h"

namespace start_writes {

using Writes = std::vector<sim::StartJudge::Write>;

// The first write of `reg` from `from` on whose value has `want` under
// `mask`; the end when there is none.
inline size_t find(const Writes& w, uint32_t reg, uint32_t mask, uint32_t want, size_t from = 0) {
  for (size_t i = from; i < w.size(); ++i)
    if (w[i].reg == reg && (w[i].value & mask) == want) return i;
  return w.size();
}

// The last such write; the end when there is none.
inline size_t find_last(const Writes& w, uint32_t reg, uint32_t mask, uint32_t want) {
  for (size_t i = w.size(); i-- > 0;)
    if (w[i].reg == reg && (w[i].value & mask) == want) return i;
  return w.size();
}

// Moves write `from` to just after write `to`.
inline void move_after(Writes& w, size_t from, size_t to) {
  ASSERT_LT(from, w.size());
  ASSERT_LT(to, w.size());
  const sim::StartJudge::Write x = w[from];
  w.erase(w.begin() + long(from));
  if (to > from) --to;
  w.insert(w.begin() + long(to) + 1, x);
}

}  // namespace start_writes
