// SMUIO and ATHUB helpers per generation against the model's registers.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "tests/zeduve/zeduve_fixture.h"

using zt::Board;

namespace {

constexpr uint32_t kSmuio = 0x16800;   // SMUIO segment 0 of the per-chip register-base tables
constexpr uint32_t kAthub = 0x0C00;    // an ATHUB base placed in the aperture for the test
constexpr uint32_t kSmuioSegments[] = {kSmuio};
constexpr uint32_t kAthubSegments[] = {kAthub};

struct SmuioCase {
  uint32_t chip;
  const orv::zeduve_smuio_funcs* funcs;
  uint32_t index, data, cntl;
  bool needs_flag_to_touch;   // the table leaves the register alone without the ROM gating flag
};

TEST(Smuio, tables_per_generation) {
  Board b;
  b.run([&] {
    orv::zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    adev->reg_offset[orv::SMUIO_HWIP][0] = kSmuioSegments;
    const SmuioCase cases[] = {
        {orv::CHIP_ZEDA10, &orv::smuio_zeda_funcs, 40, 41, 39, false},
        {orv::CHIP_VAZEZI, &orv::smuio_zeda_funcs, 40, 41, 39, false},
        {orv::CHIP_ZEDA20, &orv::smuio_z20_funcs, 228, 229, 227, true},
        {orv::CHIP_ZIZA12, &orv::smuio_z20_funcs, 228, 229, 227, true},
        {orv::CHIP_ROROZE_ZARUZOR, &orv::smuio_z2x_funcs, 229, 230, 228, false},
        {orv::CHIP_VEZUDO_DURO, &orv::smuio_z2x_funcs, 229, 230, 228, false},
        {orv::CHIP_DERARERIZ, &orv::smuio_deraz_funcs, 229, 230, 228, false},
    };
    const uint32_t saved_flags = adev->flags, saved_cg = adev->cg_flags;
    for (const SmuioCase& c : cases) {
      SCOPED_TRACE(c.chip);
      const orv::zeduve_smuio_funcs* f = orv::zeduve_smuio_funcs_for(c.chip);
      ASSERT_EQ(f, c.funcs);
      EXPECT_EQ(f->get_rom_index_offset(adev), kSmuio + c.index);
      EXPECT_EQ(f->get_rom_data_offset(adev), kSmuio + c.data);
      EXPECT_EQ(f->get_die_id != nullptr, c.chip == orv::CHIP_DERARERIZ);
      const uint32_t cntl = (kSmuio + c.cntl) * 4;
      auto& regs = b.gpu->regs();
      // Gating with support: bits 30 and 31 cleared; the state reports it.
      adev->flags = saved_flags & ~orv::ZEDUVE_IS_APU;
      adev->cg_flags = orv::ZEDUVE_CG_SUPPORT_ROM_MGCG;
      regs.mmio_write(cntl, 4, 0xC0000001u);
      f->update_rom_clock_gating(adev, true);
      EXPECT_EQ(regs.mmio_read(cntl, 4), 0x00000001u);
      uint32_t flags = 0;
      f->get_clock_gating_state(adev, &flags);
      EXPECT_EQ(flags, orv::ZEDUVE_CG_SUPPORT_ROM_MGCG);
      f->update_rom_clock_gating(adev, false);
      EXPECT_EQ(regs.mmio_read(cntl, 4), 0xC0000001u);
      // Gating asked without support.
      adev->cg_flags = 0;
      regs.mmio_write(cntl, 4, 0x1u);
      f->update_rom_clock_gating(adev, true);
      EXPECT_EQ(regs.mmio_read(cntl, 4), c.needs_flag_to_touch ? 0x1u : 0xC0000001u);
      // APU: no register is touched.
      adev->flags = saved_flags | orv::ZEDUVE_IS_APU;
      adev->cg_flags = orv::ZEDUVE_CG_SUPPORT_ROM_MGCG;
      regs.mmio_write(cntl, 4, 0x1u);
      const uint64_t before = b.gpu->register_accesses();
      f->update_rom_clock_gating(adev, false);
      flags = 0;
      f->get_clock_gating_state(adev, &flags);
      EXPECT_EQ(b.gpu->register_accesses(), before);
      EXPECT_EQ(flags, 0u);
    }
    EXPECT_EQ(orv::zeduve_smuio_funcs_for(orv::CHIP_ZOROV), nullptr);
    // The multi-chip identity register.
    b.gpu->regs().mmio_write((kSmuio + 36) * 4, 4, 0x4A1u);
    EXPECT_EQ(orv::smuio_deraz_funcs.get_die_id(adev), 1u);
    EXPECT_EQ(orv::smuio_deraz_funcs.get_socket_id(adev), 0xAu);
    EXPECT_TRUE(orv::smuio_deraz_funcs.is_host_gpu_xgmi_supported(adev));
    adev->flags = saved_flags;
    adev->cg_flags = saved_cg;
  });
}

struct AthubCase {
  const char* name;
  int (*update)(orv::zeduve_device*, orv::dov_clockgating_state);
  void (*get)(orv::zeduve_device*, uint32_t*);
  uint32_t chip, reg, cg_bit, ls_bit;
  bool acts;
};

TEST(Athub, clock_gating_per_generation) {
  Board b;
  b.run([&] {
    orv::zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    adev->reg_offset[orv::ATHUB_HWIP][0] = kAthubSegments;
    const AthubCase cases[] = {
        {"zeda10", orv::athub_update_clockgating_zeda, orv::athub_get_clockgating_zeda, orv::CHIP_ZEDA10, 10, 18, 19, true},
        {"vazezi", orv::athub_update_clockgating_zeda, orv::athub_get_clockgating_zeda, orv::CHIP_VAZEZI, 10, 18, 19, true},
        {"zeda_derareriz", orv::athub_update_clockgating_zeda, orv::athub_get_clockgating_zeda, orv::CHIP_DERARERIZ, 10, 18, 19, false},
        {"ziza10", orv::athub_update_clockgating_ziza1x, orv::athub_get_clockgating_ziza1x, orv::CHIP_ZIZA10, 10, 18, 19, true},
        {"ziza1x_vudazi", orv::athub_update_clockgating_ziza1x, orv::athub_get_clockgating_ziza1x, orv::CHIP_VUDAZI_ROZEV, 10, 18, 19, false},
        {"roroze", orv::athub_update_clockgating_ziza2x, orv::athub_get_clockgating_ziza2x, orv::CHIP_ROROZE_ZARUZOR, 9, 6, 7, true},
        {"doriv", orv::athub_update_clockgating_ziza2x, orv::athub_get_clockgating_ziza2x, orv::CHIP_DORIV_UROV, 9, 6, 7, true},
        {"verozud", orv::athub_update_clockgating_ziza2x, orv::athub_get_clockgating_ziza2x, orv::CHIP_VEROZUD, 9, 6, 7, false},
        {"vezudo", orv::athub_update_clockgating_ziza2x, orv::athub_get_clockgating_ziza2x, orv::CHIP_VEZUDO_DURO, 9, 6, 7, false},
    };
    const uint32_t saved_chip = adev->asic_type, saved_cg = adev->cg_flags;
    auto& regs = b.gpu->regs();
    for (const AthubCase& c : cases) {
      SCOPED_TRACE(c.name);
      adev->asic_type = c.chip;
      const uint32_t off = (kAthub + c.reg) * 4;
      const uint32_t both = 1u << c.cg_bit | 1u << c.ls_bit;
      adev->cg_flags = orv::ZEDUVE_CG_SUPPORT_MC_MGCG | orv::ZEDUVE_CG_SUPPORT_MC_LS | orv::ZEDUVE_CG_SUPPORT_HDP_LS;
      regs.mmio_write(off, 4, 0x1u);
      EXPECT_EQ(c.update(adev, orv::DOV_CG_STATE_GATE), 0);
      EXPECT_EQ(regs.mmio_read(off, 4), c.acts ? (0x1u | both) : 0x1u);
      uint32_t flags = 0;
      regs.mmio_write(off, 4, both);
      c.get(adev, &flags);
      EXPECT_EQ(flags, orv::ZEDUVE_CG_SUPPORT_ATHUB_MGCG | orv::ZEDUVE_CG_SUPPORT_ATHUB_LS);
      EXPECT_EQ(c.update(adev, orv::DOV_CG_STATE_UNGATE), 0);
      EXPECT_EQ(regs.mmio_read(off, 4), c.acts ? 0u : both);
      // Gating without the medium-grain flag: Ziza 1x leaves the bit set,
      // the other versions clear it.
      adev->cg_flags = 0;
      regs.mmio_write(off, 4, both);
      EXPECT_EQ(c.update(adev, orv::DOV_CG_STATE_GATE), 0);
      const bool keeps = c.update == orv::athub_update_clockgating_ziza1x || !c.acts;
      EXPECT_EQ(regs.mmio_read(off, 4), keeps ? both : 0u);
    }
    // A virtual function: no register access, 0.
    adev->asic_type = orv::CHIP_ZEDA10;
    adev->virt.caps |= orv::ZEDUVE_SRIOV_CAPS_IS_VF;
    const uint64_t before = b.gpu->register_accesses();
    EXPECT_EQ(orv::athub_update_clockgating_zeda(adev, orv::DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(orv::athub_update_clockgating_ziza1x(adev, orv::DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(orv::athub_update_clockgating_ziza2x(adev, orv::DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(b.gpu->register_accesses(), before);
    uint32_t flags = 0xFFFF;
    regs.mmio_write((kAthub + 10) * 4, 4, 0);
    orv::athub_get_clockgating_zeda(adev, &flags);
    EXPECT_EQ(flags, 0u);   // cleared first on a virtual function
    adev->virt.caps &= ~orv::ZEDUVE_SRIOV_CAPS_IS_VF;
    adev->asic_type = saved_chip;
    adev->cg_flags = saved_cg;
  });
}


// The ROM read of the SoC operations as the SOC15 and NV families do it,
// over the SMUIO offsets: index 0, then one data read per dword.  It stores
// only the bytes asked for, so a length that is not a multiple of 4 does not
// write past the buffer.
bool read_rom(orv::zeduve_device* adev, uint8_t* buf, uint32_t len) {
  if (!buf || !len || (adev->flags & orv::ZEDUVE_IS_APU)) return false;
  const uint32_t index = adev->smuio_funcs->get_rom_index_offset(adev);
  const uint32_t data = adev->smuio_funcs->get_rom_data_offset(adev);
  WREG32(index, 0);
  for (uint32_t i = 0; i < (len + 3) / 4; ++i) {
    const uint32_t v = RREG32(data);
    memcpy(buf + 4 * i, &v, len - 4 * i < 4 ? len - 4 * i : 4);
  }
  return true;
}

struct RomChip {
  const char* name;
  uint16_t device;
  uint32_t index, data;   // dword offsets from SMUIO segment 0
};
void PrintTo(const RomChip& c, std::ostream* os) { *os << c.name; }
class SmuioRom : public ::testing::TestWithParam<RomChip> {};

TEST_P(SmuioRom, reads_the_board_rom_through_the_index_data_pair) {
  zt::BoardConfig bc;
  bc.device = GetParam().device;
  Board b(bc);
  b.run([&] {
    orv::zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_NE(adev->smuio_funcs, nullptr);
    // SMUIO's row of the chip's register-base table, as the model lays it out.
    const std::vector<uint32_t>* segs = nullptr;
    for (const sim::RegBaseRow& r : b.gpu->profile().reg_base)
      if (r.ip == orv::SMUIO_HWIP) segs = &r.segments;
    ASSERT_NE(segs, nullptr);
    adev->reg_offset[orv::SMUIO_HWIP][0] = segs->data();
    EXPECT_EQ(adev->smuio_funcs->get_rom_index_offset(adev), kSmuio + GetParam().index);
    EXPECT_EQ(adev->smuio_funcs->get_rom_data_offset(adev), kSmuio + GetParam().data);

    const std::string& rom = b.gpu->vbios();
    ASSERT_EQ(rom.size(), 16384u);
    // The whole image, twice: each read starts again at address 0.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<uint8_t> got(rom.size(), 0);
      ASSERT_TRUE(read_rom(adev, got.data(), uint32_t(got.size())));
      EXPECT_EQ(std::string(got.begin(), got.end()), rom);
    }
    // Five bytes take two data reads and fill exactly five bytes.
    uint8_t five[8];
    memset(five, 0xEE, sizeof five);
    ASSERT_TRUE(read_rom(adev, five, 5));
    EXPECT_EQ(b.gpu->rom_index(), 8u);
    EXPECT_EQ(std::string(five, five + 5), rom.substr(0, 5));
    EXPECT_EQ(five[5], 0xEE);
    // Past the ROM's size the window reads erased flash.
    std::vector<uint8_t> over(rom.size() + 10, 0);
    ASSERT_TRUE(read_rom(adev, over.data(), uint32_t(over.size())));
    EXPECT_EQ(std::string(over.begin(), over.begin() + long(rom.size())), rom);
    EXPECT_EQ(std::vector<uint8_t>(over.begin() + long(rom.size()), over.end()), std::vector<uint8_t>(10, 0xFF));
    // Nothing to read into, nothing to read, or an APU: false, no access.
    const uint64_t before = b.gpu->register_accesses();
    EXPECT_FALSE(read_rom(adev, nullptr, 4));
    EXPECT_FALSE(read_rom(adev, five, 0));
    const uint32_t flags = adev->flags;
    adev->flags |= orv::ZEDUVE_IS_APU;
    EXPECT_FALSE(read_rom(adev, five, 4));
    adev->flags = flags;
    EXPECT_EQ(b.gpu->register_accesses(), before);
    adev->reg_offset[orv::SMUIO_HWIP][0] = nullptr;
  });
}

const RomChip kRomChips[] = {
    {"zeda10", 0x687F, 40, 41},
    {"zeda20", 0x66A0, 228, 229},
    {"ziza10", 0x731F, 228, 229},
    {"roroze_zaruzor", 0x73A0, 229, 230},
    {"derareriz", 0x7408, 229, 230},
};
INSTANTIATE_TEST_SUITE_P(generations, SmuioRom, ::testing::ValuesIn(kRomChips),
                         [](const ::testing::TestParamInfo<RomChip>& i) { return std::string(i.param.name); });

}  // namespace
