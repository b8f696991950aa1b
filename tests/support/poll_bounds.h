// The timed polls that waited out their bound since the driver was loaded,
// each as "name*times".
#pragma once

#include <string>
#include <vector>

#include "include/kernel/poll_bound.h"

namespace orvtest {

inline std::vector<std::string> polls_at_bound() {
  const char* who[orv::kPollBoundNames];
  orv::u32 times[orv::kPollBoundNames];
  const orv::u32 n = orv::poll_bound_names(who, times, orv::kPollBoundNames);
  std::vector<std::string> out;
  for (orv::u32 i = 0; i < n; ++i) out.push_back(std::string(who[i]) + "*" + std::to_string(times[i]));
  return out;
}

}  // namespace orvtest
