// Stand-ins for operations the bandwidth update uses that are defined with
// another part of the DCN 2.0 sequencer; the real definitions replace them.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq_vready.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

// Until the group walk is there: the pipe's own offset, right for a pipe
// that is neither blended nor combined.
[[gnu::weak]] int dcn20_calculate_vready_offset_for_group(pipe_ctx* pipe) {
  return int(pipe->pipe_dlg_param.vready_offset);
}

}  // namespace orv
