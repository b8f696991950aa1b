// Sequence files: the system keeps none, so what is written is discarded.
#pragma once

namespace orv {

struct seq_file;
[[gnu::format(printf, 2, 3)]] void seq_printf(seq_file* m, const char* fmt, ...);
void seq_puts(seq_file* m, const char* s);

}  // namespace orv
