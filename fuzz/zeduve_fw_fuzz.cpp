// Arbitrary IP discovery binaries and firmware files: the discovery check
// and the firmware header check read nothing outside the 4096-byte copy or
// the file, whatever offsets and sizes the bytes hold, and a header they
// accept names only ranges inside its file.
//
// Input: byte 0 holds flags (bit 0: a firmware file rather than a discovery
// binary; bit 1: repair the signatures, checksums and file size so the checks
// get past them from random bytes), byte 1 the header kind of a firmware
// file; the rest is the binary (zero-filled to 4096 bytes) or the file.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/slab.h"

namespace orv {
// What the two files call beyond the fuzzing stand-ins.  The checks never
// touch the device; its accessors stop the run if they are reached.
void* kzalloc(size_t size, gfp_t) { return calloc(1, size ? size : 1); }
int printk(const char*, ...) { return 0; }
void dev_err(const device*, const char*, ...) {}
void drm_print_debug(u32, const char*, ...) {}
void drm_print_error(const char*, ...) {}
u32 zeduve_device_rreg(zeduve_device*, u32, u32) { abort(); }
void zeduve_device_vram_access(zeduve_device*, u64, u32*, size_t, bool) { abort(); }
int zeduve_bo_create_kernel(zeduve_device*, unsigned long, int, u32, zeduve_bo**, u64*, void**) { abort(); }
void zeduve_bo_free_kernel(zeduve_bo**, u64*, void**) { abort(); }
}  // namespace orv

namespace {

uint16_t rd16(const uint8_t* b, uint32_t off) { return uint16_t(b[off] | b[off + 1] << 8); }
void wr16(uint8_t* b, uint32_t off, uint16_t v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
}
void wr32(uint8_t* b, uint32_t off, uint32_t v) {
  wr16(b, off, uint16_t(v));
  wr16(b, off + 2, uint16_t(v >> 16));
}
uint16_t sum(const uint8_t* b, uint32_t off, uint32_t len) {
  uint16_t s = 0;
  for (uint32_t i = 0; i < len && off + i < orv::DISCOVERY_TMR_SIZE; i++) s = uint16_t(s + b[off + i]);
  return s;
}

// Signatures and checksums as the board's firmware would leave them, inner
// tables first (the binary's checksum covers their checksums).
void repair_discovery(uint8_t* b) {
  constexpr uint32_t size = orv::DISCOVERY_TMR_SIZE;
  wr32(b, 0, orv::DISCOVERY_BINARY_SIGNATURE);
  const uint32_t ihdr = rd16(b, 12);
  if (ihdr + 16 <= size) {
    wr32(b, ihdr, orv::DISCOVERY_TABLE_SIGNATURE);
    wr16(b, 14, sum(b, ihdr, rd16(b, ihdr + 6)));
  }
  const uint32_t gc = rd16(b, 20);
  if (gc + 12 <= size) {
    const uint32_t gc_size = b[gc + 8] | b[gc + 9] << 8 | b[gc + 10] << 16 | uint32_t(b[gc + 11]) << 24;
    if (gc_size <= size) wr16(b, 22, sum(b, gc, gc_size));
  }
  uint16_t bin_size = rd16(b, 10);
  if (bin_size < 10 || bin_size > size) {
    bin_size = uint16_t(10 + bin_size % (size - 10 + 1));
    wr16(b, 10, bin_size);
  }
  wr16(b, 8, sum(b, 10, bin_size - 10u));
}

void check_discovery(const uint8_t* data, size_t len, bool repair) {
  // Exactly the copy's size on the heap, so a read past it is caught.
  uint8_t* bin = static_cast<uint8_t*>(calloc(1, orv::DISCOVERY_TMR_SIZE));
  memcpy(bin, data, len < orv::DISCOVERY_TMR_SIZE ? len : orv::DISCOVERY_TMR_SIZE);
  if (repair) repair_discovery(bin);
  (void)orv::zeduve_discovery_check(bin);
  free(bin);
}

void check_firmware(uint8_t kind, const uint8_t* data, size_t len, bool repair) {
  uint8_t* file = static_cast<uint8_t*>(malloc(len ? len : 1));
  memcpy(file, data, len);
  if (repair && len >= 4) wr32(file, 0, uint32_t(len));
  orv::firmware fw{uint32_t(len), file, nullptr};
  const auto k = static_cast<orv::zeduve_ucode_kind>(kind % (orv::ZEDUVE_UCODE_KIND_DMCUB + 1));
  if (orv::zeduve_ucode_check_header(&fw, k) == 0 && len >= sizeof(orv::zeduve_firmware_header_common)) {
    // An accepted header's payload lies inside the file.
    orv::zeduve_firmware_header_common h;
    memcpy(&h, file, sizeof(h));
    if (h.ucode_array_offset_bytes > len || h.ucode_size_bytes > len - h.ucode_array_offset_bytes) abort();
  }
  free(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool firmware = data[0] & 1, repair = data[0] & 2;
  if (firmware) check_firmware(data[1], data + 2, size - 2, repair);
  else check_discovery(data + 2, size - 2, repair);
  return 0;
}
