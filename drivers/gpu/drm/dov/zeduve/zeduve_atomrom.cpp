// The device's ATOM state and the classic data-table services: the callback
// record and context, the BIOS scratch registers, the interpreter's scratch
// buffer, and the readers of the clock, GFX and voltage facts.
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"

#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr u32 DEFAULT_SCRATCH_BYTES = 20 * 1024;

u32 cail_reg_read(card_info* info, u32 reg) { return zeduve_device_rreg(drm_to_adev(info->dev), reg, 0); }
void cail_reg_write(card_info* info, u32 reg, u32 val) { zeduve_device_wreg(drm_to_adev(info->dev), reg, val, 0); }
u32 cail_null_read(card_info*, u32) { return 0; }
void cail_null_write(card_info*, u32, u32) {}

u32 scratch_reg(zeduve_device* adev, u32 n) { return adev->bios_scratch_reg_offset + n; }

bool data_header(zeduve_device* adev, int index, u16* size, u8* frev, u8* crev, u16* off) {
  atom_context* ctx = adev->mode_info.atom_context;
  return ctx && zeduve_atom_parse_data_header(ctx, index, size, frev, crev, off);
}

void allocate_fb_scratch(zeduve_device* adev) {
  atom_context* ctx = adev->mode_info.atom_context;
  u32 usage_bytes = 0;
  u16 off;
  if (data_header(adev, ATOM_DT_VRAM_USAGE, nullptr, nullptr, nullptr, &off)) {
    const u32 start = zeduve_bios32(adev, off + 4);
    const u16 size = zeduve_bios16(adev, off + 8);
    DRM_DEBUG("atom firmware requested %08x %dkb\n", start, size);
    if ((start & 0xC0000000u) == 0x80000000u) {
      adev->fw_vram_usage_start_offset = static_cast<u64>(start & 0x3FFFFFFFu) * 1024;
      adev->fw_vram_usage_size = static_cast<u64>(size) * 1024;
      // The memory manager reserves the range at its start.
      adev->mman.fw_vram_usage_start_offset = adev->fw_vram_usage_start_offset;
      adev->mman.fw_vram_usage_size = adev->fw_vram_usage_size;
    } else {
      usage_bytes = u32{size} * 1024;
    }
  }
  ctx->scratch_size_bytes = 0;
  if (usage_bytes == 0) usage_bytes = DEFAULT_SCRATCH_BYTES;
  ctx->scratch = static_cast<u32*>(kzalloc(usage_bytes, GFP_KERNEL));
  if (ctx->scratch) ctx->scratch_size_bytes = static_cast<int>(usage_bytes);
}

// The system and memory PLLs: post divider 1, reference 2 to 255, feedback
// 4 to 255.
void set_pll_limits(zeduve_pll* p) {
  p->min_post_div = p->max_post_div = 1;
  p->min_ref_div = 2;
  p->max_ref_div = 255;
  p->min_feedback_div = 4;
  p->max_feedback_div = 255;
}

}  // namespace

u8 zeduve_bios8(const zeduve_device* adev, u32 off) {
  return adev->bios && off < adev->bios_size ? adev->bios[off] : 0;
}
u16 zeduve_bios16(const zeduve_device* adev, u32 off) {
  return static_cast<u16>(zeduve_bios8(adev, off) | zeduve_bios8(adev, off + 1) << 8);
}
u32 zeduve_bios32(const zeduve_device* adev, u32 off) {
  return zeduve_bios16(adev, off) | static_cast<u32>(zeduve_bios16(adev, off + 2)) << 16;
}

int zeduve_atomrom_init(zeduve_device* adev) {
  auto* card = static_cast<card_info*>(kzalloc(sizeof(card_info), GFP_KERNEL));
  if (!card) return -ENOMEM;
  adev->mode_info.atom_card_info = card;
  card->dev = adev_to_drm(adev);
  card->reg_read = cail_reg_read;
  card->reg_write = cail_reg_write;
  card->mc_read = cail_null_read;
  card->mc_write = cail_null_write;
  card->pll_read = cail_null_read;
  card->pll_write = cail_null_write;

  adev->mode_info.atom_context = zeduve_atom_parse(card, adev->bios, adev->bios_size);
  if (!adev->mode_info.atom_context) {
    zeduve_atomrom_fini(adev);
    return -ENOMEM;
  }
  if (adev->is_atom_fw) {
    zeduve_revudededevo_scratch_regs_init(adev);
    zeduve_revudededevo_allocate_fb_scratch(adev);
    adev->mode_info.firmware_flags = zeduve_revudededevo_query_firmware_capability(adev);
    return 0;
  }
  adev->bios_scratch_reg_offset = ZEDUVE_BIOS_SCRATCH_BASE;
  u32 s2 = RREG32(scratch_reg(adev, 2));
  u32 s6 = RREG32(scratch_reg(adev, 6));
  s2 &= ~(1u << 16 | 1u << 29);
  s6 |= 1u << 29;
  WREG32(scratch_reg(adev, 2), s2);
  WREG32(scratch_reg(adev, 6), s6);
  allocate_fb_scratch(adev);
  return 0;
}

void zeduve_atomrom_fini(zeduve_device* adev) {
  if (atom_context* ctx = adev->mode_info.atom_context) {
    kfree(ctx->scratch);
    zeduve_atom_destroy(ctx);
    adev->mode_info.atom_context = nullptr;
  }
  kfree(adev->mode_info.atom_card_info);
  adev->mode_info.atom_card_info = nullptr;
}

int zeduve_atomrom_get_data_table(zeduve_device* adev, u32 index, u16* size, u8* frev, u8* crev, u8** addr) {
  u16 off;
  if (!data_header(adev, static_cast<int>(index), size, frev, crev, &off)) return -EINVAL;
  if (addr) *addr = adev->bios + off;
  return 0;
}

bool zeduve_atomrom_has_gpu_virtualization_table(zeduve_device* adev) {
  u16 off;
  return data_header(adev, ATOM_DT_GPU_VIRT, nullptr, nullptr, nullptr, &off);
}

void zeduve_atomrom_copy_swap(u8* dst, const u8* src, u8 num_bytes, bool) { memcpy(dst, src, num_bytes); }

int zeduve_atom_asic_init(zeduve_device* adev) {
  if (!adev->mode_info.atom_context) return -EINVAL;
  return zeduve_atom_asic_init(adev->mode_info.atom_context);
}

int zeduve_atomrom_get_clock_info(zeduve_device* adev) {
  zeduve_clock* c = &adev->clock;
  u16 t;
  int ret = -EINVAL;
  if (data_header(adev, ATOM_DT_FIRMWARE_INFO, nullptr, nullptr, nullptr, &t)) {
    zeduve_pll* p = &c->ppll[0];
    *p = {};
    p->reference_freq = zeduve_bios16(adev, t + 82);
    p->reference_div = 0;
    p->pll_out_min = zeduve_bios32(adev, t + 56);
    p->pll_out_max = zeduve_bios32(adev, t + 32);
    p->lcd_pll_out_min = zeduve_bios16(adev, t + 48) * 100u;
    if (!p->lcd_pll_out_min) p->lcd_pll_out_min = p->pll_out_min;
    p->lcd_pll_out_max = zeduve_bios16(adev, t + 50) * 100u;
    if (!p->lcd_pll_out_max) p->lcd_pll_out_max = p->pll_out_max;
    if (!p->pll_out_min) p->pll_out_min = 64800;
    p->pll_in_min = zeduve_bios16(adev, t + 74);
    p->pll_in_max = zeduve_bios16(adev, t + 76);
    p->min_post_div = 2;
    p->max_post_div = 127;
    p->min_ref_div = 2;
    p->max_ref_div = 1023;
    p->min_feedback_div = 4;
    p->max_feedback_div = 4095;
    p->min_frac_feedback_div = 0;
    p->max_frac_feedback_div = 9;
    p->best_vco = 0;
    c->ppll[1] = *p;
    c->ppll[2] = *p;

    zeduve_pll* s = &c->spll;
    *s = {};
    s->reference_freq = zeduve_bios16(adev, t + 82);
    s->pll_out_min = zeduve_bios16(adev, t + 64);
    if (!s->pll_out_min) s->pll_out_min = 64800;
    s->pll_out_max = zeduve_bios32(adev, t + 24);
    s->pll_in_min = zeduve_bios16(adev, t + 60);
    s->pll_in_max = zeduve_bios16(adev, t + 62);
    set_pll_limits(s);

    zeduve_pll* m = &c->mpll;
    *m = {};
    m->reference_freq = zeduve_bios16(adev, t + 84);
    m->pll_out_min = zeduve_bios16(adev, t + 70);
    if (!m->pll_out_min) m->pll_out_min = 64800;
    m->pll_out_max = zeduve_bios32(adev, t + 28);
    m->pll_in_min = zeduve_bios16(adev, t + 66);
    m->pll_in_max = zeduve_bios16(adev, t + 68);
    set_pll_limits(m);

    c->default_sclk = zeduve_bios32(adev, t + 8);
    c->default_mclk = zeduve_bios32(adev, t + 12);
    c->default_dispclk = zeduve_bios32(adev, t + 40);
    if (c->default_dispclk < 53900) {
      DRM_DEBUG("Changing default dispclk from %dMhz to 600Mhz\n", c->default_dispclk / 100);
      c->default_dispclk = 60000;
    } else if (c->default_dispclk <= 60000) {
      DRM_DEBUG("Changing default dispclk from %dMhz to 625Mhz\n", c->default_dispclk / 100);
      c->default_dispclk = 62500;
    }
    c->current_dispclk = c->default_dispclk;
    c->dp_extclk = zeduve_bios16(adev, t + 86);
    c->max_pixel_clock = zeduve_bios16(adev, t + 72);
    if (!c->max_pixel_clock) c->max_pixel_clock = 40000;
    adev->mode_info.firmware_flags = zeduve_bios16(adev, t + 80);
    adev->default_sclk = c->default_sclk;
    adev->default_mclk = c->default_mclk;
    ret = 0;
  }
  adev->pm.current_sclk = c->default_sclk;
  adev->pm.current_mclk = c->default_mclk;
  return ret;
}

int zeduve_atomrom_get_gfx_info(zeduve_device* adev) {
  u16 t;
  if (!data_header(adev, ATOM_DT_GFX_INFO, nullptr, nullptr, nullptr, &t)) return -EINVAL;
  zeduve_gfx_config* g = &adev->gfx.config;
  g->max_shader_engines = zeduve_bios8(adev, t + 6);
  g->max_tile_pipes = zeduve_bios8(adev, t + 7);
  g->max_cu_per_sh = zeduve_bios8(adev, t + 8);
  g->max_sh_per_se = zeduve_bios8(adev, t + 9);
  g->max_backends_per_se = zeduve_bios8(adev, t + 10);
  g->max_texture_channel_caches = zeduve_bios8(adev, t + 11);
  return 0;
}

u32 zeduve_atomrom_get_vram_width(zeduve_device* adev) {
  u16 t;
  u8 crev;
  if (!data_header(adev, ATOM_DT_INTEGRATED_SYSTEM_INFO, nullptr, nullptr, &crev, &t)) return 0;
  if (crev != 8 && crev != 9) return 0;
  return zeduve_bios8(adev, t + 91) * 64u;
}

void zeduve_atomrom_get_default_voltages(zeduve_device* adev, u16* vddc, u16* vddci, u16* mvdd) {
  *vddc = *vddci = *mvdd = 0;
  u16 t;
  u8 frev, crev;
  if (!data_header(adev, ATOM_DT_FIRMWARE_INFO, nullptr, &frev, &crev, &t)) return;
  *vddc = zeduve_bios16(adev, t + 46);
  if (frev == 2 && crev >= 2) {
    *vddci = zeduve_bios16(adev, t + 78);
    *mvdd = zeduve_bios16(adev, t + 92);
  }
}

void zeduve_atomrom_scratch_regs_lock(zeduve_device* adev, bool lock) {
  u32 s6 = RREG32(scratch_reg(adev, 6));
  if (lock) {
    s6 |= 1u << 8;
    s6 &= ~(1u << 4);
  } else {
    s6 &= ~(1u << 8);
    s6 |= 1u << 4;
  }
  WREG32(scratch_reg(adev, 6), s6);
}

void zeduve_atomrom_scratch_regs_engine_hung(zeduve_device* adev, bool hung) {
  u32 s3 = RREG32(scratch_reg(adev, 3));
  if (hung) s3 |= 1u << 29;
  else s3 &= ~(1u << 29);
  WREG32(scratch_reg(adev, 3), s3);
}

void zeduve_atomrom_scratch_set_engine_hung(zeduve_device* adev, bool hung) {
  zeduve_atomrom_scratch_regs_engine_hung(adev, hung);
}

bool zeduve_atomrom_scratch_need_asic_init(zeduve_device* adev) {
  // Before the ATOM state exists (the fetch asks whether the GPU is posted)
  // the scratch registers are at their classic place.
  const u32 base = adev->bios_scratch_reg_offset ? adev->bios_scratch_reg_offset : ZEDUVE_BIOS_SCRATCH_BASE;
  return !(RREG32(base + 7) & ATOM_S7_ASIC_INIT_COMPLETE);
}

}  // namespace orv
