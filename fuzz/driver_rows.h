// The request rows the DRM-file fuzz targets give their test drivers: small
// and large records both ways, an empty row, a row for the master only and a
// row that only writes.  A target takes the first `n` rows it needs.
#pragma once

#include "include/drm/drm_file.h"

namespace fuzzrows {

using namespace orv;

inline int fuzz_row(drm_device*, void* data, drm_file*) {
  static_cast<u32*>(data)[0] ^= 0x5a5a5a5au;
  return 0;
}
inline constexpr drm_ioctl_desc rows[] = {
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x40, 16), DRM_AUTH, fuzz_row, "FUZZ_SMALL"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x41, 512), DRM_AUTH, fuzz_row, "FUZZ_LARGE"},
    {drm_ioc(DRM_IOC_IN, 0x42, 8), 0, nullptr, "FUZZ_EMPTY"},
    {drm_ioc(DRM_IOC_OUT, 0x43, 8), DRM_MASTER, fuzz_row, "FUZZ_MASTER"},
    {drm_ioc(DRM_IOC_OUT, 0x44, 24), DRM_AUTH, fuzz_row, "FUZZ_OUT"},
};

}  // namespace fuzzrows
