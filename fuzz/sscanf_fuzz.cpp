// Arbitrary texts and formats through sscanf: no crash and no store past the
// destinations.
//
// Input: the text, a NUL, then the format.  Each of the sixteen destinations
// is exactly as large as the longest field the text can fill (the text's
// length and a NUL, at least 8 bytes for the 64-bit integers).  The format is
// cut so that it never asks for more than the sixteen.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "include/kernel/kstrtox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nul = static_cast<const uint8_t*>(memchr(data, 0, size));
  if (!nul) return 0;
  size_t tlen = static_cast<size_t>(nul - data);
  size_t flen = size - tlen - 1;
  char* text = static_cast<char*>(malloc(tlen + 1));
  memcpy(text, data, tlen + 1);
  char* fmt = static_cast<char*>(malloc(flen + 1));
  memcpy(fmt, nul + 1, flen);
  fmt[flen] = 0;
  // Cut before the 17th "%": a conversion takes at most one destination ("%n"
  // too, though it is not counted), and sixteen are passed.
  for (size_t i = 0, percents = 0; i < flen; ++i)
    if (fmt[i] == '%' && ++percents > 16) fmt[i] = 0;

  size_t dsize = tlen + 1 < 8 ? 8 : tlen + 1;
  void* d[16];
  for (auto& p : d) p = malloc(dsize);
  int n = orv::sscanf(text, fmt, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                      d[12], d[13], d[14], d[15]);
  if (n < 0 || n > 16) abort();

  // The lenient and strict parsers over the same text.
  char* end;
  // Every base from 0 to 37: those the digit set does not cover (1, above 16)
  // must be refused without reading past the text.
  unsigned base = flen ? static_cast<unsigned char>(fmt[0]) % 38 : 0;
  orv::simple_strtoull(text, &end, base);
  if (end < text || end > text + tlen) abort();
  orv::simple_strtol(text, &end, base);
  if (end < text || end > text + tlen) abort();
  long long ll;
  unsigned long long ull;
  int r = orv::kstrtoll(text, base, &ll) | orv::kstrtoull(text, base, &ull);
  (void)r;

  for (auto& p : d) free(p);
  free(fmt);
  free(text);
  return 0;
}
