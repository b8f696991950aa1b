// SMUIO and ATHUB helpers per generation against the model's registers.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "tests/zeduve/zeduve_fixture.h"

using zt::Board;

namespace {

constexpr uint32_t kSmuio = 0x16000;   // dword bases placed in the register aperture for the test
constexpr uint32_t kAthub = 0x0C00;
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

}  // namespace
