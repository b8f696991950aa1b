// The scaler filter tables the DCN scalers load: the tables are shared with
// the DCE transforms and live with them.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dce/dce_scl_filters.h"
