// GPU information firmware builder.
#include "sim/gpu/gpu_info.h"

namespace sim {

namespace {
// Stores the value low byte first whatever the host's byte order. It overwrites bytes in place and
// never grows the string, so the caller must have sized it to hold off + 4 bytes.
void put32(std::string& s, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[off + i] = char(v >> (8 * i));
}
void put16(std::string& s, size_t off, uint16_t v) {
  s[off] = char(v);
  s[off + 1] = char(v >> 8);
}
}  // namespace

std::string gpu_info_file(const GpuInfo& in) {
  constexpr uint32_t kHeader = 36;          // common header and the table version
  // The 17 dwords of the field table fill 68 bytes. From minor version 2 another 64 bytes follow
  // and stay zero, so the file is 100 or 164 bytes long.
  const uint32_t payload = in.version_minor >= 2 ? 68 + 64 : 68;
  std::string s(kHeader + payload, '\0');
  // Only the stated size is shifted, not the string: with size_error -4 a 100-byte file claims 96.
  put32(s, 0, uint32_t(int32_t(s.size()) + in.size_error));
  put32(s, 4, kHeader);
  put16(s, 8, 1);    // header layout 1.0
  put16(s, 10, 0);
  put16(s, 12, 1);
  put16(s, 14, 0);
  put32(s, 16, in.ucode_version);
  put32(s, 20, payload);
  put32(s, 24, kHeader);
  put32(s, 28, 0);
  put16(s, 32, in.version_major);
  put16(s, 34, in.version_minor);
  const uint32_t fields[] = {in.shader_engines, in.cu_per_sh, in.sh_per_se, in.backends_per_se,
                             in.texture_channel_caches, in.gprs, in.gs_threads, in.gs_table_depth,
                             in.gs_prim_buffer_depth, 0, in.double_offchip_lds, in.wave_size,
                             in.waves_per_simd, in.scratch_slots_per_cu, in.lds_size, in.sc_per_sh,
                             in.packers_per_sc};
  for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) put32(s, kHeader + 4 * i, fields[i]);
  return s;
}

}  // namespace sim
