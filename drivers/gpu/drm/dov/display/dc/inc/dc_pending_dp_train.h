// The short-pulse data reads that DP link training calls:
// [[gnu::weak]] stand-ins until their block lands (bodies in
// core/dc_pending_dp_train.cpp).  Each keeps the signature its block will
// have, so the block's definition replaces the stand-in without edits and
// the declarations move to that block's header unchanged.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"

namespace orv {

// Short-pulse data: sink count, device service IRQ vector, lane status,
// lane-align status and sink status, in that order.
union hpd_irq_data {
  struct {
    u8 sink_cnt;
    u8 device_service_irq;
    u8 lane01_status;
    u8 lane23_status;
    u8 lane_status_updated;
    u8 sink_status;
  } bytes;
  u8 raw[6];
};
dc_status dp_read_hpd_rx_irq_data(dc_link* link, hpd_irq_data* irq_data);
bool dc_link_check_link_loss_status(dc_link* link, const hpd_irq_data* hpd_irq_dpcd_data);

}  // namespace orv
