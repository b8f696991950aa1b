// The VI family: block lists per chip and setting, the "vi_common" block's
// revision ids, gating masks, golden registers and doorbell aperture, and
// the VI SoC operations, on VI boards and scratch copies of their record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/vi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/mc_firmware.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/allowed_error_lines.h"

namespace vi_test {

using orv::zeduve_device;

// A scratch copy of the booted record with another chip and settings; its
// block list starts empty.
struct Scratch {
  // Takes a raw byte copy of the live record, so a board must have booted first. Pointers inside
  // the copy still lead to the booted device's objects; the destructor frees only the copy itself.
  Scratch(uint32_t chip, bool apu, bool vf, bool virtual_display) {
    d = static_cast<zeduve_device*>(orv::kzalloc(sizeof(zeduve_device), orv::GFP_KERNEL));
    std::memcpy(static_cast<void*>(d), zt::Board::adev(), sizeof(zeduve_device));
    d->asic_type = chip;
    // The low 16 bits hold the chip number, so they are cleared along with the APU bit before the
    // new values are ORed in; otherwise the booted chip's bits would mix with the new number.
    d->flags = (d->flags & ~0xFFFFu & ~orv::ZEDUVE_IS_APU) | chip | (apu ? orv::ZEDUVE_IS_APU : 0u);
    d->virt.caps = vf ? orv::ZEDUVE_SRIOV_CAPS_IS_VF : 0u;
    d->enable_virtual_display = virtual_display;
    // The copied array still holds the boot's entries. With the count at 0, newly added blocks
    // start at index 0 and names() never reaches the old ones.
    d->num_ip_blocks = 0;
  }
  ~Scratch() { orv::kfree(d); }
  // Renders each block as "name major.minor", for example "vi_common 1.0", in list order, so
  // comparing with expected() checks the order as well as the contents.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int i = 0; i < d->num_ip_blocks; ++i) {
      const orv::zeduve_ip_block_version* v = d->ip_blocks[i].version;
      out.push_back(std::string(v->funcs->name) + " " + std::to_string(v->major) + "." + std::to_string(v->minor));
    }
    return out;
  }
  zeduve_device* d;
};

// The lists as the family's table gives them (display core on, as the VI
// chips have it on bare metal).
std::vector<std::string> expected(uint32_t c, bool vf, bool vd) {
  using namespace orv;
  // For CHIP_RUZOR without virtual display the result is vi_common 1.0, gmc_v7_0 7.4, vuzera_ih
  // 2.4, gfx_v8_0 8.0, sdma_v2_4 2.4, powerkit 1.0.
  std::vector<std::string> l = {"vi_common 1.0"};
  // Relies on the order of the chip constants: a chip numbered at or above CHIP_DEDUZUV10 takes
  // the later GMC and SDMA versions unless a test ahead of this flag picks its row.
  const bool dz = c >= CHIP_DEDUZUV10;
  if (c == CHIP_RUZOR) l.push_back("gmc_v7_0 7.4");
  else l.push_back(c == CHIP_DUVA ? "gmc_v8_0 8.5" : dz ? "gmc_v8_0 8.1" : "gmc_v8_0 8.0");
  l.push_back(c == CHIP_RUZOR ? "vuzera_ih 2.4" : (c == CHIP_ZOZEDEZ || c == CHIP_RERADO) ? "zz_ih 3.0" : "vivur_ih 3.0");
  l.push_back(c == CHIP_RERADO ? "gfx_v8_0 8.1" : "gfx_v8_0 8.0");
  l.push_back(c == CHIP_RUZOR ? "sdma_v2_4 2.4" : dz ? "sdma_v3_0 3.1" : "sdma_v3_0 3.0");
  l.push_back("powerkit 1.0");
  // Ruzor's list ends here with no UVD or VCE block, and it has a display block only when virtual
  // display is asked for.
  if (c == CHIP_RUZOR) {
    if (vd) l.push_back("zeduve_vkms 1.0");
    return l;
  }
  const bool rule_a = c == CHIP_VIVUR || c == CHIP_DUVA;
  // The device core drives no display core on a virtual function: the
  // legacy block of the row then.
  const char* legacy = c == CHIP_ZOZEDEZ || c == CHIP_RERADO ? "dce_v11_0 11.0" : "dce_v11_0 11.2";
  // Virtual display wins over everything else. With vd off, a Vivur virtual function still gets
  // zeduve_vkms, a Zozedez one gets dce_v11_0 11.0, and any chip on bare metal that gets this far
  // has dm 1.0.
  l.push_back(vd || (rule_a && vf) ? "zeduve_vkms 1.0" : vf ? legacy : "dm 1.0");
  // A Vivur or Duva virtual function stops after its display block; the other chips keep their UVD
  // and VCE blocks even as virtual functions.
  if (rule_a && vf) return l;
  if (c == CHIP_VIVUR) l.push_back("uvd_v5_0 5.0");
  else if (c == CHIP_DUVA || c == CHIP_ZOZEDEZ) l.push_back("uvd_v6_0 6.0");
  else if (c == CHIP_RERADO) l.push_back("uvd_v6_0 6.2");
  else l.push_back("uvd_v6_0 6.3");
  if (c == CHIP_VIVUR || c == CHIP_DUVA) l.push_back("vce_v3_0 3.0");
  else if (c == CHIP_ZOZEDEZ) l.push_back("vce_v3_0 3.1");
  else l.push_back("vce_v3_0 3.4");
  return l;
}

zt::BoardConfig board_of(uint16_t device, uint8_t revision = 0) {
  zt::BoardConfig c;
  c.device = device;
  c.revision = revision;
  return c;
}

// A VI board with the MC files of its chip in the firmware folder.
struct ViBoard : zt::Board {
  explicit ViBoard(uint16_t device, uint8_t revision = 0) : zt::Board(board_of(device, revision)) {
    // The files are written while the board is being constructed, so they are in the folder before
    // a test first calls run(). The chip comes from the model's own profile and so matches the
    // device id.
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
  }
};

}  // namespace vi_test

using namespace vi_test;

TEST(ViBlocks, the_list_per_chip_function_and_display_setting) {
  ViBoard b(0x6920);
  b.run([] {
    // Walks the chip constants as one unbroken range, so a constant added between these two is
    // tested as well and needs its row in expected(). Each chip is tried with all four vf and vd
    // combinations.
    for (uint32_t c = orv::CHIP_RUZOR; c <= orv::CHIP_ZOROV; ++c)
      for (bool vf : {false, true})
        for (bool vd : {false, true}) {
          SCOPED_TRACE(testing::Message() << "chip " << c << " vf " << vf << " vd " << vd);
          const bool apu = c == orv::CHIP_ZOZEDEZ || c == orv::CHIP_RERADO;
          // A new copy for each combination keeps the blocks of one case out of the next.
          Scratch s(c, apu, vf, vd);
          ASSERT_EQ(orv::vi_set_ip_blocks(s.d), 0);
          EXPECT_EQ(s.names(), expected(c, vf, vd));
        }
    // Chips outside the family are refused by both entry points, and the refusal must leave the
    // block list empty.
    for (uint32_t c : {orv::CHIP_ZODUDEV, orv::CHIP_ZEDA10}) {
      Scratch s(c, false, false, false);
      EXPECT_EQ(orv::vi_set_ip_blocks(s.d), -EINVAL);
      EXPECT_EQ(s.d->num_ip_blocks, 0);
      EXPECT_EQ(orv::vi_common_ip_block.funcs->early_init(s.d), -EINVAL);
    }
  });
}

TEST(ViCommon, masks_and_revision_ids_per_chip) {
  ViBoard b(0x6920);
  b.run([] {
    const struct {
      uint32_t chip;
      uint32_t cg, pg, ext;
    } cases[] = {
        {orv::CHIP_RUZOR, 0, 0, 0x01},           {orv::CHIP_VIVUR, 0x7BF0D, 0, 0x14},
        {orv::CHIP_DUVA, 0x3BFFF, 0, 0x3C},      {orv::CHIP_RERADO, 0x1FCFB, 0x103B, 0x61},
        {orv::CHIP_DEDUZUV10, 0x3FFFCD, 0, 0x50}, {orv::CHIP_DEDUZUV11, 0x3FFFCD, 0, 0x5A},
        {orv::CHIP_DEDUZUV12, 0x3FFFCD, 0, 0x64}, {orv::CHIP_ZOROV, 0, 0, 0x6E},
    };
    // The revision id is 0 in all these cases, so ext is the chip's base value: Rerado shows 0x61
    // here and would show 0x62 with id 1. Zozedez has its own test below because its mask also
    // depends on the PCI revision.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.chip);
      Scratch s(c.chip, c.chip == orv::CHIP_RERADO, false, false);
      ASSERT_EQ(orv::vi_common_ip_block.funcs->early_init(s.d), 0);
      EXPECT_EQ(s.d->rev_id, 0u);
      EXPECT_EQ(s.d->cg_flags, c.cg);
      EXPECT_EQ(s.d->pg_flags, c.pg);
      EXPECT_EQ(s.d->external_rev_id, c.ext);
    }
    // A virtual function: no gating, virtual display and the mailbox's
    // interrupt hooks.
    Scratch s(orv::CHIP_VIVUR, false, false, false);
    // This capability alone must change the outcome: the same chip has cg_flags 0x7BF0D in the
    // table above, and virtual display was off in the copy.
    s.d->virt.caps = orv::ZEDUVE_SRIOV_CAPS_IS_VF;
    ASSERT_EQ(orv::vi_common_ip_block.funcs->early_init(s.d), 0);
    EXPECT_EQ(s.d->cg_flags, 0u);
    EXPECT_EQ(s.d->pg_flags, 0u);
    EXPECT_TRUE(s.d->enable_virtual_display);
    ASSERT_NE(orv::zeduve_mailbox_find(s.d), nullptr);
    EXPECT_NE(orv::zeduve_mailbox_find(s.d)->rcv_irq.funcs, nullptr);
    // The mailbox is looked up by the record's address, so it is released before the scratch copy
    // is freed at the end of this block.
    orv::zeduve_mailbox_release(s.d);
  });
}

class ViZozedez : public ::testing::TestWithParam<std::pair<uint8_t, uint32_t>> {};
// The parameter pairs a PCI revision with the expected power-gating mask. With revision id 0, 0xC7
// gives no gating while 0xC8 and 0xE6 give 0x103A; the clock-gating mask is the same for all
// three.
TEST_P(ViZozedez, power_gating_follows_the_pci_revision_when_the_revision_id_is_0) {
  ViBoard b(0x9870, GetParam().first);
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_EQ(adev->rev_id, 0u);
  });
  EXPECT_EQ(zt::Board::adev()->pg_flags, GetParam().second);
  EXPECT_EQ(zt::Board::adev()->cg_flags, 0x1FCFFu);
}
INSTANTIATE_TEST_SUITE_P(revisions, ViZozedez,
                         ::testing::Values(std::make_pair(uint8_t(0xC7), 0u), std::make_pair(uint8_t(0xC8), 0x103Au),
                                           std::make_pair(uint8_t(0xE6), 0x103Au)));

// Hardware init with ASPM at its default: the golden rows and the doorbell
// aperture, nothing else.
TEST(ViCommon, hardware_init_applies_the_golden_rows_and_opens_the_doorbell_aperture) {
  ViBoard b(0x6920);
  // Boots the board before the write hooks are installed; the armed flag then limits recording to
  // the single hw_init call below.
  b.run();
  std::map<uint32_t, std::vector<uint32_t>> writes;
  std::vector<std::pair<uint32_t, uint32_t>> pcie;
  bool armed = false;
  // Hooks take byte offsets while these are dword indices, so 0x1579 is watched at 0x55E4. 0xB00
  // is watched although no write is expected: any write would add a map entry and fail the
  // comparison.
  for (uint32_t r : {0x1579u, 0x88u, 0x89u, 0xC33u, 0xB00u, 0x1501u})
    b.gpu->regs().on_write(4 * r, [&, r](uint32_t, uint32_t v, uint32_t) {
      if (armed) writes[r].push_back(v);
    });
  b.gpu->pcie().on_write([&](uint32_t a, uint32_t v) {
    if (armed) pcie.push_back({a, v});
  });
  // Clears what the boot left in the register, so hw_init starts from a known 0 and its expected
  // write is exactly 1.
  b.gpu->regs().poke(4 * 0x1501, 0);
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    armed = true;
    EXPECT_EQ(orv::vi_common_ip_block.funcs->hw_init(adev), 0);
    armed = false;
  });
  const std::map<uint32_t, std::vector<uint32_t>> want = {
      {0x1579, {0x00600100, 0x00600100}}, {0x88, {0xC060000C}}, {0x89, {0x00000100}},
      {0xC33, {0x00000104}},              {0x1501, {1}},
  };
  // Values are kept per register in the order written, repeats included, so both writes of 0x1579
  // must appear. The order between different registers is not compared.
  EXPECT_EQ(writes, want);
  EXPECT_EQ(pcie, (std::vector<std::pair<uint32_t, uint32_t>>{{0x0140001C, 0}}));
}

TEST(ViSoc, rom_reads_clock_register_service_and_resets) {
  ViBoard b(0x6920);
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    const orv::zeduve_asic_funcs* f = adev->asic_funcs;
    // Length 5: two dwords read, the third left alone.
    uint32_t buf[3] = {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA};
    // Five bytes round up to two dwords, which end at byte 8, exactly where buf[2] begins.
    EXPECT_TRUE(f->read_bios_from_rom(adev, reinterpret_cast<uint8_t*>(buf), 5));
    EXPECT_EQ(buf[2], 0xAAAAAAAAu);
    EXPECT_FALSE(f->read_bios_from_rom(adev, nullptr, 5));
    EXPECT_FALSE(f->read_bios_from_rom(adev, reinterpret_cast<uint8_t*>(buf), 0));
    {
      Scratch s(orv::CHIP_RERADO, true, false, false);
      // A value other than the expected one is planted here, so the 10000 below shows that an
      // APU's clock does not come from this field. The same APU record also makes the ROM read
      // return false despite a valid buffer and length.
      s.d->clock.spll.reference_freq = 2700;
      EXPECT_EQ(f->get_xclk(s.d), 10000u);
      EXPECT_FALSE(f->read_bios_from_rom(s.d, reinterpret_cast<uint8_t*>(buf), 4));
    }
    // The register-read service: cached values, indices of -1 taken as 0.
    orv::zeduve_gfx_config saved = adev->gfx.config;
    adev->gfx.config.rb_config[0][0].raster_config = 0x1234;
    adev->gfx.config.rb_config[1][0].raster_config = 0x5678;
    adev->gfx.config.tile_mode_array[3] = 0x33;
    adev->gfx.config.mc_arb_ramcfg = 0x99;
    uint32_t v = 7;
    EXPECT_EQ(f->read_register(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xA0D4, &v), 0);
    EXPECT_EQ(v, 0x1234u);
    EXPECT_EQ(f->read_register(adev, 1, 0, 0xA0D4, &v), 0);
    EXPECT_EQ(v, 0x5678u);
    EXPECT_EQ(f->read_register(adev, 0, 0, 0x2647, &v), 0);
    EXPECT_EQ(v, 0x33u);
    EXPECT_EQ(f->read_register(adev, 0, 0, 0x9D8, &v), 0);
    EXPECT_EQ(v, 0x99u);
    // An unlisted register must also clear the output: v still held 0x99 from the previous read.
    EXPECT_EQ(f->read_register(adev, 0, 0, 0x2674, &v), -EINVAL);
    EXPECT_EQ(v, 0u);
    adev->gfx.config = saved;
    EXPECT_TRUE(f->need_full_reset(adev));
    EXPECT_EQ(adev->doorbell_index.ih, 488u);
    EXPECT_EQ(adev->doorbell_index.max_assignment, 1023u);
    const void* codecs = nullptr;
    EXPECT_EQ(f->query_video_codecs(adev, false, &codecs), 0);
    EXPECT_EQ(static_cast<const orv::zeduve_video_codecs*>(codecs)->codec_count, 4u);
  });
  // The configuration reset gives up while the memory size reads all ones.
  b.gpu->set_in_reset(true);
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    EXPECT_EQ(adev->asic_funcs->reset(adev), -EINVAL);
  });
  b.gpu->set_in_reset(false);
  EXPECT_EQ(b.lines_equal("zeduve 0000:01:00.0: zeduve: PCI CONFIG reset"), 1u) << b.machine->board();
  const int saved = orv::zeduve_reset_method;
  // The setting is global and outlives this board, so the old value is restored afterwards for
  // later tests.
  orv::zeduve_reset_method = 4;
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    // The expected value comes from a second, direct call, so the check is that reset() passes
    // that result on, whatever it is. The log line counted below must still appear only once.
    EXPECT_EQ(adev->asic_funcs->reset(adev), orv::zeduve_dpm_baco_reset(adev));
  });
  orv::zeduve_reset_method = saved;
  EXPECT_EQ(b.lines_equal("zeduve 0000:01:00.0: zeduve: BACO reset"), 1u);
}

// Device init of VI boards ends with no error line but the disabled blocks'.
class ViBoot : public ::testing::TestWithParam<uint16_t> {};
TEST_P(ViBoot, device_init_completes_with_only_disabled_block_errors) {
  ViBoard b(GetParam());
  b.run();
  ASSERT_NE(zt::Board::adev(), nullptr);
  EXPECT_EQ(b.lines_with("Initialized zeduve").size(), 1u) << b.machine->board();
  for (const std::string& l : b.lines_with("ERROR")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
}
INSTANTIATE_TEST_SUITE_P(boards, ViBoot, ::testing::Values(0x6920, 0x7300));

// The default GART size: 1024 MB on Vivur, Duva, Zozedez and Rerado (the
// two APUs boot without a sequencer file), 256 MB on the Deduzuv chips.
class ViGart : public ::testing::TestWithParam<std::pair<uint16_t, unsigned>> {};
TEST_P(ViGart, default_size_by_chip) {
  const uint16_t device = GetParam().first;
  const unsigned mb = GetParam().second;
  ViBoard b(device);
  b.run();
  ASSERT_NE(zt::Board::adev(), nullptr);
  // The size is held in bytes: 256 MB is 256 << 20, or 0x10000000. The log line below reports the
  // same size in megabytes.
  EXPECT_EQ(zt::Board::adev()->gmc.gart_size, uint64_t(mb) << 20);
  EXPECT_EQ(b.lines_with("PCIE GART of " + std::to_string(mb) + "M enabled").size(), 1u) << b.machine->board();
}
INSTANTIATE_TEST_SUITE_P(boards, ViGart,
                         ::testing::Values(std::make_pair(uint16_t(0x9870), 1024u), std::make_pair(uint16_t(0x98E4), 1024u),
                                           std::make_pair(uint16_t(0x7300), 1024u), std::make_pair(uint16_t(0x67DF), 256u)),
                         [](const ::testing::TestParamInfo<std::pair<uint16_t, unsigned>>& i) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so the device id is used, as in dev98e4; with its terminator
                           // that takes 8 of the 16 bytes.
                           char n[16];
                           snprintf(n, sizeof n, "dev%04x", i.param.first);
                           return std::string(n);
                         });
