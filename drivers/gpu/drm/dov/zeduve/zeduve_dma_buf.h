// Buffer sharing: the operations this driver installs on every buffer it
// exports, the import of a dma-buf as a GPU buffer (one of this device's own
// exports comes back as the same object), the reaction to an exporter moving
// an import, and the XGMI reachability test of VM updates.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/dma-buf.h"

namespace orv {

struct drm_device;
struct drm_gem_object;
struct zeduve_bo;

extern const dma_buf_ops zeduve_dmabuf_ops;
extern const dma_buf_attach_ops zeduve_dma_buf_attach_ops;

// A dma-buf, or an error pointer: -1 for user-pointer and per-VM buffers.
dma_buf* zeduve_gem_prime_export(drm_gem_object* gobj, int flags);
// A GEM object with one reference, or an error pointer.
void* zeduve_gem_prime_import(drm_device* dev, void* dma_buf);

int zeduve_dma_buf_attach(dma_buf* dmabuf, dma_buf_attachment* attach);
void zeduve_dma_buf_detach(dma_buf* dmabuf, dma_buf_attachment* attach);
int zeduve_dma_buf_pin(dma_buf_attachment* attach);
void zeduve_dma_buf_unpin(dma_buf_attachment* attach);
sg_table* zeduve_dma_buf_map(dma_buf_attachment* attach, int dir);
void zeduve_dma_buf_unmap(dma_buf_attachment* attach, sg_table* sgt, int dir);
int zeduve_dma_buf_begin_cpu_access(dma_buf* dmabuf, int dir);
void zeduve_dma_buf_move_notify(dma_buf_attachment* attach);
bool zeduve_dmabuf_is_xgmi_accessible(zeduve_device* adev, zeduve_bo* bo);
// Detaches an import from its dma-buf as the buffer goes.
void zeduve_dma_buf_release_import(zeduve_bo* bo);

}  // namespace orv
