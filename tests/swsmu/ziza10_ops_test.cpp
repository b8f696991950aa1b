// The Ziza10 chip table's operations on the MP1 model: the allowed-feature
// mask, DPM tables, standard clocks, metrics layouts and voltages, the
// sensors' one-tick cache, the memory-controller work-arounds, the SMU I2C
// bus, the SMC file checks, the thermal and SMU interrupts and the fan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>

#include "include/kernel/firmware.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "sim/gpu/ih_writer.h"
#include "tests/swsmu/ziza10_fixture.h"

namespace ziza10_ops_test {

using namespace zt10;

// --- The allowed-feature mask ---------------------------------------------------------------

struct MaskRow {
  const char* what;
  u32 chip;
  u8 revision;
  u32 pp_feature, pg_flags;
  bool gpio, secure;
  u64 want;
};
constexpr u64 kBase = 0xa7c53821ull | 0x473ull << 32;
const MaskRow kMaskRows[] = {
    {"nothing extra", CHIP_ZIZA10, 0xC1, 0, 0, false, false, kBase},
    {"feature word", CHIP_ZIZA10, 0xC1, 0x1 | 0x4 | 0x2000 | 0x100 | 0x8 | 0x8000 | 0x1000, 0, false, false,
     kBase | 1 << 1 | 1 << 6 | 1 << 7 | 1 << 15 | 1 << 10 | 1 << 17 | 1 << 4},
    {"gating flags", CHIP_ZIZA10, 0xC1, 0, 0x2000 | 0x10000 | 0x4000 | 0x20000, false, false,
     kBase | 1ull << 40 | 1ull << 41 | 1 << 19 | 1 << 20},
    {"AC/DC by GPIO", CHIP_ZIZA10, 0xC1, 0, 0, true, false, kBase | 1 << 28},
    {"0x2 on a plain part", CHIP_ZIZA10, 0xC1, 0x2, 0, false, false, kBase | 0x308},
    {"0x2 on a secure part of revision 1", CHIP_ZIZA10, 0xC1, 0x2, 0, false, true, kBase | 0x308},
    {"0x2 on a plain revision 0", CHIP_ZIZA10, 0, 0x2, 0, false, false, kBase | 0x308},
    {"secure revision 0", CHIP_ZIZA10, 0, 0x2, 0, false, true, kBase & ~(1ull << 11)},
    {"secure revision 0 of Ziza 14", CHIP_ZIZA14, 0, 0x2, 0, false, true, kBase | 0x308},
};

TEST(Ziza10Ops, allowed_mask_follows_the_feature_word_gating_secure_and_revision_rules) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ASSERT_EQ(smu_early_init(adev), 0);
    const u32 pp = adev->pm.pp_feature, pg = adev->pg_flags, chip = adev->asic_type;
    for (const MaskRow& r : kMaskRows) {
      SCOPED_TRACE(r.what);
      adev->asic_type = r.chip;
      adev->pdev->revision = r.revision;
      adev->pm.pp_feature = r.pp_feature;
      adev->pg_flags = r.pg_flags;
      smu->dc_controlled_by_gpio = r.gpio;
      b.board.gpu->pcie().poke(smu11_regs::smnMP0_FW_INTF, r.secure ? 0x80000 : 0);
      u32 m[2] = {0xDEAD, 0xBEEF};
      ASSERT_EQ(ziza10_get_allowed_feature_mask(smu, m, 2), 0);
      EXPECT_EQ(u64{m[1]} << 32 | m[0], r.want);
    }
    u32 m3[3] = {7, 7, 7};
    EXPECT_EQ(ziza10_get_allowed_feature_mask(smu, m3, 3), -EINVAL);
    EXPECT_EQ(m3[0], 7u);
    adev->pm.pp_feature = pp;
    adev->pg_flags = pg;
    adev->asic_type = chip;
  });
}

// --- DPM tables, standard clocks, metrics ------------------------------------------------------

TEST(Ziza10Ops, clock_levels_stop_at_sixteen_and_standard_clocks_need_all_three_maxima_above_their_marks) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    // A firmware that claims 20 SOCCLK levels.
    std::vector<uint32_t> levels;
    for (u32 i = 0; i < 20; i++) levels.push_back(400 + 10 * i);
    b.mp1.dpm[1] = {levels, levels.back()};
    pp_clock_levels_with_latency c{};
    ASSERT_EQ(ziza10_get_clock_by_type_with_latency(smu, SMU_SOCCLK, &c), 0);
    EXPECT_EQ(c.num_levels, 16u);
    EXPECT_EQ(c.data[15].clocks_in_khz, 550000u);
    auto* d = static_cast<smu_11_0_dpm_context*>(smu->smu_dpm.dpm_context);
    ASSERT_EQ(smu_v11_0_set_single_dpm_table(smu, SMU_SOCCLK, &d->soc_table), 0);
    EXPECT_EQ(d->soc_table.count, 16u);
    EXPECT_EQ(d->soc_table.max, 550u);
    // Standard clocks.
    const struct {
      u32 gfx, uclk, soc, want_gfx, want_uclk, want_soc;
    } rows[] = {{1301, 626, 981, 1300, 625, 980}, {1300, 626, 981, 500, 100, 480}, {1301, 625, 981, 500, 100, 480},
                {1301, 626, 980, 500, 100, 480}};
    for (const auto& r : rows) {
      d->gfx_table.min = 500, d->gfx_table.max = r.gfx;
      d->uclk_table.min = 100, d->uclk_table.max = r.uclk;
      d->soc_table.min = 480, d->soc_table.max = r.soc;
      ASSERT_EQ(ziza10_populate_umd_state_clk(smu), 0);
      EXPECT_EQ(smu->pstate_table.gfxclk_pstate.standard, r.want_gfx) << r.gfx;
      EXPECT_EQ(smu->pstate_table.uclk_pstate.standard, r.want_uclk) << r.uclk;
      EXPECT_EQ(smu->pstate_table.socclk_pstate.standard, r.want_soc) << r.soc;
    }
    // GFX peak by chip and revision.
    const struct {
      u32 chip;
      u8 rev;
      u32 peak;
    } peaks[] = {{CHIP_ZIZA10, 0xC0, 1830}, {CHIP_ZIZA10, 0xF1, 1755}, {CHIP_ZIZA10, 0xC2, 1625},
                 {CHIP_ZIZA14, 0xC7, 1670}, {CHIP_ZIZA14, 0xC1, 1448}, {CHIP_ZIZA14, 0xF6, 1181},
                 {CHIP_ZIZA12, 0, 1100}};
    for (const auto& p : peaks) {
      adev->asic_type = p.chip;
      adev->pdev->revision = p.rev;
      ASSERT_EQ(ziza10_populate_umd_state_clk(smu), 0);
      EXPECT_EQ(smu->pstate_table.gfxclk_pstate.peak, p.peak) << p.chip << " " << int(p.rev);
    }
    adev->asic_type = CHIP_ZIZA10;
    ZizaBoard::tear_down(adev);
  });
}

TEST(Ziza10Ops, metrics_layout_follows_the_firmware_version_and_the_fifteen_percent_rule) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    const struct {
      u32 version;
      u16 activity;
      u32 want;   // average GFXCLK: 1200 at offset 18, 1510 before deep sleep
    } rows[] = {{0x002A3B00, 16, 1200}, {0x002A3B01, 15, 1200}, {0x002A3B01, 16, 1510}, {0x002A3B01, 0, 1200}};
    for (const auto& r : rows) {
      b.mp1.smu_version = r.version;
      smu->smc_fw_version = 0;   // read the version again
      b.mp1.set_metrics16(24, r.activity);
      smu->smu_table.metrics_time = 0;
      u32 v = 0;
      ASSERT_EQ(ziza10_get_smu_metrics_data(smu, 10, &v), 0);
      EXPECT_EQ(v, r.want) << std::hex << r.version << std::dec << " at " << r.activity << "%";
      void* table = nullptr;
      ASSERT_EQ(ziza10_get_gpu_metrics(smu, &table), 120);
      EXPECT_EQ(static_cast<gpu_metrics_v1_3*>(table)->average_gfxclk_frequency, r.want);
    }
    // The newer layout's record holds the model's values.
    const auto* g = static_cast<const gpu_metrics_v1_3*>(smu->smu_table.gpu_metrics_table);
    EXPECT_EQ(g->common_header.format_revision, 1);
    EXPECT_EQ(g->common_header.content_revision, 3);
    EXPECT_EQ(g->temperature_edge, 55);
    EXPECT_EQ(g->temperature_hotspot, 62);
    EXPECT_EQ(g->temperature_vrsoc, 49);
    EXPECT_EQ(g->temperature_vrmem, 52);   // memory regulator 0, at offset 42
    EXPECT_EQ(g->average_socket_power, 95);
    EXPECT_EQ(g->current_uclk, 875);
    EXPECT_EQ(g->current_vclk0, 800);
    EXPECT_EQ(g->current_dclk0, 700);
    EXPECT_EQ(g->current_fan_speed, 1650);
    EXPECT_EQ(g->pcie_link_width, 16);
    EXPECT_EQ(g->pcie_link_speed, 160);
    EXPECT_EQ(g->throttle_status, 0x8006u);
    EXPECT_EQ(g->indep_throttle_status, 1ull << 35 | 1ull << 36 | 1ull << 1);
    // VID codes: 0x40 gives 1150 mV, 1 gives 1543 mV, 0 leaves the field unfilled.
    EXPECT_EQ(g->voltage_soc, 1150);
    EXPECT_EQ(g->voltage_gfx, 1543);
    EXPECT_EQ(g->voltage_mem, 0xFFFF);
    ZizaBoard::tear_down(adev);
  });
}

// The two voltage-ID conversions of the SMU 11 code against a reference in
// floating point, truncated toward zero, over every code the regulator
// interface defines (0 to 248; 248 is 0 mV): the graphics voltage from SMUIO,
// (6200 - 25 x code) / 4, and the GPU-metrics voltages, (155000 - 625 x
// code) / 100 mV.
TEST(Ziza10Ops, voltage_id_conversions_match_a_floating_point_reference) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    auto svi = [](u32 code) { return u32(std::trunc((6200.0 - 25.0 * code) / 4.0)); };
    auto metrics_mv = [](u32 code) { return u16(std::trunc(1550.0 - 6.25 * code)); };
    for (u32 code = 0; code <= 248; code++) {
      b.mp1.set_gfx_vid(code);
      u32 mv = 0xDEAD;
      ASSERT_EQ(smu_v11_0_get_gfx_vdd(smu, &mv), 0);
      EXPECT_EQ(mv, svi(code)) << code;
    }
    EXPECT_EQ(smu_v11_0_get_gfx_vdd(smu, nullptr), -EINVAL);
    // Three different codes per record, so a swapped field shows.
    for (u32 code = 1; code <= 248; code++) {
      const u8 soc = u8(code), gfx = u8(249 - code), mem = u8(code % 124 + 1);
      b.mp1.set_metrics8(28, soc);
      b.mp1.set_metrics8(29, gfx);
      b.mp1.set_metrics8(30, mem);
      void* table = nullptr;
      ASSERT_EQ(ziza10_get_gpu_metrics(smu, &table), 120);
      const auto* g = static_cast<const gpu_metrics_v1_3*>(table);
      EXPECT_EQ(g->voltage_soc, metrics_mv(soc)) << code;
      EXPECT_EQ(g->voltage_gfx, metrics_mv(gfx)) << code;
      EXPECT_EQ(g->voltage_mem, metrics_mv(mem)) << code;
    }
    ZizaBoard::tear_down(adev);
  });
}

TEST(Ziza10Ops, sensors_answer_through_the_one_tick_cache) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    b.mp1.set_gfx_vid(0x40);
    const struct {
      u32 sensor, want;
    } rows[] = {{ZEDUVE_PP_SENSOR_GFX_SCLK, 120000}, {ZEDUVE_PP_SENSOR_VDDGFX, 1150},
                {ZEDUVE_PP_SENSOR_GPU_LOAD, 15},     {ZEDUVE_PP_SENSOR_MEM_LOAD, 40},
                {ZEDUVE_PP_SENSOR_GFX_MCLK, 87500},  {ZEDUVE_PP_SENSOR_GPU_TEMP, 55000},
                {ZEDUVE_PP_SENSOR_HOTSPOT_TEMP, 62000}, {ZEDUVE_PP_SENSOR_MEM_TEMP, 58000},
                {ZEDUVE_PP_SENSOR_GPU_POWER, 95u << 8}, {22, 3200}};
    smu->smu_table.metrics_time = 0;
    jiffies_update();
    b.mp1.clear_trace();
    for (const auto& r : rows) {
      u32 v = 0, size = 0;
      ASSERT_EQ(ziza10_read_sensor(smu, r.sensor, &v, &size), 0) << r.sensor;
      EXPECT_EQ(v, r.want) << r.sensor;
      EXPECT_EQ(size, 4u);
    }
    size_t transfers = 0;
    for (const auto& m : b.mp1.trace()) transfers += m.generic == SMU_MSG_TransferTableSmu2Dram;
    EXPECT_EQ(transfers, 1u);
    u32 v, size;
    EXPECT_EQ(ziza10_read_sensor(smu, ZEDUVE_PP_SENSOR_UVD_POWER, &v, &size), -EOPNOTSUPP);
    EXPECT_EQ(ziza10_read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_LOAD, nullptr, &size), -EINVAL);
    ZizaBoard::tear_down(adev);
  });
}

// --- The memory-controller work-arounds -----------------------------------------------------------

struct CdrRow {
  const char* what;
  u32 version, uclk_top, reply;
  std::vector<std::string> tail;   // the messages post-init sends before the power source
};

class Ziza10Cdr : public ::testing::TestWithParam<CdrRow> {};
void PrintTo(const CdrRow& r, std::ostream* os) { *os << r.what; }

TEST_P(Ziza10Cdr, post_init_runs_the_work_around_the_firmware_asks_for) {
  const CdrRow& r = GetParam();
  ZizaSpec s;
  s.fw.smu_version = r.version;
  s.fw.uclk_top = r.uclk_top;
  s.fw.umc_fw_wa = r.reply;
  ZizaBoard b(s);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::init_sw(adev);
    ASSERT_EQ(smu_hw_init(adev), 0);
    b.mp1.clear_trace();
    ASSERT_EQ(ziza10_post_init(smu), 0);
    std::vector<std::string> want = r.tail;
    want.push_back("NotifyPowerSource");
    EXPECT_EQ(b.trace_names(), want);
    ZizaBoard::tear_down(adev);
  });
}

const std::vector<std::string> kHybrid = {"GetDpmFreqByIndex", "GetDpmFreqByIndex", "GetDpmFreqByIndex",
                                          "SetHardMaxByFreq",  "SetHardMaxByFreq",  "DAL_ENABLE_DUMMY_PSTATE_CHANGE"};
INSTANTIATE_TEST_SUITE_P(
    rows, Ziza10Cdr,
    ::testing::Values(
        CdrRow{"old_firmware_750", 0x002A3400, 750, 1, kHybrid},
        CdrRow{"old_firmware_751", 0x002A3400, 751, 1, {"GetDpmFreqByIndex", "GetDpmFreqByIndex"}},
        CdrRow{"reply_3_needs_none", 0x002A3500, 750, 3, {"GET_UMC_FW_WA"}},
        CdrRow{"reply_2_hybrid", 0x002A3500, 750, 2,
               {"GET_UMC_FW_WA", "GetDpmFreqByIndex", "GetDpmFreqByIndex", "GetDpmFreqByIndex", "SetHardMaxByFreq",
                "SetHardMaxByFreq", "DAL_ENABLE_DUMMY_PSTATE_CHANGE"}},
        CdrRow{"reply_0_dummy_table", 0x002A3500, 750, 0,
               {"GET_UMC_FW_WA", "SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_HIGH", "SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_LOW"}}),
    [](const ::testing::TestParamInfo<CdrRow>& i) { return std::string(i.param.what); });

// --- The SMU I2C bus --------------------------------------------------------------------------------

TEST(Ziza10Ops, smu_i2c_bus_reads_the_board_eeprom_and_refuses_an_overflowing_transfer) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    i2c_adapter* bus = &adev->pm.smu_i2c;
    EXPECT_STREQ(bus->name, "ZEDUVE SMU");
    for (u32 i = 0; i < 256; i++) b.mp1.eeprom[i] = u8(0xA0 ^ i);
    u8 addr[2] = {0x00, 0x10};
    u8 data[6] = {};
    i2c_msg msgs[2] = {{0x50, 0, 2, addr}, {0x50, I2C_M_RD, 6, data}};
    ASSERT_EQ(i2c_transfer(bus, msgs, 2), 2);
    for (u32 i = 0; i < 6; i++) EXPECT_EQ(data[i], u8(0xA0 ^ (0x10 + i))) << i;
    const std::vector<u8>& req = b.mp1.last_i2c_request;
    ASSERT_EQ(req.size(), 72u);
    EXPECT_EQ(req[0], 0);
    EXPECT_EQ(req[1], 2);
    EXPECT_EQ(req[2] | req[3] << 8, 0xA0);
    EXPECT_EQ(req[4], 8);
    // {byte, direction, flags} of the 8 commands: restart before the first
    // read, stop after the last.
    const u8 want[8][3] = {{0x00, 1, 0}, {0x10, 1, 0}, {0, 0, 2}, {0, 0, 0},
                           {0, 0, 0},    {0, 0, 0},    {0, 0, 0}, {0, 0, 1}};
    for (u32 c = 0; c < 8; c++) {
      EXPECT_EQ(req[8 + 4 * c], want[c][0]) << c;
      EXPECT_EQ(req[8 + 4 * c + 1], want[c][1]) << c;
      EXPECT_EQ(req[8 + 4 * c + 3], want[c][2]) << c;
    }
    // A write with the stop flag stops after its last byte.
    u8 one[1] = {0x20};
    u8 got[1] = {};
    i2c_msg stop_msgs[2] = {{0x50, u16(0 | I2C_M_STOP), 1, one}, {0x50, I2C_M_RD, 1, got}};
    ASSERT_EQ(ziza10_i2c_xfer(bus, stop_msgs, 2), 2);
    EXPECT_EQ(b.mp1.last_i2c_request[8 + 3], 1);
    EXPECT_EQ(b.mp1.last_i2c_request[12 + 3], 1);   // restart dropped: it is the last byte
    // Three messages of 8 + 8 + 1 bytes need 17 commands: refused before
    // anything reaches the firmware.
    u8 w[8] = {}, r8[8] = {}, r1[1] = {};
    i2c_msg many[3] = {{0x50, 0, 8, w}, {0x50, I2C_M_RD, 8, r8}, {0x50, I2C_M_RD, 1, r1}};
    const u32 before = b.mp1.i2c_requests;
    EXPECT_EQ(ziza10_i2c_xfer(bus, many, 3), -EINVAL);
    EXPECT_EQ(b.mp1.i2c_requests, before);
    // Exactly 16 commands still go.
    i2c_msg sixteen[2] = {{0x50, 0, 8, w}, {0x50, I2C_M_RD, 8, r8}};
    EXPECT_EQ(ziza10_i2c_xfer(bus, sixteen, 2), 2);
    EXPECT_EQ(b.mp1.i2c_requests, before + 1);
    ZizaBoard::tear_down(adev);
  });
}

// --- The SMC file ---------------------------------------------------------------------------------

TEST(Ziza10Ops, smc_files_are_bounded_against_their_size) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    using sim::fixtures::SmcFile;
    using sim::fixtures::smc_firmware_file;
    std::vector<uint8_t> ppt(1674, 0x5A);
    SmcFile v20;
    v20.major = 2;
    v20.pptable = ppt;
    SmcFile v21;
    v21.major = 2;
    v21.minor = 1;
    v21.tables = {{3, ppt}, {7, std::vector<uint8_t>(1674, 0x77)}};
    SmcFile past = v21;
    const uint32_t entry1 = sim::fixtures::smc_entry_offset(v21) + 12;
    const struct {
      const char* what;
      std::string file;
      u32 pp_table_id;
      int check, setup;
      u8 first;   // the chosen table's first byte
    } rows[] = {
        {"valid version 1", smc_firmware_file({}), 7, 0, 0, 0x8A},
        {"one byte short", smc_firmware_file({.file_delta = -1}), 7, -EINVAL, 0, 0},
        {"valid 2.0", smc_firmware_file(v20), 7, 0, 0, 0x5A},
        {"2.0 table past the file", smc_firmware_file({.major = 2, .pptable = ppt, .patch32 = {{40, 1 << 20}}}), 7,
         -EINVAL, 0, 0},
        {"2.1 matching id", smc_firmware_file(v21), 7, 0, 0, 0x77},
        {"2.1 no matching id", smc_firmware_file(v21), 9, 0, -EINVAL, 0},
        {"2.1 entry past the file", smc_firmware_file({.major = 2, .minor = 1, .tables = v21.tables,
                                                       .patch32 = {{entry1 + 4, 0x100000}}}),
         7, -EINVAL, 0, 0},
        {"2.1 entry array past the file",
         smc_firmware_file({.major = 2, .minor = 1, .tables = v21.tables, .patch32 = {{36, 0x10000000}}}), 7, -EINVAL,
         0, 0},
    };
    (void)past;
    ASSERT_EQ(smu_early_init(adev), 0);
    for (const auto& r : rows) {
      SCOPED_TRACE(r.what);
      firmware fw{u32(r.file.size()), reinterpret_cast<const u8*>(r.file.data()), nullptr};
      EXPECT_EQ(smu_v11_0_check_smc_file(&fw), r.check);
      if (r.check) continue;
      adev->pm.fw = &fw;
      smu->smu_table.power_play_table = nullptr;
      smu->smu_table.power_play_table_size = 0;
      smu->smu_table.boot_values.pp_table_id = r.pp_table_id;
      EXPECT_EQ(smu_v11_0_setup_pptable(smu), r.setup);
      if (!r.setup) {
        ASSERT_NE(smu->smu_table.power_play_table, nullptr);
        EXPECT_EQ(smu->smu_table.power_play_table_size, 1674u);
        if (r.first != 0x8A) EXPECT_EQ(*static_cast<const u8*>(smu->smu_table.power_play_table), r.first);
      }
      adev->pm.fw = nullptr;
    }
    smu->smu_table.power_play_table = nullptr;
    // A short file in the folder fails software init with the load message.
    const size_t from = b.line_count();
    b.board.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/ziza10_smc.bin",
                                smc_firmware_file({.file_delta = -1}));
    *smu = {};
    EXPECT_EQ(smu_early_init(adev), 0);
    EXPECT_NE(smu_sw_init(adev), 0);
    const auto lines = b.lines_from(from, "");
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                             return l.find("smu_v11_0: Failed to load firmware \"zeduve/ziza10_smc.bin\"") !=
                                    std::string::npos;
                           }),
              lines.end());
    EXPECT_EQ(adev->pm.fw, nullptr);
  });
}

// --- Interrupts ------------------------------------------------------------------------------------

TEST(Ziza10Ops, thermal_and_smu_interrupts_print_queue_and_count) {
  ZizaBoard b;
  auto writer = std::make_unique<sim::IhWriter>(*b.board.gpu);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    b.mp1.clear_trace();
  });
  const size_t from = b.line_count();
  auto vec = [](u32 client, u32 source, u32 ctx) {
    sim::IhWriter::Vector v;
    v.client = client;
    v.source = source;
    v.data[0] = ctx;
    return v;
  };
  const u32 mp1_ctrl = 4 * (b.board.gpu->profile().base(MP1_HWIP, 0, 0) + smu11_regs::MP1_SMN_IH_SW_INT_CTRL);
  EXPECT_EQ(b.board.gpu->regs().peek(mp1_ctrl) & 1, 0u);   // unmasked by the enable
  for (const auto& v : {vec(15, 0, 0), vec(15, 1, 0), vec(22, 83, 0), vec(31, 254, 3),
                        vec(31, 254, 4), vec(31, 254, 7), vec(31, 254, 7), vec(31, 254, 5)})
    ASSERT_TRUE(writer->raise(v));
  b.board.machine->run_for_ms(5);
  const std::vector<std::string> want = {
      "zeduve: ERROR: GPU over temperature range(SW CTF) detected!",
      "zeduve: ERROR: System is going to shutdown due to GPU SW CTF!",
      "orvdrm: GPU critical temperature, power off now",
      "zeduve: ERROR: GPU under temperature range detected",
      "zeduve: ERROR: GPU HW Critical Temperature Fault(aka CTF) detected!",
      "zeduve: ERROR: System is going to shutdown due to GPU HW CTF!",
      "orvdrm: GPU critical temperature, power off now",
  };
  std::vector<std::string> got;
  for (const auto& l : b.lines_from(from, ""))
    if (l.find("ERROR: ") != std::string::npos || l.find("power off") != std::string::npos) got.push_back(l);
  EXPECT_EQ(got, want);
  EXPECT_NE(b.board.gpu->regs().peek(mp1_ctrl) & 0x100, 0u);   // acknowledged
  b.run(
      [&](zeduve_device* adev, smu_context* smu) {
        EXPECT_EQ(smu->throttle_int_counter, 2u);
        flush_work(&smu->interrupt_work);
        // A THM source the registry does not route still gets its line.
        zeduve_iv_entry e{};
        e.client_id = 15;
        e.src_id = 9;
        const size_t at = b.line_count();
        EXPECT_EQ(smu_v11_0_irq_process(adev, &smu->irq_source, &e), 0);
        EXPECT_EQ(b.lines_from(at), (std::vector<std::string>{"zeduve: ERROR: GPU under temperature range unknown src id (9)"}));
        // Contexts 3 and 4 each queued the AC/DC work (which may run once for both).
        size_t acks = 0;
        for (const auto& m : b.mp1.trace()) acks += m.generic == SMU_MSG_ReenableAcDcInterrupt;
        EXPECT_GE(acks, 1u);
        EXPECT_LE(acks, 2u);
        ZizaBoard::tear_down(adev);
        EXPECT_EQ(b.board.gpu->regs().peek(mp1_ctrl) & 1, 1u);   // masked again
      },
      false);
}

// --- Fan ------------------------------------------------------------------------------------------

TEST(Ziza10Ops, fan_speed_requests_program_the_thermal_block_and_refuse_a_wrapping_rpm) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    const u32 thm = b.board.gpu->profile().base(THM_HWIP, 0, 0);
    auto reg = [&](u32 off) { return b.board.gpu->regs().peek(4 * (thm + off)); };
    b.board.gpu->regs().poke(4 * (thm + smu11_regs::THM_TACH_CTRL), 0x5);
    ASSERT_EQ(smu_v11_0_set_fan_speed_rpm(smu, 3000), 0);
    EXPECT_EQ(reg(smu11_regs::THM_TACH_CTRL) >> 3, 62500u);
    EXPECT_EQ(reg(smu11_regs::THM_TACH_CTRL) & 7, 5u);
    EXPECT_EQ((reg(smu11_regs::THM_FDO_CTRL2) >> 11) & 7, 5u);
    const u32 before = reg(smu11_regs::THM_TACH_CTRL);
    for (u32 rpm : {0u, 0x20000000u, 0xFFFFFFFFu}) EXPECT_EQ(smu_v11_0_set_fan_speed_rpm(smu, rpm), -EINVAL) << rpm;
    EXPECT_EQ(reg(smu11_regs::THM_TACH_CTRL), before);
    EXPECT_EQ(smu_v11_0_set_fan_speed_rpm(smu, 0x1FFFFFFF), 0);
    // PWM: 300 counts as 255 and writes the full-scale duty.
    b.mp1.set_fan(200, 100, 500000);
    ASSERT_EQ(smu_v11_0_set_fan_speed_pwm(smu, 300), 0);
    EXPECT_EQ(reg(smu11_regs::THM_FDO_CTRL0) & 0xFF, 200u);
    ASSERT_EQ(smu_v11_0_set_fan_speed_pwm(smu, 128), 0);
    EXPECT_EQ(reg(smu11_regs::THM_FDO_CTRL0) & 0xFF, 200u * 128 / 255);
    u32 pwm = 0;
    ASSERT_EQ(smu_v11_0_get_fan_speed_pwm(smu, &pwm), 0);
    EXPECT_EQ(pwm, 100u * 255 / 200);
    b.mp1.set_fan(0, 0, 0);
    EXPECT_EQ(smu_v11_0_set_fan_speed_pwm(smu, 10), -EINVAL);
    ZizaBoard::tear_down(adev);
  });
}


// The fan's control modes through the power-management interface: manual
// and none stop the firmware's fan control (none also drives the fan at its
// full-scale duty), automatic starts it again.  The speed in RPM comes from
// the firmware's metrics under automatic control and from the tachometer's
// period otherwise; a zero period reads 0 with one warning.
TEST(Ziza10Ops, fan_modes_switch_the_firmware_fan_control_and_where_the_speed_comes_from) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    const zeduve_pm_funcs* pp = adev->pp_funcs;
    void* h = adev->pp_handle;
    ASSERT_TRUE(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_FAN_CONTROL_BIT));
    const u32 thm = b.board.gpu->profile().base(THM_HWIP, 0, 0);
    b.mp1.set_fan(200, 100, 500000);
    const struct {
      u32 mode;
      bool firmware_control;
      u32 rpm;
    } rows[] = {{ZEDUVE_FAN_CTRL_AUTO, true, 1650},
                {ZEDUVE_FAN_CTRL_MANUAL, false, 3000},
                {ZEDUVE_FAN_CTRL_AUTO, true, 1650},
                {ZEDUVE_FAN_CTRL_NONE, false, 3000}};
    for (const auto& r : rows) {
      SCOPED_TRACE(r.mode);
      ASSERT_EQ(pp->set_fan_control_mode(h, r.mode), 0);
      EXPECT_EQ(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_FAN_CONTROL_BIT), r.firmware_control);
      EXPECT_EQ(pp->get_fan_control_mode(h), r.mode);
      u32 rpm = 0;
      ASSERT_EQ(pp->get_fan_speed_rpm(h, &rpm), 0);
      EXPECT_EQ(rpm, r.rpm);
    }
    EXPECT_EQ(b.board.gpu->regs().peek(4 * (thm + smu11_regs::THM_FDO_CTRL0)) & 0xFF, 200u);   // none: full duty
    b.mp1.set_fan(200, 100, 0);
    for (int i = 0; i < 2; i++) {
      u32 rpm = 7;
      ASSERT_EQ(pp->get_fan_speed_rpm(h, &rpm), 0);
      EXPECT_EQ(rpm, 0u);
    }
    EXPECT_EQ(b.lines("zeduve: Got zero output on CG_TACH_STATUS reading!"), 1u);
    EXPECT_EQ(pp->get_fan_speed_rpm(h, nullptr), -EINVAL);
    ASSERT_EQ(pp->set_fan_control_mode(h, ZEDUVE_FAN_CTRL_AUTO), 0);
    ZizaBoard::tear_down(adev);
  });
}

// BACO through the power-management interface: entering sends EnterBaco
// (argument 0: no RAS) after arming the thermal block's BACO control, a
// second entry sends nothing, leaving sends ExitBaco and clears the two
// BIOS scratch words; a state other than in or out is refused.
TEST(Ziza10Ops, baco_entry_and_exit_send_their_messages_once) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    const zeduve_pm_funcs* pp = adev->pp_funcs;
    void* h = adev->pp_handle;
    sim::RegisterFile& regs = b.board.gpu->regs();
    const u32 thm = b.board.gpu->profile().base(THM_HWIP, 0, 0);
    const u32 scratch6 = adev->bios_scratch_reg_offset + 6, scratch7 = adev->bios_scratch_reg_offset + 7;
    regs.poke(4 * scratch6, 0x66);
    regs.poke(4 * scratch7, 0x77);
    regs.poke(4 * (thm + smu11_regs::THM_BACO_CNTL), 0x5);
    const size_t from = b.mp1.trace().size();
    ASSERT_EQ(smu->smu_baco.state, 1u);   // out
    ASSERT_EQ(pp->set_asic_baco_state(h, BACO_STATE_IN), 0);
    EXPECT_EQ(smu->smu_baco.state, 0u);
    EXPECT_EQ(regs.peek(4 * (thm + smu11_regs::THM_BACO_CNTL)), 0x80000005u);
    EXPECT_EQ(regs.peek(4 * scratch6), 0x66u);
    ASSERT_EQ(pp->set_asic_baco_state(h, BACO_STATE_IN), 0);
    ASSERT_EQ(pp->set_asic_baco_state(h, BACO_STATE_OUT), 0);
    EXPECT_EQ(smu->smu_baco.state, 1u);
    EXPECT_EQ(regs.peek(4 * scratch6), 0u);
    EXPECT_EQ(regs.peek(4 * scratch7), 0u);
    std::vector<std::string> sent;
    for (size_t i = from; i < b.mp1.trace().size(); i++)
      sent.push_back(b.mp1.trace()[i].name + "(" + std::to_string(b.mp1.trace()[i].arg) + ")");
    EXPECT_EQ(sent, (std::vector<std::string>{"EnterBaco(0)", "ExitBaco(0)"}));
    EXPECT_EQ(pp->set_asic_baco_state(h, 2), -EINVAL);
    ZizaBoard::tear_down(adev);
  });
}

// A display change as the display manager reports it (the configuration in
// the device's record, which software init hands the chip code): the firmware first
// hears that no display is counted and gets the whole memory-clock range
// as its hard range, then the display count (with watermarks in place),
// the DCEF clock's hard minimum and deep-sleep divider and the memory
// clock's hard minimum from the new configuration.
TEST(Ziza10Ops, a_display_change_hands_the_firmware_its_counts_and_clock_minimums) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    const zeduve_pm_funcs* pp = adev->pp_funcs;
    void* h = adev->pp_handle;
    // The device's record, as the display manager fills it.
    zeduve_pp_display_configuration& cfg = adev->pm.pm_display_cfg;
    cfg = {};
    cfg.num_display = 2;
    cfg.min_dcef_set_clk = 60000;           // 600 MHz in 10 kHz
    cfg.min_dcef_deep_sleep_set_clk = 30000;
    cfg.min_memory_clock = 50000;           // 500 MHz
    ASSERT_EQ(pp->display_configuration_change(h, &cfg), 0);
    smu->watermarks_bitmap |= WATERMARKS_EXIST;
    const size_t from = b.mp1.trace().size();
    u32 state = 0;
    ASSERT_EQ(pp->dispatch_tasks(h, ZEDUVE_PP_TASK_DISPLAY_CONFIG_CHANGE, &state), 0);
    std::vector<std::string> sent;
    for (size_t i = from; i < b.mp1.trace().size(); i++) {
      const std::string& n = b.mp1.trace()[i].name;
      if (n == "NumOfDisplays" || n.rfind("SetHard", 0) == 0 || n == "SetMinDeepSleepDcefclk") {
        char t[64];
        ::snprintf(t, sizeof(t), "%s(%x)", n.c_str(), b.mp1.trace()[i].arg);
        sent.push_back(t);
      }
    }
    ASSERT_GE(sent.size(), 4u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent.front(), "NumOfDisplays(0)");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "NumOfDisplays(2)"), sent.end()) << ::testing::PrintToString(sent);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "SetMinDeepSleepDcefclk(12c)"), sent.end())
        << ::testing::PrintToString(sent);
    // The memory clock's hard minimum: UCLK (clock id 2 in the high half) at 500 MHz.
    EXPECT_EQ(sent.back(), "SetHardMinByFreq(201f4)") << ::testing::PrintToString(sent);
    EXPECT_EQ(b.lines("zeduve: Attempt to set Hard Min for DCEFCLK Failed!"), 0u);
    ZizaBoard::tear_down(adev);
  });
}

// --- Clock levels: printing reads, forcing sets the soft range ------------------------------

namespace levels {

// The messages of a trace from `from` on whose names start with `prefix`,
// as "name(arg in hex)".
std::vector<std::string> sent(const ZizaBoard& b, size_t from, const std::string& prefix) {
  std::vector<std::string> out;
  const auto& t = b.mp1.trace();
  for (size_t i = from; i < t.size(); i++) {
    if (t[i].name.rfind(prefix, 0) != 0) continue;
    char s[96];
    ::snprintf(s, sizeof(s), "%s(%x)", t[i].name.c_str(), t[i].arg);
    out.push_back(s);
  }
  return out;
}

TEST(Ziza10Ops, forcing_levels_sets_the_soft_range_of_the_lowest_and_highest_masked_level) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    auto* d = static_cast<smu_11_0_dpm_context*>(smu->smu_dpm.dpm_context);
    ASSERT_TRUE(d->gfx_table.is_fine_grained);
    ASSERT_FALSE(d->soc_table.is_fine_grained);
    // SOCCLK (chip clock 1) levels 480, 800, 1000, 1100; UCLK (2) 100, 500,
    // 625, top; GFXCLK (0) fine-grained 500..1900.
    const struct {
      u32 clk, mask;
      std::vector<std::string> want;
    } rows[] = {
        {SMU_SOCCLK, 0b0110, {"SetSoftMaxByFreq(103e8)", "SetSoftMinByFreq(10320)"}},
        {SMU_SOCCLK, 0b1000, {"SetSoftMaxByFreq(1044c)", "SetSoftMinByFreq(1044c)"}},
        {SMU_SOCCLK, 0, {"SetSoftMaxByFreq(101e0)", "SetSoftMinByFreq(101e0)"}},
        {SMU_MCLK, 0b0101, {"SetSoftMaxByFreq(20271)", "SetSoftMinByFreq(20064)"}},
        // Fine-grained: any level above 0 is the top one.
        {SMU_SCLK, 0b1100, {"SetSoftMaxByFreq(76c)", "SetSoftMinByFreq(76c)"}},
        {SMU_GFXCLK, 0b0101, {"SetSoftMaxByFreq(76c)", "SetSoftMinByFreq(1f4)"}},
        {SMU_VCLK, 0b11, {}},
        {SMU_PCIE, 0b11, {}},
    };
    for (const auto& r : rows) {
      const size_t from = b.mp1.trace().size();
      EXPECT_EQ(ziza10_force_clk_levels(smu, r.clk, r.mask), 0) << r.clk << " " << r.mask;
      EXPECT_EQ(sent(b, from, "SetSoft"), r.want) << r.clk << " " << r.mask;
    }
    // DCEFCLK is refused politely and sends nothing.
    const size_t lines = b.line_count(), from = b.mp1.trace().size();
    EXPECT_EQ(ziza10_force_clk_levels(smu, SMU_DCEFCLK, 0b11), 0);
    EXPECT_EQ(b.lines_from(lines), std::vector<std::string>{"zeduve: Setting DCEFCLK min/max dpm level is not supported!"});
    EXPECT_EQ(b.mp1.trace().size(), from);
    // A failed level read is returned and nothing is set.
    b.mp1.fault_message(SMU_MSG_GetDpmFreqByIndex, {sim::Mp1Model::Fault::Respond, 0xFF});
    const size_t before = b.mp1.trace().size();
    EXPECT_NE(ziza10_force_clk_levels(smu, SMU_SOCCLK, 0b10), 0);
    EXPECT_EQ(sent(b, before, "SetSoft"), std::vector<std::string>{});
    b.mp1.clear_faults();
    ZizaBoard::tear_down(adev);
  });
}

TEST(Ziza10Ops, printing_levels_writes_no_text_reads_every_level_and_answers_the_page_offset) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    alignas(4096) static char page[2 * 4096];
    char* buf = page + 0x123;
    std::memset(page, 'x', sizeof(page));
    const struct {
      u32 clk;
      std::vector<std::string> want;   // the level reads (clock << 16 | level)
    } rows[] = {
        {SMU_SOCCLK, {"GetDpmFreqByIndex(100ff)", "GetDpmFreqByIndex(10000)", "GetDpmFreqByIndex(10001)",
                      "GetDpmFreqByIndex(10002)", "GetDpmFreqByIndex(10003)"}},
        // Fine-grained: the first and the last level only.
        {SMU_SCLK, {"GetDpmFreqByIndex(ff)", "GetDpmFreqByIndex(0)", "GetDpmFreqByIndex(1)"}},
        {SMU_DCEFCLK, {"GetDpmFreqByIndex(500ff)", "GetDpmFreqByIndex(50000)", "GetDpmFreqByIndex(50001)"}},
        {SMU_OD_SCLK, {}},
    };
    for (const auto& r : rows) {
      const size_t from = b.mp1.trace().size();
      EXPECT_EQ(smu->ppt_funcs->print_clk_levels(smu, r.clk, buf), 0x123) << r.clk;
      EXPECT_EQ(sent(b, from, "GetDpmFreq"), r.want) << r.clk;
    }
    EXPECT_EQ(smu->ppt_funcs->print_clk_levels(smu, SMU_SOCCLK, nullptr), 0);
    EXPECT_EQ(smu->ppt_funcs->print_clk_levels(smu, SMU_PCIE, buf), 0x123);
    EXPECT_TRUE(std::all_of(page, page + sizeof(page), [](char c) { return c == 'x'; }));
    // The level range: level 0 and the last level.
    u32 lo = 0, hi = 0;
    ASSERT_EQ(smu_v11_0_get_dpm_level_range(smu, SMU_SOCCLK, &lo, &hi), 0);
    EXPECT_EQ(lo, 480u);
    EXPECT_EQ(hi, 1100u);
    hi = 0;
    ASSERT_EQ(smu_v11_0_get_dpm_level_range(smu, SMU_MCLK, nullptr, &hi), 0);
    EXPECT_EQ(hi, b.mp1.dpm[2].levels.back());
    EXPECT_EQ(smu_v11_0_get_dpm_level_range(smu, SMU_SOCCLK, nullptr, nullptr), -EINVAL);
    // A failed read ends the listing with the same answer.
    b.mp1.fault_message(SMU_MSG_GetDpmFreqByIndex, {sim::Mp1Model::Fault::Respond, 0xFF});
    EXPECT_NE(smu_v11_0_get_dpm_level_range(smu, SMU_SOCCLK, &lo, &hi), 0);
    const size_t from = b.mp1.trace().size();
    EXPECT_EQ(smu->ppt_funcs->print_clk_levels(smu, SMU_SOCCLK, buf), 0x123);
    EXPECT_EQ(sent(b, from, "GetDpmFreq").size(), 1u);
    b.mp1.clear_faults();
    ZizaBoard::tear_down(adev);
  });
}

}  // namespace levels

// The multi-GPU fan boost of late init through the power funcs: the
// firmware hears the PPTable's boost limit only when the table has one,
// with 0xD188 as the argument on the 0x7312 GPU of revision 0 and 0 on
// every other; Ziza 12 never sends it.
TEST(Ziza10Ops, multi_gpu_fan_boost_sends_its_limit_by_table_device_and_revision) {
  struct Case {
    u32 chip;
    u16 device;
    u8 revision;
    u32 table_limit;
    std::vector<std::string> sent;
  } const cases[] = {
      {CHIP_ZIZA10, 0x7312, 0, 3500, {"SetMGpuFanBoostLimitRpm(53640)"}},
      {CHIP_ZIZA10, 0x7312, 1, 3500, {"SetMGpuFanBoostLimitRpm(0)"}},
      {CHIP_ZIZA10, 0x731F, 0, 3500, {"SetMGpuFanBoostLimitRpm(0)"}},
      {CHIP_ZIZA10, 0x7312, 0, 0, {}},
      {CHIP_ZIZA12, 0x7312, 0, 3500, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chip << " " << std::hex << c.device << " " << int(c.revision) << " "
                                    << c.table_limit);
    ZizaSpec spec;
    spec.chip = c.chip;
    ZizaBoard b(spec);
    b.run([&](zeduve_device* adev, smu_context* smu) {
      ZizaBoard::bring_up(adev);
      u8* t = static_cast<u8*>(smu->smu_table.driver_pptable);
      ASSERT_NE(t, nullptr);
      for (int k = 0; k < 4; k++) t[ziza10_pp::kMGpuFanBoostLimitRpm + k] = u8(c.table_limit >> 8 * k);
      const u16 device = adev->pdev->device;
      const u8 revision = adev->pdev->revision;
      adev->pdev->device = c.device;
      adev->pdev->revision = c.revision;
      const size_t from = b.mp1.trace().size();
      EXPECT_EQ(zeduve_dpm_enable_mgpu_fan_boost(adev), 0);
      adev->pdev->device = device;
      adev->pdev->revision = revision;
      std::vector<std::string> sent;
      for (size_t i = from; i < b.mp1.trace().size(); i++)
        sent.push_back(b.mp1.trace()[i].name + "(" + std::to_string(b.mp1.trace()[i].arg) + ")");
      EXPECT_EQ(sent, c.sent);
      ZizaBoard::tear_down(adev);
    });
  }
}

// A power event (none is raised on this system): with DPM running the
// device is taken off external power and the firmware hears the DC
// source; with DPM off nothing changes and nothing is sent.
TEST(Ziza10Ops, a_power_event_switches_the_firmware_to_dc_only_while_dpm_runs) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    ASSERT_TRUE(adev->dpm_enabled);
    const int dc = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_PWR, 1);
    ASSERT_GE(dc, 0);
    adev->pm.ac_power = true;
    size_t from = b.mp1.trace().size();
    zeduve_pm_acpi_event_handler(adev);
    EXPECT_FALSE(adev->pm.ac_power);
    std::vector<std::string> sent;
    for (size_t i = from; i < b.mp1.trace().size(); i++)
      sent.push_back(b.mp1.trace()[i].name + "(" + std::to_string(b.mp1.trace()[i].arg) + ")");
    EXPECT_EQ(sent, std::vector<std::string>{"NotifyPowerSource(" + std::to_string(dc) + ")"});
    EXPECT_TRUE(mutex_trylock(&adev->pm.lock));
    mutex_unlock(&adev->pm.lock);
    adev->dpm_enabled = false;
    adev->pm.ac_power = true;
    from = b.mp1.trace().size();
    zeduve_pm_acpi_event_handler(adev);
    EXPECT_TRUE(adev->pm.ac_power);
    EXPECT_EQ(b.mp1.trace().size(), from);
    adev->dpm_enabled = true;
    ZizaBoard::tear_down(adev);
  });
}

// The SMU's soft range interface (nothing in this system calls it) on the
// discrete board: the firmware hears maximum then minimum, each with the
// chip's clock id in the upper half, and holds the range.
TEST(Ziza10Ops, soft_range_interface_leaves_the_range_with_the_firmware) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    const int gfx = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, SMU_GFXCLK);
    ASSERT_GE(gfx, 0);
    const size_t from = b.mp1.trace().size();
    EXPECT_EQ(smu_set_soft_freq_range(smu, SMU_GFXCLK, 500, 1500), 0);
    std::vector<std::string> sent;
    for (size_t i = from; i < b.mp1.trace().size(); i++) sent.push_back(b.mp1.trace()[i].name);
    EXPECT_EQ(sent, (std::vector<std::string>{"SetSoftMaxByFreq", "SetSoftMinByFreq"}));
    EXPECT_EQ(b.mp1.soft_max, u32(gfx) << 16 | 1500);
    EXPECT_EQ(b.mp1.soft_min, u32(gfx) << 16 | 500);
    EXPECT_TRUE(mutex_trylock(&smu->lock));
    mutex_unlock(&smu->lock);
    ZizaBoard::tear_down(adev);
  });
}

}  // namespace ziza10_ops_test
