// A loop over pixels whose every index its caller bounds (the picture's and
// the framebuffer's sizes checked before the call) goes without the
// sanitizers' check and the coverage counters of every pixel: those made
// such loops most of a picture's cost in the sanitizer build.  Only plain
// pointer loops carry it; what they call keeps its checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__clang__)
#define ORV_PLAIN_LINE __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define ORV_PLAIN_LINE __attribute__((no_sanitize("address", "undefined")))
#endif

namespace sim {

// Pixels of two pictures of n pixels each whose colours (the low 24 bits)
// differ.  Out of line (sim/gpu/display/dce_scanout.cpp), in a file that is
// always optimised: the comparisons of the board rows call it from files
// the sanitizer build compiles at -O0.
size_t differing_pixels(const uint32_t* a, const uint32_t* b, size_t n);

// The same for two pictures as vectors: the pixels one has and the other
// lacks count as differing.
inline size_t differing_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  return differing_pixels(a.data(), b.data(), n) + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

}  // namespace sim
