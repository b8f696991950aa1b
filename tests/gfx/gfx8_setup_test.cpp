// GFX8 block set-up: microcode files and headers, the device firmware
// table, chained-IB support, the RLC register lists, and the per-chip
// configuration (row size, address configuration).
#include "tests/gfx/gfx8_fixture.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/firmware.h"
#include "sim/fixtures/firmware.h"

using namespace gfx8_test;
namespace g8 = orv::regs::gfx8;

namespace {

// Ends in a slash because the tests append bare file names to it, both to write a file and to mark
// one as unavailable.
const std::string kDir = "/orvaleos/drivers/gpu/firmware/zeduve/";

// Gives back what a successful gfx_v8_0_init_microcode leaves on the device. The restore list lies
// inside the register_list_format allocation, so the one kfree covers both lists. Tests without a
// MEC2 image pass a null mec2_fw through here.
void release(zeduve_device* d) {
  for (const orv::firmware* f : {d->gfx.pfp_fw, d->gfx.me_fw, d->gfx.ce_fw, d->gfx.rlc_fw, d->gfx.mec_fw, d->gfx.mec2_fw})
    orv::release_firmware(f);
  orv::kfree(d->gfx.rlc.register_list_format);
}

}  // namespace

// The chips of a Vivur board the tests load under another name: the board
// folder holds only Vivur's files, so each case writes the files it needs.
TEST(Gfx8Microcode, deduzuv_takes_the_plain_file_when_the_alternate_is_missing_without_an_error) {
  Gfx8Board b(kVivur);
  b.write_gfx8_files(orv::CHIP_DEDUZUV10);
  b.run([&] {
    Scratch s(orv::CHIP_DEDUZUV10);
    ASSERT_EQ(orv::gfx_v8_0_init_microcode(s.d), 0);
    EXPECT_NE(s.d->gfx.pfp_fw, nullptr);
    EXPECT_NE(s.d->gfx.mec2_fw, nullptr);
    release(s.d);
  });
  // Falling back to the plain name is a normal path, so neither a load failure nor the alternate
  // name may reach the log.
  EXPECT_TRUE(b.lines_with("Failed to load").empty()) << b.machine->board();
  EXPECT_TRUE(b.lines_with("deduzuv10_pfp_2").empty()) << b.machine->board();
}

// Both file sets are present and differ in feature version, 50 for the alternate and 20 for the
// plain one, so the version read back tells which file was loaded.
TEST(Gfx8Microcode, deduzuv_prefers_the_alternate_file) {
  Gfx8Board b(kVivur);
  sim::fixtures::Gfx8FwOptions alt;
  alt.alternate_names = true;
  alt.feature_version = 50;
  b.write_gfx8_files(orv::CHIP_DEDUZUV11, alt);
  sim::fixtures::Gfx8FwOptions plain;
  plain.feature_version = 20;
  b.write_gfx8_files(orv::CHIP_DEDUZUV11, plain);
  b.run([&] {
    Scratch s(orv::CHIP_DEDUZUV11);
    ASSERT_EQ(orv::gfx_v8_0_init_microcode(s.d), 0);
    EXPECT_EQ(s.d->gfx.pfp_feature_version, 50u);
    EXPECT_EQ(s.d->gfx.mec_feature_version, 50u);
    EXPECT_EQ(s.d->gfx.mec2_feature_version, 50u);
    release(s.d);
  });
}

// Uses the same pair of file sets as the test above with the opposite result: version 20 shows
// that the plain file won although an alternate one was there.
TEST(Gfx8Microcode, zedam_never_asks_for_alternate_names) {
  Gfx8Board b(kVivur);
  sim::fixtures::Gfx8FwOptions alt;
  alt.alternate_names = true;
  alt.feature_version = 50;
  b.write_gfx8_files(orv::CHIP_ZOROV, alt);
  sim::fixtures::Gfx8FwOptions plain;
  plain.feature_version = 20;
  b.write_gfx8_files(orv::CHIP_ZOROV, plain);
  b.run([&] {
    Scratch s(orv::CHIP_ZOROV);
    ASSERT_EQ(orv::gfx_v8_0_init_microcode(s.d), 0);
    EXPECT_EQ(s.d->gfx.pfp_feature_version, 20u);
    release(s.d);
  });
}

// Writes no files of its own, since the board already holds Vivur's.
TEST(Gfx8Microcode, firmware_table_entries_and_sizes) {
  Gfx8Board b(kVivur);
  b.run([&] {
    Scratch s(orv::CHIP_VIVUR);
    ASSERT_EQ(orv::gfx_v8_0_init_microcode(s.d), 0);
    const auto& u = s.d->firmware.ucode;
    for (u32 id : {orv::ZEDUVE_UCODE_ID_CP_PFP, orv::ZEDUVE_UCODE_ID_CP_ME, orv::ZEDUVE_UCODE_ID_CP_CE,
                   orv::ZEDUVE_UCODE_ID_RLC_G, orv::ZEDUVE_UCODE_ID_CP_MEC1, orv::ZEDUVE_UCODE_ID_CP_MEC2}) {
      // The table is indexed by ucode ID, and each entry must also carry that ID itself.
      EXPECT_EQ(u[id].ucode_id, id);
      EXPECT_NE(u[id].fw, nullptr) << id;
    }
    // The storage entry stays empty on a device that is not a virtual function; the next test
    // covers the other case.
    EXPECT_EQ(u[orv::ZEDUVE_UCODE_ID_STORAGE].fw, nullptr);
    // Every CP image is 1024 bytes (a page each), the MEC adds its jump
    // table's page, and the RLC image is larger than a page.
    const u32 rlc = (orv::zeduve_fw_le32(s.d->gfx.rlc_fw->data + 20) + 4095) & ~4095u;
    // PFP, ME, CE, MEC1 and MEC2 take five pages and the jump table one, which makes 24576 bytes
    // before the RLC. The RLC size is the little-endian word at byte 20 of its header, rounded up
    // to whole pages: 5000 bytes would count as 8192.
    EXPECT_EQ(s.d->firmware.fw_size, 4096u * 5 + 4096u + rlc);
    release(s.d);
  });
}

TEST(Gfx8Microcode, vivur_without_mec2_file_has_no_mec2_entry_and_a_vf_adds_storage) {
  Gfx8Board b(kVivur);
  sim::fixtures::Gfx8FwOptions o;
  o.mec2 = false;
  b.write_gfx8_files(orv::CHIP_DUVA, o);
  b.run([&] {
    Scratch s(orv::CHIP_DUVA);
    // Must be set before the init call, which decides there whether to fill the storage entry.
    s.d->virt.caps = orv::ZEDUVE_SRIOV_CAPS_IS_VF;
    ASSERT_EQ(orv::gfx_v8_0_init_microcode(s.d), 0);
    EXPECT_EQ(s.d->gfx.mec2_fw, nullptr);
    EXPECT_EQ(s.d->firmware.ucode[orv::ZEDUVE_UCODE_ID_CP_MEC2].fw, nullptr);
    // The storage entry points at the MEC1 image and owns none of its own, so release() drops that
    // image once, through mec_fw.
    EXPECT_EQ(s.d->firmware.ucode[orv::ZEDUVE_UCODE_ID_STORAGE].fw, s.d->gfx.mec_fw);
    const u32 rlc = (orv::zeduve_fw_le32(s.d->gfx.rlc_fw->data + 20) + 4095) & ~4095u;
    // Without MEC2 one page goes away, leaving 4 + 1 pages (20480 bytes) and the RLC; the virtual
    // function's storage adds 0x40000 bytes, which is 262144.
    EXPECT_EQ(s.d->firmware.fw_size, 4096u * 4 + 4096u + rlc + 0x40000u);
    release(s.d);
  });
  // The MEC2 image is optional on this chip, so its absence must not be logged at all.
  EXPECT_TRUE(b.lines_with("mec2").empty()) << b.machine->board();
  b.no_errors();
}

TEST(Gfx8Microcode, single_mec_chips_never_ask_for_a_mec2_file) {
  Gfx8Board b(kVivur);
  b.write_gfx8_files(orv::CHIP_RERADO);
  // A stray MEC2 file is not taken.
  b.machine->write_file(kDir + "rerado_mec2.bin", sim::fixtures::gfx8_cp_file(31));
  b.run([&] {
    Scratch s(orv::CHIP_RERADO, true);
    ASSERT_EQ(orv::gfx_v8_0_init_microcode(s.d), 0);
    EXPECT_EQ(s.d->gfx.mec2_fw, nullptr);
    release(s.d);
  });
}

// The limit is strict and applies to both versions: 46/46 turns support on, while a 45 on either
// side keeps it off.
TEST(Gfx8Microcode, chained_ib_support_needs_ce_and_pfp_feature_versions_above_45) {
  struct Case {
    u32 ce, pfp;
    bool on;
  } const cases[] = {{46, 46, true}, {45, 46, false}, {46, 45, false}, {60, 47, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ce << "/" << c.pfp);
    // A new board for each case starts a new log, so the line count below belongs to one case.
    Gfx8Board b(kVivur);
    sim::fixtures::Gfx8FwOptions o;
    o.ce_feature_version = c.ce;
    o.pfp_feature_version = c.pfp;
    b.write_gfx8_files(orv::CHIP_DUVA, o);
    b.run([&] {
      Scratch s(orv::CHIP_DUVA);
      // Starts from the opposite of the expected value, so the check passes only if init writes
      // the flag in both directions, clearing it as well as setting it.
      s.d->virt.chained_ib_support = !c.on;
      ASSERT_EQ(orv::gfx_v8_0_init_microcode(s.d), 0);
      EXPECT_EQ(s.d->virt.chained_ib_support, c.on);
      release(s.d);
    });
    EXPECT_EQ(b.lines_with("Chained IB support enabled!").size(), c.on ? 1u : 0u);
  }
}

TEST(Gfx8Microcode, rlc_lists_are_copied_format_first_then_restore) {
  Gfx8Board b(kVivur);
  sim::fixtures::Gfx8FwOptions o;
  o.rlc = sim::fixtures::gfx8_rlc_lists(3, 1, {0x3F00A});
  b.write_gfx8_files(orv::CHIP_DUVA, o);
  b.run([&] {
    Scratch s(orv::CHIP_DUVA);
    ASSERT_EQ(orv::gfx_v8_0_init_microcode(s.d), 0);
    const orv::zeduve_rlc& r = s.d->gfx.rlc;
    // Sizes are in bytes and the lists hold 32-bit words, hence the factor 4. Both sizes are
    // asserted, not just expected, because the vectors below read that many words through the raw
    // pointers.
    ASSERT_EQ(r.reg_list_format_size_bytes, o.rlc.format.size() * 4);
    ASSERT_EQ(r.reg_list_size_bytes, o.rlc.restore.size() * 4);
    EXPECT_EQ(std::vector<u32>(r.register_list_format, r.register_list_format + o.rlc.format.size()), o.rlc.format);
    // Both lists share one allocation, with the restore list directly behind the format list:
    // after a format list of 10 words it would start at byte 40.
    EXPECT_EQ(r.register_restore, r.register_list_format + o.rlc.format.size());
    EXPECT_EQ(std::vector<u32>(r.register_restore, r.register_restore + o.rlc.restore.size()), o.rlc.restore);
    EXPECT_EQ(r.reg_list_format_start, 0x200u);
    EXPECT_EQ(r.reg_restore_list_size, 0x100u);
    EXPECT_EQ(r.starting_offsets_start, 0x300u);
    release(s.d);
  });
}

// A failure names the last file tried, releases every image and fails
// with the error of its kind.
TEST(Gfx8Microcode, failures_name_the_file_and_release_every_image) {
  struct Case {
    const char* what;
    int err;
    const char* file;
  } const cases[] = {{"missing", -ENOENT, "duva_mec.bin"},
                     {"truncated", -EINVAL, "duva_ce.bin"},
                     {"rlc_list_outside", -EINVAL, "duva_rlc.bin"},
                     {"rlc_v1", -EINVAL, "duva_rlc.bin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Gfx8Board b(kVivur);
    b.write_gfx8_files(orv::CHIP_DUVA);
    const std::string what = c.what;
    // The complete file set has been written already; this entry makes just the MEC file
    // unavailable to the loader.
    if (what == "missing") b.machine->faults().missing_files.push_back(kDir + "duva_mec.bin");
    if (what == "truncated") {
      std::string f = sim::fixtures::gfx8_cp_file(31);
      // Cuts the last 32-bit word off, so the file is shorter than its header was built for.
      f.resize(f.size() - 4);
      b.machine->write_file(kDir + "duva_ce.bin", f);
    }
    if (what == "rlc_list_outside") {
      std::string f = sim::fixtures::gfx8_rlc_file(sim::fixtures::gfx8_rlc_lists(1, 1, {1}));
      const u32 bad = u32(f.size());
      // Overwrites the header word at bytes 84 to 87 with the file's own length, lowest byte
      // first: a length of 0x1234 is stored as 34 12 00 00. That is the first position past the
      // end, the smallest value that puts the list outside the file.
      for (int i = 0; i < 4; ++i) f[84 + i] = char(bad >> (8 * i));
      b.machine->write_file(kDir + "duva_rlc.bin", f);
    }
    if (what == "rlc_v1") {
      sim::fixtures::FwFile v1;
      v1.kind = sim::fixtures::FwKind::RLC;
      b.machine->write_file(kDir + "duva_rlc.bin", sim::fixtures::firmware_file(v1));
    }
    b.run([&] {
      Scratch s(orv::CHIP_DUVA);
      EXPECT_EQ(orv::gfx_v8_0_init_microcode(s.d), c.err);
      // After a failure the device must not keep a pointer to a released image, including those
      // loaded before the bad file.
      for (const orv::firmware* f : {s.d->gfx.pfp_fw, s.d->gfx.me_fw, s.d->gfx.ce_fw, s.d->gfx.rlc_fw,
                                     s.d->gfx.mec_fw, s.d->gfx.mec2_fw})
        EXPECT_EQ(f, nullptr);
      // The checks above cover the images only; the register list is still the test's to free, and
      // release() is not called on this path.
      orv::kfree(s.d->gfx.rlc.register_list_format);
    });
    // The message names the file relative to the firmware directory, and it must appear exactly
    // once.
    EXPECT_EQ(b.lines_with(std::string("zeduve: gfx8: Failed to load firmware \"zeduve/") + c.file + "\"").size(),
              1u)
        << b.machine->board();
  }
}

// --- Configuration ----------------------------------------------------------------------------

TEST(Gfx8Config, apu_row_size_from_the_dimm_maps) {
  // The two cases with a nibble of 0xB, in the high half of m1 or the low half of m0, give 2 KB;
  // the other nibble values tried here give 1 KB.
  struct Case {
    u32 m0, m1, kb;
  } const cases[] = {{0x00, 0xB0, 2}, {0x0B, 0x00, 2}, {0x34, 0x43, 1}, {0xD0, 0x0D, 1}, {0x00, 0x00, 1},
                     {0xC5, 0x12, 1}};
  Gfx8Board b(kVivur);
  b.run([&] {
    Scratch s(orv::CHIP_RERADO, true);
    for (const Case& c : cases) {
      b.poke(g8::mmMC_FUS_DRAM0_BANK_ADDR_MAPPING, c.m0);
      b.poke(g8::mmMC_FUS_DRAM1_BANK_ADDR_MAPPING, c.m1);
      // A RAM configuration of 0 means 1 KB on a discrete chip, so the 2 KB answers can only come
      // from the DIMM maps.
      EXPECT_EQ(orv::gfx_v8_0_row_size_kb(s.d, 0), c.kb) << std::hex << c.m0 << " " << c.m1;
    }
  });
}

TEST(Gfx8Config, discrete_row_size_from_the_column_count_capped_at_4) {
  Gfx8Board b(kVivur);
  b.run([&] {
    Scratch s(orv::CHIP_VIVUR);
    const u32 expect[4] = {1, 2, 4, 4};
    // The column count sits in bits 7-6 and each step doubles the row: 0 gives 1 KB, 1 gives 2 KB
    // and 2 gives 4 KB, while 3 would give 8 KB and is held at 4.
    for (u32 cols = 0; cols < 4; ++cols) EXPECT_EQ(orv::gfx_v8_0_row_size_kb(s.d, cols << 6), expect[cols]);
  });
}

TEST(Gfx8Config, fixed_values_and_address_configuration_per_chip) {
  struct Case {
    u32 chip;
    bool apu;
    u32 se, pipes, cu, rb, gs, ramcfg, gb;
  } const cases[] = {
      // Golden words with the row size in bits 29-28: 1 KB -> 0, 2 KB -> 1, 4 KB -> 2.
      {orv::CHIP_RUZOR, false, 1, 2, 6, 2, 32, 0x00, 0x02010001},
      {orv::CHIP_VIVUR, false, 4, 8, 8, 2, 32, 0x40, 0x12011003},
      {orv::CHIP_DUVA, false, 4, 16, 16, 4, 32, 0x80, 0x22011003},
      {orv::CHIP_DUVA, false, 4, 16, 16, 4, 32, 0xC0, 0x22011003},
      {orv::CHIP_RERADO, true, 1, 2, 3, 1, 16, 0x00, 0x02010001},
  };
  Gfx8Board b(kVivur);
  b.run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.chip);
      Scratch s(c.chip, c.apu);
      // The registers are set before early init because it derives the row size from them. Zero
      // DIMM maps give the APU case its 1 KB row.
      b.poke(g8::mmMC_ARB_RAMCFG, c.ramcfg);
      b.poke(g8::mmMC_FUS_DRAM0_BANK_ADDR_MAPPING, 0);
      b.poke(g8::mmMC_FUS_DRAM1_BANK_ADDR_MAPPING, 0);
      ASSERT_EQ(orv::gfx_v8_0_gpu_early_init(s.d), 0);
      const orv::zeduve_gfx_config& g = s.d->gfx.config;
      EXPECT_EQ(g.max_shader_engines, c.se);
      EXPECT_EQ(g.max_tile_pipes, c.pipes);
      EXPECT_EQ(g.num_tile_pipes, c.pipes);
      EXPECT_EQ(g.max_cu_per_sh, c.cu);
      EXPECT_EQ(g.max_backends_per_se, c.rb);
      EXPECT_EQ(g.max_gs_threads, c.gs);
      // For Vivur, RAM configuration 0x40 is column count 1, a 2 KB row, so 1 << 28 joins
      // 0x02011003 to make 0x12011003. The two Duva cases share one result because 0x80 and 0xC0
      // both end at 4 KB.
      EXPECT_EQ(g.gb_addr_config, c.gb);
      EXPECT_EQ(g.max_hw_contexts, 8u);
      EXPECT_EQ(g.mc_arb_ramcfg, c.ramcfg);
    }
  });
}
