// DisplayPort through the video BIOS: the AUX channel of a DDC bus as one
// command-table run per transaction, the sink's capabilities, the link
// configuration of a mode, and link training (clock recovery, then channel
// equalisation) through the DIG encoder and transmitter tables.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"

namespace orv {

// The bus's AUX channel: hot-plug id from the connector, transfer through
// table 78, `has_aux` set.
void zeduve_atomrom_dp_aux_init(zeduve_connector* connector);
// One AUX message: bytes moved or a negative error (-7 over 16 bytes, -22
// unknown request, -110 timed out, -5 BIOS error); reply code in the message.
// Takes the bus mutex and the ATOM context's mutex.
ssize_t zeduve_atomrom_dp_aux_transfer(drm_dp_aux* aux, drm_dp_aux_msg* msg);
// The AUX transaction itself: the reply length or a negative error; the
// reply status in *ack.
int zeduve_atomrom_dp_process_aux_ch(zeduve_i2c_chan* chan, const u8* send, int send_bytes, u8* recv,
                                     int recv_size, u8 delay, u8* ack);
// The sink's connector object id (19 DisplayPort, 20 eDP, others).
u8 zeduve_atomrom_dp_get_sinktype(zeduve_connector* connector);
int zeduve_atomrom_dp_get_dpcd(zeduve_connector* connector);
int zeduve_atomrom_dp_get_panel_mode(drm_encoder* encoder, drm_connector* connector);
int zeduve_atomrom_dp_get_dp_link_config(drm_connector* connector, const u8 dpcd[15], u32 pix_clock,
                                         unsigned* dp_lanes, unsigned* dp_rate);
void zeduve_atomrom_dp_set_link_config(drm_connector* connector, const drm_display_mode* mode);
bool zeduve_atomrom_dp_needs_link_train(zeduve_connector* connector);
inline constexpr u8 DP_SET_POWER_D0 = 1, DP_SET_POWER_D3 = 2;
void zeduve_atomrom_dp_set_rx_power_state(drm_connector* connector, u8 power_state);
void zeduve_atomrom_dp_link_train(drm_encoder* encoder, drm_connector* connector);

}  // namespace orv
