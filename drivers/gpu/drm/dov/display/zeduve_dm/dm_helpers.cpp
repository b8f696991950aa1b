// The display manager's services for the Display Core: GPU memory for its
// tables and the hardware-state log.
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"

#include <stdarg.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Gives the Display Core GPU buffers that it knows only by CPU pointer, and collects its
// hardware-state log. Each buffer gets a record on the device's da_list, which is how the free
// call finds the buffer object again from the pointer. The log functions write to the kernel log
// when there is no log context; otherwise they append to a growing heap buffer, with pos marking
// the end of the text.
struct dal_allocation {
  list_head list;
  zeduve_bo* bo;
  void* cpu_ptr;
  u64 gpu_addr;
};

}  // namespace

void* dm_helpers_allocate_gpu_mem(dc_context* ctx, dc_gpu_mem_alloc_type type, size_t size, u64* addr) {
  zeduve_device* adev = ctx->driver_context;
  auto* da = static_cast<dal_allocation*>(kzalloc(sizeof(dal_allocation), GFP_KERNEL));
  if (!da) return nullptr;
  const u32 domain = type == DC_MEM_ALLOC_TYPE_GART ? ZEDUVE_GEM_DOMAIN_GTT : ZEDUVE_GEM_DOMAIN_VRAM;
  int r = zeduve_bo_create_kernel(adev, size, 4096, domain, &da->bo, &da->gpu_addr, &da->cpu_ptr);
  if (r || !da->cpu_ptr) {
    // A buffer object can exist without a CPU mapping, so it is released here before its record.
    if (da->bo) zeduve_bo_free_kernel(&da->bo, &da->gpu_addr, &da->cpu_ptr);
    kfree(da);
    return nullptr;
  }
  *addr = da->gpu_addr;
  list_add(&da->list, &adev->dm.da_list);
  return da->cpu_ptr;
}

void dm_helpers_free_gpu_mem(dc_context* ctx, dc_gpu_mem_alloc_type, void* pvMem) {
  zeduve_device* adev = ctx->driver_context;
  dal_allocation* da;
  dal_allocation* tmp;
  list_for_each_entry_safe(da, tmp, &adev->dm.da_list, list) {
    // The CPU pointer is the key. A pointer without a record, null included, matches nothing and
    // the call does nothing.
    if (da->cpu_ptr != pvMem) continue;
    zeduve_bo_free_kernel(&da->bo, &da->gpu_addr, &da->cpu_ptr);
    list_del(&da->list);
    kfree(da);
    return;
  }
}

void dm_dtn_log_begin(dc_context* ctx, dc_log_buffer_ctx* log_ctx) {
  static const char msg[] = "[dtn begin]\n";
  if (!log_ctx) {
    // The octal escape ends after three digits, so this is byte 1 followed by the character 6, the
    // kernel's prefix for the info level.
    printk("\0016zeduve: %s", msg);
    return;
  }
  dm_dtn_log_append_v(ctx, log_ctx, "%s", msg);
}

void dm_dtn_log_end(dc_context* ctx, dc_log_buffer_ctx* log_ctx) {
  static const char msg[] = "[dtn end]\n";
  if (!log_ctx) {
    printk("\0016zeduve: %s", msg);
    return;
  }
  dm_dtn_log_append_v(ctx, log_ctx, "%s", msg);
}

void dm_dtn_log_append_v(dc_context*, dc_log_buffer_ctx* log_ctx, const char* msg, ...) {
  va_list args;
  if (!log_ctx) {
    va_start(args, msg);
    va_format vaf = {msg, &args};
    printk("\0016zeduve: %pV", &vaf);
    va_end(args);
    return;
  }

  // A va_list is used up by one vsnprintf, so the measuring and writing passes each start their
  // own. The measured length leaves out the terminator, hence the 1 added to total.
  va_start(args, msg);
  const int measured = vsnprintf(nullptr, 0, msg, args);
  va_end(args);
  if (measured <= 0) return;
  const size_t total = log_ctx->pos + static_cast<size_t>(measured) + 1;

  if (total > log_ctx->size) {
    // Grow to exactly what this line needs; when that fails the old buffer
    // stays and the line is cut to what still fits.
    auto* grown = static_cast<char*>(kzalloc(total, GFP_KERNEL));
    if (grown) {
      if (log_ctx->buf) {
        memcpy(grown, log_ctx->buf, log_ctx->pos);
        // The context owns buf, which must come from the kernel allocator because it is freed here
        // whenever the log grows.
        kfree(log_ctx->buf);
      }
      log_ctx->buf = grown;
      log_ctx->size = total;
    }
  }
  if (!log_ctx->buf || log_ctx->pos >= log_ctx->size) return;

  const size_t room = log_ctx->size - log_ctx->pos;
  va_start(args, msg);
  int written = vsnprintf(log_ctx->buf + log_ctx->pos, room, msg, args);
  va_end(args);
  if (written <= 0) return;
  // vsnprintf reports what it would have written; only what fit counts.
  const size_t kept = static_cast<size_t>(written) < room ? static_cast<size_t>(written) : room - 1;
  log_ctx->pos += kept;
}

}  // namespace orv
