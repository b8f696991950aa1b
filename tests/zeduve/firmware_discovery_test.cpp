// Firmware headers checked against their files, the SMC image table, and
// the IP discovery table read from the model's VRAM with the fallback to
// the built-in register bases.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/firmware.h"
#include "sim/fixtures/discovery.h"
#include "sim/fixtures/firmware.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/test_blocks.h"

namespace {

using sim::fixtures::FwFile;
using sim::fixtures::FwKind;

// Wraps the string's bytes in a firmware record without copying them, so the string has to outlive
// the call. The size given is the real file length that the header is held against.
int check(const std::string& bytes, orv::zeduve_ucode_kind kind) {
  orv::firmware fw{static_cast<orv::u32>(bytes.size()), reinterpret_cast<const orv::u8*>(bytes.data()), nullptr};
  return orv::zeduve_ucode_check_header(&fw, kind);
}

// offset_field is a byte position in the file, not a value: the test overwrites the 32-bit word
// found there.
struct KindCase {
  FwKind kind;
  orv::zeduve_ucode_kind driver_kind;
  uint16_t major, minor;
  uint32_t offset_field;   // a payload offset of the kind's header
};

// Each row yields four files: a valid one answered with 0, then one a byte short, one a byte long
// and one with an offset outside, each refused with -22. The tested offset moves between header
// versions, as with RLC at 76 for 2.0 and 152 for 2.1, so each version has its own row.
TEST(FirmwareHeader, every_kind_valid_short_long_and_offset_past_the_file) {
  const KindCase cases[] = {
      {FwKind::MC, orv::ZEDUVE_UCODE_KIND_MC, 1, 0, 36},
      {FwKind::SMC, orv::ZEDUVE_UCODE_KIND_SMC, 2, 0, 36},
      {FwKind::SMC, orv::ZEDUVE_UCODE_KIND_SMC, 2, 1, 40},
      {FwKind::GFX, orv::ZEDUVE_UCODE_KIND_GFX, 1, 0, 36},
      {FwKind::RLC, orv::ZEDUVE_UCODE_KIND_RLC, 2, 0, 76},
      {FwKind::RLC, orv::ZEDUVE_UCODE_KIND_RLC, 2, 1, 152},
      {FwKind::SDMA, orv::ZEDUVE_UCODE_KIND_SDMA, 1, 1, 40},
      {FwKind::PSP, orv::ZEDUVE_UCODE_KIND_PSP, 1, 0, 36},
      {FwKind::PSP, orv::ZEDUVE_UCODE_KIND_PSP, 1, 3, 72},
      {FwKind::GPU_INFO, orv::ZEDUVE_UCODE_KIND_GPU_INFO, 1, 0, 24},
      {FwKind::MES, orv::ZEDUVE_UCODE_KIND_MES, 1, 0, 52},
      {FwKind::DMCU, orv::ZEDUVE_UCODE_KIND_DMCU, 1, 0, 32},
      {FwKind::DMCUB, orv::ZEDUVE_UCODE_KIND_DMCUB, 1, 0, 32},
  };
  zt::Board b;
  b.run([&] {
    for (const KindCase& c : cases) {
      SCOPED_TRACE(std::string(sim::fixtures::fw_kind_name(c.kind)) + " v" + std::to_string(c.major) + "." +
                   std::to_string(c.minor));
      FwFile f{.kind = c.kind, .major = c.major, .minor = c.minor};
      const std::string valid = sim::fixtures::firmware_file(f);
      EXPECT_EQ(check(valid, c.driver_kind), 0);
      f.file_delta = -1;
      EXPECT_EQ(check(sim::fixtures::firmware_file(f), c.driver_kind), -22);
      f.file_delta = 1;
      EXPECT_EQ(check(sim::fixtures::firmware_file(f), c.driver_kind), -22);
      // The length is made right again first, so that the offset alone can cause the refusal. The
      // file's size is the lowest offset outside it: in a file of 1000 bytes the last byte is at
      // 999.
      f.file_delta = 0;
      f.patch32 = {{c.offset_field, uint32_t(valid.size())}};
      EXPECT_EQ(check(sim::fixtures::firmware_file(f), c.driver_kind), -22);
    }
  });
  EXPECT_FALSE(b.lines_with("firmware header field jt_offset points outside the file").empty());
}

TEST(FirmwareHeader, names_and_load_types) {
  EXPECT_STREQ(orv::zeduve_ucode_name(34), "DMCUB");
  EXPECT_STREQ(orv::zeduve_ucode_name(35), "UNKNOWN UCODE");
  // A zeroed record is enough here, with no board running: the load type is worked out from
  // asic_type, apu_flags and the second argument.
  orv::zeduve_device d{};
  d.asic_type = orv::CHIP_VIVUR;
  EXPECT_EQ(orv::zeduve_ucode_get_load_type(&d, 0), orv::ZEDUVE_FW_LOAD_SMU);
  d.asic_type = orv::CHIP_ZIZA10;
  EXPECT_EQ(orv::zeduve_ucode_get_load_type(&d, 0), orv::ZEDUVE_FW_LOAD_DIRECT);
  EXPECT_EQ(orv::zeduve_ucode_get_load_type(&d, -1), orv::ZEDUVE_FW_LOAD_PSP);
  d.asic_type = orv::CHIP_VUDAZI_ROZEV;
  EXPECT_EQ(orv::zeduve_ucode_get_load_type(&d, -1), orv::ZEDUVE_FW_LOAD_DIRECT);
  // The flag stays set for the chip after this one too, which shows that 0x40 turns the answer to
  // PSP for VUDAZI_ROZEV but not for VEZIZU.
  d.apu_flags = 0x40;
  EXPECT_EQ(orv::zeduve_ucode_get_load_type(&d, -1), orv::ZEDUVE_FW_LOAD_PSP);
  d.asic_type = orv::CHIP_VEZIZU;
  EXPECT_EQ(orv::zeduve_ucode_get_load_type(&d, -1), orv::ZEDUVE_FW_LOAD_DIRECT);
}

// Device, revision and type all count: 0x67df at revision 0xe1 gives the k2 image for type 0 and
// the sk image for type 1, while revision 0xc7 gives the plain one.
TEST(CgsSmcTable, chooses_the_image_by_chip_device_and_revision) {
  struct Row {
    uint32_t chip;
    uint16_t device;
    uint8_t rev;
    uint32_t type;
    const char* name;
    bool kicker;
  } rows[] = {
      {orv::CHIP_DEDUZUV10, 0x67df, 0xe1, 0, "zeduve/deduzuv10_k2_smc.bin", true},
      {orv::CHIP_DEDUZUV10, 0x67df, 0xe1, 1, "zeduve/deduzuv10_smc_sk.bin", false},
      {orv::CHIP_DEDUZUV10, 0x67df, 0xc7, 0, "zeduve/deduzuv10_smc.bin", false},
      {orv::CHIP_DAZEVO, 0x6665, 0xc3, 0, "rezori/ruvo_k_2_smc.bin", true},
      {orv::CHIP_DAZEVO, 0x6665, 0x83, 0, "rezori/dazevo_k_smc.bin", true},
      {orv::CHIP_VODEZ, 0x682b, 0x87, 0, "rezori/vodez_k_smc.bin", true},
      {orv::CHIP_VODEZ, 0x682b, 0x83, 0, "rezori/vodez_smc.bin", false},
      {orv::CHIP_ZUVADIV, 0x665f, 0x00, 0, "zeduve/zuvadiv_k_smc.bin", true},
      {orv::CHIP_RUZOR, 0x6907, 0x87, 0, "zeduve/ruzor_k_smc.bin", true},
      {orv::CHIP_DEDUZUV12, 0x6981, 0x10, 0, "zeduve/deduzuv12_k_smc.bin", true},
      {orv::CHIP_ZEDA10, 0x687f, 0xc1, 0, "zeduve/zeda10_acg_smc.bin", false},
      {orv::CHIP_ZEDA20, 0x66a0, 0x00, 0, "zeduve/zeda20_smc.bin", false},
      {orv::CHIP_RAZOZO, 0x1304, 0x00, 0, nullptr, false},
  };
  for (const Row& r : rows) {
    // Starts as true so that a row expecting false passes only if the call writes the flag. For a
    // chip without an image the flag is not looked at.
    bool kicker = true;
    const char* n = orv::zeduve_cgs_smc_firmware_name(r.chip, r.device, r.rev, r.type, &kicker);
    if (!r.name) {
      EXPECT_EQ(n, nullptr);
      continue;
    }
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n, r.name);
    EXPECT_EQ(kicker, r.kicker) << r.name;
  }
}

// --- IP discovery on a ZIZA10 board -----------------------------------------------

sim::fixtures::DiscoverySpec valid_spec() {
  // The model chip's own bases, so a good table and the fallback agree.
  return sim::fixtures::discovery_spec({{108, {0x0, 0x14, 0xD20, 0x10400}},
                                        {11, {0x1260, 0xA000}},
                                        {34, {0x1A000}},
                                        {12, {0x7800, 0x7E00}}});
}

// What a boot left behind, copied out because the board is gone once boot_with returns. An empty
// vector means that the register row had no bases.
struct DiscoveryRun {
  bool loaded;
  std::vector<uint32_t> nbio, nbif, gc;
  bool fallback_line;
  uint32_t harvest;
};

// Boots a board with the given table in VRAM and reports which bases the driver took. With write
// false the spec is ignored and 64 KiB of zeros replace the model's own table.
DiscoveryRun boot_with(const sim::fixtures::DiscoverySpec& spec, bool write = true) {
  zt::BoardConfig bc;
  bc.device = 0x731F;
  zt::Board b(bc);
  // The planted tables carry only the rows under test: the memory
  // controller and the security processor stay test blocks.
  orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_GMC | 1u << orv::DOV_IP_BLOCK_TYPE_PSP;
  // The model board carries a valid table; a board without one reads zeros.
  const std::string bin = write ? sim::fixtures::discovery_binary(spec) : std::string(0x10000, '\0');
  // The table starts 64 KiB before the end of VRAM. It has to be in place before run(), because
  // the driver looks for it while it boots.
  b.gpu->vram_file().write(b.gpu->vram_size() - 0x10000, bin.data(), bin.size());
  DiscoveryRun out{};
  b.run([&] {
    orv::zeduve_device* adev = zt::Board::adev();
    // A failed ASSERT leaves just this lambda. The caller then still gets the zeroed result, with
    // empty base vectors, and its own comparisons fail too.
    ASSERT_NE(adev, nullptr);
    out.loaded = orv::zeduve_discovery_loaded(adev);
    // Reads the bases of instance 0. The null check turns an unset row into an empty vector, so
    // the test reports a mismatch and does not crash.
    auto row = [&](uint32_t r, int n) {
      std::vector<uint32_t> v;
      if (adev->reg_offset[r][0]) v.assign(adev->reg_offset[r][0], adev->reg_offset[r][0] + n);
      return v;
    };
    out.nbio = row(orv::NBIO_HWIP, 4);
    out.nbif = row(orv::NBIF_HWIP, 4);
    out.gc = row(orv::GC_HWIP, 2);
    out.harvest = adev->harvest_ip_mask;
  });
  out.fallback_line =
      !b.lines_with("failed to init reg base from ip discovery table, fallback to legacy init method").empty();
  return out;
}

// Has to match both the row for id 108 in valid_spec() and the driver's built-in table, since
// tests of either path compare with it.
const std::vector<uint32_t> kNbio = {0x0, 0x14, 0xD20, 0x10400};

// The bases come out the same on both paths, so loaded and fallback_line are what tell a table
// that was used from a fallback.
TEST(Discovery, valid_table_sets_the_same_bases_as_the_built_in_tables) {
  const DiscoveryRun good = boot_with(valid_spec());
  EXPECT_TRUE(good.loaded);
  EXPECT_FALSE(good.fallback_line);
  EXPECT_EQ(good.nbio, kNbio);
  EXPECT_EQ(good.nbif, kNbio);   // hardware id 108 fills both rows
  EXPECT_EQ(good.gc, (std::vector<uint32_t>{0x1260, 0xA000}));
}

TEST(Discovery, absent_table_uses_the_built_in_tables) {
  const DiscoveryRun none = boot_with({}, false);
  EXPECT_FALSE(none.loaded);
  EXPECT_TRUE(none.fallback_line);
  EXPECT_EQ(none.nbio, kNbio);
  EXPECT_EQ(none.gc, (std::vector<uint32_t>{0x1260, 0xA000}));
}

// breakit is a plain function pointer, so its lambda cannot capture. copy_kept is the expected
// loaded flag: with die_id_mismatch the copy stays loaded although the bases come from the
// built-in tables. what ends up in the test name, so it is limited to letters, digits and
// underscores.
struct BrokenCase {
  const char* what;
  void (*breakit)(sim::fixtures::DiscoverySpec&);
  bool copy_kept;
};
class DiscoveryBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(DiscoveryBroken, falls_back_to_the_built_in_bases) {
  sim::fixtures::DiscoverySpec s = valid_spec();
  GetParam().breakit(s);
  const DiscoveryRun r = boot_with(s);
  EXPECT_TRUE(r.fallback_line);
  EXPECT_EQ(r.loaded, GetParam().copy_kept);
  EXPECT_EQ(r.nbio, kNbio);
  EXPECT_EQ(r.gc, (std::vector<uint32_t>{0x1260, 0xA000}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoveryBroken,
    ::testing::Values(
        BrokenCase{"bad_signature", [](sim::fixtures::DiscoverySpec& s) { s.bad_signature = true; }, false},
        BrokenCase{"bad_binary_checksum", [](sim::fixtures::DiscoverySpec& s) { s.bad_binary_checksum = true; }, false},
        BrokenCase{"bad_ip_signature", [](sim::fixtures::DiscoverySpec& s) { s.bad_ip_signature = true; }, false},
        BrokenCase{"bad_ip_checksum", [](sim::fixtures::DiscoverySpec& s) { s.bad_ip_checksum = true; }, false},
        BrokenCase{"bad_gc_checksum", [](sim::fixtures::DiscoverySpec& s) { s.bad_gc_checksum = true; }, false},
        BrokenCase{"binary_size_9", [](sim::fixtures::DiscoverySpec& s) { s.binary_size = 9; }, false},
        BrokenCase{"die_id_mismatch", [](sim::fixtures::DiscoverySpec& s) { s.die_id_delta = 1; }, true},
        BrokenCase{"instance_10", [](sim::fixtures::DiscoverySpec& s) { s.dies[0][1].instance = 10; }, false},
        BrokenCase{"die_offset_past_the_copy",
                   [](sim::fixtures::DiscoverySpec& s) {
                     s.patch16 = {{sim::fixtures::kDiscoveryIpTableOffset + 16, 4094}};
                   },
                   false},
        BrokenCase{"no_shader_arrays_per_engine", [](sim::fixtures::DiscoverySpec& s) { s.gc[16] = 0; }, false}),
    [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.what); });

// The spec lists id 12 once, so harvesting it leaves no codec. Its two bits, 0x3, join the 0x4
// that comes from id 271 and make 0x7.
TEST(Discovery, harvest_of_every_listed_codec_marks_vcn_and_jpeg) {
  sim::fixtures::DiscoverySpec s = valid_spec();
  s.harvest = {12, 271};
  EXPECT_EQ(boot_with(s).harvest, 0x7u);
}

// With a second entry for id 12 and one harvested, a codec is left, so the VCN and JPEG bits stay
// clear and 0x4 remains.
TEST(Discovery, harvest_of_one_codec_of_two_marks_only_the_display) {
  sim::fixtures::DiscoverySpec s = valid_spec();
  s.dies[0].push_back({12, 1, 3, 0, 0, {0x7800}});
  s.harvest = {12, 271};
  EXPECT_EQ(boot_with(s).harvest, 0x4u);
}

}  // namespace
