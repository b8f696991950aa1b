#include "sim/gpu/engines/start_judge.h"

namespace sim {

namespace {
// A start is a few dozen writes; a driver that never stops writing keeps
// only the latest ones.
constexpr size_t kKeep = 4096;
}  // namespace

StartJudge::StartJudge(std::vector<StartStep> steps) : steps_(std::move(steps)) {}

void StartJudge::wrote(uint32_t reg, uint32_t value) {
  uint64_t met = 0;
  bool named = false;
  for (size_t i = 0; i < steps_.size() && i < 64; ++i) {
    if (steps_[i].reg != reg) continue;
    named = true;
    if ((value & steps_[i].mask) == steps_[i].want) met |= uint64_t{1} << i;
  }
  if (!named) return;
  if (seen_.size() >= kKeep) seen_.erase(seen_.begin(), seen_.begin() + kKeep / 2);
  seen_.push_back({reg, value, met});
}

std::string StartJudge::verdict() const {
  if (steps_.empty()) return "";
  uint8_t last = 0;
  for (const StartStep& s : steps_) last = s.group > last ? s.group : last;
  // From the release back: each group's steps before the earliest step of
  // the group after it.
  size_t bound = seen_.size();
  const StartStep* after = nullptr;
  for (int g = last; g >= 0; --g) {
    size_t group_start = bound;
    const StartStep* first = nullptr;
    for (size_t i = 0; i < steps_.size() && i < 64; ++i) {
      const StartStep& s = steps_[i];
      if (s.group != g) continue;
      const uint64_t bit = uint64_t{1} << i;
      size_t k = bound;
      bool found = false;
      while (k-- > 0)
        if (seen_[k].steps & bit) {
          found = true;
          break;
        }
      if (!found) {
        bool late = false;
        for (size_t j = bound; j < seen_.size(); ++j) late = late || (seen_[j].steps & bit);
        if (!after) return std::string("no ") + s.what;
        return late ? std::string(s.what) + " after " + after->what : std::string("no ") + s.what + " before " + after->what;
      }
      if (!first || k < group_start) {
        group_start = k;
        first = &s;
      }
    }
    bound = group_start;
    after = first;
  }
  return "";
}

}  // namespace sim
