// Arbitrary video-BIOS images (the seeds are the model's board images): the
// context creation, every command table present run against a register
// stub, ASIC init and every data-table reader (classic and firmware-info)
// read nothing outside the image and never hang, whatever offsets, sizes and
// byte code the image holds.
//
// Input: byte 0 holds flags (bit 0: a chip of the firmware-info layout, bit
// 1: an APU); the rest is the image, copied into a buffer of exactly its size
// so that any read past it is caught.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "include/drm/drm_print.h"
#include "include/kernel/mutex.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"

namespace orv {
// What the interpreter and the readers call beyond the fuzzing stand-ins.
// Every look at the tick moves it on by one (10 ms), so a table that loops
// meets the loop watch after a few thousand jumps.
volatile u32 jiffies = 0;
volatile u64 jiffies_64 = 0;
u32 context_count = 0;
void jiffies_update() { jiffies = jiffies + 1; }
u32 jiffies_to_msecs(u32 j) { return j * 10; }
void msleep(int ms) { jiffies = jiffies + u32(ms / 10); }
void udelay(u32) {}
void* kzalloc(size_t size, gfp_t) { return calloc(1, size ? size : 1); }
void* kcalloc(size_t n, size_t size, gfp_t) { return calloc(n ? n : 1, size ? size : 1); }
int printk(const char*, ...) { return 0; }
void drm_print_debug(u32, const char*, ...) {}
void drm_print_error(const char*, ...) {}
void mutex_init(mutex*, const char*, void*, const char*, int) {}
namespace lockcheck {
void init(const void*, Kind, const char*, int, const char*) {}
}  // namespace lockcheck
void mutex_lock(mutex*) {}
void mutex_unlock(mutex*) {}
u32 fuzz_regs[64];
void zeduve_link_encoder_connector(zeduve_device*) {}
u32 zeduve_device_rreg(zeduve_device*, u32 reg, u32) { return fuzz_regs[reg % 64]; }
void zeduve_device_wreg(zeduve_device*, u32 reg, u32 v, u32) { fuzz_regs[reg % 64] = v; }
namespace cpu {
uint32_t save_flags() { return 0x200; }
}  // namespace cpu
}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const size_t len = size - 1;
  uint8_t* image = static_cast<uint8_t*>(malloc(len ? len : 1));
  memcpy(image, data + 1, len);
  memset(orv::fuzz_regs, 0, sizeof(orv::fuzz_regs));
  orv::jiffies = 0;

  auto* adev = static_cast<orv::zeduve_device*>(calloc(1, sizeof(orv::zeduve_device)));
  adev->bios = image;
  adev->bios_size = uint32_t(len);
  adev->asic_type = (flags & 1) ? orv::CHIP_ZIZA10 : orv::CHIP_ZUVADIV;
  adev->flags = adev->asic_type | ((flags & 2) ? orv::ZEDUVE_IS_APU : 0);
  adev->is_atom_fw = flags & 1;
  if (orv::zeduve_atomrom_init(adev) == 0) {
    orv::atom_context* ctx = adev->mode_info.atom_context;
    static uint32_t ps[64];
    for (int i = 0; i < 256; i++) {
      if (!orv::zeduve_atom_parse_cmd_header(ctx, i, nullptr, nullptr)) continue;
      memset(ps, 0, sizeof(ps));
      orv::zeduve_atom_execute_table_sized(ctx, i, ps, 64);
    }
    orv::zeduve_atom_asic_init(adev);
    orv::zeduve_atomrom_get_clock_info(adev);
    orv::zeduve_atomrom_get_gfx_info(adev);
    orv::zeduve_atomrom_get_vram_width(adev);
    uint16_t a, b, c;
    orv::zeduve_atomrom_get_default_voltages(adev, &a, &b, &c);
    orv::zeduve_atomrom_has_gpu_virtualization_table(adev);
    orv::zeduve_atomrom_scratch_need_asic_init(adev);
    orv::zeduve_revudededevo_query_firmware_capability(adev);
    int w, t, v;
    orv::zeduve_revudededevo_get_vram_info(adev, &w, &t, &v);
    orv::zeduve_revudededevo_mem_ecc_supported(adev);
    uint8_t addr;
    orv::zeduve_revudededevo_ras_rom_addr(adev, &addr);
    orv::zeduve_revudededevo_get_clock_info(adev);
    orv::zeduve_revudededevo_get_gfx_info(adev);
    orv::zeduve_revudededevo_get_fw_reserved_fb_size(adev);
    // The classic table readers, with display operations that accept every
    // encoder and connector the object table names.
    static const orv::zeduve_display_funcs funcs = {
        .hpd_get_gpio_reg = [](orv::zeduve_device*) -> orv::u32 { return 0x196D; },
        .add_encoder = [](orv::zeduve_device*, orv::u32, orv::u32, orv::u16) {},
        .add_connector = [](orv::zeduve_device*, orv::u32, orv::u32, int, orv::zeduve_i2c_bus_rec*, orv::u16,
                            orv::zeduve_hpd*, orv::zeduve_router*) {},
    };
    adev->mode_info.funcs = &funcs;
    orv::zeduve_atomrom_has_display_paths(adev);
    orv::zeduve_atomrom_get_connector_info_from_object_table(adev);
    for (int id = 0; id < 256; id += 17) {
      orv::zeduve_atomrom_lookup_i2c_gpio(adev, uint8_t(id));
      orv::zeduve_atomrom_lookup_gpio(adev, uint8_t(id));
    }
    orv::zeduve_atom_ss ss;
    for (int kind = 1; kind <= 6; kind++) orv::zeduve_atomrom_get_asic_ss_info(adev, &ss, kind, 10000);
    orv::atom_clock_dividers div;
    orv::zeduve_atomrom_get_clock_dividers(adev, 2, 100000, false, &div);
    orv::atom_mpll_param mpll;
    orv::zeduve_atomrom_get_memory_pll_dividers(adev, 100000, true, &mpll);
    orv::zeduve_atomrom_set_engine_dram_timings(adev, 100000, 120000);
    uint16_t volt;
    orv::zeduve_atomrom_query_vddc(adev, &volt, 0xFF01);
    uint8_t svd, svc;
    orv::zeduve_atomrom_get_svi2_info(adev, 1, &svd, &svc);
    orv::zeduve_atomrom_is_voltage_gpio(adev, 1, 0);
    static orv::zeduve_voltage_table vt;
    orv::zeduve_atomrom_get_voltage_table(adev, 1, 0, &vt);
    static orv::zeduve_mc_reg_table mc;
    orv::zeduve_atomrom_init_mc_reg_table(adev, 0, &mc);
    for (int i = 0; i < 40; i++) {
      uint16_t sz;
      uint8_t fr, cr;
      uint8_t* p = nullptr;
      if (orv::zeduve_atomrom_get_data_table(adev, uint32_t(i), &sz, &fr, &cr, &p) == 0) {
        // A table the lookup hands out lies inside the image.
        if (p < image || p + sz > image + len) abort();
      }
    }
  }
  orv::zeduve_atomrom_fini(adev);
  free(adev);
  free(image);
  return 0;
}
