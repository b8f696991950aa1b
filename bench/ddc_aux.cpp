// DDC and AUX through the legacy display's hardware layer: a 128-byte EDID
// read bit-banged over a DDC line's GPIO pins (register accesses, and the
// virtual time against the bit-timing floor of about 30 ms at a 10 us half
// clock), the same read through the BIOS's hardware I2C table, and the AUX
// channel over the BIOS's AUX table: ATOM instructions and host time per
// transaction, transactions per EDID block read over AUX, and the virtual
// time of a whole link training.
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_dp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/edid.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "bench/bench_time.h"

namespace {

// The register callbacks are plain functions and can't capture the simulated GPU, so they reach it
// through this pointer. It must be set before the first register access.
sim::Gpu* g_gpu = nullptr;
uint64_t g_accesses = 0;
// Takes a byte offset and reads one 32-bit register. Reads and writes share one counter, and the
// measurements take differences of it.
uint32_t rd(orv::zeduve_device*, uint32_t byte) {
  ++g_accesses;
  return uint32_t(g_gpu->mmio()->mmio_read(byte, 4));
}
void wr(orv::zeduve_device*, uint32_t byte, uint32_t v) {
  ++g_accesses;
  g_gpu->mmio()->mmio_write(byte, 4, v);
}

using bench::now_s;

}  // namespace

int main() {
  sim::Machine machine;
  sim::GpuConfig c;
  c.device_id = 0x1309;
  c.chip = orv::CHIP_RAZOZO;
  sim::Gpu gpu(c);
  g_gpu = &gpu;
  // The device keeps a raw pointer into this string, so it must stay unchanged and alive until
  // zeduve_atomrom_fini has run.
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

  // A DP sink on line 1 with a monitor's EDID behind it, trained at four
  // lanes that ask for swing 2 and pre-emphasis 1.
  sim::DpSink& sink = gpu.bios_display()->sink(1);
  // Loaded from address 0 on, and in place before zeduve_atomrom_dp_get_dpcd reads the sink's
  // capabilities for the training.
  sink.load(0, {0x12, 0x0A, 0x84, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  sink.training.enabled = true;
  for (int l = 0; l < 4; ++l) sink.training.swing[l] = 2, sink.training.pre_emphasis[l] = 1;
  gpu.ddc(1).eeprom.data = sim::fixtures::base_block(b);
  // 0x50 is the usual I2C address of an EDID. Attaching the slave to the sink lets I2C carried
  // over AUX reach the same data.
  sink.attach_i2c(0x50, &gpu.ddc(1).eeprom.data_slave);
  // These four objects are linked by raw pointers and list heads inside the body, so they are
  // owned out here, where they outlive it.
  std::unique_ptr<orv::zeduve_connector> con(new orv::zeduve_connector());
  std::unique_ptr<orv::zeduve_connector_atom_dig> con_priv(new orv::zeduve_connector_atom_dig());
  std::unique_ptr<orv::zeduve_encoder> enc(new orv::zeduve_encoder());
  std::unique_ptr<orv::zeduve_encoder_atom_dig> dig(new orv::zeduve_encoder_atom_dig());
  constexpr int kAux = 200;
  uint64_t aux_instr = 0;
  double aux_host = 0;
  uint64_t edid_transactions = 0;
  int64_t train_ns = 0;
  bool trained = false;

  constexpr int kReads = 20;
  uint64_t bit_accesses = 0, hw_accesses = 0;
  int64_t bit_ns = 0, hw_ns = 0;
  double bit_host = 0, hw_host = 0;
  // Gathers each check below with &=, so one failed transfer among many turns the final status to
  // 1.
  bool ok = true;
  machine.run_program([&] {
    // The steps run in this order and stop at the first one that returns non-zero, so the BIOS is
    // not parsed on a runtime that failed to start.
    if (orv::runtime_init(nullptr) || orv::i2c_init() || orv::zeduve_atomrom_init(adev.get())) {
      ok = false;
      return;
    }
    // This fills in i2c_bus, which the next line and the DisplayPort connector both read.
    orv::zeduve_atomrom_i2c_init(adev.get());
    orv::zeduve_i2c_chan* bus = adev->i2c_bus[0];
    uint8_t buf[128];
    uint8_t off = 0;
    // A one-byte write of offset 0 followed by a 128-byte read. Sending the offset each time makes
    // every round read the same block from its start.
    orv::i2c_msg msgs[2] = {{0x50, 0, 1, &off}, {0x50, orv::I2C_M_RD, 128, buf}};
    for (int i = 0; i < kReads; ++i) {
      // Three snapshots are taken before each transfer: register accesses, the machine's virtual
      // time and the host's time. The sums are divided by the round count when printed.
      const uint64_t a0 = g_accesses;
      const int64_t t0 = orv::ktime_get_ns();
      const double h0 = now_s();
      // i2c_transfer returns the number of messages done, not of bytes, so success is 2.
      ok &= orv::i2c_transfer(&bus->adapter, msgs, 2) == 2;
      bit_host += now_s() - h0;
      bit_ns += orv::ktime_get_ns() - t0;
      bit_accesses += g_accesses - a0;
    }
    for (int i = 0; i < kReads; ++i) {
      const uint64_t a0 = g_accesses;
      const int64_t t0 = orv::ktime_get_ns();
      const double h0 = now_s();
      // The table's transfer function is called directly with the same adapter and messages, so
      // the two figures differ by the method and not by the request.
      ok &= orv::zeduve_atomrom_i2c_xfer(&bus->adapter, msgs, 2) == 2;
      hw_host += now_s() - h0;
      hw_ns += orv::ktime_get_ns() - t0;
      hw_accesses += g_accesses - a0;
    }
    // AUX over the BIOS.
    orv::drm_device* dev = orv::adev_to_drm(adev.get());
    // The full mode configuration is not initialised here. An empty list head must point to itself
    // before list_add_tail can use it, so these three are set by hand.
    orv::INIT_LIST_HEAD(&dev->mode_config.crtc_list);
    orv::INIT_LIST_HEAD(&dev->mode_config.encoder_list);
    orv::INIT_LIST_HEAD(&dev->mode_config.connector_list);
    con->base.dev = dev;
    con->base.connector_type = orv::DRM_MODE_CONNECTOR_DisplayPort;
    con->devices = orv::ATOM_DEVICE_DFP1_SUPPORT;
    con->con_priv = con_priv.get();
    // Set before zeduve_atomrom_dp_aux_init, because the AUX channel used below is the one inside
    // this bus.
    con->ddc_bus = adev->i2c_bus[1];
    orv::kref_init(&con->base.base.refcount);
    orv::list_add_tail(&con->base.head, &dev->mode_config.connector_list);
    enc->base.dev = dev;
    enc->encoder_id = orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY;
    // The same device bit as on the connector, which marks the two as one output.
    enc->devices = enc->active_device = orv::ATOM_DEVICE_DFP1_SUPPORT;
    dig->dig_encoder = 0;
    dig->coherent_mode = true;
    enc->enc_priv = dig.get();
    orv::list_add_tail(&enc->base.head, &dev->mode_config.encoder_list);
    orv::zeduve_atomrom_dp_aux_init(con.get());
    orv::drm_dp_aux* aux = &con->ddc_bus->aux;
    orv::atom_context* ctx = adev->mode_info.atom_context;
    for (int i = 0; i < kAux; ++i) {
      uint8_t buf[16];
      // Sixteen bytes are the most one AUX transaction carries, so this is the largest native
      // read. Here the return value is a byte count, unlike the I2C calls.
      orv::drm_dp_aux_msg msg = {0, orv::DP_AUX_NATIVE_READ, 0, buf, 16};
      // The interpreter's running instruction count; the difference across the transfer is the
      // cost of the AUX table.
      const uint64_t i0 = ctx->instructions;
      const double h0 = now_s();
      ok &= orv::zeduve_atomrom_dp_aux_transfer(aux, &msg) == 16;
      aux_host += now_s() - h0;
      aux_instr += ctx->instructions - i0;
    }
    {
      uint8_t off = 0, edid[128];
      orv::i2c_msg m[2] = {{0x50, 0, 1, &off}, {0x50, orv::I2C_M_RD, 128, edid}};
      // This counts transactions and not time. The expected figure is one write of the offset plus
      // 128 / 16 = 8 reads, so 9.
      const uint64_t t0 = gpu.bios_display()->aux_transactions;
      ok &= orv::drm_dp_i2c_xfer(&aux->ddc, m, 2) == 2;
      // Looks at the first two bytes of the EDID header, so that a transfer which reports success
      // without delivering data is still caught.
      ok &= edid[0] == 0x00 && edid[1] == 0xFF;
      edid_transactions = gpu.bios_display()->aux_transactions - t0;
    }
    con_priv->dp_sink_type = orv::zeduve_atomrom_dp_get_sinktype(con.get());
    ok &= orv::zeduve_atomrom_dp_get_dpcd(con.get()) == 0;
    // No mode is ever set in this benchmark, so the lane count and link clock for the training are
    // supplied by hand.
    con_priv->dp_lane_count = 4;
    con_priv->dp_clock = 270000;
    const int64_t t0 = orv::ktime_get_ns();
    orv::zeduve_atomrom_dp_link_train(&enc->base, &con->base);
    train_ns = orv::ktime_get_ns() - t0;
    // The result is judged from the sink's side: 0x202 is where the DisplayPort lane status
    // begins, and all four lanes must report equalisation done.
    trained = orv::drm_dp_channel_eq_done(&sink.dpcd[0x202], 4);
    // Taken down in the reverse of the set-up order: the buses first, then the BIOS state.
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
  // The sum is in nanoseconds: 600,000,000 over 20 reads would print as 30.0 ms. The limits are
  // printed for comparison and are not tested here.
  printf("bit-banged EDID read: %.1f ms virtual (floor about 30 ms, limit 60 ms)\n", bit_ns / 1e6 / kReads);
  printf("bit-banged EDID read: %.3f ms host\n", bit_host * 1e3 / kReads);
  printf("BIOS I2C EDID read: %.0f register accesses per 128 bytes (limit 600)\n", double(hw_accesses) / kReads);
  printf("BIOS I2C EDID read: %.3f ms virtual, %.3f ms host (limit 5 ms host)\n", hw_ns / 1e6 / kReads,
         hw_host * 1e3 / kReads);
  // Host time is kept in seconds, so the factor 1e6 gives microseconds per transaction.
  printf("AUX transaction: %.0f ATOM instructions (limit 80), %.1f us host (limit 200 us)\n",
         double(aux_instr) / kAux, aux_host * 1e6 / kAux);
  printf("EDID block over AUX: %llu AUX transactions (about 9, limit 12)\n",
         static_cast<unsigned long long>(edid_transactions));
  printf("link training, 4 lanes: %.2f ms virtual (limit 10 ms)%s\n", train_ns / 1e6,
         trained ? "" : " -- did not train");
  return 0;
}
