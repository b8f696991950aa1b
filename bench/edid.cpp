// EDID: parsing each test display into its mode list (sink information and
// ELD included), and probing a connector whose EDID has 2 to 256 blocks over
// a DDC bus served through the I2C core.  The probe should grow linearly
// with the blocks, each read once.  The ratio lines compare the cost per
// block at 256 blocks with that at 2 blocks (the "host" column carries the
// 2-block figure): a flat cost per block gives about 1.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "sim/fixtures/edid.h"
#include "sim/machine.h"
#include "tests/edid/edid_device.h"
#include "bench/bench_time.h"

namespace {

using namespace orv;
using sim::fixtures::Bytes;

using bench::now_s;

// A DDC bus at message level: the segment pointer at 0x30, the EEPROM at
// 0x50; counts the 128-byte reads per block.
struct Ddc {
  const Bytes* data;
  u8 segment = 0, offset = 0;
  std::vector<int> reads;
};
Ddc* g_ddc;

int ddc_xfer(i2c_adapter*, i2c_msg* msgs, int num) {
  Ddc* d = g_ddc;
  d->segment = 0;
  for (int i = 0; i < num; i++) {
    i2c_msg& m = msgs[i];
    if (m.addr == DDC_SEGMENT_ADDR && !(m.flags & I2C_M_RD)) {
      d->segment = m.buf[0];
    } else if (m.addr == DDC_ADDR && !(m.flags & I2C_M_RD)) {
      d->offset = m.buf[0];
    } else if (m.addr == DDC_ADDR) {
      size_t at = d->segment * 256u + d->offset;
      if (at + m.len > d->data->size()) return -6;
      orv::memcpy(m.buf, d->data->data() + at, m.len);
      if (m.len == EDID_LENGTH) d->reads[at / EDID_LENGTH]++;
    } else {
      return -6;
    }
  }
  return num;
}
u32 ddc_func(i2c_adapter*) { return I2C_FUNC_I2C; }
constexpr i2c_algorithm kDdcAlgo = {.master_xfer = ddc_xfer, .functionality = ddc_func};

void free_modes(drm_connector* c) {
  drm_display_mode *m, *t;
  list_for_each_entry_safe(m, t, &c->probed_modes, head) {
    list_del(&m->head);
    drm_mode_destroy(c->dev, m);
  }
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([] {
    if (runtime_init(nullptr) != 0 || i2c_init() != 0) {
      printf("init failed\n");
      return;
    }
    // A device and a connector as a driver has them: the probe over DDC
    // sets the connector's EDID properties.
    static drm_device dev{};
    static drm_connector conn{};
    static edidtest::edid_device device;
    if (device.init(&dev) != 0 ||
        edidtest::edid_device::add_connector(&dev, &conn, DRM_MODE_CONNECTOR_HDMIA) != 0) {
      printf("device init failed\n");
      return;
    }
    mutex_lock(&dev.mode_config.mutex);

    struct Display {
      const char* name;
      Bytes bytes;
    } displays[] = {
        {"hdmi_tv", sim::fixtures::edid_hdmi_tv()},          {"dp_tiled_monitor", sim::fixtures::edid_dp_tiled_monitor()},
        {"laptop_panel", sim::fixtures::edid_laptop_panel()}, {"bad_ext_checksum", sim::fixtures::edid_bad_ext_checksum()},
        {"header_6_of_8", sim::fixtures::edid_header_6_of_8()}, {"quirk_monitor", sim::fixtures::edid_quirk_monitor()},
    };
    // The bytes as the display sends them: the display with a bad DisplayID
    // checksum fails the whole-EDID check, so its line measures the check.
    printf("parse into the mode list (modes, time per EDID):\n");
    for (Display& d : displays) {
      if (d.bytes[0] != 0) {  // repair the damaged header once, as the reader does
        d.bytes[0] = 0;
        d.bytes[7] = 0;
      }
      const int rounds = 2000;
      int modes = 0;
      double t0 = now_s();
      for (int i = 0; i < rounds; i++) {
        Bytes copy = d.bytes;
        modes = drm_edid_add_modes(&conn, reinterpret_cast<edid*>(copy.data()));
        drm_edid_read_tile_info(&conn, reinterpret_cast<edid*>(copy.data()));
        free_modes(&conn);
      }
      double us = (now_s() - t0) * 1e6 / rounds;
      printf("  %-18s %3d modes  %8.2f us\n", d.name, modes, us);
    }

    i2c_adapter adap = {};
    strscpy(adap.name, "ddc", sizeof(adap.name));
    adap.algo = &kDdcAlgo;
    if (i2c_add_adapter(&adap) != 0) return;
    printf("probe over DDC (blocks, time per probe, per block, reads per block):\n");
    double first_per_block = 0, first_read_per_block = 0, last_per_block = 0, last_read_per_block = 0;
    for (int blocks : {2, 16, 64, 256}) {
      Bytes cta = sim::fixtures::cta_block({sim::fixtures::cta_video_block({16, 4, 3}),
                                            sim::fixtures::cta_hdmi_vsdb(0x1000, 60)});
      std::vector<Bytes> ext(static_cast<size_t>(blocks - 1), cta);
      Bytes e = sim::fixtures::join(sim::fixtures::base_block({}), ext);
      Ddc ddc{&e};
      g_ddc = &ddc;
      const int rounds = blocks >= 64 ? 50 : 400;
      double read_s = 0;
      double t0 = now_s();
      for (int i = 0; i < rounds; i++) {
        ddc.reads.assign(static_cast<size_t>(blocks), 0);
        const double r0 = now_s();
        edid* got = drm_edid_get_via_ddc(&conn, &adap);
        read_s += now_s() - r0;
        if (!got || got->extensions != blocks - 1) printf("probe failed\n");
        drm_edid_add_modes(&conn, got);
        free_modes(&conn);
        kfree(got);
      }
      double us = (now_s() - t0) * 1e6 / rounds;
      const double read_per_block = read_s * 1e6 / rounds / blocks;
      if (!first_read_per_block) first_read_per_block = read_per_block;
      int max_reads = 0;
      for (int r : ddc.reads) max_reads = r > max_reads ? r : max_reads;
      double per_block = us / blocks;
      if (!first_per_block) first_per_block = per_block;
      printf("  %3d blocks  %9.2f us  %6.2f us/block (x%.2f of 2 blocks)  reads per block <= %d\n", blocks, us,
             per_block, per_block / first_per_block, max_reads);
      printf("              of which the read over DDC %6.2f us/block (x%.2f of 2 blocks)\n", read_per_block,
             read_per_block / first_read_per_block);
      last_per_block = per_block;
      last_read_per_block = read_per_block;
    }
    printf("ratio EDID probe per block, 256 against 2 blocks | driver %.1f ns | host %.1f ns | %.2f\n",
           last_per_block * 1e3, first_per_block * 1e3, last_per_block / first_per_block);
    printf("ratio EDID read over DDC per block, 256 against 2 blocks | driver %.1f ns | host %.1f ns | %.2f\n",
           last_read_per_block * 1e3, first_read_per_block * 1e3, last_read_per_block / first_read_per_block);
    i2c_del_adapter(&adap);
  });
  return 0;
}
