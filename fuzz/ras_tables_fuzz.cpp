// The RAS tables a board keeps, as the driver reads them from the board
// EEPROM model: a booted ZEDA20 board and a copy of its device record with
// a RAS state and its SMU adapter on the EEPROM.  Each input is:
//   byte 0 % 3 = 0: bad-page table.  Bytes 1-2: the threshold; byte 3: how
//              many records to append (0-3); the rest is planted from
//              table offset 0 (header, then records), and where it ends
//              the header's record count is stretched over planted records
//              by repeating the input.  The table is opened, every record
//              it counts is read, records are appended, the dump is read.
//              1: FRU fields.  The rest is planted from 0x6000B; the
//              product information is read.
//              2: kept for the host's PF2VF message (virtual functions).
// Nothing may read or write outside its buffers, index the EEPROM past the
// ring, or hang.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "fuzz/model_board.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "sim/gpu/board_eeprom.h"
#include "sim/machine.h"

using namespace orv;

namespace {

std::shared_ptr<sim::Gpu> gpu;
sim::Machine* machine;
zeduve_device* adev;
sim::BoardEeprom* eeprom;

int eeprom_xfer(i2c_adapter*, i2c_msg* msgs, int num) {
  std::vector<sim::BoardEeprom::Msg> m;
  for (int i = 0; i < num; ++i) m.push_back({msgs[i].addr, (msgs[i].flags & I2C_M_RD) != 0, msgs[i].buf, msgs[i].len});
  const int r = eeprom->transfer(m.data(), num, static_cast<uint64_t>(ktime_get_ns()));
  return r < 0 ? -5 : r;
}
u32 eeprom_func(i2c_adapter*) { return 0x0EFF0009; }
constexpr i2c_algorithm kAlgo = {.master_xfer = eeprom_xfer, .functionality = eeprom_func};

void set_up() {
  if (runtime_init("") || drm_core_init() || i2c_init() || drm_sched_fence_slab_init() || zeduve_init()) abort();
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  auto* booted = drm_to_adev(static_cast<drm_device*>(pci_get_drvdata(p)));
  adev = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
  memcpy(static_cast<void*>(adev), booted, sizeof(*adev));
  init_rwsem(&adev->reset_sem);
  adev->asic_type = CHIP_ZEDA20;
  adev->ras = static_cast<zeduve_ras*>(kzalloc(sizeof(zeduve_ras), GFP_KERNEL));
  adev->ras->adev = adev;
  INIT_LIST_HEAD(&adev->ras->head);
  adev->ras_context = true;
  adev->ras_enabled = adev->ras_hw_enabled = 0x7fff;
  adev->ras->features = 1;
  memset(static_cast<void*>(&adev->pm.smu_i2c), 0, sizeof(adev->pm.smu_i2c));
  adev->pm.smu_i2c.algo = &kAlgo;
  adev->pm.smu_i2c.dev.parent = adev->dev;
  strncpy(adev->pm.smu_i2c.name, "ZEDUVE SMU", sizeof(adev->pm.smu_i2c.name) - 1);
  if (i2c_add_adapter(&adev->pm.smu_i2c)) abort();
  if (atom_context* ctx = adev->mode_info.atom_context) memcpy(ctx->vbios_version, "113-D1610100-100", 16);
}

void table(const uint8_t* d, size_t size) {
  zeduve_ras* con = adev->ras;
  con->bad_page_cnt_threshold = size > 2 ? (u32{d[1]} | u32{d[2]} << 8) : 10;
  const u32 append = size > 3 ? d[3] % 4 : 0;
  const size_t from = size > 4 ? 4 : size;
  sim::BoardEeprom e;
  eeprom = &e;
  // The planted bytes, repeated over the area the header could name.
  const size_t n = size - from;
  const uint32_t span = n < 20 ? 20 : static_cast<uint32_t>(n);
  std::vector<uint8_t> plant(n ? n : 1, 0xFF);
  if (n) memcpy(plant.data(), d + from, n);
  e.poke(0, plant.data(), static_cast<uint32_t>(plant.size()));
  if (n && n < 20 + 24 * 64u)
    for (uint32_t at = span; at < 20 + 24 * 64u; at += span) e.poke(at, plant.data(), static_cast<uint32_t>(plant.size()));
  bool exceeded = false;
  zeduve_ras_eeprom_control* c = &con->eeprom_control;
  if (zeduve_ras_eeprom_init(c, &exceeded) == 0 && c->ras_num_recs) {
    if (c->ras_num_recs > RAS_TABLE_MAX_RECORDS || c->ras_fri >= RAS_TABLE_MAX_RECORDS) abort();
    std::vector<ras_bad_page_record> recs(c->ras_num_recs);
    (void)zeduve_ras_eeprom_read(c, recs.data(), c->ras_num_recs);
  }
  if (append) {
    ras_bad_page_record r[3] = {};
    for (u32 i = 0; i < 3; ++i) r[i].retired_page = 0x100 + i;
    (void)zeduve_ras_eeprom_append(c, r, append);
    if (c->ras_num_recs > RAS_TABLE_MAX_RECORDS || c->ras_fri >= RAS_TABLE_MAX_RECORDS) abort();
  }
  char view[512];
  (void)zeduve_ras_eeprom_dump_read(adev, view, sizeof(view), size > 1 ? d[1] : 0);
  eeprom = nullptr;
}

void fru(const uint8_t* d, size_t size) {
  sim::BoardEeprom e;
  eeprom = &e;
  if (size > 1) e.poke(0x6000B, d + 1, static_cast<uint32_t>(size - 1 > 0x10000 ? 0x10000 : size - 1));
  (void)zeduve_fru_get_product_info(adev);
  if (strnlen(adev->product_name, sizeof(adev->product_name)) == sizeof(adev->product_name) ||
      strnlen(adev->product_number, sizeof(adev->product_number)) == sizeof(adev->product_number) ||
      strnlen(adev->serial, sizeof(adev->serial)) == sizeof(adev->serial))
    abort();
  eeprom = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x66A0, "zeda20", &gpu, true);   // ZEDA20
  machine->run_kernel(set_up);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  machine->run_kernel([&] {
    switch (data[0] % 3) {
      case 0: table(data, size); break;
      case 1: fru(data, size); break;
      default: break;   // the PF2VF message of a virtual function
    }
  });
  return 0;
}
