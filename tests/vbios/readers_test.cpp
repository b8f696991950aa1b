// The data-table readers, classic and firmware-info, on a device record
// whose registers are a stub: every revision branch, absent tables and the
// edge cases the readers must meet.
#include "tests/vbios/atom_harness.h"

#include <map>
#include <memory>

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "include/kernel/slab.h"

using namespace sim::atom;

namespace {

// Feeds hand-laid data tables to the BIOS readers and checks what they store in the device record.
// A test passes tables by index to with(), Dev::open builds the image, attaches it with the
// register stub and runs the ATOM init, and then the test calls a reader and compares the fields
// with the values planted at byte offsets. This map is the register file shared by the whole file,
// and open() empties it, so registers a test presets must be written after open(). Tests that need
// them set before the init fill in the record by hand instead.
std::map<uint32_t, uint32_t> regs;   // by dword
// The driver passes byte addresses while the map is keyed by dword, hence the division. A register
// not written before reads as 0, because operator[] inserts it.
uint32_t rd(orv::zeduve_device*, uint32_t byte) { return regs[byte / 4]; }
void wr(orv::zeduve_device*, uint32_t byte, uint32_t v) { regs[byte / 4] = v; }

// A device record with the image, its registers behind the stub.
struct Dev {
  std::unique_ptr<orv::zeduve_device> d{new orv::zeduve_device()};
  // The record keeps a raw pointer into this string, so it is a member and lives as long as the
  // record is in use.
  std::string image;
  // Everything is filled in before the init call, which parses the image and reaches the registers
  // through these fields.
  orv::zeduve_device* open(const Image& img, uint32_t chip, bool apu = false) {
    image = img.build();
    regs.clear();
    d->asic_type = chip;
    d->flags = chip | (apu ? orv::ZEDUVE_IS_APU : 0);
    d->bios = reinterpret_cast<uint8_t*>(image.data());
    d->bios_size = uint32_t(image.size());
    // Selects between the two reader families: chips from ZEDA10 on use the firmware-info layouts,
    // earlier ones the classic layouts.
    d->is_atom_fw = chip >= orv::CHIP_ZEDA10;
    d->rmmio_size = 0;   // every register access goes to the stub
    d->pcie_rreg = rd;
    d->pcie_wreg = wr;
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a pointer.
    EXPECT_EQ(orv::zeduve_atomrom_init(d.get()), 0);
    return d.get();
  }
  // Also runs after a failed init or after a test's own fini call, so fini must cope with state
  // that is already gone. The image pointer is cleared because the bytes belong to a string or
  // vector of the test, not to the record.
  ~Dev() {
    orv::zeduve_atomrom_fini(d.get());
    d->bios = nullptr;
  }
};

// The key is the table's index in the master data table; indexes left out are absent tables.
Image with(std::map<int, std::vector<uint8_t>> data) {
  Image img;
  img.data_tables = std::move(data);
  return img;
}

// Counted in dwords like the map's keys, so S0 + n is scratch register n.
constexpr uint32_t S0 = orv::ZEDUVE_BIOS_SCRATCH_BASE;

}  // namespace

TEST(ClassicReaders, clock_info_and_its_dispclk_rules) {
  at::on_machine([] {
    struct Case {
      uint32_t dispclk, want;
    };
    // The cases sit on both sides of each limit: below 53900 the display clock becomes 60000, from
    // 53900 up to 60000 it becomes 62500, and above that it is kept.
    for (const Case c : {Case{53899, 60000}, Case{53900, 62500}, Case{60000, 62500}, Case{60001, 60001}}) {
      Dev dev;
      auto* a = dev.open(with({{4, DataTable(1, 4, 96).u32(8, 30000).u32(12, 40000).u32(40, c.dispclk)
                                        .u16(80, 0x18).u16(82, 2700).u16(84, 2800).u16(86, 3000).u16(48, 0)
                                        .u32(32, 120000).u32(56, 0).build()}}),
                         orv::CHIP_ZUVADIV);
      ASSERT_EQ(orv::zeduve_atomrom_get_clock_info(a), 0);
      EXPECT_EQ(a->clock.default_dispclk, c.want) << c.dispclk;
      EXPECT_EQ(a->clock.current_dispclk, c.want);
      EXPECT_EQ(a->clock.max_pixel_clock, 40000u) << "0 at offset 72";
      // The table gives 0 for the minimum, so this is the reader's default. The order matters: the
      // LCD minimum checked next is copied before the default is filled in.
      EXPECT_EQ(a->clock.ppll[0].pll_out_min, 64800u);
      EXPECT_EQ(a->clock.ppll[0].lcd_pll_out_min, 0u) << "falls back to the plain minimum before its default";
      EXPECT_EQ(a->clock.ppll[2].lcd_pll_out_max, 120000u);
      EXPECT_EQ(a->clock.ppll[1].reference_freq, 2700u);
      EXPECT_EQ(a->clock.mpll.reference_freq, 2800u);
      EXPECT_EQ(a->clock.spll.max_post_div, 1u);
      EXPECT_EQ(a->clock.dp_extclk, 3000u);
      EXPECT_EQ(a->mode_info.firmware_flags, 0x18u);
      EXPECT_EQ(a->pm.current_sclk, 30000u);
      EXPECT_EQ(a->pm.current_mclk, 40000u);
    }
    Dev none;
    auto* a = none.open(with({}), orv::CHIP_ZUVADIV);
    // Set by hand so that a copy of the defaults can be told apart from a field that was simply
    // left at zero.
    a->clock.default_sclk = 5;
    EXPECT_EQ(orv::zeduve_atomrom_get_clock_info(a), -22);
    EXPECT_EQ(a->pm.current_sclk, 5u) << "the current clocks follow the defaults even without the table";
    // Called early to see both pointers cleared; the destructor then calls it a second time.
    orv::zeduve_atomrom_fini(a);
    EXPECT_EQ(a->mode_info.atom_context, nullptr);
    EXPECT_EQ(a->mode_info.atom_card_info, nullptr);
    EXPECT_EQ(orv::zeduve_atom_asic_init(a), -22) << "no ATOM state, nothing to post with";
  });
}

TEST(ClassicReaders, init_sets_up_scratch_registers_and_the_scratch_buffer) {
  at::on_machine([] {
    struct Case {
      bool table;
      uint32_t start;
      uint16_t kb;
      uint64_t fw_start, fw_size;
      int scratch;
    };
    // With the top bit of the start word set, the entry is a firmware reservation in KB: 0x100
    // becomes 0x100 << 10 = 0x40000 and 8 becomes 8192, while the scratch buffer keeps its default
    // of 20480. Without that bit the size is the scratch buffer's, 64 KB = 65536, and a size of 0
    // falls back to the default.
    for (const Case c : {Case{false, 0, 0, 0, 0, 20480}, Case{true, 0x80000100, 8, 0x40000, 8192, 20480},
                         Case{true, 0x100, 64, 0, 0, 65536}, Case{true, 0x100, 0, 0, 0, 20480}}) {
      Dev dev;
      std::map<int, std::vector<uint8_t>> t;
      if (c.table) t[11] = DataTable(1, 1, 12).u32(4, c.start).u16(8, c.kb).build();
      regs[S0 + 2] = 0xFFFFFFFF;
      Image img = with(t);
      dev.image = img.build();
      // The record is set up without open(), which would empty the registers just before the init
      // that has to change them.
      auto* a = dev.d.get();
      a->asic_type = orv::CHIP_ZUVADIV;
      a->bios = reinterpret_cast<uint8_t*>(dev.image.data());
      a->bios_size = uint32_t(dev.image.size());
      a->pcie_rreg = rd;
      a->pcie_wreg = wr;
      // Register 2 starts with all its bits set and register 6 with none, so the bits the init
      // clears and the one it sets both show.
      regs[S0 + 2] = 0xFFFFFFFF;
      regs[S0 + 6] = 0;
      ASSERT_EQ(orv::zeduve_atomrom_init(a), 0);
      EXPECT_EQ(a->bios_scratch_reg_offset, S0);
      EXPECT_EQ(regs[S0 + 2], 0xFFFFFFFFu & ~(1u << 16 | 1u << 29));
      EXPECT_EQ(regs[S0 + 6], 1u << 29);
      EXPECT_EQ(a->fw_vram_usage_start_offset, c.fw_start);
      EXPECT_EQ(a->fw_vram_usage_size, c.fw_size);
      // The memory manager reserves what the video BIOS asks for.
      EXPECT_EQ(a->mman.fw_vram_usage_start_offset, c.fw_start);
      EXPECT_EQ(a->mman.fw_vram_usage_size, c.fw_size);
      EXPECT_EQ(a->mode_info.atom_context->scratch_size_bytes, c.scratch);
      // Bit 0x200 of scratch 7 is the mark of a finished ASIC init; while it is clear, the board
      // still needs one.
      regs[S0 + 7] = 0;
      EXPECT_TRUE(orv::zeduve_atomrom_scratch_need_asic_init(a));
      regs[S0 + 7] = 0x200;
      EXPECT_FALSE(orv::zeduve_atomrom_scratch_need_asic_init(a));
      // The hung state is set through one function and cleared through the other, which shows that
      // both work on bit 29 of scratch 3.
      orv::zeduve_atomrom_scratch_regs_engine_hung(a, true);
      EXPECT_EQ(regs[S0 + 3], 1u << 29);
      orv::zeduve_atomrom_scratch_set_engine_hung(a, false);
      EXPECT_EQ(regs[S0 + 3], 0u);
      orv::zeduve_atomrom_scratch_regs_lock(a, true);
      // The lock uses two bits that trade places: 0x100 is set and 0x10 cleared while locked, and
      // the other way round after the release.
      EXPECT_EQ(regs[S0 + 6] & 0x110, 0x100u);
      orv::zeduve_atomrom_scratch_regs_lock(a, false);
      EXPECT_EQ(regs[S0 + 6] & 0x110, 0x10u);
    }
  });
}

TEST(ClassicReaders, gfx_vram_width_voltages_and_virtualization) {
  at::on_machine([] {
    Dev dev;
    auto* a = dev.open(with({{14, DataTable(1, 1, 12).bytes(6, {2, 8, 9, 1, 4, 16}).build()},
                             {30, DataTable(1, 8, 100).u8(91, 2).build()},
                             {4, DataTable(2, 1, 96).u16(46, 1100).u16(78, 950).u16(92, 1500).build()},
                             {16, DataTable(1, 1, 8).build()}}),
                       orv::CHIP_ZUVADIV);
    ASSERT_EQ(orv::zeduve_atomrom_get_gfx_info(a), 0);
    EXPECT_EQ(a->gfx.config.max_shader_engines, 2u);
    EXPECT_EQ(a->gfx.config.max_tile_pipes, 8u);
    EXPECT_EQ(a->gfx.config.max_cu_per_sh, 9u);
    EXPECT_EQ(a->gfx.config.max_texture_channel_caches, 16u);
    // Two channels, from offset 91 of table 30, at 64 bits each.
    EXPECT_EQ(orv::zeduve_atomrom_get_vram_width(a), 128u);
    uint16_t vddc, vddci, mvdd;
    orv::zeduve_atomrom_get_default_voltages(a, &vddc, &vddci, &mvdd);
    EXPECT_EQ(vddc, 1100);
    EXPECT_EQ(vddci, 0) << "only from revision 2.2";
    EXPECT_EQ(mvdd, 0);
    EXPECT_TRUE(orv::zeduve_atomrom_has_gpu_virtualization_table(a));
    uint8_t* p = nullptr;
    uint16_t size;
    uint8_t frev, crev;
    EXPECT_EQ(orv::zeduve_atomrom_get_data_table(a, 14, &size, &frev, &crev, &p), 0);
    // The returned pointer is to the table's start, header included, so offset 6 finds the first
    // byte planted at 6 above.
    EXPECT_EQ(p[6], 2);
    EXPECT_EQ(orv::zeduve_atomrom_get_data_table(a, 15, &size, &frev, &crev, &p), -22);

    Dev other;
    // The same values under other revisions: content revision 7 hides the channel count, while 2.2
    // brings out the two voltages that 2.1 left at 0.
    auto* b = other.open(with({{30, DataTable(1, 7, 100).u8(91, 2).build()},
                               {4, DataTable(2, 2, 96).u16(46, 1100).u16(78, 950).u16(92, 1500).build()}}),
                         orv::CHIP_ZUVADIV);
    EXPECT_EQ(orv::zeduve_atomrom_get_vram_width(b), 0u);
    EXPECT_EQ(orv::zeduve_atomrom_get_gfx_info(b), -22);
    orv::zeduve_atomrom_get_default_voltages(b, &vddc, &vddci, &mvdd);
    EXPECT_EQ(vddci, 950);
    EXPECT_EQ(mvdd, 1500);
    EXPECT_FALSE(orv::zeduve_atomrom_has_gpu_virtualization_table(b));
  });
}

TEST(FirmwareInfo, capability_word_and_scratch_place) {
  at::on_machine([] {
    struct Case {
      uint8_t frev, crev;
      uint32_t want;
    };
    // The capability word counts from revision 3.1, compared as a pair: 4.0 has it in spite of its
    // lower content revision, and 2.9 does not in spite of its higher one.
    for (const Case c : {Case{3, 1, 0x20202}, Case{3, 0, 0}, Case{4, 0, 0x20202}, Case{2, 9, 0}}) {
      Dev dev;
      auto* a = dev.open(with({{4, DataTable(c.frev, c.crev, 92).u32(16, 0x20202).u32(24, 0x1234).build()}}),
                         orv::CHIP_ZIZA10);
      EXPECT_EQ(a->mode_info.firmware_flags, c.want);
      // Unlike the capability word, the scratch base is taken from the table under each of the
      // four revisions.
      EXPECT_EQ(a->bios_scratch_reg_offset, 0x1234u);
      const bool on = c.want != 0;
      EXPECT_EQ(orv::zeduve_revudededevo_gpu_virtualization_supported(a), on);
      EXPECT_EQ(orv::zeduve_revudededevo_sram_ecc_supported(a), on);
      EXPECT_EQ(orv::zeduve_revudededevo_dynamic_boot_config_supported(a), on);
      // 0x20202 sets bits 1, 9 and 17, which satisfy the three checks above but not this one.
      EXPECT_FALSE(orv::zeduve_revudededevo_mem_training_2stage_supported(a));
    }
  });
}

TEST(FirmwareInfo, scratch_buffer_and_firmware_reservation) {
  at::on_machine([] {
    struct Case {
      uint32_t start;
      uint16_t fw_kb, drv_kb;
      uint64_t fw_start, fw_size;
      int scratch;
    };
    // Here the driver's scratch size has a field of its own at offset 10. In the first case 0x10
    // << 10 = 0x4000 and 64 KB are reserved. In the second the top bit is missing, so the 64 KB
    // are ignored while the driver's 32 KB still give 32768.
    for (const Case c : {Case{0x80000010, 64, 0, 0x4000, 65536, 20480}, Case{0x10, 64, 32, 0, 0, 32768},
                         Case{0x10, 0, 0, 0, 0, 20480}}) {
      Dev dev;
      auto* a = dev.open(with({{11, DataTable(2, 1, 16).u32(4, c.start).u16(8, c.fw_kb).u16(10, c.drv_kb).build()}}),
                         orv::CHIP_ZIZA10);
      EXPECT_EQ(a->fw_vram_usage_start_offset, c.fw_start);
      EXPECT_EQ(a->fw_vram_usage_size, c.fw_size);
      // The memory manager reserves what the video BIOS asks for.
      EXPECT_EQ(a->mman.fw_vram_usage_start_offset, c.fw_start);
      EXPECT_EQ(a->mman.fw_vram_usage_size, c.fw_size);
      EXPECT_EQ(a->mode_info.atom_context->scratch_size_bytes, c.scratch);
    }
  });
}

TEST(FirmwareInfo, vram_info_by_revision) {
  at::on_machine([] {
    struct Case {
      bool apu;
      uint8_t frev, crev;
      std::vector<std::pair<uint32_t, uint8_t>> bytes;
      uint32_t module;   // BIOS scratch 4 bits 16-23 (discrete)
      // An expected -1 means the reader must leave that output alone, since the outputs are set to
      // -1 before the call.
      int ret, width, type, vendor;
    };
    // Discrete modules from offset 24; revision 3 modules are 32 bytes
    // (size at +20, type +23, width +24 shifted by +25, vendor +28).
    auto module3 = [](uint32_t at, uint8_t type, uint8_t w, uint8_t sh, uint8_t vendor) {
      return std::vector<std::pair<uint32_t, uint8_t>>{{at + 20, 32}, {at + 23, type}, {at + 24, w}, {at + 25, sh},
                                                       {at + 28, uint8_t(0xF0 | vendor)}};
    };
    std::vector<std::pair<uint32_t, uint8_t>> three;
    // The widths come from shifts: 64 << 2 = 256, 32 << 1 = 64 and 128 << 3 = 1024.
    for (auto v : {module3(24, 80, 64, 2, 1), module3(56, 112, 32, 1, 2), module3(88, 96, 128, 3, 3)})
      three.insert(three.end(), v.begin(), v.end());
    // The module count. The module number is taken modulo this count, so 3 of 3 leads back to the
    // module at offset 24.
    three.push_back({20, 3});
    // In this revision the module's size is at +10, so a reader using the revision 3 offsets would
    // miss it. The width is 16 << 2 = 64, and the low half of 0x35 gives vendor 5.
    std::vector<std::pair<uint32_t, uint8_t>> rev5 = {{20, 2}, {24 + 10, 40}, {24 + 13, 112}, {24 + 14, 16},
                                                      {24 + 15, 2}, {24 + 26, 0x35}};
    // On an APU the byte behind the memory type scales the width by revision: 2 gives 64 bits in
    // 2.3 but 128 in 1.11, and 0 still gives 64. Revisions that are not handled, 2.4 there and 2.7
    // on a discrete board, answer -22.
    const Case cases[] = {
        {true, 2, 3, {{26, 35}, {27, 2}}, 0, 0, 64, 10, -1},
        {true, 2, 3, {{26, 34}, {27, 0}}, 0, 0, 64, 10, -1},
        {true, 2, 1, {{26, 24}, {27, 0}}, 0, 0, 64, 7, -1},
        {true, 1, 11, {{42, 19}, {43, 2}}, 0, 0, 128, 2, -1},
        {true, 1, 12, {{42, 36}, {43, 1}}, 0, 0, 64, 0, -1},
        {true, 2, 4, {}, 0, -22, -1, -1, -1},
        {false, 2, 3, three, 3, 0, 256, 5, 1},   // module 3 of 3: the first
        {false, 2, 3, three, 1, 0, 64, 9, 2},
        {false, 2, 3, three, 2, 0, 1024, 6, 3},
        {false, 2, 5, rev5, 0, 0, 64, 9, 5},
        {false, 2, 7, three, 0, -22, -1, -1, -1},
    };
    for (const Case& c : cases) {
      DataTable t(c.frev, c.crev, 160);
      for (auto [off, v] : c.bytes) t.u8(off, v);
      Dev dev;
      // The memory table is 30 on an APU and 28 on a discrete board. Table 4 is there to set the
      // scratch base to S0; without it the reader would not look for the module number where the
      // test puts it.
      auto* a = dev.open(with({{c.apu ? 30 : 28, t.build()}, {4, DataTable(3, 1, 92).u32(24, S0).build()}}),
                         orv::CHIP_ZIZA10, c.apu);
      // Written after open(), which empties the map.
      regs[S0 + 4] = c.module << 16;
      int width = -1, type = -1, vendor = -1;
      EXPECT_EQ(orv::zeduve_revudededevo_get_vram_info(a, &width, &type, &vendor), c.ret);
      EXPECT_EQ(width, c.width) << int(c.crev) << " module " << c.module;
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(vendor, c.vendor);
    }
    Dev none;
    auto* a = none.open(with({}), orv::CHIP_ZIZA10);
    int w = 7;
    // A missing table is not an error here: the answer is 0 and the width stays as it was. Null
    // outputs are allowed.
    EXPECT_EQ(orv::zeduve_revudededevo_get_vram_info(a, &w, nullptr, nullptr), 0);
    EXPECT_EQ(w, 7);
  });
}

TEST(FirmwareInfo, ecc_ras_address_and_reserved_size) {
  at::on_machine([] {
    struct Case {
      uint8_t crev;
      bool ras;
      int reserved;
    };
    // The two fields have separate revision rules: 3.4 carries both, 3.5 only the address, and 3.3
    // neither. The reserved size is stored in KB, so 0x100 becomes 262144 bytes.
    for (const Case c : {Case{3, false, 0}, Case{4, true, 0x100 << 10}, Case{5, true, 0}}) {
      Dev dev;
      // Both values are planted whatever the revision, so only the revision check can hide them.
      auto* a = dev.open(with({{4, DataTable(3, c.crev, 92).u8(51, 0xA8).u32(84, 0x100).build()}}), orv::CHIP_ZIZA10);
      uint8_t addr = 0;
      EXPECT_EQ(orv::zeduve_revudededevo_ras_rom_addr(a, &addr), c.ras);
      EXPECT_EQ(addr, c.ras ? 0xA8 : 0);
      EXPECT_EQ(orv::zeduve_revudededevo_get_fw_reserved_fb_size(a), c.reserved);
    }
    Dev two;
    auto* b = two.open(with({{4, DataTable(2, 4, 92).build()}}), orv::CHIP_ZIZA10);
    // A table of an unsuitable revision is an error, whereas no table at all, checked below, means
    // that nothing is reserved.
    EXPECT_EQ(orv::zeduve_revudededevo_get_fw_reserved_fb_size(b), -22);
    Dev none;
    EXPECT_EQ(orv::zeduve_revudededevo_get_fw_reserved_fb_size(none.open(with({}), orv::CHIP_ZIZA10)), 0);

    struct Ecc {
      uint8_t frev, crev, b27;
      uint32_t w52;
      bool want;
    };
    // Revision 3.1 and 3.2 are judged by the byte at 27, where 2 means yes and 1 no, and 3.3 by
    // bit 0x10000 of the word at 52. With 3.4 or major revision 2 the answer is no, even with a 2
    // at offset 27.
    for (const Ecc e : {Ecc{3, 1, 2, 0, true}, Ecc{3, 2, 1, 0, false}, Ecc{3, 3, 0, 0x10000, true},
                        Ecc{3, 3, 0, 0, false}, Ecc{3, 4, 2, 0, false}, Ecc{2, 1, 2, 0, false}}) {
      Dev dev;
      auto* a = dev.open(with({{24, DataTable(e.frev, e.crev, 60).u8(27, e.b27).u32(52, e.w52).build()}}), orv::CHIP_ZIZA10);
      EXPECT_EQ(orv::zeduve_revudededevo_mem_ecc_supported(a), e.want) << int(e.crev);
    }
  });
}

TEST(FirmwareInfo, clock_info_and_gfx_info) {
  at::on_machine([] {
    Dev none;
    EXPECT_EQ(orv::zeduve_revudededevo_get_clock_info(none.open(with({}), orv::CHIP_ZIZA10)), -22);

    Dev full;
    // The two reference clocks come from different tables: 8 gives the engine's 2700, which table
    // 14 then overrides, and 24 gives the memory's 10000.
    auto* a = full.open(with({{4, DataTable(3, 4, 92).u32(8, 150000).u32(12, 87500).build()},
                              {8, DataTable(3, 1, 40).u32(16, 2700).build()},
                              {24, DataTable(3, 1, 60).u32(28, 10000).build()},
                              {14, DataTable(2, 2, 64).u32(40, 2500).build()}}),
                        orv::CHIP_ZIZA10);
    ASSERT_EQ(orv::zeduve_revudededevo_get_clock_info(a), 0);
    EXPECT_EQ(a->clock.default_sclk, 150000u);
    EXPECT_EQ(a->pm.current_mclk, 87500u);
    EXPECT_EQ(a->clock.spll.reference_freq, 2500u) << "revision 2.2 of table 14 replaces it";
    EXPECT_EQ(a->clock.spll.max_ref_div, 255u);
    EXPECT_EQ(a->clock.mpll.reference_freq, 10000u);

    Dev older;   // a chip before ZIZA10 ignores table 14
    auto* b = older.open(with({{8, DataTable(3, 1, 40).u32(16, 2700).build()},
                               {14, DataTable(2, 2, 64).u32(40, 2500).build()}}),
                         orv::CHIP_DERARERIZ);
    // Table 4 is missing here and the call still succeeds, so finding one of the tables is enough;
    // the -22 above needs all of them absent.
    ASSERT_EQ(orv::zeduve_revudededevo_get_clock_info(b), 0);
    EXPECT_EQ(b->clock.spll.reference_freq, 2700u);

    // Revision 5 lies between two accepted ones and is refused, so the content revision must be
    // matched exactly and not by range.
    for (uint8_t crev : {4, 7, 5}) {
      Dev g;
      auto* c = g.open(with({{14, DataTable(2, crev, 64).bytes(6, {4, 0, 10, 2, 4, 16}).u16(48, 256).u8(60, 32)
                                      .u8(61, 32).u16(50, 1792).u8(62, 1).u16(54, 64).u16(56, 10).u8(63, 32)
                                      .u16(58, 64).build()}}),
                       orv::CHIP_ZIZA10);
      const int r = orv::zeduve_revudededevo_get_gfx_info(c);
      if (crev == 5) {
        EXPECT_EQ(r, -22);
        continue;
      }
      ASSERT_EQ(r, 0);
      const orv::zeduve_gfx_config& k = c->gfx.config;
      EXPECT_EQ(k.max_shader_engines, 4u);
      EXPECT_EQ(k.max_cu_per_sh, 10u);
      EXPECT_EQ(k.max_sh_per_se, 2u);
      EXPECT_EQ(k.max_gprs, 256u);
      EXPECT_EQ(k.gs_prim_buffer_depth, 1792u);
      EXPECT_EQ(k.double_offchip_lds_buf, 1u);
      const orv::zeduve_cu_info& cu = c->gfx.cu_info;
      EXPECT_EQ(cu.wave_front_size, 64u);
      EXPECT_EQ(cu.max_waves_per_simd, 10u);
      EXPECT_EQ(cu.lds_size, 64u);
    }
  });
}

TEST(ClassicReaders, fields_past_the_image_end_read_zero) {
  // A 24-byte firmware-info table as the image's last bytes, in a buffer of
  // exactly the image's size: the clock reader's fields behind it (the
  // first one right at the image's end) read 0 and take their defaults.
  at::on_machine([] {
    std::string s = with({{4, DataTable(1, 4, 24).u32(8, 30000).u32(12, 40000).build()}}).build();
    // Follows the image's own offsets to table 4: the ROM header from 0x48, the master data table
    // from header + 0x20, then the entry behind a 4-byte header at two bytes per index. The casts
    // to uint8_t keep a negative char from spreading its sign into the high byte.
    const uint16_t rom = uint16_t(uint8_t(s[0x48]) | uint8_t(s[0x49]) << 8);
    const uint16_t master = uint16_t(uint8_t(s[rom + 0x20]) | uint8_t(s[rom + 0x21]) << 8);
    const uint16_t t = uint16_t(uint8_t(s[master + 4 + 2 * 4]) | uint8_t(s[master + 5 + 2 * 4]) << 8);
    // Ends the image with the table's 24th byte. The vector is declared before dev, so it is still
    // there when dev's destructor runs.
    std::vector<uint8_t> img(s.begin(), s.begin() + t + 24);
    Dev dev;
    auto* a = dev.d.get();
    regs.clear();
    a->asic_type = orv::CHIP_ZUVADIV;
    a->flags = orv::CHIP_ZUVADIV;
    a->bios = img.data();
    a->bios_size = uint32_t(img.size());
    a->rmmio_size = 0;
    a->pcie_rreg = rd;
    a->pcie_wreg = wr;
    ASSERT_EQ(orv::zeduve_atomrom_init(a), 0);
    ASSERT_EQ(orv::zeduve_atomrom_get_clock_info(a), 0);
    EXPECT_EQ(a->clock.default_sclk, 30000u);
    EXPECT_EQ(a->clock.default_mclk, 40000u);
    EXPECT_EQ(a->clock.spll.pll_out_max, 0u) << "32 bits at 24, the image's end";
    EXPECT_EQ(a->clock.ppll[0].reference_freq, 0u);
    // A field read as 0 is treated like a stored 0: the pixel clock gets its default of 40000, and
    // the display clock, being below 53900, becomes 60000.
    EXPECT_EQ(a->clock.max_pixel_clock, 40000u);
    EXPECT_EQ(a->clock.default_dispclk, 60000u);
    // Started at 1 so that a reader that returns without writing would be noticed.
    uint16_t vddc = 1, vddci = 1, mvdd = 1;
    orv::zeduve_atomrom_get_default_voltages(a, &vddc, &vddci, &mvdd);
    EXPECT_EQ(vddc, 0u);
  });
}

TEST(ClassicReaders, vram_width_by_integrated_info_revision) {
  // Only content revisions 8 and 9 carry the channel count at offset 91.
  struct Case {
    int crev;   // -1: no table
    uint32_t want;
  };
  at::on_machine([] {
    // 7 and 10 are the neighbours just outside the accepted range; inside it, 3 channels at 64
    // bits give 192.
    for (const Case c : {Case{7, 0}, Case{8, 192}, Case{9, 192}, Case{10, 0}, Case{-1, 0}}) {
      std::map<int, std::vector<uint8_t>> t;
      if (c.crev >= 0) t[30] = DataTable(1, uint8_t(c.crev), 100).u8(91, 3).build();
      Dev dev;
      auto* a = dev.open(with(t), orv::CHIP_ZUVADIV);
      EXPECT_EQ(orv::zeduve_atomrom_get_vram_width(a), c.want) << c.crev;
    }
  });
}

TEST(ClassicReaders, init_without_memory_for_the_callbacks_fails) {
  // Every OS allocation fails and the heap's blocks of the callback
  // record's size are used up: init answers -12 and keeps no ATOM state.
  at::on_machine([] {
    // Declared before dev so that it outlives the record pointing into it.
    std::string image = with({}).build();
    Dev dev;
    auto* a = dev.d.get();
    a->asic_type = orv::CHIP_ZUVADIV;
    a->bios = reinterpret_cast<uint8_t*>(image.data());
    a->bios_size = uint32_t(image.size());
    a->pcie_rreg = rd;
    a->pcie_wreg = wr;
    sim::Machine& m = *sim::Machine::current();
    m.faults().fail_alloc_at = 0;
    // A count of 2^40 starting at allocation 0 stands for every allocation until the fault is
    // switched off.
    m.faults().fail_alloc_count = int64_t(1) << 40;
    // Failing the OS allocations is not enough, because the heap can still hand out blocks it
    // already has. The loop takes blocks of the same size until kmalloc returns null, so the
    // init's own request must fail.
    std::vector<void*> held;
    while (void* p = orv::kmalloc(sizeof(orv::card_info), orv::GFP_KERNEL)) held.push_back(p);
    EXPECT_EQ(orv::zeduve_atomrom_init(a), -12);
    // The fault is lifted and the blocks are given back before the checks, so the destructor and
    // later tests find a working heap.
    m.faults().fail_alloc_at = -1;
    for (void* p : held) orv::kfree(p);
    EXPECT_EQ(a->mode_info.atom_context, nullptr);
    EXPECT_EQ(a->mode_info.atom_card_info, nullptr);
  });
}
