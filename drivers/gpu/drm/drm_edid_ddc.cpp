// EDID over DDC: the display's EEPROM at 0x50 read through the I2C core,
// with the segment pointer at 0x30 for blocks 2 and up.
#include "include/drm/drm_connector.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"

namespace orv {

int drm_edid_probe_ddc_block(void* data, u8* buf, unsigned int block, size_t len) {
  auto* adapter = static_cast<i2c_adapter*>(data);
  u8 start = static_cast<u8>(block * EDID_LENGTH);
  u8 segment = static_cast<u8>(block >> 1);
  int xfers = segment ? 3 : 2;
  for (int retries = 5; retries > 0; retries--) {
    i2c_msg msgs[3] = {
        {.addr = DDC_SEGMENT_ADDR, .flags = 0, .len = 1, .buf = &segment},
        {.addr = DDC_ADDR, .flags = 0, .len = 1, .buf = &start},
        {.addr = DDC_ADDR, .flags = I2C_M_RD, .len = static_cast<u16>(len), .buf = buf},
    };
    // Blocks 0 and 1 need no segment write.
    int ret = i2c_transfer(adapter, &msgs[3 - xfers], xfers);
    if (ret == -6) {
      DRM_DEBUG_KMS("drm: skipping non-existent adapter %s\n", adapter->name);
      break;
    }
    if (ret == xfers) return 0;
  }
  return -1;
}

bool drm_edid_probe_ddc(i2c_adapter* adapter) {
  u8 out;
  return drm_edid_probe_ddc_block(adapter, &out, 0, 1) == 0;
}

edid* drm_edid_get_via_ddc(drm_connector* connector, i2c_adapter* adapter) {
  if (connector->force == DRM_FORCE_OFF) return nullptr;
  if (connector->force == DRM_FORCE_UNSPECIFIED && !drm_edid_probe_ddc(adapter)) return nullptr;
  return drm_edid_read_blocks(connector, drm_edid_probe_ddc_block, adapter);
}

}  // namespace orv
