// The FRU product record of server Zeda 20 boards: from EEPROM address
// 0x6000B on, length-prefixed fields (length byte minus 0xC0) for the
// manufacturer, product name, product number, product version and serial
// number.  Device init reads the name, number and serial into the device
// record; it runs on the start-up thread and sleeps.
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr u32 FRU_START = 0x6000B;
constexpr u8 FRU_LENGTH_BASE = 0xC0;
// The length byte allows fields of up to 63 bytes.
constexpr u32 FRU_FIELD_MAX = 0x3F;

bool fru_supported(zeduve_device* adev) {
  if (adev->asic_type != CHIP_ZEDA20) return false;
  return zeduve_ras_vbios_has(adev, "D161") || zeduve_ras_vbios_has(adev, "D163");
}

}  // namespace

int zeduve_fru_read_eeprom(zeduve_device* adev, u32 addrptr, u8* buff, u32 buff_size) {
  i2c_adapter* adap = &adev->pm.smu_i2c;
  u8 size = 0;
  int r = zeduve_eeprom_read(adap, addrptr, &size, 1);
  if (r < 1) {
    DRM_WARN("FRU: Failed to get size field\n");
    return r;
  }
  // A length byte below 0xC0 is not a field, and a field longer than the
  // caller's buffer would be copied past it.
  if (size < FRU_LENGTH_BASE || static_cast<u32>(size - FRU_LENGTH_BASE) > buff_size) {
    DRM_ERROR("FRU: bad field length byte 0x%02X at 0x%05X\n", size, addrptr);
    return -EINVAL;
  }
  const u32 len = size - FRU_LENGTH_BASE;
  r = zeduve_eeprom_read(adap, addrptr + 1, buff, len);
  if (r < 1) {
    DRM_WARN("FRU: Failed to get data field\n");
    return r;
  }
  return static_cast<int>(len);
}

int zeduve_fru_get_product_info(zeduve_device* adev) {
  if (!fru_supported(adev)) return 0;
  const i2c_adapter* adap = &adev->pm.smu_i2c;
  if (!adap->algo || !adap->algo->master_xfer) {
    DRM_WARN("Cannot access FRU, EEPROM accessor not initialized\n");
    return -ENODEV;
  }
  u8 buff[FRU_FIELD_MAX + 1];
  u32 addrptr = FRU_START;

  int len = zeduve_fru_read_eeprom(adev, addrptr, buff, FRU_FIELD_MAX);
  if (len < 1) {
    DRM_ERROR("Failed to read FRU Manufacturer, ret:%d\n", len);
    return -EINVAL;
  }
  addrptr += static_cast<u32>(len) + 1;

  len = zeduve_fru_read_eeprom(adev, addrptr, buff, FRU_FIELD_MAX);
  if (len < 1) {
    DRM_ERROR("Failed to read FRU product name, ret:%d\n", len);
    return -EINVAL;
  }
  int keep = len;
  if (keep >= static_cast<int>(sizeof(adev->product_name))) {
    DRM_WARN("FRU Product Name is larger than 32 characters. This is likely a mistake\n");
    keep = sizeof(adev->product_name) - 1;
  }
  memcpy(adev->product_name, buff, static_cast<size_t>(keep));
  adev->product_name[keep] = '\0';
  addrptr += static_cast<u32>(len) + 1;

  len = zeduve_fru_read_eeprom(adev, addrptr, buff, FRU_FIELD_MAX);
  if (len < 1) {
    DRM_ERROR("Failed to read FRU product number, ret:%d\n", len);
    return -EINVAL;
  }
  keep = len;
  if (keep >= static_cast<int>(sizeof(adev->product_number))) {
    DRM_WARN("FRU Product Number is larger than 16 characters. This is likely a mistake\n");
    keep = sizeof(adev->product_number) - 1;
  }
  memcpy(adev->product_number, buff, static_cast<size_t>(keep));
  adev->product_number[keep] = '\0';
  addrptr += static_cast<u32>(len) + 1;

  len = zeduve_fru_read_eeprom(adev, addrptr, buff, FRU_FIELD_MAX);
  if (len < 1) {
    DRM_ERROR("Failed to read FRU product version, ret:%d\n", len);
    return -EINVAL;
  }
  addrptr += static_cast<u32>(len) + 1;

  len = zeduve_fru_read_eeprom(adev, addrptr, buff, FRU_FIELD_MAX);
  if (len < 1) {
    DRM_ERROR("Failed to read FRU serial number, ret:%d\n", len);
    return -EINVAL;
  }
  keep = len;
  if (keep >= static_cast<int>(sizeof(adev->serial))) {
    DRM_WARN("FRU Serial Number is larger than 16 characters. This is likely a mistake\n");
    keep = sizeof(adev->serial) - 1;
  }
  memcpy(adev->serial, buff, static_cast<size_t>(keep));
  adev->serial[keep] = '\0';
  return 0;
}

}  // namespace orv
