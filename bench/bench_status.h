// The exit status of a benchmark, so that scripts/bench.sh sees a failed
// one: the measuring body sets `completed` as its last step, and anything
// it sets up or measures that fails sets `failed` (and says why).  main
// returns exit_code(), which names a body that stopped without a word.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace bench {

inline bool completed = false;
inline bool failed = false;
// The short run the check makes of every benchmark (ORV_BENCH_SHORT set,
// scripts/bench-check.sh): the same code paths and checks over fewer
// rounds; the numbers are then not comparable.  scaled(n) is n, or a
// twentieth of it (at least 1) in a short run.
inline bool short_run() {
  const char* v = getenv("ORV_BENCH_SHORT");
  return v && *v && *v != '0';
}
inline int scaled(int n) { return short_run() ? (n / 20 > 0 ? n / 20 : 1) : n; }

// The last lines of a machine's debug board, where a start-up that failed
// says why.
inline std::string board_tail(const std::string& board, size_t lines = 12) {
  size_t at = board.size();
  for (size_t n = 0; at > 0 && n <= lines;)
    if (board[--at] == '\n') ++n;
  return board.substr(at == 0 ? 0 : at + 1);
}

// The status; a benchmark that stopped without completing says so, and,
// given the machine's debug board, shows its last lines.
inline int exit_code(const std::string& board = {}) {
  if (!completed && !failed) printf("the benchmark stopped before it completed its measurements\n");
  if ((!completed || failed) && !board.empty()) printf("the debug board ends:\n%s", board_tail(board).c_str());
  return completed && !failed ? 0 : 1;
}

}  // namespace bench
