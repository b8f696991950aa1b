// DDC and AUX through the legacy display's hardware layer: a 128-byte EDID
// read bit-banged over a DDC line's GPIO pins (register accesses, and the
// virtual time against the bit-timing floor of about 30 ms at a 10 us half
// clock), and the same read through the BIOS's hardware I2C table.
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/edid.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace {

sim::Gpu* g_gpu = nullptr;
uint64_t g_accesses = 0;
uint32_t rd(orv::zeduve_device*, uint32_t byte) {
  ++g_accesses;
  return uint32_t(g_gpu->mmio()->mmio_read(byte, 4));
}
void wr(orv::zeduve_device*, uint32_t byte, uint32_t v) {
  ++g_accesses;
  g_gpu->mmio()->mmio_write(byte, 4, v);
}

double now_s() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

}  // namespace

int main() {
  sim::Machine machine;
  sim::GpuConfig c;
  c.device_id = 0x1309;
  c.chip = orv::CHIP_RAZOZO;
  sim::Gpu gpu(c);
  g_gpu = &gpu;
  std::string image = gpu.vbios();
  std::unique_ptr<orv::zeduve_device> adev(new orv::zeduve_device());
  adev->asic_type = orv::CHIP_RAZOZO;
  adev->flags = orv::CHIP_RAZOZO;
  adev->bios = reinterpret_cast<uint8_t*>(image.data());
  adev->bios_size = uint32_t(image.size());
  adev->pcie_rreg = rd;
  adev->pcie_wreg = wr;
  sim::fixtures::BaseBlock b;
  b.name = "ORV BENCH";
  gpu.ddc(0).eeprom.data = sim::fixtures::base_block(b);

  constexpr int kReads = 20;
  uint64_t bit_accesses = 0, hw_accesses = 0;
  int64_t bit_ns = 0, hw_ns = 0;
  double bit_host = 0, hw_host = 0;
  bool ok = true;
  machine.run_program([&] {
    if (orv::runtime_init(nullptr) || orv::i2c_init() || orv::zeduve_atomrom_init(adev.get())) {
      ok = false;
      return;
    }
    orv::zeduve_atomrom_i2c_init(adev.get());
    orv::zeduve_i2c_chan* bus = adev->i2c_bus[0];
    uint8_t buf[128];
    uint8_t off = 0;
    orv::i2c_msg msgs[2] = {{0x50, 0, 1, &off}, {0x50, orv::I2C_M_RD, 128, buf}};
    for (int i = 0; i < kReads; ++i) {
      const uint64_t a0 = g_accesses;
      const int64_t t0 = orv::ktime_get_ns();
      const double h0 = now_s();
      ok &= orv::i2c_transfer(&bus->adapter, msgs, 2) == 2;
      bit_host += now_s() - h0;
      bit_ns += orv::ktime_get_ns() - t0;
      bit_accesses += g_accesses - a0;
    }
    for (int i = 0; i < kReads; ++i) {
      const uint64_t a0 = g_accesses;
      const int64_t t0 = orv::ktime_get_ns();
      const double h0 = now_s();
      ok &= orv::zeduve_atomrom_i2c_xfer(&bus->adapter, msgs, 2) == 2;
      hw_host += now_s() - h0;
      hw_ns += orv::ktime_get_ns() - t0;
      hw_accesses += g_accesses - a0;
    }
    orv::zeduve_atomrom_i2c_fini(adev.get());
    orv::zeduve_atomrom_fini(adev.get());
  });
  if (!ok) {
    printf("ddc_aux: a read failed\n");
    return 1;
  }
  // About 9 clocks per byte of 131 bytes on the wire (two address bytes, the
  // offset, 128 data), two half clocks of 10 us each: about 24 ms, 30 ms
  // with starts, stops and the mutex.
  printf("bit-banged EDID read: %.0f register accesses per 128 bytes (limit 12000)\n", double(bit_accesses) / kReads);
  printf("bit-banged EDID read: %.1f ms virtual (floor about 30 ms, limit 60 ms)\n", bit_ns / 1e6 / kReads);
  printf("bit-banged EDID read: %.3f ms host\n", bit_host * 1e3 / kReads);
  printf("BIOS I2C EDID read: %.0f register accesses per 128 bytes (limit 600)\n", double(hw_accesses) / kReads);
  printf("BIOS I2C EDID read: %.3f ms virtual, %.3f ms host (limit 5 ms host)\n", hw_ns / 1e6 / kReads,
         hw_host * 1e3 / kReads);
  printf("AUX transactions: not measured (the AUX channel over table 78 is not built)\n");
  return 0;
}
