// The VREADY offset a pipe's timing generator is programmed with: the
// largest one of every pipe blended or combined with it.  Defined with the
// DCN 2.0 front-end programming; the bandwidth update reprograms the global
// sync with it.
#pragma once

namespace orv {

struct pipe_ctx;

int dcn20_calculate_vready_offset_for_group(pipe_ctx* pipe);

}  // namespace orv
