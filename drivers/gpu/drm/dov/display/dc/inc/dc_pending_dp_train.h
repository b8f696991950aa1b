// Services of neighbouring link blocks that DP link training calls:
// [[gnu::weak]] stand-ins until their blocks land (bodies in
// core/dc_pending_dp_train.cpp).  Each keeps the signature its block will
// have, so the block's definition replaces the stand-in without edits and
// the declarations move to that block's header unchanged.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {

// Link hardware sequencing: the PHY on and off, training and test patterns
// and lane drive settings in the link encoder.
void dp_enable_link_phy(dc_link* link, signal_type signal, clock_source_id clock_source,
                        const dc_link_settings* link_settings);
void dp_disable_link_phy(dc_link* link, signal_type signal);
void dp_disable_link_phy_mst(dc_link* link, signal_type signal);
bool dp_set_hw_training_pattern(dc_link* link, dc_dp_training_pattern pattern, u32 offset);
void dp_set_hw_lane_settings(dc_link* link, const link_training_settings* link_settings, u32 offset);
void dp_set_hw_test_pattern(dc_link* link, dp_test_pattern test_pattern, const u8* custom_pattern,
                            u32 custom_pattern_size);

// Link bandwidth and the FEC decision of stream enabling.
u32 dc_link_bandwidth_kbps(const dc_link* link, const dc_link_settings* link_setting);
u32 dc_bandwidth_in_kbps_from_timing(const dc_crtc_timing* timing);
bool dc_link_should_enable_fec(const dc_link* link);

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
