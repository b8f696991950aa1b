// Dumb buffers: the geometry is checked here, creation, offset lookup and
// destruction go to the driver's hooks or to GEM defaults.
#include "include/drm/drm_gem.h"

namespace orv {

// Rejects sizes that do not fit in 32 bits before the driver sees them. 1920 x 1080 at 32 bpp
// gives a stride of 7680 and a size of 8294400.
int drm_mode_create_dumb(drm_device* dev, struct drm_mode_create_dumb* args, drm_file* file) {
  if (!dev->driver->dumb_create) return -ENOSYS;
  if (!args->width || !args->height || !args->bpp) return -EINVAL;
  // Keeps the rounding below from wrapping to a tiny cpp.
  if (args->bpp > 0xFFFFFFF7u) return -EINVAL;
  const u32 cpp = (args->bpp + 7) / 8;
  u32 stride, size;
  if (__builtin_mul_overflow(cpp, args->width, &stride)) return -EINVAL;
  if (__builtin_mul_overflow(args->height, stride, &size)) return -EINVAL;
  // A size above 0xFFFFF000 wraps to zero when rounded up to 4096 bytes.
  if (((size + 4095u) & ~4095u) == 0) return -EINVAL;
  // Results only; clearing them stops the hook from picking up the caller's values. The stride and
  // size computed above are not passed on.
  args->handle = 0;
  args->pitch = 0;
  args->size = 0;
  return dev->driver->dumb_create(file, dev, args);
}

int drm_mode_create_dumb_ioctl(drm_device* dev, void* data, drm_file* file) {
  return drm_mode_create_dumb(dev, static_cast<struct drm_mode_create_dumb*>(data), file);
}

int drm_mode_mmap_dumb_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_mode_map_dumb*>(data);
  // dumb_create marks support for dumb buffers as a whole; the offset and destroy hooks are
  // optional and fall back to GEM.
  if (!dev->driver->dumb_create) return -ENOSYS;
  if (dev->driver->dumb_map_offset) return dev->driver->dumb_map_offset(file, dev, args->handle, &args->offset);
  return drm_gem_dumb_map_offset(file, dev, args->handle, &args->offset);
}

int drm_mode_destroy_dumb(drm_device* dev, u32 handle, drm_file* file) {
  if (!dev->driver->dumb_create) return -ENOSYS;
  if (dev->driver->dumb_destroy) return dev->driver->dumb_destroy(file, dev, handle);
  return drm_gem_dumb_destroy(file, dev, handle);
}

int drm_mode_destroy_dumb_ioctl(drm_device* dev, void* data, drm_file* file) {
  return drm_mode_destroy_dumb(dev, static_cast<struct drm_mode_destroy_dumb*>(data)->handle, file);
}

}  // namespace orv
