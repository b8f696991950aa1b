// Scenario: where device init finds the video BIOS, on boards whose sources
// are present, broken or absent, and posting through table 0.  One boot per
// test process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_device.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/acpi.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"


using sim::fixtures::VbiosFault;

namespace {

struct Source {
  VbiosFault vram = VbiosFault::None, rom_bar = VbiosFault::None;
  VbiosFault shadow = VbiosFault::Absent, vfct = VbiosFault::Absent;
  VbiosFault rom_window = VbiosFault::None;   // the ROM behind the SoC's ROM index/data window
  bool rom_decode_off = false;                // the ROM BAR decodes only once the driver lifts its disable bit
};

struct Case {
  const char* name;
  uint16_t device;
  int posted;              // at power-on
  Source src;
  const char* want;        // the fetch line, or the error
  bool vram_planted = false;   // a valid image in VRAM although not posted
  bool vav_spoiled = false;    // the board's image has the last character of " 761295520" wrong
  uint32_t memsize_reading = 0;   // the memory size the SoC reports; 0: what the board's state gives
};

const Case kCases[] = {
    {"posted_discrete_uses_vram", 0x731F, 1, {}, "zeduve: Fetched VBIOS from VRAM BAR"},
    {"posted_discrete_broken_vram_uses_rom_bar", 0x731F, 1, {VbiosFault::BadSignature}, "zeduve: Fetched VBIOS from ROM BAR"},
    {"posted_discrete_truncated_vram_uses_rom_bar", 0x731F, 1, {VbiosFault::Truncated}, "zeduve: Fetched VBIOS from ROM BAR"},
    {"unposted_discrete_uses_rom_bar", 0x6649, 0, {}, "zeduve: Fetched VBIOS from ROM BAR"},
    {"unposted_discrete_never_reads_vram", 0x6649, 0,
     {VbiosFault::None, VbiosFault::Absent, VbiosFault::Absent, VbiosFault::Absent, VbiosFault::Absent},
     "zeduve: Unable to locate a BIOS ROM", true},
    {"no_rom_bar_reads_the_rom_window", 0x6649, 0, {VbiosFault::None, VbiosFault::Absent},
     "zeduve: Fetched VBIOS from ROM"},
    {"si_no_rom_bar_reads_the_rom_window", 0x6798, 0, {VbiosFault::None, VbiosFault::Absent},
     "zeduve: Fetched VBIOS from ROM"},
    {"shadow_before_rom_bar", 0x6649, 0, {VbiosFault::None, VbiosFault::Absent, VbiosFault::None},
     "zeduve: Fetched VBIOS from ROM BAR"},
    {"broken_rom_bar_uses_platform", 0x6649, 0,
     {VbiosFault::None, VbiosFault::BadSignature, VbiosFault::Absent, VbiosFault::None, VbiosFault::Absent},
     "zeduve: Fetched VBIOS from platform"},
    {"truncated_platform_fails", 0x6649, 0,
     {VbiosFault::None, VbiosFault::Absent, VbiosFault::Absent, VbiosFault::Truncated, VbiosFault::Absent},
     "zeduve: Unable to locate a BIOS ROM"},
    {"apu_uses_vram", 0x9874, -1, {VbiosFault::None, VbiosFault::Absent}, "zeduve: Fetched VBIOS from VRAM BAR"},
    {"apu_broken_vram_uses_platform", 0x9874, -1, {VbiosFault::BadSignature, VbiosFault::Absent, VbiosFault::Absent, VbiosFault::None},
     "zeduve: Fetched VBIOS from platform"},
    {"mota_passes_the_fetch_but_not_the_context", 0x6649, 0, {VbiosFault::None, VbiosFault::Mota},
     "zeduve: Fetched VBIOS from ROM BAR"},
    // The ROM BAR left disabled and no ROM window: only the disabled-ROM
    // path, which lifts the decode-off bit while it reads, finds the image.
    {"si_disabled_rom_bar", 0x6798, 0,
     {VbiosFault::None, VbiosFault::None, VbiosFault::Absent, VbiosFault::Absent, VbiosFault::Absent, true},
     "zeduve: Fetched VBIOS from disabled ROM BAR"},
    {"vi_disabled_rom_bar", 0x7300, 0,
     {VbiosFault::None, VbiosFault::None, VbiosFault::Absent, VbiosFault::Absent, VbiosFault::Absent, true},
     "zeduve: Fetched VBIOS from disabled ROM BAR"},
    {"rom_window_needs_the_whole_vav_magic", 0x6649, 0,
     {VbiosFault::None, VbiosFault::Absent, VbiosFault::Absent, VbiosFault::Absent, VbiosFault::None},
     "zeduve: Unable to locate a BIOS ROM", false, true},
};

class Fetch : public ::testing::TestWithParam<Case> {};

std::vector<std::string> boot(const Case& c, std::shared_ptr<sim::Gpu>* out = nullptr) {
  sim::GpuConfig g;
  g.device_id = c.device;
  g.vram_bytes = 64u << 20;
  g.posted = c.posted;
  g.vram_vbios = c.src.vram;
  g.rom_bar_vbios = c.src.rom_bar;
  g.smuio_vbios = c.src.rom_window;
  g.rom_decode_off = c.src.rom_decode_off;
  if (c.vav_spoiled) {
    g.vbios = sim::Gpu(g).vbios();
    g.vbios[0x39] = '1';
  }
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_address(1, 0, 0);
  gpu->set_strict(true);
  if (c.vram_planted) gpu->vram_file().write(0, gpu->vbios().data(), gpu->vbios().size());
  if (c.memsize_reading) gpu->set_memsize_reading(c.memsize_reading);
  sim::MachineConfig mc;
  mc.pci.push_back(gpu);
  mc.vbios_shadow = sim::fixtures::faulted_vbios(gpu->vbios(), c.src.shadow);
  const std::string vfct = sim::fixtures::faulted_vbios(gpu->vbios(), c.src.vfct);
  if (c.src.vfct != VbiosFault::Absent) {
    sim::fixtures::VfctImage im;
    im.bus = 1;
    im.vendor = 0x1002;
    im.device_id = c.device;
    im.image = vfct;
    mc.acpi_tables.push_back(sim::fixtures::vfct_table({im}));
  }
  orvtest::Machine m(mc);
  for (const char* n : {"zeda10", "zeda12", "daded", "daded2", "zuvevuz", "vovudaru", "vazezi", "dezo_varu", "ziza10",
                        "ziza14", "ziza12", "verozud", "vezudo_duro"})
    m.write_file(sim::gpu_info_path(n), sim::gpu_info_file());
  m.run_kernel([] {
    EXPECT_EQ(orv::runtime_init(""), 0);
    EXPECT_EQ(orv::drm_core_init(), 0);
    (void)orv::zeduve_init();
  });
  if (out) *out = gpu;
  return m.board_lines();
}

size_t count_with(const std::vector<std::string>& lines, const std::string& part) {
  return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

}  // namespace

TEST_P(Fetch, source_order) {
  const Case& c = GetParam();
  const std::vector<std::string> lines = boot(c);
  EXPECT_EQ(count_with(lines, c.want), 1u) << c.want;
  EXPECT_EQ(count_with(lines, "zeduve: Fetched VBIOS from"), std::string(c.want).find("Fetched") != std::string::npos ? 1u : 0u);
  if (std::string(c.name).find("mota") != std::string::npos) {
    EXPECT_EQ(count_with(lines, "zeduve: Invalid ATOM magic"), 1u);
    EXPECT_EQ(count_with(lines, "zeduve: zeduve_atomrom_init failed"), 1u);
  } else if (std::string(c.want).find("Fetched") != std::string::npos) {
    EXPECT_EQ(count_with(lines, "zeduve: ATOM BIOS: 113-ORV"), 1u);
    EXPECT_EQ(count_with(lines, "zeduve_atomrom_init failed"), 0u);
    EXPECT_EQ(count_with(lines, "zeduve: Unable to locate"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, Fetch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(Posting, unposted_board_runs_table_0_and_is_posted) {
  std::shared_ptr<sim::Gpu> gpu;
  Case c = {"", 0x6649, 0, {}, ""};
  const std::vector<std::string> lines = boot(c, &gpu);
  auto at = [&](const std::string& part) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  ASSERT_NE(at("[drm] GPU posting now..."), lines.end());
  EXPECT_LT(at("zeduve: Fetched VBIOS from ROM BAR"), at("[drm] GPU posting now..."));
  EXPECT_EQ(count_with(lines, "gpu post error"), 0u);
  EXPECT_TRUE(gpu->posted());
  EXPECT_EQ(gpu->engine_clock(), sim::fixtures::kSyntheticSclk);
  EXPECT_EQ(gpu->memory_clock(), sim::fixtures::kSyntheticMclk);
  // Posting makes two (clocks, then memory training); the display block's
  // hardware init runs its own tables after it.
  EXPECT_GE(gpu->service_calls(), 2u) << "clocks, then memory training";
  // Once posted, the board keeps its image in VRAM.
  std::string copy(gpu->vbios().size(), '\0');
  gpu->vram_file().read(0, copy.data(), copy.size());
  EXPECT_EQ(copy, gpu->vbios());
}

TEST(Posting, posted_board_is_not_posted_again) {
  std::shared_ptr<sim::Gpu> gpu;
  Case c = {"", 0x731F, 1, {}, ""};
  const std::vector<std::string> lines = boot(c, &gpu);
  EXPECT_EQ(count_with(lines, "[drm] GPU posting now..."), 0u);
  EXPECT_EQ(gpu->service_calls(), 0u);
  EXPECT_EQ(count_with(lines, "zeduve: zeduve_revudededevo_get_clock_info failed"), 0u);
  // The demo board: the fetch line, the identity line, and no error about
  // the video BIOS or its tables.
  EXPECT_EQ(count_with(lines, "zeduve: Fetched VBIOS from VRAM BAR"), 1u);
  EXPECT_EQ(count_with(lines, "zeduve: ATOM BIOS: 113-ORV731F-026"), 1u);
  for (const std::string& l : lines)
    if (l.find("ERROR") != std::string::npos)
      EXPECT_TRUE(l.find("atom") == std::string::npos && l.find("BIOS") == std::string::npos) << l;
}

// An SI chip's post decision is its configured memory size, whatever the
// video BIOS scratch register says: a board that came up with the scratch
// register's "initialised" bit but reads an all-ones memory size is posted,
// and one whose scratch register lacks the bit but reads a memory size is
// not.  Both ends of the SI range (VEZIZU, DAZEVO).
TEST(Posting, si_boards_post_by_their_memory_size_not_the_scratch_register) {
  struct Row {
    uint16_t device;
    int posted;
    uint32_t memsize;
    bool post;
  };
  for (const Row& r : {Row{0x6798, 1, 0xFFFFFFFFu, true}, Row{0x6660, 1, 0xFFFFFFFFu, true},
                       Row{0x6798, 0, 64, false}, Row{0x6660, 0, 64, false}}) {
    Case c = {"", r.device, r.posted, {}, ""};
    c.memsize_reading = r.memsize;
    const std::vector<std::string> lines = boot(c);
    EXPECT_EQ(count_with(lines, "[drm] GPU posting now..."), r.post ? 1u : 0u)
        << std::hex << r.device << " posted " << r.posted << " memsize " << r.memsize;
  }
}

// The disabled-ROM fetch lifts the ROM's decode-off bit once, for the read,
// and leaves the bus control and the ROM control as the board had them.
TEST(DisabledRom, the_fetch_restores_what_it_changed) {
  for (const uint16_t device : {uint16_t(0x6798), uint16_t(0x7300)}) {
    SCOPED_TRACE(device);
    Case c{"disabled", device, 0,
           {VbiosFault::None, VbiosFault::None, VbiosFault::Absent, VbiosFault::Absent, VbiosFault::Absent, true}, ""};
    std::shared_ptr<sim::Gpu> gpu;
    const std::vector<std::string> lines = boot(c, &gpu);
    EXPECT_EQ(count_with(lines, "zeduve: Fetched VBIOS from disabled ROM BAR"), 1u);
    EXPECT_EQ(count_with(lines, "zeduve: ATOM BIOS: 113-ORV"), 1u);
    EXPECT_EQ(gpu->rom_decode_opens(), 1u);
    EXPECT_EQ(gpu->regs().peek(4 * orv::regs::mmBUS_CNTL) & orv::regs::BUS_CNTL_BIOS_ROM_DIS,
              orv::regs::BUS_CNTL_BIOS_ROM_DIS);
    if (device == 0x6798) EXPECT_EQ(gpu->regs().peek(4 * orv::regs::si_mmROM_CNTL) & 2, 0u);
    else EXPECT_EQ(gpu->smc().peek(orv::regs::vi_smnROM_CNTL) & 2, 0u);
  }
}
