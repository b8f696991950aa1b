// SMUIO helpers: the ROM window's register offsets, ROM clock gating and
// the multi-chip identity register, one table per generation.
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"

namespace orv {

namespace {

// Segment 0 of the block's first instance; a block the register-base table
// does not list sits at base 0.
u32 smuio_reg(zeduve_device* adev, u32 off) {
  const u32* base = adev->reg_offset[SMUIO_HWIP][0];
  return (base ? base[0] : 0) + off;
}
bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }

// Each register layout gets its own copy of these functions, with the three offsets fixed at
// compile time. The instantiations are plain functions whose addresses fit the tables below, so
// the generation is chosen once, when a table is picked, and not on each call.
template <u32 Cntl, u32 Index, u32 Data>
struct smuio {
  static u32 rom_index(zeduve_device* adev) { return smuio_reg(adev, Index); }
  static u32 rom_data(zeduve_device* adev) { return smuio_reg(adev, Data); }
  // Gating on when asked and supported; otherwise off.
  static void update_rom_cg(zeduve_device* adev, bool enable) {
    if (is_apu(adev)) return;
    const u32 def = RREG32(smuio_reg(adev, Cntl));
    u32 data = def;
    // The mask bits work in the negative: clearing them lets the clock gate, setting them keeps it
    // running. A request to gate on a chip without the ROM_MGCG flag takes the else branch and
    // sets them.
    if (enable && (adev->cg_flags & ZEDUVE_CG_SUPPORT_ROM_MGCG)) data &= ~regs::SMUIO_ROM_CLK_GATE_MASK;
    else data |= regs::SMUIO_ROM_CLK_GATE_MASK;
    // A request that changes nothing costs one read and no write.
    if (def != data) WREG32(smuio_reg(adev, Cntl), data);
  }
  // Unsupported gating leaves the register alone.
  static void update_rom_cg_if_supported(zeduve_device* adev, bool enable) {
    if (is_apu(adev) || !(adev->cg_flags & ZEDUVE_CG_SUPPORT_ROM_MGCG)) return;
    const u32 def = RREG32(smuio_reg(adev, Cntl));
    const u32 data = enable ? def & ~regs::SMUIO_ROM_CLK_GATE_MASK : def | regs::SMUIO_ROM_CLK_GATE_MASK;
    if (def != data) WREG32(smuio_reg(adev, Cntl), data);
  }
  static void get_cg(zeduve_device* adev, u32* flags) {
    if (is_apu(adev)) return;
    // The answer comes from the hardware, not from cg_flags: bit 31 clear means the clock may
    // gate. The flag is only ORed in, so bits the caller already collected in *flags survive.
    if (!(RREG32(smuio_reg(adev, Cntl)) & (1u << 31))) *flags |= ZEDUVE_CG_SUPPORT_ROM_MGCG;
  }
};

using zeda = smuio<regs::smuio_zeda_mmROM_CNTL, regs::smuio_zeda_mmROM_INDEX, regs::smuio_zeda_mmROM_DATA>;
using z20 = smuio<regs::smuio_z20_mmROM_CNTL, regs::smuio_z20_mmROM_INDEX, regs::smuio_z20_mmROM_DATA>;
using z2x = smuio<regs::smuio_z2x_mmROM_CNTL, regs::smuio_z2x_mmROM_INDEX, regs::smuio_z2x_mmROM_DATA>;

u32 mcm_config(zeduve_device* adev) { return RREG32(smuio_reg(adev, regs::smuio_mmMCM_CONFIG)); }
u32 deraz_die_id(zeduve_device* adev) { return mcm_config(adev) & regs::SMUIO_MCM_DIE_ID_MASK; }
u32 deraz_socket_id(zeduve_device* adev) {
  // The mask is in register position, so it is applied before the shift.
  return (mcm_config(adev) & regs::SMUIO_MCM_SOCKET_ID_MASK) >> regs::SMUIO_MCM_SOCKET_ID_SHIFT;
}
bool deraz_host_link(zeduve_device* adev) { return mcm_config(adev) & regs::SMUIO_MCM_HOST_LINK_MASK; }

}  // namespace

// Slots not named in an initializer are null; this table has no die, socket or host-link reader.
// The header's extern declaration gives the constexpr object external linkage.
constexpr zeduve_smuio_funcs smuio_zeda_funcs = {
    .get_rom_index_offset = zeda::rom_index,
    .get_rom_data_offset = zeda::rom_data,
    .update_rom_clock_gating = zeda::update_rom_cg,
    .get_clock_gating_state = zeda::get_cg,
};
constexpr zeduve_smuio_funcs smuio_z20_funcs = {
    .get_rom_index_offset = z20::rom_index,
    .get_rom_data_offset = z20::rom_data,
    .update_rom_clock_gating = z20::update_rom_cg_if_supported,
    .get_clock_gating_state = z20::get_cg,
};
constexpr zeduve_smuio_funcs smuio_z2x_funcs = {
    .get_rom_index_offset = z2x::rom_index,
    .get_rom_data_offset = z2x::rom_data,
    .update_rom_clock_gating = z2x::update_rom_cg,
    .get_clock_gating_state = z2x::get_cg,
};
// Shares the ROM functions and offsets of the z2x table and adds the three identity readers.
constexpr zeduve_smuio_funcs smuio_deraz_funcs = {
    .get_rom_index_offset = z2x::rom_index,
    .get_rom_data_offset = z2x::rom_data,
    .update_rom_clock_gating = z2x::update_rom_cg,
    .get_clock_gating_state = z2x::get_cg,
    .get_die_id = deraz_die_id,
    .get_socket_id = deraz_socket_id,
    .is_host_gpu_xgmi_supported = deraz_host_link,
};

const zeduve_smuio_funcs* zeduve_smuio_funcs_for(u32 asic_type) {
  switch (asic_type) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_DADED: case CHIP_VAZEZI: return &smuio_zeda_funcs;
    case CHIP_ZEDA20: case CHIP_VOVUDARU: case CHIP_ZIZA10: case CHIP_VUDAZI_ROZEV: case CHIP_ZIZA14:
    case CHIP_ZIZA12: return &smuio_z20_funcs;
    case CHIP_DERARERIZ: return &smuio_deraz_funcs;
    // The range test relies on the chip types between the two bounds being numbered without
    // strangers among them. A type outside both the cases and the range yields null, so the table
    // pointer needs a test before its slots do.
    default: return asic_type >= CHIP_ROROZE_ZARUZOR && asic_type <= CHIP_VEZUDO_DURO ? &smuio_z2x_funcs : nullptr;
  }
}

}  // namespace orv
