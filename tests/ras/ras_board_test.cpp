// A server Zeda 20 board (SRAM and memory ECC in its video BIOS) with its
// board EEPROM behind the SMU I2C controller of the SMUIO block: the
// controller's transfers as the bus sees them, and with the RAS enable
// setting forced on, device init bringing RAS up with the bad-page table
// found through the controller, an uncorrectable UMC error retiring its page
// into the EEPROM, and a second boot on the same EEPROM file reserving it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0_i2c.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "include/drm/drm_print.h"
#include "sim/gpu/smu_i2c_model.h"
#include "sim/gpu/memory/umc_model.h"
#include "tests/allowed_error_lines.h"
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"
#include "tests/ras/ras_fixture.h"
#include "tests/support/call_ref.h"

namespace ras_board_test {

using namespace orv;

constexpr uint16_t kZeda20 = 0x66A0;

// The board: a Zeda 20 whose video BIOS reports SRAM and memory ECC, its
// EEPROM behind the SMU I2C controller, and the UMC channels' model.
struct ServerBoard {
  explicit ServerBoard(const std::string& eeprom_path = {}, bool ecc = true) : eeprom(eeprom_path) {
    zt::BoardConfig c;
    c.device = kZeda20;
    if (ecc) {
      sim::fixtures::SyntheticBios sb;
      sb.chip = CHIP_ZEDA20;
      sb.device = kZeda20;
      sb.sram_ecc = sb.mem_ecc = true;
      c.vbios = sim::fixtures::synthetic_vbios(sb);
    }
    board = std::make_unique<zt::Board>(c);
    i2c = &sim::SmuI2cModel::attach(*board->gpu, &eeprom);
    umc = &sim::UmcModel::attach(*board->gpu, sim::UmcConfig::of_chip(CHIP_ZEDA20));
  }
  sim::BoardEeprom eeprom;
  std::unique_ptr<zt::Board> board;
  sim::SmuI2cModel* i2c = nullptr;
  sim::UmcModel* umc = nullptr;
};

void expect_only_allowed_errors(const zt::Board& b) {
  for (const std::string& l : b.lines_with("*ERROR*"))
    if (!orv_test::is_allowed_error_line(l)) ADD_FAILURE() << l;
}

// Registers the controller's adapter on a booted device whose RAS is off.
void register_adapter(zeduve_device* a) {
  ASSERT_EQ(a->pm.smu_i2c.algo, nullptr);
  ASSERT_EQ(smu_v11_0_i2c_control_init(&a->pm.smu_i2c), 0);
}

void unregister_adapter(zeduve_device* a) {
  smu_v11_0_i2c_control_fini(&a->pm.smu_i2c);
  memset(static_cast<void*>(&a->pm.smu_i2c), 0, sizeof(a->pm.smu_i2c));
}

// A retired page's 24-byte record as the EEPROM holds it at record `n`.
u64 eeprom_retired_page(const sim::BoardEeprom& e, uint32_t n) {
  u8 rec[24];
  for (uint32_t i = 0; i < 24; ++i) rec[i] = e.peek(20 + 24 * n + i);
  ras_bad_page_record r;
  zeduve_ras_eeprom_decode_record(rec, &r);
  return r.retired_page;
}

std::string tmp_path(const char* name) { return std::string("/tmp/orvgfx_rasboard_") + name + "_" + std::to_string(getpid()); }

// Runs `phase` in a process of its own (one boot per process: the driver
// keeps its state for the life of the process) and reports its outcome.
void in_child(const char* what, orvtest::CallRef<void()> phase) {
  fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    phase();
    fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << what << ": died with signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << what << " failed (its lines above)";
}

}  // namespace ras_board_test

namespace rb = ras_board_test;

TEST(RasBoard, controller_transfers_as_the_bus_sees_them) {
  rb::ServerBoard s({}, false);
  s.board->run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    rb::register_adapter(a);
    orv::i2c_adapter* adap = &a->pm.smu_i2c;
    EXPECT_STREQ(adap->name, "ZEDUVE SMU");
    EXPECT_EQ(adap->class_, 1u);
    EXPECT_EQ(adap->algo->functionality(adap), 0x0EFF0009u);
    ASSERT_NE(adap->quirks, nullptr);
    EXPECT_EQ(adap->quirks->flags, 0x60u);
    EXPECT_EQ(adap->quirks->max_read_len, 0u);
    EXPECT_EQ(adap->quirks->max_write_len, 0u);

    // 300 bytes from 0x100F0: pieces of 16, 256 and 28 bytes, each its own
    // page write on the bus, 10 ms apart.
    orv::u8 out[300], in[300] = {};
    for (int i = 0; i < 300; ++i) out[i] = static_cast<orv::u8>(i * 7 + 3);
    const size_t starts_before = s.i2c->starts().size();
    EXPECT_EQ(orv::zeduve_eeprom_write(adap, 0x100F0, out, 300), 300);
    const auto& pw = s.eeprom.page_writes();
    ASSERT_EQ(pw.size(), 3u);
    EXPECT_EQ(pw[0].addr, 0x10000u);
    EXPECT_EQ(pw[0].bytes, 16u);
    EXPECT_EQ(pw[1].addr, 0x10100u);
    EXPECT_EQ(pw[1].bytes, 256u);
    EXPECT_EQ(pw[2].addr, 0x10200u);
    EXPECT_EQ(pw[2].bytes, 28u);
    EXPECT_GE(pw[1].at_ns - pw[0].at_ns, 10'000'000u);
    EXPECT_GE(pw[2].at_ns - pw[1].at_ns, 10'000'000u);
    // A page write is one start (the address bytes and the data go without
    // a restart), to device 1 of the bus.
    ASSERT_EQ(s.i2c->starts().size() - starts_before, 3u);
    for (size_t i = starts_before; i < s.i2c->starts().size(); ++i) {
      EXPECT_EQ(s.i2c->starts()[i].addr7, 0x51);
      EXPECT_FALSE(s.i2c->starts()[i].read);
      EXPECT_FALSE(s.i2c->starts()[i].restart_bit);
    }
    for (int i = 0; i < 300; ++i) ASSERT_EQ(s.eeprom.peek(0x100F0 + i), out[i]) << i;

    // A read: the address bytes, then a restart into the read.
    const size_t before_read = s.i2c->starts().size();
    EXPECT_EQ(orv::zeduve_eeprom_read(adap, 0x100F0, in, 300), 300);
    EXPECT_EQ(memcmp(in, out, 300), 0);
    ASSERT_EQ(s.i2c->starts().size() - before_read, 2u);
    EXPECT_FALSE(s.i2c->starts()[before_read].read);
    EXPECT_TRUE(s.i2c->starts()[before_read + 1].read);
    EXPECT_TRUE(s.i2c->starts()[before_read + 1].restart_bit);

    // With driver debugging on, a transfer dumps exactly the bytes it moved.
    {
      const orv::u32 saved_mask = orv::drm_debug_mask;
      orv::drm_debug_mask |= orv::DRM_UT_DRIVER;
      orv::console_set_level(8);   // debug lines reach the board
      const size_t from = s.board->machine->board_lines().size();
      orv::u8 three[3] = {};
      EXPECT_EQ(orv::zeduve_eeprom_read(adap, 0x100F0, three, 3), 3);
      orv::drm_debug_mask = saved_mask;
      EXPECT_EQ(pt::lines_since(*s.board, from, "I2C_Receive(), address = 51, bytes = 3, data :").size(), 1u);
      char dump[16];
      snprintf(dump, sizeof dump, "] %02x %02x %02x", out[0], out[1], out[2]);
      size_t dumps = 0;
      for (std::string l : pt::lines_since(*s.board, from, dump)) {
        while (!l.empty() && (l.back() == ' ' || l.back() == '\n')) l.pop_back();
        dumps += l.size() >= strlen(dump) && l.compare(l.size() - strlen(dump), strlen(dump), dump) == 0;
      }
      EXPECT_EQ(dumps, 1u) << dump;
    }

    // 0 bytes: no bus traffic.
    const uint32_t bytes_before = s.i2c->data_bytes();
    EXPECT_EQ(orv::zeduve_eeprom_read(adap, 0, in, 0), 0);
    EXPECT_EQ(s.i2c->data_bytes(), bytes_before);

    // The transfer leaves the I2C clock gating off, the bus given back and
    // the controller disabled.
    orv::zeduve_device* adev = a;
    const orv::u32 smuio = a->reg_offset[orv::SMUIO_HWIP][0][0];
    EXPECT_EQ(RREG32(smuio + orv::regs::smuio_z20_mmSMUIO_PWRMGT) & 1u, 0u);
    EXPECT_EQ(RREG32(smuio + orv::regs::smuio_z20_mmCKSVII2C_IC_CON), 0x65u);
    EXPECT_EQ(RREG32(smuio + orv::regs::smuio_z20_mmCKSVII2C_IC_SS_SCL_HCNT), 120u);
    EXPECT_EQ(RREG32(smuio + orv::regs::smuio_z20_mmCKSVII2C_IC_SS_SCL_LCNT), 130u);
    EXPECT_EQ(RREG32(smuio + orv::regs::smuio_z20_mmCKSVII2C_IC_SDA_HOLD), 20u);
    EXPECT_EQ(RREG32(smuio + orv::regs::smuio_z20_mmCKSVII2C_IC_FS_SPKLEN), 2u);
    EXPECT_EQ(RREG32(smuio + orv::regs::smuio_z20_mmCKSVII2C_IC_ENABLE_STATUS), 0u);
    EXPECT_FALSE(a->pm.bus_locked);
    EXPECT_FALSE(orv::mutex_is_locked(&a->pm.smu_i2c_mutex));
    // No power manager shares the bus on this board: no lock complaints.
    EXPECT_TRUE(s.board->lines_with("the bus from SMU").empty());
    rb::expect_only_allowed_errors(*s.board);
    rb::unregister_adapter(a);
  });
}

TEST(RasBoard, controller_faults_end_the_message_with_their_code) {
  rb::ServerBoard s({}, false);
  s.board->run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    rb::register_adapter(a);
    orv::i2c_adapter* adap = &a->pm.smu_i2c;
    struct Case {
      const char* what;
      bool read;
      orv::u16 addr;        // I2C address of the transfer
      int64_t nak_at;       // EEPROM address that NAKs its data; -1 none
      bool stuck;
      std::vector<std::string> lines;
      bool left_enabled = false;   // the controller was found enabled
    };
    const Case cases[] = {
        {"write to an absent device", false, 0x60, -1, false,
         {"Received I2C_NAK_7B_ADDR_NOACK !!!", "WriteI2CData() - I2C error occurred :1"}},
        {"read from an absent device", true, 0x60, -1, false,
         {"Received I2C_NAK_7B_ADDR_NOACK !!!", "ReadData() - I2C error occurred :1"}},
        {"data byte not acknowledged", false, 0x50, 0x0005, false,
         {"[drm] TX was terminated, IC_TX_ABRT_SOURCE val is:8", "Received I2C_NAK_TXDATA_NOACK !!!",
          "WriteI2CData() - I2C error occurred :2"}},
        {"stuck bus, write", false, 0x50, -1, true,
         {"TIMEOUT ERROR !!!", "WriteI2CData() - I2C error occurred :8"}},
        {"stuck bus, read", true, 0x50, -1, true, {"TIMEOUT ERROR !!!", "ReadData() - I2C error occurred :8"}},
        {"stuck bus, controller left enabled", false, 0x50, -1, true,
         {"[drm] I2C busy !", "TIMEOUT ERROR !!!", "WriteI2CData() - I2C error occurred :8"}, true},
    };
    const orv::u32 enable_reg = 4 * (a->reg_offset[orv::SMUIO_HWIP][0][0] + orv::regs::smuio_z20_mmCKSVII2C_IC_ENABLE);
    for (const Case& k : cases) {
      s.eeprom.set_nak_at(k.nak_at);
      s.eeprom.set_stuck(k.stuck);
      if (k.left_enabled) s.board->gpu->regs().poke(enable_reg, 1);
      const size_t from = s.board->machine->board_lines().size();
      const size_t writes = s.eeprom.page_writes().size();
      orv::u8 data[8] = {0, 0, 1, 2, 3, 4, 5, 6};
      orv::i2c_msg msg = {.addr = k.addr, .flags = static_cast<orv::u16>(k.read ? orv::I2C_M_RD : 0), .len = 8,
                          .buf = data};
      EXPECT_EQ(orv::i2c_transfer(adap, &msg, 1), -5) << k.what;
      for (const std::string& l : k.lines) EXPECT_EQ(pt::lines_since(*s.board, from, l).size(), 1u) << k.what << ": " << l;
      EXPECT_EQ(s.eeprom.page_writes().size(), writes) << k.what << ": nothing committed";
      EXPECT_FALSE(a->pm.bus_locked) << k.what;
    }
    // The bus works again once the fault is gone.
    s.eeprom.set_nak_at(-1);
    s.eeprom.set_stuck(false);
    orv::u8 v = 0x5A, back = 0;
    EXPECT_EQ(orv::zeduve_eeprom_write(adap, 0x40, &v, 1), 1);
    EXPECT_EQ(orv::zeduve_eeprom_read(adap, 0x40, &back, 1), 1);
    EXPECT_EQ(back, 0x5A);
    rb::unregister_adapter(a);
  });
}

namespace ras_board_test {
int g_bus_access_result = 0;
int g_bus_access_calls[2] = {};   // release, acquire
int bus_access(void*, bool acquire) {
  g_bus_access_calls[acquire]++;
  return g_bus_access_result;
}
constexpr orv::zeduve_pm_funcs kBusPm = {.smu_i2c_bus_access = bus_access};
}  // namespace ras_board_test

TEST(RasBoard, bus_lock_asks_the_power_manager_for_the_bus) {
  rb::ServerBoard s({}, false);
  s.board->run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    rb::register_adapter(a);
    orv::i2c_adapter* adap = &a->pm.smu_i2c;
    const orv::zeduve_pm_funcs* saved = a->pp_funcs;
    a->pp_funcs = &rb::kBusPm;
    struct Case {
      int result;
      bool locked_after;   // the flag after the transfer
      size_t lock_errors, unlock_errors;
    };
    const Case cases[] = {{0, false, 0, 0}, {-5, false, 1, 1}};
    for (const Case& k : cases) {
      rb::g_bus_access_result = k.result;
      rb::g_bus_access_calls[0] = rb::g_bus_access_calls[1] = 0;
      const size_t from = s.board->machine->board_lines().size();
      orv::u8 b = 0;
      EXPECT_EQ(orv::zeduve_eeprom_read(adap, 0, &b, 1), 1) << k.result;
      EXPECT_EQ(rb::g_bus_access_calls[1], 1) << k.result;
      EXPECT_EQ(rb::g_bus_access_calls[0], 1) << k.result;
      EXPECT_EQ(pt::lines_since(*s.board, from, "Failed to lock the bus from SMU").size(), k.lock_errors);
      EXPECT_EQ(pt::lines_since(*s.board, from, "Failed to unlock the bus from SMU").size(), k.unlock_errors);
      EXPECT_EQ(a->pm.bus_locked, k.locked_after) << k.result;
      EXPECT_FALSE(orv::mutex_is_locked(&a->pm.smu_i2c_mutex)) << k.result;
    }
    // Locked once, the flag stays set when the bus cannot be given back.
    rb::g_bus_access_result = 0;
    adap->lock_ops->lock_bus(adap, 0);
    EXPECT_TRUE(a->pm.bus_locked);
    rb::g_bus_access_result = -5;
    adap->lock_ops->unlock_bus(adap, 0);
    EXPECT_TRUE(a->pm.bus_locked);
    EXPECT_FALSE(orv::mutex_is_locked(&a->pm.smu_i2c_mutex));
    // Trylock is refused, with one warning.
    const size_t from = s.board->machine->board_lines().size();
    EXPECT_EQ(adap->lock_ops->trylock_bus(adap, 0), 0);
    EXPECT_EQ(adap->lock_ops->trylock_bus(adap, 0), 0);
    EXPECT_EQ(pt::lines_since(*s.board, from, "This operation not supposed to run in atomic context!").size(), 1u);
    a->pp_funcs = saved;
    a->pm.bus_locked = false;
    rb::unregister_adapter(a);
  });
}

TEST(RasBoard, ras_enabled_boot_retires_an_umc_page_and_reserves_it_after_a_reboot) {
  const std::string path = rb::tmp_path("reboot");
  ::unlink(path.c_str());
  orv::u64 page = 0;
  rb::in_child("first boot", [&] {
    orv::zeduve_ras_enable_override = 1;
    rb::ServerBoard s(path);
    s.board->run([&] {
      orv::zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr);
      zt::Board& b = *s.board;
      EXPECT_EQ(b.lines_with("zeduve: MEM ECC is active.").size(), 1u);
      EXPECT_EQ(b.lines_with("zeduve: SRAM ECC is active.").size(), 1u);
      EXPECT_EQ(b.lines_with("zeduve: RAS INFO: ras initialized successfully, hardware ability[7fff] ras_mask[7fff]").size(),
                1u);
      // The table was made through the SMU controller.
      EXPECT_EQ(b.lines_with("[drm] Creating a new EEPROM table").size(), 1u);
      EXPECT_TRUE(b.lines_with("Failed to initialize ras recovery").empty());
      ASSERT_NE(a->ras, nullptr);
      EXPECT_STREQ(a->pm.smu_i2c.name, "ZEDUVE SMU");
      EXPECT_FALSE(s.i2c->starts().empty());
      EXPECT_EQ(rt::word(rt::header_bytes(s.eeprom), 0), orv::RAS_TABLE_HDR_VAL);
      // The blocks' late inits: UMC and MM hub through the memory
      // controller, the bus interface through the common block.
      EXPECT_NE(a->umc.ras_if, nullptr);
      EXPECT_NE(a->mmhub_ras_if, nullptr);
      EXPECT_NE(a->nbio_ras_if, nullptr);
      EXPECT_TRUE(a->nbio.ras_obj_present);
      EXPECT_TRUE(a->ras->features & (1u << orv::ZEDUVE_RAS_BLOCK__PCIE_BIF));
      // The bus interface's two RAS sources: added under the BIF client and
      // taken by its late init, and given back at the common block's fini.
      ASSERT_NE(a->irq.client[orv::ZEDUVE_IRQ_CLIENTID_BIF], nullptr);
      EXPECT_EQ(a->irq.client[orv::ZEDUVE_IRQ_CLIENTID_BIF][0x60], &a->nbio.ras_controller_irq);
      EXPECT_EQ(a->irq.client[orv::ZEDUVE_IRQ_CLIENTID_BIF][0x61], &a->nbio.ras_err_event_athub_irq);
      EXPECT_TRUE(orv::zeduve_irq_enabled(a, &a->nbio.ras_controller_irq, 0));
      EXPECT_TRUE(orv::zeduve_irq_enabled(a, &a->nbio.ras_err_event_athub_irq, 0));
      ASSERT_EQ(a->ip_blocks[0].version->type, orv::DOV_IP_BLOCK_TYPE_COMMON);
      EXPECT_EQ(a->ip_blocks[0].version->funcs->hw_fini(a), 0);
      EXPECT_FALSE(orv::zeduve_irq_enabled(a, &a->nbio.ras_controller_irq, 0));
      EXPECT_FALSE(orv::zeduve_irq_enabled(a, &a->nbio.ras_err_event_athub_irq, 0));
      // Taking a source again selects interrupt vector 1: bit 0 of the bus
      // interface's interrupt control cleared, the other bits kept.
      orv::nbio::bif_w(a, orv::regs::nbio_mmBIF_INTR_CNTL, 0x00F1u);
      EXPECT_EQ(a->ip_blocks[0].version->funcs->hw_init(a), 0);
      EXPECT_EQ(orv::nbio::bif(a, orv::regs::nbio_mmBIF_INTR_CNTL), 0x00F1u) << "nothing taken yet";
      for (orv::zeduve_irq_src* src : {&a->nbio.ras_controller_irq, &a->nbio.ras_err_event_athub_irq})
        EXPECT_EQ(orv::zeduve_irq_get(a, src, 0), 0);
      EXPECT_EQ(orv::nbio::bif(a, orv::regs::nbio_mmBIF_INTR_CNTL), 0x00F0u);
      // A single GPU has no XGMI nodes: no XGMI object.
      EXPECT_EQ(a->gmc.xgmi.ras_if, nullptr);
      EXPECT_EQ(a->gmc.xgmi.ras, &orv::zeduve_xgmi_ras_table);
      rb::expect_only_allowed_errors(b);

      // An uncorrectable error in unit 1, channel 2, through the ECC interrupt.
      const orv::u32 requests = a->ras_recovery_requests;
      const size_t from = b.machine->board_lines().size();
      s.umc->plant(1, 2, sim::UmcModel::Kind::Uncorrectable, 0x123456780ull);
      orv::zeduve_iv_entry entry = {};
      EXPECT_EQ(orv::zeduve_umc_process_ecc_irq(a, &a->gmc.ecc_irq, &entry), 0);
      orv::flush_work(&a->ras->objs[orv::ZEDUVE_RAS_BLOCK__UMC].ih.ih_work);
      orv::flush_work(&a->ras->recovery_work);
      EXPECT_EQ(pt::lines_since(b, from, "zeduve: 1 uncorrectable hardware errors detected in UMC block").size(), 1u);
      EXPECT_EQ(pt::lines_since(b, from, "zeduve: Saved 1 pages to EEPROM table.").size(), 1u);
      EXPECT_EQ(a->ras_recovery_requests, requests + 1);
      ASSERT_NE(a->ras->eh_data, nullptr);
      ASSERT_EQ(a->ras->eh_data->count, 1);
      EXPECT_EQ(a->ras->eeprom_control.ras_num_recs, 1u);
      // In the EEPROM, written through the controller.
      EXPECT_EQ(rb::eeprom_retired_page(s.eeprom, 0), a->ras->eh_data->bps[0].retired_page);
      EXPECT_FALSE(s.eeprom.page_writes().empty());
    });
  });
  {
    sim::BoardEeprom e(path);
    page = rb::eeprom_retired_page(e, 0);
    EXPECT_EQ(rt::word(rt::header_bytes(e), 12), 20u + 24u);   // one record
  }
  rb::in_child("second boot", [&] {
    orv::zeduve_ras_enable_override = 1;
    rb::ServerBoard s(path);
    s.board->run([&] {
      orv::zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr);
      zt::Board& b = *s.board;
      EXPECT_EQ(b.lines_with("zeduve: RAS INFO: ras initialized successfully").size(), 1u);
      EXPECT_TRUE(b.lines_with("Creating a new EEPROM table").empty());
      ASSERT_NE(a->ras, nullptr);
      ASSERT_NE(a->ras->eh_data, nullptr);
      ASSERT_EQ(a->ras->eh_data->count, 1);
      EXPECT_EQ(a->ras->eh_data->bps[0].retired_page, page);
      EXPECT_NE(orv::zeduve_vram_mgr_query_page_status(&a->mman.vram_mgr, page), -2);
      char text[64] = {};
      EXPECT_EQ(orv::zeduve_ras_badpages_read(a, text, sizeof(text), 0), 28);
      EXPECT_NE(text[26], 'F') << text;
      rb::expect_only_allowed_errors(b);
    });
  });
  ::unlink(path.c_str());
}

// The bus interface's late init takes its two RAS sources; when the second
// cannot be taken, the first is given back and the block leaves RAS.
TEST(RasBoard, bus_interface_late_init_gives_the_first_source_back_when_the_second_fails) {
  orv::zeduve_ras_enable_override = 1;
  rb::ServerBoard s;
  s.board->run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->ras, nullptr);
    orv::zeduve_irq_src& controller = a->nbio.ras_controller_irq;
    orv::zeduve_irq_src& athub = a->nbio.ras_err_event_athub_irq;
    ASSERT_TRUE(orv::zeduve_irq_enabled(a, &controller, 0));
    ASSERT_EQ(a->ip_blocks[0].version->type, orv::DOV_IP_BLOCK_TYPE_COMMON);
    EXPECT_EQ(a->ip_blocks[0].version->funcs->hw_fini(a), 0);
    ASSERT_EQ(controller.enabled_types[0], 0);
    ASSERT_EQ(athub.enabled_types[0], 0);
    orv::zeduve_nbio_ras_fini(a);  // out of RAS, to join it again
    ASSERT_EQ(a->nbio_ras_if, nullptr);
    ASSERT_EQ(orv::zeduve_nbio_ras_late_init(a), 0);
    EXPECT_EQ(controller.enabled_types[0], 1);
    EXPECT_EQ(athub.enabled_types[0], 1);
    EXPECT_EQ(a->ip_blocks[0].version->funcs->hw_fini(a), 0);
    orv::zeduve_nbio_ras_fini(a);
    const unsigned types = athub.num_types;
    athub.num_types = 0;  // the source cannot be switched
    EXPECT_EQ(orv::zeduve_nbio_ras_late_init(a), -EINVAL);
    athub.num_types = types;
    EXPECT_EQ(controller.enabled_types[0], 0);
    EXPECT_EQ(athub.enabled_types[0], 0);
    EXPECT_FALSE(a->ras->features & (1u << orv::ZEDUVE_RAS_BLOCK__PCIE_BIF));
    EXPECT_EQ(a->nbio_ras_if, nullptr);
  });
}

TEST(RasBoard, xgmi_late_init_and_fini_with_physical_nodes) {
  orv::zeduve_ras_enable_override = 1;
  rb::ServerBoard s;
  s.board->run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->ras, nullptr);
    struct Case {
      const char* what;
      bool supported;
      orv::u32 nodes;
      bool object;
    };
    const Case cases[] = {
        {"no XGMI", false, 2, false},
        {"no physical nodes", true, 0, false},
        {"two nodes", true, 2, true},
    };
    orv::ras_block_object& obj = a->ras->objs[orv::ZEDUVE_RAS_BLOCK__XGMI_WAFL];
    for (const Case& k : cases) {
      a->gmc.xgmi.supported = k.supported;
      a->xgmi_num_physical_nodes = k.nodes;
      EXPECT_EQ(orv::zeduve_xgmi_ras_late_init(a), 0) << k.what;
      EXPECT_EQ(a->gmc.xgmi.ras_if != nullptr, k.object) << k.what;
      EXPECT_EQ(obj.fs.inuse, k.object) << k.what;
      if (k.object) EXPECT_STREQ(obj.fs.name, "xgmi_wafl_err_count");
      orv::zeduve_xgmi_ras_fini(a);
      EXPECT_EQ(a->gmc.xgmi.ras_if, nullptr) << k.what;
      EXPECT_FALSE(obj.fs.inuse) << k.what;
    }
    // The late fini turned the feature off.
    EXPECT_FALSE(a->ras->features & (1u << orv::ZEDUVE_RAS_BLOCK__XGMI_WAFL));
    a->xgmi_num_physical_nodes = 0;
    // The RAS fini removes the adapter its recovery init registered.
    EXPECT_EQ(a->pm.smu_i2c.algo != nullptr, a->ras->smu_i2c_registered);
    ASSERT_TRUE(a->ras->smu_i2c_registered);
    const int nr = a->pm.smu_i2c.nr;
    orv::zeduve_umc_ras_fini(a);
    orv::zeduve_ras_pre_fini(a);
    EXPECT_EQ(orv::zeduve_ras_fini(a), 0);
    EXPECT_EQ(a->pm.smu_i2c.algo, nullptr);
    orv::i2c_adapter* left = orv::i2c_get_adapter(nr);
    EXPECT_EQ(left, nullptr);
    if (left) orv::i2c_put_adapter(left);
  });
  orv::zeduve_ras_enable_override = -1;
}
