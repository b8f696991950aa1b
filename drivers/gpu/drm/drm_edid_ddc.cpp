// EDID over DDC: the display's EEPROM at 0x50 read through the I2C core,
// with the segment pointer at 0x30 for blocks 2 and up.
#include "include/drm/drm_connector.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_device.h"
#include "include/kernel/i2c.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"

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
  edid* e = nullptr;
  if (connector->force != DRM_FORCE_OFF &&
      (connector->force != DRM_FORCE_UNSPECIFIED || drm_edid_probe_ddc(adapter)))
    e = drm_edid_read_blocks(connector, drm_edid_probe_ddc_block, adapter);
  // The connector's properties follow what was read: a connector forced off,
  // an absent display and a failed read all clear them.
  drm_connector_update_edid_property(connector, e);
  return e;
}

// The system has no switch between two GPUs driving one panel, so there is
// no DDC mux to take over: for a device on the PCI bus this is the usual
// read; anything else is a driver fault.
edid* drm_edid_get_switcheroo(drm_connector* connector, i2c_adapter* adapter) {
  drm_device* dev = connector->dev;
  if (!dev->dev || dev->dev->bus != &pci_bus_type) {
    WARN_ONCE(true, "%s %s: %s", dev->driver->name, dev->dev ? dev_name(dev->dev) : "",
              "drm_WARN_ON_ONCE(!((dev->dev)->bus == &pci_bus_type))");
    return nullptr;
  }
  return drm_edid_get_via_ddc(connector, adapter);
}

int drm_edid_override_connector_update(drm_connector* connector) {
  edid* e = drm_edid_get_override(connector);
  if (!e) return 0;
  drm_connector_update_edid_property(connector, e);
  const int count = drm_edid_add_modes(connector, e);
  kfree(e);
  DRM_DEBUG_KMS("[CONNECTOR:%d:%s] adding %d modes via fallback override/firmware EDID\n", connector->base.id,
                connector->name, count);
  return count;
}

}  // namespace orv
