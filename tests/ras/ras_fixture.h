// A Zeda 20 device record with a RAS state and a board EEPROM behind a test
// I2C adapter: the adapter hands each transfer to the EEPROM model, with
// the device time of the simulated clock, so the page writes, the write
// cycle and the NAK and stuck-bus faults behave as on the board.
#pragma once

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "include/kernel/i2c.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "sim/gpu/board_eeprom.h"
#include "tests/periph/periph_fixture.h"

namespace rt {

inline sim::BoardEeprom* g_eeprom = nullptr;
// Every transfer's messages (address, read, length), for tests that check
// how a request was cut.
struct SeenMsg {
  uint16_t addr;
  bool read;
  uint32_t len;
};
inline std::vector<SeenMsg> g_seen;
// Transfers still to answer "one message done" without touching the bus.
inline int g_short_transfers = 0;

inline int eeprom_xfer(orv::i2c_adapter*, orv::i2c_msg* msgs, int num) {
  if (g_short_transfers > 0) {
    --g_short_transfers;
    return 1;
  }
  std::vector<sim::BoardEeprom::Msg> m;
  for (int i = 0; i < num; ++i) {
    m.push_back({msgs[i].addr, (msgs[i].flags & orv::I2C_M_RD) != 0, msgs[i].buf, msgs[i].len});
    g_seen.push_back({msgs[i].addr, (msgs[i].flags & orv::I2C_M_RD) != 0, msgs[i].len});
  }
  const int r = g_eeprom->transfer(m.data(), num, static_cast<uint64_t>(orv::ktime_get_ns()));
  return r < 0 ? -5 : r;
}
inline orv::u32 eeprom_func(orv::i2c_adapter*) { return 0x0EFF0009; }
inline constexpr orv::i2c_algorithm kEepromAlgo = {.master_xfer = eeprom_xfer, .functionality = eeprom_func};

// A scratch Zeda 20 record with RAS on for every block, the given bad-page
// threshold, and its SMU adapter on the EEPROM model.
inline orv::zeduve_device* ras_device(sim::BoardEeprom* eeprom, orv::u32 threshold = 100,
                                      orv::u32 chip = orv::CHIP_ZEDA20) {
  using namespace orv;
  g_eeprom = eeprom;
  g_seen.clear();
  zeduve_device* a = st::scratch(zt::Board::adev(), chip);
  init_rwsem(&a->reset_sem);   // the copy shares the booted record's waiters otherwise
  a->ras = static_cast<zeduve_ras*>(kzalloc(sizeof(zeduve_ras), GFP_KERNEL));
  a->ras->adev = a;
  INIT_LIST_HEAD(&a->ras->head);
  a->ras->bad_page_cnt_threshold = threshold;
  a->ras_context = true;
  a->ras_enabled = a->ras_hw_enabled = 0x7fff;
  a->ras->features = 1u << ZEDUVE_RAS_BLOCK__UMC;
  memset(static_cast<void*>(&a->pm.smu_i2c), 0, sizeof(a->pm.smu_i2c));
  a->pm.smu_i2c.algo = &kEepromAlgo;
  a->pm.smu_i2c.dev.parent = a->dev;
  ::strncpy(a->pm.smu_i2c.name, "ZEDUVE SMU", sizeof(a->pm.smu_i2c.name) - 1);
  EXPECT_EQ(i2c_add_adapter(&a->pm.smu_i2c), 0);
  return a;
}

inline void drop_device(orv::zeduve_device* a) {
  orv::i2c_del_adapter(&a->pm.smu_i2c);
  orv::kfree(a->ras);
  st::drop(a);
}

inline orv::ras_bad_page_record page(orv::u64 n) {
  orv::ras_bad_page_record r = {};
  r.retired_page = n;
  r.address = n << 12;
  r.err_type = orv::ZEDUVE_RAS_EEPROM_ERR_NON_RECOVERABLE;
  r.ts = 0x1000 + n;
  r.mem_channel = static_cast<orv::u8>(n & 7);
  r.mcumc_id = static_cast<orv::u8>((n >> 3) & 7);
  return r;
}

// The 20 header bytes of a table as the EEPROM holds them.
inline std::vector<uint8_t> header_bytes(const sim::BoardEeprom& e, uint32_t base = 0) {
  std::vector<uint8_t> h;
  for (uint32_t i = 0; i < 20; ++i) h.push_back(e.peek(base + i));
  return h;
}
inline uint32_t word(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Writes a header (with its checksum over the records in the EEPROM).
inline void plant_header(sim::BoardEeprom& e, uint32_t sig, uint32_t first, uint32_t size, int checksum_delta = 0) {
  uint8_t h[20];
  const uint32_t w[4] = {sig, 0x10000, first, size};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) h[4 * i + k] = static_cast<uint8_t>(w[i] >> (8 * k));
  uint8_t sum = 0;
  for (int i = 0; i < 16; ++i) sum = static_cast<uint8_t>(sum + h[i]);
  if (size >= 20 && size <= 20 + 24 * 10921u)
    for (uint32_t i = 20; i < size; ++i) sum = static_cast<uint8_t>(sum + e.peek(i));
  const uint32_t cs = static_cast<uint8_t>(-sum + checksum_delta);
  for (int k = 0; k < 4; ++k) h[16 + k] = static_cast<uint8_t>(cs >> (8 * k));
  e.poke(0, h, 20);
}

}  // namespace rt
