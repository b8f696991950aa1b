// In-kernel clients: creation and release, the device's notifications of
// registered clients, and client buffers (a dumb buffer with a framebuffer,
// owned by the client's own file).
#include "include/drm/drm_client.h"

#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_rect.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/uapi/drm_mode.h"

namespace orv {

namespace {

// Gives the client a file of its own on the primary node, which will own its handles and
// framebuffers. On failure client->file is left as it was and nothing needs undoing.
int client_open(drm_client_dev* client) {
  drm_device* dev = client->dev;
  drm_file* file = drm_file_alloc(dev->primary);
  if (IS_ERR(file)) return static_cast<int>(PTR_ERR(file));
  file->kernel_client = true;
  mutex_lock(&dev->filelist_mutex);
  // The file goes on the device's internal list, apart from those opened by user space, and needs
  // filelist_mutex for it.
  list_add(&file->lhead, &dev->filelist_internal);
  mutex_unlock(&dev->filelist_mutex);
  client->file = file;
  return 0;
}

void client_close(drm_client_dev* client) {
  drm_device* dev = client->dev;
  mutex_lock(&dev->filelist_mutex);
  // The file leaves the list before it is freed, so a walker holding the mutex cannot reach freed
  // memory.
  list_del(&client->file->lhead);
  mutex_unlock(&dev->filelist_mutex);
  drm_file_free(client->file);
  client->file = nullptr;
}

// The common tail of failed creation and deletion: nothing of the buffer
// stays behind in the client's file.
void client_buffer_delete(drm_client_buffer* buffer) {
  drm_device* dev = buffer->client->dev;
  // Each field is tested because a half-built buffer also arrives here. The buffer came zeroed, so
  // a null gem or a zero handle means that this step was not reached.
  if (buffer->gem) {
    drm_gem_vunmap(buffer->gem, &buffer->map);
    drm_gem_object_put(buffer->gem);
  }
  // The handle keeps a reference apart from the one put above, so it is destroyed separately,
  // through the file that owns it.
  if (buffer->handle) (void)drm_mode_destroy_dumb(dev, buffer->handle, buffer->client->file);
  kfree(buffer);
}

}  // namespace

// Prepares a client in two steps, mode sets and then the file, and undoes the first if the second
// fails. The client is not announced to the device until drm_client_register.
int drm_client_init(drm_device* dev, drm_client_dev* client, const char* name, const drm_client_funcs* funcs) {
  // Client buffers are dumb buffers, so a driver unable to create them cannot serve a client.
  if (!drm_core_check_feature(dev, DRIVER_MODESET) || !dev->driver->dumb_create) return -EOPNOTSUPP;
  client->dev = dev;
  client->name = name;
  client->funcs = funcs;
  int ret = drm_client_modeset_create(client);
  if (ret) return ret;
  ret = client_open(client);
  if (ret) {
    drm_client_modeset_free(client);
    return ret;
  }
  // The device reference is taken last, so the failure paths above have none to drop;
  // drm_client_release puts it.
  drm_dev_get(dev);
  return 0;
}

void drm_client_register(drm_client_dev* client) {
  drm_device* dev = client->dev;
  mutex_lock(&dev->clientlist_mutex);
  // From here on hot-plug, restore and unregister reach the client, so it must be fully
  // initialised. It goes to the head of the list, so the newest client is visited first.
  list_add(&client->list, &dev->clientlist);
  mutex_unlock(&dev->clientlist_mutex);
}

// Frees what drm_client_init set up, but neither unlinks the client from the device's list nor
// frees the structure; both are left to the caller.
void drm_client_release(drm_client_dev* client) {
  drm_device* dev = client->dev;
  DRM_DEBUG_KMS("%s\n", client->name);
  drm_client_modeset_free(client);
  client_close(client);
  // Last, because the steps above still use the device, which this put may free.
  drm_dev_put(dev);
}

// Empties the client list. A client with an unregister hook is handed to that hook, which takes
// over its release; any other is released and freed here, so it must come from the kernel heap.
void drm_client_dev_unregister(drm_device* dev) {
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return;
  mutex_lock(&dev->clientlist_mutex);
  drm_client_dev *client, *tmp;
  // The safe walk is needed because the client may be freed in the body.
  list_for_each_entry_safe(client, tmp, &dev->clientlist, list) {
    list_del(&client->list);
    if (client->funcs && client->funcs->unregister) {
      client->funcs->unregister(client);
    } else {
      drm_client_release(client);
      kfree(client);
    }
  }
  mutex_unlock(&dev->clientlist_mutex);
}

void drm_client_dev_hotplug(drm_device* dev) {
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return;
  mutex_lock(&dev->clientlist_mutex);
  drm_client_dev* client;
  list_for_each_entry(client, &dev->clientlist, list) {
    if (!client->funcs || !client->funcs->hotplug) continue;
    // A failing client does not stop the rest; its result is just logged. The hook runs under
    // clientlist_mutex, so it must not register a client.
    const int ret = client->funcs->hotplug(client);
    DRM_DEBUG_KMS("%s: ret=%d\n", client->name, ret);
  }
  mutex_unlock(&dev->clientlist_mutex);
}

// Offers the display to the clients in list order, newest first, until one reports success with 0.
void drm_client_dev_restore(drm_device* dev) {
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return;
  mutex_lock(&dev->clientlist_mutex);
  drm_client_dev* client;
  list_for_each_entry(client, &dev->clientlist, list) {
    if (!client->funcs || !client->funcs->restore) continue;
    const int ret = client->funcs->restore(client);
    DRM_DEBUG_KMS("%s: ret=%d\n", client->name, ret);
    if (!ret) break;  // this client restored its display
  }
  mutex_unlock(&dev->clientlist_mutex);
}

// Builds a buffer in stages: dumb buffer, object lookup, framebuffer. Failures come back as error
// pointers, not null, after the stages done so far have been undone.
drm_client_buffer* drm_client_framebuffer_create(drm_client_dev* client, u32 width, u32 height, u32 format) {
  drm_device* dev = client->dev;
  const drm_format_info* info = drm_format_info_lookup(format);
  auto* buffer = static_cast<drm_client_buffer*>(kzalloc(sizeof(drm_client_buffer), GFP_KERNEL));
  if (!buffer) return ERR_PTR<drm_client_buffer>(-ENOMEM);
  buffer->client = client;
  // XRGB8888 has 4 bytes per block and gives 32 bits per pixel. An unknown format gives 0, which
  // is passed on for the creation call to judge.
  const u32 bpp = info ? 8u * info->char_per_block[0] : 0;
  struct drm_mode_create_dumb dumb{};
  dumb.width = width;
  dumb.height = height;
  dumb.bpp = bpp;
  int ret = drm_mode_create_dumb(dev, &dumb, client->file);
  if (ret) {
    client_buffer_delete(buffer);
    return ERR_PTR<drm_client_buffer>(ret);
  }
  buffer->handle = dumb.handle;
  // The pitch is the driver's choice and may exceed width times bytes per pixel, so the
  // framebuffer below must use this value.
  buffer->pitch = dumb.pitch;
  buffer->gem = drm_gem_object_lookup(client->file, dumb.handle);
  if (!buffer->gem) {
    client_buffer_delete(buffer);
    return ERR_PTR<drm_client_buffer>(-ENOENT);
  }
  drm_mode_fb_cmd cmd{};
  cmd.width = width;
  cmd.height = height;
  cmd.pitch = buffer->pitch;
  cmd.bpp = bpp;
  cmd.depth = info ? info->depth : 0;
  cmd.handle = buffer->handle;
  ret = drm_mode_addfb(dev, &cmd, client->file);
  if (ret) {
    client_buffer_delete(buffer);
    return ERR_PTR<drm_client_buffer>(ret);
  }
  buffer->fb = drm_framebuffer_lookup(dev, client->file, cmd.fb_id);
  if (WARN_ON(!buffer->fb)) {
    client_buffer_delete(buffer);
    return ERR_PTR<drm_client_buffer>(-ENOENT);
  }
  // The lookup's reference is dropped at once. The client's file holds its own until
  // drm_mode_rmfb, so buffer->fb is a borrowed pointer that stays valid until then.
  drm_framebuffer_put(buffer->fb);
  strscpy(buffer->fb->comm, client->name, sizeof(buffer->fb->comm));
  return buffer;
}

// Undoes drm_client_framebuffer_create. Null is accepted, but an error pointer from the create
// function must not be passed in.
void drm_client_framebuffer_delete(drm_client_buffer* buffer) {
  if (!buffer) return;
  if (buffer->fb) {
    const u32 id = buffer->fb->base.id;
    // The framebuffer goes before the memory behind it. A failure is logged and the rest of the
    // teardown still runs.
    const int ret = drm_mode_rmfb(buffer->client->dev, id, buffer->client->file);
    if (ret) DRM_ERROR("Error removing FB:%u (%d)\n", id, ret);
  }
  buffer->fb = nullptr;
  client_buffer_delete(buffer);
}

// Maps the buffer and keeps the mapping in the buffer itself, where the unmap finds it; the caller
// gets a copy. On failure *map is left untouched.
int drm_client_buffer_vmap(drm_client_buffer* buffer, dma_buf_map* map) {
  const int ret = drm_gem_vmap(buffer->gem, &buffer->map);
  if (ret) return ret;
  *map = buffer->map;
  return 0;
}

void drm_client_buffer_vunmap(drm_client_buffer* buffer) { drm_gem_vunmap(buffer->gem, &buffer->map); }

// Tells the driver which part of the framebuffer changed. Without a dirty hook there is nothing to
// send, which counts as success.
int drm_client_framebuffer_flush(drm_client_buffer* buffer, const drm_rect* rect) {
  if (!buffer || !buffer->fb || !buffer->fb->funcs->dirty) return 0;
  if (rect) {
    // The clip holds 16-bit coordinates, so the rectangle must lie within 0 to 65535.
    drm_clip_rect clip = {static_cast<u16>(rect->x1), static_cast<u16>(rect->y1), static_cast<u16>(rect->x2),
                          static_cast<u16>(rect->y2)};
    return buffer->fb->funcs->dirty(buffer->fb, buffer->client->file, 0, 0, &clip, 1);
  }
  // No rectangle means no clips, which stands for the whole framebuffer.
  return buffer->fb->funcs->dirty(buffer->fb, buffer->client->file, 0, 0, nullptr, 0);
}

}  // namespace orv
