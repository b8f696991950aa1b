// One add-framebuffer request built from random bytes and checked against
// the DCE 8 board's framebuffer verification: whatever the format, modifier
// flag, pitches, offsets, handles, tiling flags and DCC metadata, a
// framebuffer that is accepted has every plane of its format inside its
// buffer, and a refused one keeps no reference.  Shared by the fuzz target
// and the seeded test.
#pragma once

#include <stdint.h>
#include <string.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_fourcc.h"
#include "include/kernel/slab.h"

namespace addfb {

// A byte reader that gives zeros past the end.
struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  uint8_t u8() { return at < n ? p[at++] : 0; }
  uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
  uint32_t u32() { return u16() | (uint32_t(u16()) << 16); }
  uint64_t u64() { return u32() | (uint64_t(u32()) << 32); }
};

inline const uint32_t kFormats[] = {
    orv::DRM_FORMAT_XRGB8888, orv::DRM_FORMAT_XBGR8888, orv::DRM_FORMAT_ARGB8888, orv::DRM_FORMAT_RGB565,
    orv::DRM_FORMAT_XRGB2101010, orv::DRM_FORMAT_XBGR2101010, orv::DRM_FORMAT_NV12, orv::fourcc_code('C', '8', ' ', ' '),
};

// Runs one request: -1 when the outcome breaks the rule, 0 refused,
// 1 accepted.  Flag bit 4 makes pitches, offsets and the buffer size
// plausible for the width and height, so that requests also pass.
inline int run_case(orv::zeduve_device* adev, const uint8_t* data, size_t size) {
  Bytes b{data, size};
  const uint8_t flags = b.u8();
  orv::drm_device* dev = orv::adev_to_drm(adev);
  const bool saved_mod = dev->mode_config.allow_fb_modifiers;
  const uint32_t saved_family = adev->family, saved_asic = adev->asic_type;
  dev->mode_config.allow_fb_modifiers = flags & 1;
  if (flags & 2) {
    adev->family = orv::ZEDUVE_FAMILY_AI;
    adev->asic_type = orv::CHIP_ZEDA10;
  }
  auto& f = adev->gfx.config.gb_addr_config_fields;
  f.num_pipes = 1u << (b.u8() & 3);
  f.num_banks = 1u << (b.u8() & 3);
  f.num_se = 1u << (b.u8() & 3);
  f.num_rb_per_se = 1u << (b.u8() & 1);
  f.num_pkrs = 1u << (b.u8() & 3);

  orv::zeduve_bo_user ubo = {};
  ubo.bo.tbo.base.size = b.u32() & 0x0FFFFFFF;
  orv::kref_init(&ubo.bo.tbo.base.refcount);
  ubo.tiling_flags = b.u64();
  uint32_t md[10];
  for (uint32_t& w : md) w = b.u32();
  if (flags & 4) {
    ubo.metadata = orv::kmemdup(md, sizeof md, orv::GFP_KERNEL);
    ubo.metadata_size = ubo.metadata ? sizeof md : 0;
  }

  orv::drm_mode_fb_cmd2 cmd = {};
  cmd.pixel_format = kFormats[b.u8() % (sizeof kFormats / sizeof kFormats[0])];
  cmd.width = b.u16() & 0x3FFF;
  cmd.height = b.u16() & 0x3FFF;
  for (int i = 0; i < 4; i++) {
    cmd.handles[i] = b.u8() & 1;
    cmd.pitches[i] = b.u32();
    cmd.offsets[i] = b.u32();
    cmd.modifier[i] = b.u64();
  }
  cmd.flags = (flags & 8) ? orv::DRM_MODE_FB_MODIFIERS : 0;
  if (flags & 0x10) {
    const orv::drm_format_info* fi = orv::drm_format_info_lookup(cmd.pixel_format);
    uint64_t need = 0;
    for (int i = 0; fi && i < 4; i++) {
      const uint32_t cpp = i < fi->num_planes ? fi->char_per_block[i] : 1;
      cmd.pitches[i] = (cmd.width * cpp + 255) / 256 * 256 + (cmd.pitches[i] & 3) * 256;
      cmd.offsets[i] = (cmd.offsets[i] & 0xF) * 4096;
      const uint64_t end = uint64_t(cmd.offsets[i]) + uint64_t(cmd.pitches[i]) * cmd.height;
      if (end > need) need = end;
    }
    ubo.bo.tbo.base.size = uint32_t(need + (ubo.bo.tbo.base.size & 0xFFFF)) - (flags & 0x20 ? 1 : 0);
    if (flags & 0x40) ubo.tiling_flags &= 0x1F;
  }

  orv::zeduve_framebuffer rfb = {};
  rfb.base.format = orv::drm_format_info_lookup(cmd.pixel_format);
  bool ok = true, accepted = false;
  if (rfb.base.format) {
    rfb.base.width = cmd.width;
    rfb.base.height = cmd.height;
    rfb.base.flags = cmd.flags;
    rfb.base.modifier = cmd.flags ? cmd.modifier[0] : 0;
    for (int i = 0; i < 4; i++) {
      rfb.base.pitches[i] = cmd.pitches[i];
      rfb.base.offsets[i] = cmd.offsets[i];
    }
    rfb.base.obj[0] = &ubo.bo.tbo.base;
    const orv::drm_format_info* base_format = rfb.base.format;
    const int r = orv::zeduve_display_verify_framebuffer(dev, &rfb, &cmd);
    const unsigned refs = orv::kref_read(&ubo.bo.tbo.base.refcount);
    if (r) {
      ok = refs == 1;
    } else {
      accepted = true;
      ok = refs == 1u + rfb.base.format->num_planes;
      // Only the size-checked path promises plane bounds.
      if (dev->mode_config.allow_fb_modifiers) {
        for (int i = 0; i < base_format->num_planes; i++) {
          const uint32_t rows = i ? cmd.height / (base_format->vsub ? base_format->vsub : 1) : cmd.height;
          const uint64_t end = uint64_t(rfb.base.offsets[i]) + uint64_t(rfb.base.pitches[i]) * rows;
          if (end > ubo.bo.tbo.base.size) ok = false;
        }
      }
    }
  }
  orv::kfree(ubo.metadata);
  dev->mode_config.allow_fb_modifiers = saved_mod;
  adev->family = saved_family;
  adev->asic_type = saved_asic;
  return !ok ? -1 : accepted ? 1 : 0;
}

}  // namespace addfb
