// A picture's worth of black pixels, for the model's scan-outs and screen
// reads.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace sim {

// n zero pixels.  A vector's own fill is a library template that the test
// programs instantiate too, unoptimised, and the link may keep their copy
// for the model's calls (a picture's fill then costs ten times a memset);
// this one is copied from zeros, which is a memmove however it is compiled.
std::vector<uint32_t> zeroed_pixels(size_t n);
// The same into `v`, in the memory it holds when that is enough.
void zero_pixels(std::vector<uint32_t>& v, size_t n);

}  // namespace sim
