// The SMUIO helpers (video-BIOS ROM window, ROM clock gating, multi-chip
// identity) and the ATHUB clock-gating helpers of SOC15 and NV chips.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// Clock-gating flag bits the helpers read and report.
inline constexpr u32 ZEDUVE_CG_SUPPORT_MC_LS = 1u << 8;
inline constexpr u32 ZEDUVE_CG_SUPPORT_MC_MGCG = 1u << 9;
inline constexpr u32 ZEDUVE_CG_SUPPORT_HDP_LS = 1u << 15;
inline constexpr u32 ZEDUVE_CG_SUPPORT_ROM_MGCG = 1u << 17;
inline constexpr u32 ZEDUVE_CG_SUPPORT_ATHUB_LS = 1u << 28;
inline constexpr u32 ZEDUVE_CG_SUPPORT_ATHUB_MGCG = 1u << 29;

// Every slot runs on the device's init or power-management thread, may not
// be called with interrupts masked, and takes no lock.  Null slots are
// absent on that generation; callers test them.
struct zeduve_smuio_funcs {
  u32 (*get_rom_index_offset)(zeduve_device* adev);   // register offset, no access
  u32 (*get_rom_data_offset)(zeduve_device* adev);    // register offset, no access
  void (*update_rom_clock_gating)(zeduve_device* adev, bool enable);
  void (*get_clock_gating_state)(zeduve_device* adev, u32* flags);
  u32 (*get_die_id)(zeduve_device* adev);
  u32 (*get_socket_id)(zeduve_device* adev);
  bool (*is_host_gpu_xgmi_supported)(zeduve_device* adev);
};

extern const zeduve_smuio_funcs smuio_zeda_funcs;     // ZEDA10, ZEDA12, DADED, VAZEZI
extern const zeduve_smuio_funcs smuio_z20_funcs;      // ZEDA20, VOVUDARU and Ziza 1x
extern const zeduve_smuio_funcs smuio_z2x_funcs;      // Ziza 2x (chip types 30 to 35)
extern const zeduve_smuio_funcs smuio_deraz_funcs;    // DERARERIZ
// The table of a chip type; null for chips without one.
const zeduve_smuio_funcs* zeduve_smuio_funcs_for(u32 asic_type);

// Clock-gating state: 0 gate, 1 ungate.  The update always answers 0.
int athub_update_clockgating_zeda(zeduve_device* adev, dov_clockgating_state state);
int athub_update_clockgating_ziza1x(zeduve_device* adev, dov_clockgating_state state);
int athub_update_clockgating_ziza2x(zeduve_device* adev, dov_clockgating_state state);
void athub_get_clockgating_zeda(zeduve_device* adev, u32* flags);
void athub_get_clockgating_ziza1x(zeduve_device* adev, u32* flags);
void athub_get_clockgating_ziza2x(zeduve_device* adev, u32* flags);

}  // namespace orv
