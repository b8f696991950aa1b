// The SI and CIK family code on simulated boards: the block lists of chip
// types 0 to 9, the common blocks' early-init values, and the SoC
// operations that differ between the families.
#include <sstream>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "tests/cik_si/cik_si_fixture.h"

using cst::Rig;
using cst::RigConfig;

namespace soc_test {

using namespace orv;

// Formats each block as "name major.minor" in the order the driver added it, so comparing this
// with expand() checks names, versions and order together. A device with no blocks gives an empty
// vector.
std::vector<std::string> listed(zeduve_device* a) {
  std::vector<std::string> out;
  for (int i = 0; i < a->num_ip_blocks; ++i) {
    const zeduve_ip_block_version* v = a->ip_blocks[i].version;
    out.push_back(std::string(v->funcs->name) + " " + std::to_string(v->major) + "." + std::to_string(v->minor));
  }
  return out;
}

// Splits at commas and trims nothing: the space inside "dce_v6_0 6.0" is part of the item, and a
// space after a comma would make the comparison fail. An empty string gives an empty vector.
std::vector<std::string> split(const char* s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string t;
  while (std::getline(ss, t, ',')) out.push_back(t);
  return out;
}

// One chip type and the block list it must get. The want text may use the shorthand SI or CIK for
// the blocks a family's rows share; expand() replaces it.
struct ListCase {
  uint32_t chip;
  bool vkms;
  const char* want;
};
// Six blocks, in the order the driver must add them. The display block of an SI chip that has one
// therefore comes seventh, at index 6.
constexpr const char* kSi = "si_common 1.0,gmc_v6_0 6.0,si_ih 1.0,gfx_v6_0 6.0,si_dma 1.0,si_dpm 6.0";
// Just three blocks are shared here, because the graphics version and the power block differ
// between the CIK rows. With graphics, cik_sdma and power added, the display block is again at
// index 6.
constexpr const char* kCik = "cik_common 1.0,gmc_v7_0 7.0,cik_ih 2.0";
// Each row states the whole list, so a block too many fails as surely as a missing one. DAZEVO
// ends after the SI blocks, and gains a display entry only when virtual display is on.
const ListCase kLists[] = {
    {CHIP_VEZIZU, false, "SI,dce_v6_0 6.0,uvd_v3_1 3.1"},
    {CHIP_ROVAZAZI, false, "SI,dce_v6_0 6.0,uvd_v3_1 3.1"},
    {CHIP_VODEZ, false, "SI,dce_v6_0 6.0,uvd_v3_1 3.1"},
    {CHIP_RIZOV, false, "SI,dce_v6_0 6.4,uvd_v3_1 3.1"},
    {CHIP_DAZEVO, false, "SI"},
    {CHIP_VEZIZU, true, "SI,zeduve_vkms 1.0,uvd_v3_1 3.1"},
    {CHIP_DAZEVO, true, "SI,zeduve_vkms 1.0"},
    {CHIP_ZUVADIV, false, "CIK,gfx_v7_0 7.2,cik_sdma 2.0,powerkit 1.0,dce_v8_0 8.2,uvd_v4_2 4.2,vce_v2_0 2.0"},
    {CHIP_RAZOZO, false, "CIK,gfx_v7_0 7.1,cik_sdma 2.0,rz_dpm 1.0,dce_v8_0 8.1,uvd_v4_2 4.2,vce_v2_0 2.0"},
    {CHIP_VAVUZI, false, "CIK,gfx_v7_0 7.2,cik_sdma 2.0,rz_dpm 1.0,dce_v8_0 8.3,uvd_v4_2 4.2,vce_v2_0 2.0"},
    // VURURI's display is driven by the display core by default.
    {CHIP_VURURI, false, "CIK,gfx_v7_0 7.3,cik_sdma 2.0,powerkit 1.0,dm 1.0,uvd_v4_2 4.2,vce_v2_0 2.0"},
    {CHIP_ZODUDEV, false, "CIK,gfx_v7_0 7.2,cik_sdma 2.0,rz_dpm 1.0,dce_v8_0 8.3,uvd_v4_2 4.2,vce_v2_0 2.0"},
    {CHIP_ZUVADIV, true, "CIK,gfx_v7_0 7.2,cik_sdma 2.0,powerkit 1.0,zeduve_vkms 1.0,uvd_v4_2 4.2,vce_v2_0 2.0"},
};

// Turns a row's shorthand into the form listed() returns. "SI,dce_v6_0 6.0,uvd_v3_1 3.1" becomes
// the six items of kSi followed by the two named ones, eight in all. Items other than SI and CIK
// pass through unchanged.
std::vector<std::string> expand(const char* want) {
  std::vector<std::string> out;
  for (const std::string& t : split(want)) {
    if (t == "SI" || t == "CIK")
      for (const std::string& b : split(t == "SI" ? kSi : kCik)) out.push_back(b);
    else out.push_back(t);
  }
  return out;
}

}  // namespace soc_test

using namespace soc_test;

TEST(CikSiLists, every_chip_type_lists_its_blocks) {
  Rig rig;
  rig.run([&] {
    for (const ListCase& c : kLists) {
      zeduve_device* a = cst::scratch(Rig::adev(), c.chip);
      // Must be set before the list is built, since the choice between the virtual and the real
      // display block is made while the blocks are added.
      a->enable_virtual_display = c.vkms;
      // Relies on the numbering of the chip types: those up to CHIP_DAZEVO go to the SI function,
      // those above it to the CIK one. A new row must respect that split.
      const int r = c.chip <= CHIP_DAZEVO ? si_set_ip_blocks(a) : cik_set_ip_blocks(a);
      EXPECT_EQ(r, 0) << c.chip;
      EXPECT_EQ(listed(a), expand(c.want)) << zeduve_chip_names[c.chip] << (c.vkms ? " with virtual display" : "");
      cst::drop(a);
    }
  });
}

TEST(CikSiLists, the_display_core_gets_the_dm_block) {
  Rig rig;
  rig.run([&] {
    // zeduve_dc is a global that other tests also depend on, so its value is kept here and put
    // back at the end.
    const int dc = zeduve_dc;
    zeduve_dc = 1;
    for (uint32_t chip : {uint32_t(CHIP_VODEZ), uint32_t(CHIP_VAVUZI)}) {
      zeduve_device* a = cst::scratch(Rig::adev(), chip);
      ASSERT_EQ(chip <= CHIP_DAZEVO ? si_set_ip_blocks(a) : cik_set_ip_blocks(a), 0);
      // Index 6 is the display slot in both families: six SI blocks come before it, or three
      // common CIK blocks plus graphics, cik_sdma and power.
      EXPECT_EQ(listed(a)[6], "dm 1.0") << chip;
      cst::drop(a);
    }
    // Without the display core VURURI has its legacy block.
    zeduve_dc = 0;
    zeduve_device* a = cst::scratch(Rig::adev(), CHIP_VURURI);
    ASSERT_EQ(cik_set_ip_blocks(a), 0);
    EXPECT_EQ(listed(a)[6], "dce_v8_0 8.5");
    cst::drop(a);
    zeduve_dc = dc;
  });
}

TEST(CikSiLists, types_outside_the_family_are_refused_and_list_nothing) {
  Rig rig;
  rig.run([&] {
    for (uint32_t chip : {uint32_t(CHIP_ZUVADIV), uint32_t(CHIP_VIVUR)}) {
      zeduve_device* a = cst::scratch(Rig::adev(), chip);
      EXPECT_EQ(si_set_ip_blocks(a), -EINVAL);
      // The refusal must leave the list empty as well as return an error, so an unknown type never
      // ends up with a partly filled list.
      EXPECT_EQ(a->num_ip_blocks, 0);
      cst::drop(a);
    }
    for (uint32_t chip : {uint32_t(CHIP_DAZEVO), uint32_t(CHIP_RUZOR)}) {
      zeduve_device* a = cst::scratch(Rig::adev(), chip);
      EXPECT_EQ(cik_set_ip_blocks(a), -EINVAL);
      EXPECT_EQ(a->num_ip_blocks, 0);
      cst::drop(a);
    }
  });
}

namespace soc_test {
// Inputs and expected results of one early_init call. The external revision need not be a fixed
// offset from the strap revision: VEZIZU maps 0, 1 and 2 to 0x01, 0x05 and 0x06, and VAVUZI maps 3
// to 0xFF.
struct EarlyCase {
  uint32_t chip;
  uint16_t device;   // 0: the board's
  uint32_t rev;
  uint32_t cg, pg, ext;
};
// The three RAZOZO rows share strap revision 0 and differ only in PCI device ID, which shows that
// the ID alone moves the external revision from 0x01 to 0x41.
const EarlyCase kCikEarly[] = {
    {CHIP_ZUVADIV, 0, 1, 0x1FF7B, 0, 0x15},   {CHIP_RAZOZO, 0x1313, 0, 0x1FC7B, 0x18, 0x01},
    {CHIP_RAZOZO, 0x1312, 0, 0x1FC7B, 0x18, 0x41}, {CHIP_RAZOZO, 0x1317, 0, 0x1FC7B, 0x18, 0x41},
    {CHIP_VAVUZI, 0, 0, 0x1FC7B, 0x08, 0x81}, {CHIP_VAVUZI, 0, 2, 0x1FC7B, 0x08, 0x85},
    {CHIP_VAVUZI, 0, 3, 0x1FC7B, 0x08, 0xFF}, {CHIP_VURURI, 0, 5, 0x1FF5B, 0, 0x28},
    {CHIP_ZODUDEV, 0, 2, 0x1FC7B, 0x08, 0xA3},
};
const EarlyCase kSiEarly[] = {
    {CHIP_VEZIZU, 0, 0, 0x1FA5B, 0, 0x01},   {CHIP_VEZIZU, 0, 1, 0x1FA5B, 0, 0x05},
    {CHIP_VEZIZU, 0, 2, 0x1FA5B, 0, 0x06},   {CHIP_ROVAZAZI, 0, 1, 0x1FBDB, 0, 0x15},
    {CHIP_VODEZ, 0, 2, 0x1FF7B, 0, 0x2A},    {CHIP_RIZOV, 0, 7, 0x1BBDB, 0, 0x3C},
    {CHIP_DAZEVO, 0, 7, 0x19BDB, 0, 0x46},
};

// Runs early_init once per row on a scratch device of that chip type, then once for a type outside
// the family, which must return -EINVAL. Strap revision and PCI ID belong to the shared board, so
// each row sets what it needs first.
void run_early(Rig& rig, const zeduve_ip_block_version& block, const EarlyCase* cases, size_t n, uint32_t outside) {
  rig.run([&] {
    pci_dev* pdev = Rig::adev()->pdev;
    const u16 device = pdev->device;
    for (size_t i = 0; i < n; ++i) {
      const EarlyCase& c = cases[i];
      // Set before early_init, which has to report this value as rev_id and derive the external
      // revision from it.
      rig.soc().set_strap_revision(c.rev);
      if (c.device) pdev->device = c.device;
      zeduve_device* a = cst::scratch(Rig::adev(), c.chip);
      ASSERT_EQ(block.funcs->early_init(a), 0);
      EXPECT_EQ(a->rev_id, c.rev);
      EXPECT_EQ(a->cg_flags, c.cg) << zeduve_chip_names[c.chip];
      EXPECT_EQ(a->pg_flags, c.pg) << zeduve_chip_names[c.chip];
      EXPECT_EQ(a->external_rev_id, c.ext) << zeduve_chip_names[c.chip] << " rev " << c.rev;
      // Puts the board's own ID back, as a later row with device 0 expects to run with it.
      pdev->device = device;
      cst::drop(a);
    }
    zeduve_device* a = cst::scratch(Rig::adev(), outside);
    EXPECT_EQ(block.funcs->early_init(a), -EINVAL);
    cst::drop(a);
  });
}
}  // namespace soc_test

TEST(CikCommon, early_init_sets_revisions_and_gating_masks) {
  Rig rig;
  run_early(rig, cik_common_ip_block, kCikEarly, sizeof(kCikEarly) / sizeof(kCikEarly[0]), CHIP_RUZOR);
}

TEST(SiCommon, early_init_sets_revisions_and_gating_masks) {
  Rig rig({.device = cst::kVezizu});
  run_early(rig, si_common_ip_block, kSiEarly, sizeof(kSiEarly) / sizeof(kSiEarly[0]), CHIP_ZUVADIV);
}

TEST(CikSoc, rom_reads_go_through_the_smc_window_and_never_on_an_apu) {
  Rig rig;
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    u8 buf[8];
    // The filler is neither zero nor left to chance: five bytes need two dwords, and if the rest
    // of the second one were stored too, buf[5] would lose its 0xEE.
    memset(buf, 0xEE, sizeof buf);
    ASSERT_TRUE(adev->asic_funcs->read_bios_from_rom(adev, buf, 5));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), rig.gpu->vbios().substr(0, 5));
    EXPECT_EQ(buf[5], 0xEE);   // a length of 5 stores five bytes of the second dword
    EXPECT_FALSE(adev->asic_funcs->read_bios_from_rom(adev, nullptr, 4));
    EXPECT_FALSE(adev->asic_funcs->read_bios_from_rom(adev, buf, 0));
    // The third argument makes the scratch device an APU; the same call that worked on the board
    // must now return false.
    zeduve_device* a = cst::scratch(adev, CHIP_RAZOZO, true);
    EXPECT_FALSE(a->asic_funcs->read_bios_from_rom(a, buf, 4));
    cst::drop(a);
  });
}

TEST(SiSoc, rom_reads_go_through_the_rom_index_pair) {
  Rig rig({.device = cst::kVezizu});
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    // One byte larger than the read, so buf[11] shows whether the last dword spilled past the
    // requested length.
    u8 buf[12] = {};
    ASSERT_TRUE(adev->asic_funcs->read_bios_from_rom(adev, buf, 11));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 11), rig.gpu->vbios().substr(0, 11));
    EXPECT_EQ(buf[11], 0);
    // Eleven bytes round up to three dwords, and 3 * 4 = 12 is where the index stands after them.
    EXPECT_EQ(rig.gpu->rom_index(), 12u);   // three dwords read, no more
  });
}

TEST(CikSiSoc, video_codec_lists) {
  Rig rig;
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    const void* p = nullptr;
    ASSERT_EQ(adev->asic_funcs->query_video_codecs(adev, false, &p), 0);
    const auto* dec = static_cast<const zeduve_video_codecs*>(p);
    ASSERT_EQ(dec->codec_count, 4u);
    EXPECT_EQ(dec->codec_array[2].codec_type, 3u);
    EXPECT_EQ(dec->codec_array[2].max_level, 41u);
    EXPECT_EQ(dec->codec_array[3].codec_type, 2u);
    EXPECT_EQ(dec->codec_array[0].max_pixels_per_frame, 2359296u);
    ASSERT_EQ(adev->asic_funcs->query_video_codecs(adev, true, &p), 0);
    EXPECT_EQ(static_cast<const zeduve_video_codecs*>(p)->codec_count, 1u);
    zeduve_device* a = cst::scratch(adev, CHIP_RUZOR);
    // Called through the family's table directly, so the refusal comes from that function whatever
    // table the scratch device carries.
    EXPECT_EQ(cik_asic_funcs.query_video_codecs(a, false, &p), -EINVAL);
    // SI: no encoder on any chip, no decoder on DAZEVO.
    for (uint32_t chip : {uint32_t(CHIP_VEZIZU), uint32_t(CHIP_DAZEVO)}) {
      // Changing asic_type on the same scratch device is enough, because the query picks its list
      // by chip type. An absent codec is a success with a count of 0; only a type outside the
      // family is an error.
      a->asic_type = chip;
      ASSERT_EQ(si_asic_funcs.query_video_codecs(a, false, &p), 0);
      EXPECT_EQ(static_cast<const zeduve_video_codecs*>(p)->codec_count, chip == CHIP_DAZEVO ? 0u : 4u);
      ASSERT_EQ(si_asic_funcs.query_video_codecs(a, true, &p), 0);
      EXPECT_EQ(static_cast<const zeduve_video_codecs*>(p)->codec_count, 0u);
    }
    a->asic_type = CHIP_ZUVADIV;
    EXPECT_EQ(si_asic_funcs.query_video_codecs(a, false, &p), -EINVAL);
    cst::drop(a);
  });
}

TEST(CikSiSoc, register_reads_answer_the_table_and_the_cache) {
  Rig rig;
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    // Each cached field gets a different value, so the answer reveals which field and index it
    // came from.
    zeduve_gfx_config& g = adev->gfx.config;
    g.rb_config[0][0].raster_config = 0x1234;
    g.rb_config[1][1].user_rb_backend_disable = 0x55;
    g.macrotile_mode_array[3] = 0x77;
    g.tile_mode_array[31] = 0x99;
    g.tile_mode_array[0] = 0x11;
    g.mc_arb_ramcfg = 0xAB;
    // Registers that belong to an array are found by offset: 0x2644 + 31 = 0x2663 gives
    // tile_mode_array[31], and 0x2667 is entry 3 of the macrotile array, which the SI table
    // refuses. The selector ~0u reads instance 0; engine 4 or array 2 is out of range.
    struct {
      const zeduve_asic_funcs* f;
      u32 se, sh, reg;
      int r;
      u32 v;
    } cases[] = {
        {&cik_asic_funcs, ~0u, ~0u, 0xA0D4, 0, 0x1234}, {&cik_asic_funcs, 1, 1, 0x26DF, 0, 0x55},
        {&cik_asic_funcs, 4, 0, 0xA0D4, -EINVAL, 0},    {&cik_asic_funcs, 0, 2, 0xA0D4, -EINVAL, 0},
        {&cik_asic_funcs, 3, 1, 0xA0D4, 0, 0},    {&cik_asic_funcs, 0, 0, 0x2667, 0, 0x77},
        {&cik_asic_funcs, 0, 0, 0x2663, 0, 0x99},       {&cik_asic_funcs, 0, 0, 0x9D8, 0, 0xAB},
        {&cik_asic_funcs, 0, 0, 0x395, -EINVAL, 0},     {&si_asic_funcs, 0, 0, 0x2667, -EINVAL, 0},
        {&si_asic_funcs, ~0u, ~0u, 0xA0D4, 0, 0x1234},  {&si_asic_funcs, 0, 0, 0xA0D5, -EINVAL, 0},
        {&si_asic_funcs, 0, 0, 0x2663, 0, 0x99},       {&si_asic_funcs, 0, 0, 0x2644, 0, 0x11},
    };
    for (const auto& c : cases) {
      // Starts as a marker because a refused read must also store 0, not leave the caller's old
      // value in place.
      u32 v = 0xDEAD;
      EXPECT_EQ(c.f->read_register(adev, c.se, c.sh, c.reg, &v), c.r) << std::hex << c.reg;
      EXPECT_EQ(v, c.v) << std::hex << c.reg;
    }
  });
}

TEST(CikSoc, an_unsupported_reset_method_warns_and_uses_the_legacy_reset) {
  Rig rig;
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    const int saved = zeduve_reset_method;
    zeduve_reset_method = 3;
    EXPECT_EQ(adev->asic_funcs->reset_method(adev), ZEDUVE_RESET_METHOD_LEGACY);
    // Legacy and BACO are taken as they are, silently.
    for (int m : {int(ZEDUVE_RESET_METHOD_LEGACY), int(ZEDUVE_RESET_METHOD_BACO)}) {
      zeduve_reset_method = m;
      EXPECT_EQ(adev->asic_funcs->reset_method(adev), m);
    }
    zeduve_reset_method = saved;
  });
  // Counted over all three calls: the prefix matches a warning for any method, so a total of one
  // proves that the two supported methods logged nothing.
  EXPECT_EQ(rig.count("zeduve: Specified reset:"), 1u);
  EXPECT_EQ(rig.count("zeduve: Specified reset:3 isn't supported, using AUTO instead."), 1u);
}

TEST(SiSoc, reset_method_3_warns_and_the_legacy_reset_bypasses_the_engine_clock) {
  Rig rig({.device = cst::kVezizu});
  int r = -1;
  // Taken before the test resets anything, so the later check counts just the reset made here.
  const uint64_t resets = rig.gpu->config_resets();
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    const int saved = zeduve_reset_method;
    for (int m : {-1, 0}) {
      zeduve_reset_method = m;
      EXPECT_EQ(adev->asic_funcs->reset_method(adev), ZEDUVE_RESET_METHOD_LEGACY);
    }
    zeduve_reset_method = 5;
    EXPECT_EQ(adev->asic_funcs->reset_method(adev), ZEDUVE_RESET_METHOD_PCI);
    // Left at an unsupported value for the real reset, which must warn once and still go through
    // the PCI configuration reset.
    zeduve_reset_method = 3;
    WREG32(regs::si_mmCG_SPLL_FUNC_CNTL_2, 0x04800010);
    WREG32(regs::si_mmSPLL_CNTL_SCLK, 0x00000801);
    r = adev->asic_funcs->reset(adev);
    zeduve_reset_method = saved;
  });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(rig.gpu->config_resets(), resets + 1);
  EXPECT_EQ(rig.count("zeduve: Specified reset method:3 isn't supported, using AUTO instead."), 1u);
  EXPECT_EQ(rig.count("zeduve: PCI CONFIG reset"), 1u);
}

TEST(SiSoc, engine_clock_bypass_steps_before_the_configuration_reset) {
  Rig rig({.device = cst::kVezizu});
  // The values the bypass leaves, seen at the moment of the reset (which
  // puts every register back afterwards).
  uint32_t at_reset[5] = {};
  // The hook takes a byte address, hence the factor 4. Slots 0 to 2 hold the clock registers, 3
  // the value being written and 4 marks that a sample was taken. The seeding write of 0x10 below
  // also has bit 0 clear, so a later write of that kind replaces its sample.
  rig.gpu->regs().on_write(4 * regs::si_mmMPLL_CNTL_MODE, [&](uint32_t, uint32_t v, uint32_t) {
    if (v & 1) return;   // the final clear of bit 0
    at_reset[0] = rig.gpu->regs().peek(4 * regs::si_mmCG_SPLL_FUNC_CNTL);
    at_reset[1] = rig.gpu->regs().peek(4 * regs::si_mmCG_SPLL_FUNC_CNTL_2);
    at_reset[2] = rig.gpu->regs().peek(4 * regs::si_mmSPLL_CNTL_SCLK);
    at_reset[3] = v;
    at_reset[4] = 1;
  });
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    WREG32(regs::si_mmCG_SPLL_FUNC_CNTL, 0);
    // Bits 23 and 26 start set, so that clearing them is visible: 0x04800010 must end as 0x10,
    // with bit 4 untouched. Likewise 0x801 below must lose bit 11 and keep bit 0.
    WREG32(regs::si_mmCG_SPLL_FUNC_CNTL_2, 0x04800010);
    WREG32(regs::si_mmSPLL_CNTL_SCLK, 0x00000801);
    WREG32(regs::si_mmMPLL_CNTL_MODE, 0x10);
    EXPECT_EQ(adev->asic_funcs->reset(adev), 0);
  });
  ASSERT_EQ(at_reset[4], 1u);
  EXPECT_EQ(at_reset[0], 0xBu);           // bypass, reset and sleep
  EXPECT_EQ(at_reset[1], 0x00000010u);    // bits 23 and 26 cleared again
  EXPECT_EQ(at_reset[2], 0x00000001u);    // spread spectrum off
  EXPECT_EQ(at_reset[3], 0x10u);          // software control released
}

TEST(SiSoc, pcie_lanes_map_to_width_codes_and_refuse_other_counts) {
  Rig rig({.device = cst::kVezizu});
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    sim::IndirectSpace& port = rig.soc().port();
    port.poke(regs::port_LC_LINK_WIDTH_CNTL, 0x00000005);
    // An unsupported count must not touch the register at all, and comparing write counts also
    // catches a write of the same value.
    const uint64_t writes = port.writes();
    adev->asic_funcs->set_pcie_lanes(adev, 3);
    EXPECT_EQ(port.writes(), writes);
    const struct {
      int lanes;
      u32 code;
    } ok[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {8, 4}, {16, 6}};
    for (const auto& c : ok) {
      adev->asic_funcs->set_pcie_lanes(adev, c.lanes);
      // The code replaces the old low bits (the 5 poked above) and bits 7 and 8 are set with it:
      // 16 lanes give 6 | 0x180 = 0x186.
      EXPECT_EQ(port.peek(regs::port_LC_LINK_WIDTH_CNTL), c.code | 0x180u) << c.lanes;
    }
    const struct {
      u32 rd;
      int lanes;
    } rd[] = {{0, 16}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 16}};
    for (const auto& c : rd) {
      // The current width is read from bits 4 to 6, apart from the low bits where a request is
      // written. Code 4 is poked as 0x40 and reads as 8 lanes; codes 0, 5 and 6 all read as 16.
      port.poke(regs::port_LC_LINK_WIDTH_CNTL, c.rd << 4);
      EXPECT_EQ(adev->asic_funcs->get_pcie_lanes(adev), c.lanes) << c.rd;
    }
  });
  EXPECT_EQ(rig.count("invalid pcie lane request: 3"), 1u);
}

TEST(SiCommon, hardware_init_raises_a_128_byte_read_request_and_keeps_256) {
  Rig rig({.device = cst::kVezizu});
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    // Pairs of the read request size set beforehand and the one expected after hw_init. Only the
    // 128 row changes, to 512; 256 and 1024 stay as they were.
    for (const auto& c : {std::pair<int, int>{256, 256}, {128, 512}, {1024, 1024}}) {
      ASSERT_EQ(pcie_set_readrq(adev->pdev, c.first), 0);
      ASSERT_EQ(si_common_ip_block.funcs->hw_init(adev), 0);
      EXPECT_EQ(pcie_get_readrq(adev->pdev), c.second) << c.first;
    }
  });
}

TEST(CikSiSoc, reference_clock) {
  Rig rig({.device = cst::kVezizu});
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    adev->clock.spll.reference_freq = 2700;
    EXPECT_EQ(adev->asic_funcs->get_xclk(adev), 2700u);
    // The registers build on each other: bit 1 here divides the reference by four, 2700 / 4 = 675.
    // It is still set when the next write selects the fixed 1000, which therefore takes
    // precedence.
    WREG32(regs::si_mmCG_CLKPIN_CNTL, 0x2);
    EXPECT_EQ(adev->asic_funcs->get_xclk(adev), 675u);
    WREG32(regs::si_mmCG_CLKPIN_CNTL_2, 0x100);
    EXPECT_EQ(adev->asic_funcs->get_xclk(adev), 1000u);
  });
}

TEST(CikSoc, reference_clock_of_discrete_chips_and_apus) {
  Rig rig;
  rig.run([&] {
    zeduve_device* adev = Rig::adev();
    adev->clock.spll.reference_freq = 10000;
    adev->smc_wreg(adev, regs::smc_CG_CLKPIN_CNTL, 0x2);
    EXPECT_EQ(adev->asic_funcs->get_xclk(adev), 2500u);
    // Made after reference_freq is set on the board, as the scratch device is expected to report
    // that same 10000. On an APU it is bit 31 of the power management register that halves the
    // clock to 5000.
    zeduve_device* a = cst::scratch(adev, CHIP_RAZOZO, true);
    EXPECT_EQ(a->asic_funcs->get_xclk(a), 10000u);
    a->smc_wreg(a, regs::smc_GENERAL_PWRMGT, 0x80000000u);
    EXPECT_EQ(a->asic_funcs->get_xclk(a), 5000u);
    cst::drop(a);
  });
}

// The PCIe usage sample of the discrete SI and CIK chips: the two events
// selected, the counters reset and started, one second slept, then latched;
// each count is its counter with the top byte from the select register.  An
// APU samples nothing.
TEST(CikSiSoc, pcie_usage_counts_one_second_of_both_events) {
  struct Case {
    uint16_t device;
    uint32_t sel;
  } cases[] = {{cst::kZuvadiv, regs::pcie_PERF_CNTL_TXCLK}, {cst::kVezizu, regs::si_pcie_PERF_CNTL_TXCLK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // A fresh board for each case, so the count of starts can be checked as exactly one.
    Rig rig({.device = c.device});
    sim::SiCikSoc& soc = *rig.gpu->si_cik();
    // 2^32 is 4294967296, so the low 32 bits alone would read about 705 million; the full count
    // needs a 1 in the top byte.
    soc.perf.rate[0] = 5'000'000'123ull;   // past 32 bits in a second
    soc.perf.rate[1] = 1'234'567;
    rig.run([&] {
      zeduve_device* adev = Rig::adev();
      u64 c0 = 0, c1 = 0;
      const s64 t0 = ktime_get_ns();
      adev->asic_funcs->get_pcie_usage(adev, &c0, &c1);
      const s64 slept_ms = (ktime_get_ns() - t0) / 1000000;
      EXPECT_GE(slept_ms, 1000);
      EXPECT_LT(slept_ms, 1020);
      EXPECT_EQ(soc.perf_starts(), 1u);
      // The mask leaves the upper half out of the comparison, so counter bits shown there cannot
      // disturb the check of the selected events.
      EXPECT_EQ(rig.gpu->pcie().peek(c.sel) & 0xFFFF, 0x6828u);
      EXPECT_GE(c0, 5'000'000'123ull);
      // The margin of 1/50 is 2 percent, matching the 20 ms allowed above on a sleep of 1000 ms.
      EXPECT_LT(c0, 5'000'000'123ull + 5'000'000'123ull / 50);
      EXPECT_GT(c0 >> 32, 0u) << "bits 32-39 from the select register";
      EXPECT_GE(c1, 1'234'567u);
      EXPECT_LT(c1, 1'234'567u + 1'234'567u / 50);
    });
  }
  Rig apu({.device = cst::kRazozo});
  apu.run([&] {
    zeduve_device* adev = Rig::adev();
    // Nonzero start values show that the APU path leaves the caller's counts alone rather than
    // storing zeros.
    u64 c0 = 7, c1 = 9;
    adev->asic_funcs->get_pcie_usage(adev, &c0, &c1);
    EXPECT_EQ(c0, 7u);
    EXPECT_EQ(c1, 9u);
    EXPECT_EQ(apu.gpu->si_cik()->perf_starts(), 0u);
  });
}
