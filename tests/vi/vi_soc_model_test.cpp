// The VI SoC operations against the model's SMC and PCIe registers: the ROM
// window, the APU revision register, the reference clock, the UVD and VCE
// clock settings with their status waits, the PCIe usage counters, and the
// active-state power management steps with the setting on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vi.h"
#include "drivers/gpu/drm/dov/zeduve/vi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/timer.h"
#include "sim/gpu/vi_soc_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace vi_soc_model_test {

using namespace orv;

zt::BoardConfig board_of(uint16_t device, uint8_t revision = 0) {
  zt::BoardConfig c;
  c.device = device;
  c.revision = revision;
  return c;
}

}  // namespace vi_soc_model_test

namespace vsm = vi_soc_model_test;

// The ROM through the SMC window: the board's image dword by dword; a
// length of 5 reads two dwords and stores five bytes, the rest of the
// buffer stays as it was.
TEST(ViSocModel, the_rom_window_reads_the_boards_image) {
  using namespace orv;
  zt::Board b(vsm::board_of(0x6920));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    u8 buf[64];
    ASSERT_TRUE(adev->asic_funcs->read_bios_from_rom(adev, buf, sizeof(buf)));
    for (u32 i = 0; i < sizeof(buf); i += 4) {
      u32 v;
      std::memcpy(&v, buf + i, 4);
      EXPECT_EQ(v, b.gpu->rom_dword(i)) << i;
    }
    EXPECT_EQ(buf[0], 0x55);
    EXPECT_EQ(buf[1], 0xAA);
    u8 small[8];
    std::memset(small, 0xEE, sizeof(small));
    ASSERT_TRUE(adev->asic_funcs->read_bios_from_rom(adev, small, 5));
    EXPECT_EQ(std::memcmp(small, buf, 5), 0);
    for (int i = 5; i < 8; ++i) EXPECT_EQ(small[i], 0xEE) << "byte " << i << " lies past the length";
  });
}

// An APU's revision id comes from bits 9-12 of its SMC revision register:
// a non-zero id gives Zozedez its power-gating mask whatever the PCI
// revision; Rerado's external id is the id + 0x61.
struct RevCase {
  const char* name;
  uint16_t device;
  uint8_t pci_revision;
  uint32_t rev, ext, pg;
};
class ViApuRevision : public ::testing::TestWithParam<RevCase> {};
TEST_P(ViApuRevision, the_revision_register_gives_the_ids) {
  using namespace orv;
  const RevCase& c = GetParam();
  zt::Board b(vsm::board_of(c.device, c.pci_revision));
  b.gpu->vi_soc()->set_apu_revision(c.rev);
  b.run();
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr) << b.machine->board();
  EXPECT_EQ(adev->rev_id, c.rev);
  EXPECT_EQ(adev->external_rev_id, c.ext);
  EXPECT_EQ(adev->pg_flags, c.pg);
}
INSTANTIATE_TEST_SUITE_P(apus, ViApuRevision,
                         ::testing::Values(RevCase{"zozedez_rev2", 0x9870, 0xC7, 2, 0x03, 0x103A},
                                           RevCase{"zozedez_rev0", 0x9870, 0xC7, 0, 0x01, 0},
                                           RevCase{"rerado_rev1", 0x98E4, 0, 1, 0x62, 0x103B}),
                         [](const ::testing::TestParamInfo<RevCase>& i) { return std::string(i.param.name); });

// The reference clock of a discrete chip: 1000 with bit 8 of the second
// clock-pin control, a quarter with bit 1 of the first, else the BIOS's.
TEST(ViSocModel, the_reference_clock_follows_the_clock_pin_controls) {
  using namespace orv;
  zt::Board b(vsm::board_of(0x6920));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    const u32 ref = adev->clock.spll.reference_freq;
    ASSERT_GT(ref, 0u);
    struct Case {
      u32 cntl, cntl2, want;
    } const cases[] = {{0, 0, ref}, {0x2, 0, ref / 4}, {0x2, 0x100, 1000}, {0, 0x100, 1000}, {0xFFFFFFFD, 0xFFFFFEFF, ref}};
    for (const Case& c : cases) {
      b.gpu->smc().poke(regs::vi_smnCG_CLKPIN_CNTL, c.cntl);
      b.gpu->smc().poke(regs::vi_smnCG_CLKPIN_CNTL_2, c.cntl2);
      EXPECT_EQ(adev->asic_funcs->get_xclk(adev), c.want) << std::hex << c.cntl << " " << c.cntl2;
    }
  });
}

namespace vi_soc_model_test {

// One clock's expected control value: the post divider of the BIOS's
// dividers in the control's divider field (bits 0-6, and 8 on discrete
// chips), the other bits as they were.
u32 control_with(zeduve_device* adev, u32 clock, u32 old, bool apu) {
  atom_clock_dividers d = {};
  EXPECT_EQ(zeduve_atomrom_get_clock_dividers(adev, 0, clock, false, &d), 0);
  return (old & ~(apu ? 0x7Fu : 0x17Fu)) | d.post_divider;
}

struct ClockCase {
  const char* name;
  uint16_t device;
  bool apu;
};

}  // namespace vi_soc_model_test

// UVD then VCE clocks: VCLK, then DCLK, each written once and waited for;
// the VCE clock waits before and after its write. A clock that never
// settles ends the UVD setting after VCLK with -110 (100 polls, 10 ms
// apart), and the VCE setting before anything is written.
class ViClocks : public ::testing::TestWithParam<vsm::ClockCase> {};
TEST_P(ViClocks, video_clocks_are_written_and_waited_for) {
  using namespace orv;
  using namespace orv::regs;
  const vsm::ClockCase& c = GetParam();
  zt::Board b(vsm::board_of(c.device));
  sim::ViSocModel& m = *b.gpu->vi_soc();
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    const u32 vclk = c.apu ? vi_smnCG_VCLK_CNTL_APU : vi_smnCG_VCLK_CNTL;
    const u32 dclk = c.apu ? vi_smnCG_DCLK_CNTL_APU : vi_smnCG_DCLK_CNTL;
    const u32 eclk = c.apu ? vi_smnCG_ECLK_CNTL_APU : vi_smnCG_ECLK_CNTL;
    for (u32 r : {vclk, dclk, eclk}) b.gpu->smc().poke(r, 0xABCD01FF);
    const size_t n0 = m.clock_writes().size();
    const s64 t0 = ktime_get_ns();
    ASSERT_EQ(adev->asic_funcs->set_uvd_clocks(adev, 53300, 40000), 0);
    EXPECT_GE(ktime_get_ns() - t0, 2 * static_cast<s64>(m.settle_ns)) << "both clocks were waited for";
    ASSERT_EQ(m.clock_writes().size(), n0 + 2);
    EXPECT_EQ(m.clock_writes()[n0].cntl, vclk);
    EXPECT_EQ(m.clock_writes()[n0].value, vsm::control_with(adev, 53300, 0xABCD01FF, c.apu));
    EXPECT_EQ(m.clock_writes()[n0 + 1].cntl, dclk);
    EXPECT_EQ(m.clock_writes()[n0 + 1].value, vsm::control_with(adev, 40000, 0xABCD01FF, c.apu));
    ASSERT_EQ(adev->asic_funcs->set_vce_clocks(adev, 0, 60000), 0);
    ASSERT_EQ(m.clock_writes().size(), n0 + 3);
    EXPECT_EQ(m.clock_writes()[n0 + 2].cntl, eclk);
    EXPECT_EQ(m.clock_writes()[n0 + 2].value, vsm::control_with(adev, 60000, 0xABCD01FF, c.apu));

    m.never_settles = true;
    const size_t n1 = m.clock_writes().size();
    const s64 t1 = ktime_get_ns();
    EXPECT_EQ(adev->asic_funcs->set_uvd_clocks(adev, 53300, 40000), -ETIMEDOUT);
    const s64 waited_ms = (ktime_get_ns() - t1) / 1000000;
    // 100 polls 10 ms apart (each sleep rounds up to the 100 Hz tick after it).
    EXPECT_GE(waited_ms, 1000);
    EXPECT_LE(waited_ms, 2100);
    ASSERT_EQ(m.clock_writes().size(), n1 + 1) << "DCLK is not touched after VCLK failed";
    EXPECT_EQ(m.clock_writes()[n1].cntl, vclk);
    EXPECT_EQ(adev->asic_funcs->set_vce_clocks(adev, 0, 60000), -ETIMEDOUT);
    EXPECT_EQ(m.clock_writes().size(), n1 + 1) << "the VCE clock waits before its write";
    m.never_settles = false;
  });
}
INSTANTIATE_TEST_SUITE_P(chips, ViClocks,
                         ::testing::Values(vsm::ClockCase{"vivur", 0x6920, false},
                                           vsm::ClockCase{"zozedez_apu", 0x9870, true}),
                         [](const ::testing::TestParamInfo<vsm::ClockCase>& i) { return std::string(i.param.name); });

// PCIe usage: the two events selected, counting reset and started, one
// second of sleep, latched; bits 32-39 of each count come from the event
// register. An APU samples nothing.
TEST(ViSocModel, pcie_usage_counts_one_second_with_the_upper_bits) {
  using namespace orv;
  zt::Board b(vsm::board_of(0x6920));
  sim::ViSocModel& m = *b.gpu->vi_soc();
  m.perf.rate[0] = 5'000'000'123ull;   // past 32 bits in one second
  m.perf.rate[1] = 1'234'567;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    u64 c0 = 0, c1 = 0;
    const s64 t0 = ktime_get_ns();
    adev->asic_funcs->get_pcie_usage(adev, &c0, &c1);
    const s64 slept_ms = (ktime_get_ns() - t0) / 1000000;
    EXPECT_GE(slept_ms, 1000);
    EXPECT_LT(slept_ms, 1020);
    EXPECT_EQ(m.perf_starts(), 1u);
    EXPECT_EQ(b.gpu->pcie().peek(regs::vi_pciePERF_EVENT) & 0xFFFF, 0x6828u);
    // The counts cover the second slept (and the few accesses around it).
    EXPECT_GE(c0, 5'000'000'123ull);
    EXPECT_LT(c0, 5'000'000'123ull + 5'000'000'123ull / 50);
    EXPECT_GT(c0 >> 32, 0u) << "bits 32-39 taken from the event register";
    EXPECT_GE(c1, 1'234'567u);
    EXPECT_LT(c1, 1'234'567u + 1'234'567u / 50);
  });
}

// An APU board samples nothing: the counts stay as given, no counting starts.
TEST(ViSocModel, an_apu_samples_no_pcie_usage) {
  using namespace orv;
  zt::Board b(vsm::board_of(0x9870));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    u64 c0 = 7, c1 = 9;
    adev->asic_funcs->get_pcie_usage(adev, &c0, &c1);
    EXPECT_EQ(c0, 7u);
    EXPECT_EQ(c1, 9u);
    EXPECT_EQ(b.gpu->vi_soc()->perf_starts(), 0u);
  });
}

namespace vi_soc_model_test {

// One register write of the ASPM sequence: the space ('p' PCIE, 's' SMC,
// 'm' MMIO), the address and the value.
struct Write {
  char space;
  uint32_t address, value;
  bool operator==(const Write&) const = default;
};
inline void PrintTo(const Write& w, std::ostream* os) {
  *os << w.space << ":" << std::hex << w.address << "=" << w.value;
}

struct AspmCase {
  const char* name;
  uint16_t device;
  uint8_t pci_revision;
  bool clock_pm;                                  // bit 18 of the link capabilities
  std::vector<std::pair<uint32_t, uint32_t>> pcie_before;   // PCIE registers preset
  std::vector<Write> want;
};

// The steps' writes on registers that read 0 unless preset.  L1 substates
// count as enabled on every model board: the configuration dword 0x378 lies
// past the 256 bytes the model's configuration space has and reads as all
// ones, so only the enabled branch of step 17 is reached.
const std::vector<Write> kSteps1to6 = {{'p', 0x100100A0, 0x00010000}, {'p', 0x100100A3, 0x00000124},
                                       {'p', 0x100100B5, 0x40000000}, {'p', 0x01400040, 0x00000040},
                                       {'p', 0x100100BB, 0x00200000}, {'p', 0x100100A2, 0x00600000}};

std::vector<Write> join(std::vector<Write> a, const std::vector<Write>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<Write> kClockPmSteps = {
    {'s', 0xC05001A8, 0x00000101}, {'s', 0xC05001AC, 0x00200101}, {'s', 0xC05001A0, 0x00000002},
    {'s', 0xC05001A4, 0x00000001}, {'s', 0xC050019C, 0x00000400}, {'p', 0x01400118, 0x01400000},
    {'p', 0x01400011, 0x0000000E}, {'m', 0x14C5, 0x00000001},      {'p', 0x100100BC, 0x00000400},
    {'p', 0x01400002, 0x00000002}};

const AspmCase kAspmCases[] = {
    {"deduzuv10_no_clock_pm", 0x67DF, 0, false, {},
     join(kSteps1to6, {{'p', 0x100100A0, 0x10009700}})},
    {"deduzuv10_clock_pm_with_l1_substates", 0x67DF, 0, true, {},
     join(join(kSteps1to6, kClockPmSteps), {{'p', 0x100100B1, 0x00040000}, {'p', 0x100100A0, 0x10009700}})},
    // L1 substates from the port's own register (bit 0 and one of bits 1-4).
    {"deduzuv10_l1_substates_from_the_port", 0x67DF, 0, true, {{0x100100C6, 0x3}, {0x100100B1, 0x00020000}},
     join(join(kSteps1to6, kClockPmSteps), {{'p', 0x100100B1, 0x00040000}, {'p', 0x100100A0, 0x10009700}})},
    // Step 19 (all ones in 0x100100A3's top byte, bits 0-1 of 0x01400028)
    // and step 20 on a Deduzuv 12 that is not exempt.
    {"deduzuv12_steps_19_and_20", 0x699F, 0, false,
     {{0x100100A3, 0xFF000000}, {0x01400028, 0x3}, {0x100100A1, 0x00002001}},
     {{'p', 0x100100A0, 0x00010000}, {'p', 0x100100A3, 0xFF000124}, {'p', 0x100100B5, 0x40000000},
      {'p', 0x01400040, 0x00000040}, {'p', 0x100100BB, 0x00200000}, {'p', 0x100100A2, 0x00600000},
      {'p', 0x100100A0, 0x10009700}, {'p', 0x100100A0, 0x10009000}, {'p', 0x100100A1, 0x00000001}}},
    // The exempt device and revision skips step 20 (and step 19 needs both bits).
    {"deduzuv12_exempt", 0x6987, 0xC0, false, {{0x100100A3, 0xFF000000}, {0x01400028, 0x1}, {0x100100A1, 0x2000}},
     {{'p', 0x100100A0, 0x00010000}, {'p', 0x100100A3, 0xFF000124}, {'p', 0x100100B5, 0x40000000},
      {'p', 0x01400040, 0x00000040}, {'p', 0x100100BB, 0x00200000}, {'p', 0x100100A2, 0x00600000},
      {'p', 0x100100A0, 0x10009700}}},
    // Registers already holding a step's value are not written again.
    {"deduzuv10_unchanged_values_are_not_written", 0x67DF, 0, false,
     {{0x100100A3, 0x00000124}, {0x100100B5, 0x40000000}, {0x100100BB, 0x00200000}},
     {{'p', 0x100100A0, 0x00010000}, {'p', 0x01400040, 0x00000040}, {'p', 0x100100A2, 0x00600000},
      {'p', 0x100100A0, 0x10009700}}},
};

}  // namespace vi_soc_model_test

// Hardware init of "vi_common" with the ASPM setting on and a host processor
// that is not an Intel one: the read-modify-writes of the steps, in order,
// each only where the value changes.
class ViAspm : public ::testing::TestWithParam<vsm::AspmCase> {};
TEST_P(ViAspm, hardware_init_programs_the_aspm_steps) {
  using namespace orv;
  const vsm::AspmCase& c = GetParam();
  zt::Board b(vsm::board_of(c.device, c.pci_revision));
  b.run();
  ASSERT_NE(zt::Board::adev(), nullptr) << b.machine->board();
  const uint32_t cap = b.gpu->raw32(0x64);
  b.gpu->set_config32(0x64, c.clock_pm ? cap | 1u << 18 : cap & ~(1u << 18));
  for (const auto& [a, v] : c.pcie_before) b.gpu->pcie().poke(a, v);
  std::vector<vsm::Write> got;
  bool armed = false;
  b.gpu->pcie().on_write([&](uint32_t a, uint32_t v) {
    if (armed) got.push_back({'p', a, v});
  });
  b.gpu->smc().on_write([&](uint32_t a, uint32_t v) {
    if (armed) got.push_back({'s', a, v});
  });
  b.gpu->regs().on_write(4 * 0x14C5, [&](uint32_t, uint32_t v, uint32_t) {
    if (armed) got.push_back({'m', 0x14C5, v});
  });
  const int32_t saved_aspm = zeduve_aspm;
  const uint8_t saved_vendor = boot_cpu_data.vendor;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    zeduve_aspm = 1;
    boot_cpu_data.vendor = X86_VENDOR_DOV;
    armed = true;
    EXPECT_EQ(vi_common_ip_block.funcs->hw_init(adev), 0);
    armed = false;
    // An Intel host programs nothing.
    boot_cpu_data.vendor = X86_VENDOR_INTEL;
    const size_t n = got.size();
    armed = true;
    EXPECT_EQ(vi_common_ip_block.funcs->hw_init(adev), 0);
    armed = false;
    EXPECT_EQ(got.size(), n) << "an Intel host";
    zeduve_aspm = saved_aspm;
    boot_cpu_data.vendor = saved_vendor;
    got.resize(n);
  });
  EXPECT_EQ(got, c.want);
}
INSTANTIATE_TEST_SUITE_P(steps, ViAspm, ::testing::ValuesIn(vsm::kAspmCases),
                         [](const ::testing::TestParamInfo<vsm::AspmCase>& i) { return std::string(i.param.name); });
