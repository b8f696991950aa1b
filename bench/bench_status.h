// The exit status of a benchmark, so that scripts/bench.sh sees a failed
// one: the measuring body sets `completed` as its last step, and anything
// it sets up or measures that fails sets `failed`.  main returns exit_code().
#pragma once

namespace bench {

inline bool completed = false;
inline bool failed = false;
inline int exit_code() { return completed && !failed ? 0 : 1; }

}  // namespace bench
