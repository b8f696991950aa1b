// Video BIOS fetch: find the GPU's video BIOS image, copy it into a buffer the
// device owns and check its outer signature.  The sources are tried in a
// fixed order; the first copy that passes the check wins.
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"

#include "include/drm/drm_print.h"
#include "include/kernel/io.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr u32 VRAM_COPY_BYTES = 256 * 1024;
constexpr u32 ROM_HEADER_BYTES = 60;

bool is_apu(const zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }

void drop_bios(zeduve_device* adev) {
  kfree(adev->bios);
  adev->bios = nullptr;
}

bool zeduve_read_bios_from_vram(zeduve_device* adev) {
  pci_dev* pdev = adev->pdev;
  const resource& r = pdev->resource[0];
  if (!r.end || !resource_size(&r)) return false;
  adev->bios = nullptr;
  auto* map = static_cast<volatile u32*>(ioremap_wc(r.start, VRAM_COPY_BYTES));
  if (!map) return false;
  adev->bios = static_cast<u8*>(kmalloc(VRAM_COPY_BYTES, GFP_KERNEL));
  if (!adev->bios) {
    iounmap(const_cast<u32*>(map));
    return false;
  }
  auto* out = reinterpret_cast<u32*>(adev->bios);
  for (u32 i = 0; i < VRAM_COPY_BYTES / 4; i++) out[i] = readl(map + i);
  iounmap(const_cast<u32*>(map));
  adev->bios_size = VRAM_COPY_BYTES;
  if (!check_atom_bios(adev->bios, adev->bios_size)) {
    drop_bios(adev);
    return false;
  }
  return true;
}

bool read_bios_from_rom(zeduve_device* adev) {
  if (!adev->asic_funcs || !adev->asic_funcs->read_bios_from_rom) return false;
  u8 header[ROM_HEADER_BYTES] = {};
  if (!adev->asic_funcs->read_bios_from_rom(adev, header, sizeof(header))) return false;
  if (header[0] != 0x55 || header[1] != 0xAA) return false;
  header[ROM_HEADER_BYTES - 1] = 0;
  if (memcmp(header + 0x30, " 761295520", 10) != 0) return false;
  const u32 len = u32{header[2]} * 512;
  adev->bios = static_cast<u8*>(kzalloc(len, GFP_KERNEL));
  if (!adev->bios) {
    DRM_ERROR("no memory to allocate for BIOS\n");
    return false;
  }
  adev->bios_size = len;
  adev->asic_funcs->read_bios_from_rom(adev, adev->bios, len);
  if (!check_atom_bios(adev->bios, len)) {
    drop_bios(adev);
    return false;
  }
  return true;
}

bool read_disabled_bios(zeduve_device* adev) {
  if (is_apu(adev)) return zeduve_read_bios_from_vram(adev);
  return adev->asic_funcs && adev->asic_funcs->read_disabled_bios && adev->asic_funcs->read_disabled_bios(adev);
}

bool read_platform_bios(zeduve_device* adev) {
  pci_dev* pdev = adev->pdev;
  adev->bios = nullptr;
  if (!pdev->vfct_image_phys || !pdev->vfct_image_size) return false;
  const u32 len = pdev->vfct_image_size;
  adev->bios = static_cast<u8*>(kzalloc(len, GFP_KERNEL));
  if (!adev->bios) return false;
  auto* map = static_cast<const u8*>(ioremap(pdev->vfct_image_phys, len));
  if (!map) {
    drop_bios(adev);
    return false;
  }
  for (u32 i = 0; i < len; i++) adev->bios[i] = readb(map + i);
  iounmap(const_cast<u8*>(map));
  if (!check_atom_bios(adev->bios, len)) {
    drop_bios(adev);
    return false;
  }
  adev->bios_size = len;
  return true;
}

}  // namespace

bool check_atom_bios(const u8* bios, size_t size) {
  if (!bios || size < 0x4A) {
    DRM_INFO("vbios mem is null or mem size is wrong\n");
    return false;
  }
  if (bios[0] != 0x55 || bios[1] != 0xAA) {
    DRM_INFO("BIOS signature incorrect %x %x\n", bios[0], bios[1]);
    return false;
  }
  const u32 tmp = bios[0x48] | u32{bios[0x49]} << 8;
  if (!tmp) {
    DRM_INFO("Can't locate bios header\n");
    return false;
  }
  if (size < 4 || tmp + 4 > size - 4) {
    DRM_INFO("BIOS header is broken\n");
    return false;
  }
  if (!memcmp(bios + tmp + 4, "ATOM", 4) || !memcmp(bios + tmp + 4, "MOTA", 4)) {
    DRM_DEBUG("ATOMROM detected\n");
    return true;
  }
  return false;
}

bool zeduve_read_bios(zeduve_device* adev) {
  adev->bios = nullptr;
  size_t size = 0;
  auto* bios = static_cast<const u8*>(pci_map_rom(adev->pdev, &size));
  if (!bios) return false;
  adev->bios = static_cast<u8*>(kzalloc(size, GFP_KERNEL));
  if (!adev->bios) {
    pci_unmap_rom(adev->pdev, const_cast<u8*>(bios));
    return false;
  }
  adev->bios_size = static_cast<u32>(size);
  for (size_t i = 0; i < size; i++) adev->bios[i] = readb(bios + i);
  pci_unmap_rom(adev->pdev, const_cast<u8*>(bios));
  if (!check_atom_bios(adev->bios, size)) {
    drop_bios(adev);
    return false;
  }
  return true;
}

bool zeduve_get_bios(zeduve_device* adev) {
  const bool vram_ok = is_apu(adev) || !zeduve_device_need_post(adev);
  if (vram_ok && zeduve_read_bios_from_vram(adev)) {
    dev_info(adev->dev, "zeduve: Fetched VBIOS from VRAM BAR\n");
  } else if (zeduve_read_bios(adev)) {
    dev_info(adev->dev, "zeduve: Fetched VBIOS from ROM BAR\n");
  } else if (read_bios_from_rom(adev)) {
    dev_info(adev->dev, "zeduve: Fetched VBIOS from ROM\n");
  } else if (read_disabled_bios(adev)) {
    dev_info(adev->dev, "zeduve: Fetched VBIOS from disabled ROM BAR\n");
  } else if (read_platform_bios(adev)) {
    dev_info(adev->dev, "zeduve: Fetched VBIOS from platform\n");
  } else {
    adev->bios = nullptr;
    dev_err(adev->dev, "zeduve: Unable to locate a BIOS ROM\n");
    return false;
  }
  adev->is_atom_fw = adev->asic_type >= CHIP_ZEDA10;
  return true;
}

}  // namespace orv
