// A DMUB service on the DMCUB model without a board: the model's registers
// in a register file of their own, the service's window buffer in host
// memory at a made-up GPU address, and the register callbacks that count
// every access.  Used by the dmub_* tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dmub.h"
#include "sim/fixtures/dmub_firmware.h"
#include "sim/gpu/display/dmub_model.h"
#include "tests/dc/dc_machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace dmubrig {

namespace h = orv::regs::dmub;

// The hub's view: VRAM starts at fb_base in GPU addresses; the buffer sits
// 1 MB into VRAM, which the hub sees at physical kPhysBase.
inline constexpr uint64_t kFbBase = 0x0000008000000000ull;
inline constexpr uint64_t kFbOffset = 0x0000000400000000ull;
inline constexpr uint64_t kBufGpu = kFbBase + 0x100000;
inline constexpr uint64_t kPhysBase = kBufGpu - kFbBase + kFbOffset;
inline constexpr uint32_t kVbiosBytes = 4096;

inline uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

struct Rig {
  sim::RegisterFile regs{4 * (h::kSegmentBase + h::kLast + 1)};
  std::vector<uint8_t> buf;
  std::unique_ptr<sim::DmubModel> model;
  orv::dmub_srv srv{};
  orv::dmub_srv_region_info region{};
  orv::dmub_srv_fb_info fb{};
  sim::fixtures::DmubFwFile file;
  std::vector<uint32_t> writes;   // relative offsets written, in order
  int asic = 1;

  explicit Rig(int a, sim::DmubModel::Config cfg = {}) : asic(a) {
    cfg.asic = a;
    cfg.fb_location_base = kFbBase;
    cfg.fb_offset = kFbOffset;
    model = std::make_unique<sim::DmubModel>(
        regs,
        [this](uint64_t phys, uint64_t len) -> uint8_t* {
          if (phys < kPhysBase || phys - kPhysBase + len > buf.size()) return nullptr;
          return buf.data() + (phys - kPhysBase);
        },
        cfg);
  }

  static uint32_t rd(void* ctx, uint32_t off) { return uint32_t(static_cast<Rig*>(ctx)->regs.mmio_read(4 * off, 4)); }
  static void wr(void* ctx, uint32_t off, uint32_t v) {
    Rig* r = static_cast<Rig*>(ctx);
    r->writes.push_back(off - h::kSegmentBase);
    r->regs.mmio_write(4 * off, 4, v);
  }
  int writes_of(uint32_t rel) const {
    int n = 0;
    for (uint32_t w : writes) n += w == rel;
    return n;
  }
  uint32_t reg(uint32_t rel) const { return model->reg(rel); }

  orv::dmub_status create(uint32_t fw_version = 0) {
    orv::dmub_srv_create_params p{};
    p.funcs = {.reg_read = rd, .reg_write = wr};
    p.user_ctx = this;
    p.asic = static_cast<orv::dmub_asic>(asic);
    p.fw_version = fw_version;
    return orv::dmub_srv_create(&srv, &p);
  }

  orv::dmub_srv_region_params region_params() const {
    const uint8_t* d = reinterpret_cast<const uint8_t*>(file.bytes.data());
    const uint32_t inst_const = le32(d + 32);
    const uint32_t bss = le32(d + 36);
    orv::dmub_srv_region_params p{};
    p.inst_const_size = inst_const - 512;
    p.bss_data_size = bss;
    p.vbios_size = kVbiosBytes;
    p.fw_inst_const = d + file.payload_offset + 256;
    p.fw_bss_data = bss ? d + file.payload_offset + inst_const : nullptr;
    return p;
  }

  // Layout, placement, window copies and hardware start, as the display
  // manager does them.  Returns the start's status.
  orv::dmub_status start(const sim::fixtures::DmubFw& fw = {}, uint32_t fw_version = 0, bool backdoor = true,
                         bool disable_z10 = false) {
    file = sim::fixtures::dmub_firmware_file(fw);
    EXPECT_EQ(create(fw_version), orv::DMUB_STATUS_OK);
    const orv::dmub_srv_region_params rp = region_params();
    EXPECT_EQ(orv::dmub_srv_calc_region_info(&srv, &rp, &region), orv::DMUB_STATUS_OK);
    buf.assign(region.fb_size, 0xCC);
    orv::dmub_srv_fb_params fp{};
    fp.region_info = &region;
    fp.cpu_fb_addr = buf.data();
    fp.gpu_fb_addr = kBufGpu;
    EXPECT_EQ(orv::dmub_srv_calc_fb_info(&srv, &fp, &fb), orv::DMUB_STATUS_OK);
    if (backdoor) std::memcpy(fb.fb[0].cpu_addr, rp.fw_inst_const, rp.inst_const_size);
    if (rp.bss_data_size) std::memcpy(fb.fb[2].cpu_addr, rp.fw_bss_data, rp.bss_data_size);
    for (int w : {4, 5, 6}) std::memset(fb.fb[w].cpu_addr, 0, fb.fb[w].size);
    orv::dmub_srv_hw_params hp{};
    for (int i = 0; i < 8; ++i) hp.fb[i] = &fb.fb[i];
    hp.fb_base = kFbBase;
    hp.fb_offset = kFbOffset;
    hp.load_inst_const = backdoor;
    hp.psp_version = 0xFFFFFFFF;
    hp.disable_z10 = disable_z10;
    return orv::dmub_srv_hw_init(&srv, &hp);
  }
};

// One simulated machine per test suite (a machine costs more than most of
// these tests): the runtime's memory is set up once, each test runs its
// programs on it and reads the board from where it started.
class DmubMachineTest : public ::testing::Test {
 protected:
  static inline std::unique_ptr<orvtest::Machine> shared_;
  orvtest::Machine& machine = *shared_;
  static void SetUpTestSuite() {
    shared_ = std::make_unique<orvtest::Machine>();
    shared_->run_program([] {
      orv::identify_boot_cpu();
      ASSERT_EQ(orv::memory_init(), 0);
    });
  }
  static void TearDownTestSuite() { shared_.reset(); }
  void SetUp() override {
    orv::console_set_level(8);
    orv::drm_debug_mask = orv::DRM_UT_DRIVER | orv::DRM_UT_KMS;
  }
  std::string on_board(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    machine.run_program(fn);
    return machine.board().substr(before);
  }
};

inline orv::dmub_rb_cmd make_cmd(uint8_t type, uint8_t sub = 0, uint8_t payload = 0) {
  orv::dmub_rb_cmd c{};
  c.cmd_common.type = type;
  c.cmd_common.sub_type = sub;
  c.cmd_common.payload_bytes = payload;
  return c;
}

}  // namespace dmubrig
