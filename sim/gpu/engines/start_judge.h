// The order in which a video engine's start programs its registers, as the
// engine judges it when its processor leaves reset.  A start is a list of
// steps in groups: a step is one register write whose value, under a mask,
// is the one the start writes; the steps of one group may come in any order
// (the writes of one step of the sequence), the groups one after the other,
// and the last group is the write that releases the processor.
//
// The judge keeps every write of a register its steps name since it last
// forgot (the engine forgets when its processor stops, so each start is
// judged alone; the retries of a boot that did not come up are part of
// the start they retry).  A release is accepted when the writes kept hold
// each group after the one before it, taking the latest write of each
// step: stray writes before the start do not matter, a step that came too
// late or never does.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

struct StartStep {
  uint32_t reg;          // dword offset of the register as the driver writes it
  uint32_t mask, want;   // the write meets the step when (value & mask) == want
  uint8_t group;         // groups run 0, 1, ...; the last one releases the processor
  const char* what;      // how a refusal names the step ("SOFT_RESET = 0x20EF")
};

class StartJudge {
 public:
  struct Write {
    uint32_t reg, value;
    uint64_t steps;   // bit i: the write meets step i
  };

  StartJudge() = default;
  explicit StartJudge(std::vector<StartStep> steps);
  bool empty() const { return steps_.empty(); }
  // A write the engine saw; writes of registers no step names are not kept.
  void wrote(uint32_t reg, uint32_t value);
  // The processor stopped: what was written so far belongs to no start.
  void forget() { seen_.clear(); }
  // "" when the writes kept hold the start in its order; else what is
  // missing or came out of order.
  std::string verdict() const;
  // Takes the writes kept as the last accepted start.
  void accept() { last_start_ = seen_; }
  const std::vector<Write>& last_start() const { return last_start_; }

 private:
  std::vector<StartStep> steps_;
  std::vector<Write> seen_, last_start_;
};

}  // namespace sim
