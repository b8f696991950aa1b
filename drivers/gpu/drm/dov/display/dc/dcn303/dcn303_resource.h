// The DCN 3.03 resource pool (two pipes of the DCN 3.0 family) and its
// mode-library records.  The construct is the DCN 3.02 one with the DCN
// 3.03 counts, records and capabilities.
//
// The floating-point parts live in dc/dml/dcn303/ and run inside FPU
// sections.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_resource.h"

namespace orv {

// --- Mode-library records (dc/dml/dcn303/dcn303_soc_bb.cpp) ------------------------
extern dml_ip_params dcn3_03_ip;
extern dml_soc_bounding_box dcn3_03_soc;
void dcn303_reset_bw_records();

// The construct's part for a DCN 3.03 ASIC revision.  Inside an FPU section.
void dcn303_init_soc_bounding_box(dc* dc, resource_pool* pool);

// The update_bw_bounding_box slot: the DCN 3.02 clock states on the DCN
// 3.03 box, the low-channel-count DCFCLK cap, then the mode libraries.
// Inside the caller's FPU section.
void dcn303_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params);

}  // namespace orv
