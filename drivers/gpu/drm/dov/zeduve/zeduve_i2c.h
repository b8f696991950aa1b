// DDC buses: the GPU's GPIO pin pairs that the video BIOS describes, each an
// I2C adapter that bit-bangs the pins through four register/mask pairs.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "include/drm/drm_dp_helper.h"
#include "include/kernel/i2c-algo-bit.h"
#include "include/kernel/i2c.h"
#include "include/kernel/mutex.h"

namespace orv {

inline constexpr int ZEDUVE_MAX_I2C_BUS = 16;

// One DDC bus.
struct zeduve_i2c_chan {
  i2c_adapter adapter;      // class DDC; adapter data is this record
  drm_device* dev;
  i2c_algo_bit_data bit;    // data is this record
  zeduve_i2c_bus_rec rec;
  drm_dp_aux aux;           // the DisplayPort AUX channel of the same channel id
  bool has_aux;             // `aux` is registered
  ::orv::mutex mutex;       // held from pre_xfer to post_xfer and around AUX transactions
};

// A bus for every valid GPIO_I2C record (the first 16), at the record's index.
void zeduve_atomrom_i2c_init(zeduve_device* adev);
void zeduve_atomrom_i2c_fini(zeduve_device* adev);

void zeduve_i2c_init(zeduve_device* adev);
zeduve_i2c_chan* zeduve_i2c_create(drm_device* dev, const zeduve_i2c_bus_rec* rec, const char* name);
void zeduve_i2c_destroy(zeduve_i2c_chan* i2c);
void zeduve_i2c_add(zeduve_device* adev, const zeduve_i2c_bus_rec* rec, const char* name);
zeduve_i2c_chan* zeduve_i2c_lookup(zeduve_device* adev, const zeduve_i2c_bus_rec* rec);
void zeduve_i2c_fini(zeduve_device* adev);

// Hardware I2C through command table 54 (the adapter algorithm of a bus
// the BIOS drives).  One transaction: 0, -22 (refused before the run) or
// -5; holds the bus mutex, and the ATOM context's mutex from the run
// through the copy of the read bytes.
int zeduve_atomrom_i2c_process_i2c_ch(zeduve_i2c_chan* chan, u8 slave_addr, u8 flags, u8* buf, int num);
// Messages split into transactions of at most 3 written or 255 read bytes;
// one empty message probes (1 or the error).
int zeduve_atomrom_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num);
u32 zeduve_atomrom_i2c_func(i2c_adapter* adap);
extern const i2c_algorithm zeduve_atomrom_i2c_algo;
// One register write of one byte; the 8-bit device address goes as given;
// the result is not examined.
void zeduve_atomrom_i2c_channel_trans(zeduve_device* adev, u8 slave_addr, u8 line, u8 offset, u8 data);

struct zeduve_connector;
// Switch the connector's router mux to its DDC (or clock/data) lines; nothing
// without a valid mux or its bus.  Failed transfers are only logged.
void zeduve_i2c_router_select_ddc_port(zeduve_connector* connector);
void zeduve_i2c_router_select_cd_port(zeduve_connector* connector);
// Whether a monitor answers at 0x50 with an EDID header (6 of 8 bytes right),
// over the bus's pins or its AUX channel's I2C adapter.
bool zeduve_display_ddc_probe(zeduve_connector* connector, bool use_aux);

}  // namespace orv
