// The rig of the SMU 7 family's SMU-manager tests: a booted board with an
// SMU 7 SMC model, and a hardware manager whose CGS service is the board's
// with the firmware query replaced (the test says what each type answers;
// a type it does not name is refused) and every register write seen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/mutex.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace smu7_rig {

using orv::u32;

struct FakeCgs {
  orv::zeduve_cgs_device dev{};
  orv::zeduve_cgs_ops ops{};
  orv::zeduve_cgs_device* real = nullptr;
  std::map<u32, orv::cgs_firmware_info> fw;
  std::vector<u32> asked;
  std::vector<std::pair<u32, u32>> writes;       // {register, value}
  std::vector<std::pair<u32, u32>> ind_writes;   // {SMC address, value}
};
inline FakeCgs* g_cgs = nullptr;

inline u32 fake_read(orv::zeduve_cgs_device*, u32 reg) { return g_cgs->real->ops->read_register(g_cgs->real, reg); }
inline void fake_write(orv::zeduve_cgs_device*, u32 reg, u32 v) {
  g_cgs->writes.push_back({reg, v});
  g_cgs->real->ops->write_register(g_cgs->real, reg, v);
}
inline u32 fake_read_ind(orv::zeduve_cgs_device*, u32 space, u32 index) {
  return g_cgs->real->ops->read_ind_register(g_cgs->real, space, index);
}
inline void fake_write_ind(orv::zeduve_cgs_device*, u32 space, u32 index, u32 v) {
  if (space == orv::CGS_IND_REG__SMC) g_cgs->ind_writes.push_back({index, v});
  g_cgs->real->ops->write_ind_register(g_cgs->real, space, index, v);
}
inline int fake_fw(orv::zeduve_cgs_device*, u32 type, orv::cgs_firmware_info* info) {
  g_cgs->asked.push_back(type);
  auto it = g_cgs->fw.find(type);
  if (it == g_cgs->fw.end()) return -22;
  *info = it->second;
  return 0;
}

// A hardware manager on the board's device with the given SMU manager.
struct Manager {
  orv::pk::pp_hwmgr h{};
  FakeCgs cgs;
  Manager(orv::zeduve_device* adev, u32 chip, const orv::pk::pp_smumgr_funcs* funcs) {
    h.adev = adev;
    h.chip_id = chip;
    h.not_vf = true;
    h.usec_timeout = 200;
    h.smumgr_funcs = funcs;
    cgs.real = orv::zeduve_cgs_create_device(adev);
    cgs.ops = {fake_read, fake_write, fake_read_ind, fake_write_ind, fake_fw};
    cgs.dev.ops = &cgs.ops;
    cgs.dev.adev = adev;
    h.device = &cgs.dev;
    g_cgs = &cgs;
    orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
    orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
  }
  ~Manager() {
    orv::zeduve_cgs_destroy_device(cgs.real);
    g_cgs = nullptr;
  }
};

// A board of the device id with the SMC model on it.
struct Board {
  zt::Board board;
  std::unique_ptr<sim::Smu7SmcModel> smc;
  // `vbios`: the board's video BIOS image (empty: the chip's synthetic one).
  Board(uint16_t device, const sim::Smu7SmcModel::Config& c, std::string vbios = {})
      : board(zt::BoardConfig{.device = device, .vbios = std::move(vbios)}) {
    smc = std::make_unique<sim::Smu7SmcModel>(*board.gpu, c);
  }
  void run(orvtest::CallRef<void(orv::zeduve_device*)> fn) {
    board.run([&] {
      orv::zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr) << board.machine->board();
      fn(adev);
    });
  }
  size_t count(const std::string& needle) const { return board.lines_with(needle).size(); }
  u32 reg(u32 dword) const { return board.gpu->regs().peek(4 * dword); }
  void poke(u32 dword, u32 v) { board.gpu->regs().poke(4 * dword, v); }
};

// An image the fake firmware query hands out: bytes 13 i + 1.
struct Image {
  std::vector<uint8_t> bytes;
  orv::cgs_firmware_info info{};
  explicit Image(u32 size, uint16_t version = 0x1234, bool kicker = true, u32 start = 0x20000) : bytes(size) {
    for (u32 i = 0; i < size; i++) bytes[i] = uint8_t(i * 13 + 1);
    info.version = version;
    info.image_size = size;
    info.kptr = bytes.data();
    info.is_kicker = kicker;
    info.ucode_start_address = start;
  }
  // Word i of the file read little-endian (as it lies in memory).
  u32 word(u32 i) const {
    return u32(bytes[4 * i]) | u32(bytes[4 * i + 1]) << 8 | u32(bytes[4 * i + 2]) << 16 | u32(bytes[4 * i + 3]) << 24;
  }
};

}  // namespace smu7_rig
