// The GPU information firmware file a board ships for the chips that read
// one ("zeduve/<chip>_gpu_info.bin"): the common firmware header, the table
// version at byte 32, then the graphics configuration as the payload.
#pragma once

#include <stdint.h>

#include <string>

namespace sim {

struct GpuInfo {
  uint16_t version_major = 1;
  uint16_t version_minor = 0;
  uint32_t ucode_version = 0x00010000;
  uint32_t shader_engines = 4, cu_per_sh = 16, sh_per_se = 1, backends_per_se = 4;
  uint32_t texture_channel_caches = 16, gprs = 256, gs_threads = 32, gs_table_depth = 32;
  uint32_t gs_prim_buffer_depth = 1792, double_offchip_lds = 1, wave_size = 64, waves_per_simd = 10;
  uint32_t scratch_slots_per_cu = 32, lds_size = 64, sc_per_sh = 1, packers_per_sc = 2;
  int32_t size_error = 0;   // added to the header's file size (a bad file)
};

// The file's bytes; the OS path under the first firmware folder is
// gpu_info_path(name).
std::string gpu_info_file(const GpuInfo& info = {});
inline std::string gpu_info_path(const std::string& chip) {
  return "/orvaleos/drivers/gpu/firmware/zeduve/" + chip + "_gpu_info.bin";
}

}  // namespace sim
