// The display manager's services for the Display Core: GPU memory for its
// tables and the hardware-state log.
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"

#include <stdarg.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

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
    if (da->cpu_ptr != pvMem) continue;
    zeduve_bo_free_kernel(&da->bo, &da->gpu_addr, &da->cpu_ptr);
    list_del(&da->list);
    kfree(da);
    return;
  }
}

dc_edid_status dm_helpers_parse_edid_caps(dc_context*, const dc_edid* edid, dc_edid_caps* edid_caps) {
  if (!edid || !edid_caps) return EDID_BAD_INPUT;
  *edid_caps = {};
  if (edid->length < EDID_LENGTH || edid->length > DC_MAX_EDID_BUFFER_SIZE) return EDID_BAD_CHECKSUM;

  // The helpers below walk as many extension blocks as the base block
  // claims; an EDID shorter than that is read as its base block alone.
  const u8* raw = edid->raw_edid;
  const u32 claimed = (static_cast<u32>(raw[126]) + 1) * EDID_LENGTH;
  u8 base_only[EDID_LENGTH];
  bool truncated = claimed > edid->length;
  if (truncated) {
    memcpy(base_only, raw, EDID_LENGTH);
    base_only[126] = 0;
    raw = base_only;
  }
  auto* e = reinterpret_cast<struct edid*>(const_cast<u8*>(raw));
  // Checked here rather than by the DRM validator, which repairs headers in
  // place and forgives extension checksums: the sink's EDID stays as read.
  bool valid = !truncated && drm_edid_header_score(raw) == 8;
  for (u32 block = 0; valid && block <= raw[126]; ++block) {
    u8 sum = 0;
    for (u32 i = 0; i < EDID_LENGTH; ++i) sum = static_cast<u8>(sum + raw[block * EDID_LENGTH + i]);
    valid = sum == 0;
  }
  const dc_edid_status result = valid ? EDID_OK : EDID_BAD_CHECKSUM;

  edid_caps->manufacturer_id = static_cast<u16>(raw[8] | raw[9] << 8);
  edid_caps->product_id = static_cast<u16>(raw[10] | raw[11] << 8);
  edid_caps->serial_number = static_cast<u32>(raw[12]) | static_cast<u32>(raw[13]) << 8 |
                             static_cast<u32>(raw[14]) << 16 | static_cast<u32>(raw[15]) << 24;
  edid_caps->manufacture_week = raw[16];
  edid_caps->manufacture_year = raw[17];
  drm_edid_get_monitor_name(e, reinterpret_cast<char*>(edid_caps->display_name), EDID_DISPLAY_NAME_MAX_CHARS + 1);
  edid_caps->edid_hdmi = drm_edid_is_hdmi_monitor(e);

  drm_cea_sad* sads = nullptr;
  const int sad_count = drm_edid_read_sads(e, &sads);
  if (sad_count > 0 && sads) {
    const int n = sad_count < static_cast<int>(DC_MAX_AUDIO_DESC_COUNT) ? sad_count : DC_MAX_AUDIO_DESC_COUNT;
    edid_caps->audio_mode_count = static_cast<u32>(n);
    for (int i = 0; i < n; ++i) {
      edid_caps->audio_modes[i].format_code = sads[i].format;
      edid_caps->audio_modes[i].channel_count = static_cast<u8>(sads[i].channels + 1);
      edid_caps->audio_modes[i].sample_rate = sads[i].freq;
      edid_caps->audio_modes[i].sample_size = sads[i].byte2;
    }
  }
  kfree(sads);

  u8* sadb = nullptr;
  const int sadb_count = drm_edid_read_speaker_allocation(e, &sadb);
  if (sadb_count < 0) {
    DRM_DEBUG("Couldn't read Speaker Allocation Data Block: %d\n", sadb_count);
    edid_caps->speaker_flags = 5;
  } else {
    edid_caps->speaker_flags = sadb_count > 0 && sadb ? sadb[0] : 5;
  }
  kfree(sadb);
  return result;
}

void dm_dtn_log_begin(dc_context* ctx, dc_log_buffer_ctx* log_ctx) {
  static const char msg[] = "[dtn begin]\n";
  if (!log_ctx) {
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
