// Buffer lists: the buffers a command submission uses, each with a priority
// that orders their validation; made once and reused by handle through the
// "ZEDUVE_BO_LIST" request, or passed inline with a submission.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/ttm/ttm_execbuf_util.h"
#include "include/kernel/dma-fence-array.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/refcount.h"

namespace orv {

struct drm_file;
struct page;
struct zeduve_bo_va;
struct zeduve_fpriv;

inline constexpr u32 ZEDUVE_BO_LIST_MAX_PRIORITY = 32;
inline constexpr u32 ZEDUVE_BO_LIST_NUM_BUCKETS = ZEDUVE_BO_LIST_MAX_PRIORITY + 1;

struct zeduve_bo_list_entry {
  ttm_validate_buffer tv;
  zeduve_bo_va* bo_va;
  dma_fence_chain* chain;
  u32 priority;
  page** user_pages;
  bool user_invalidated;
};

struct zeduve_bo_list {
  rcu_head rhead;
  kref refcount;
  zeduve_bo* gds_obj;
  zeduve_bo* gws_obj;
  zeduve_bo* oa_obj;
  u32 first_userptr;
  u32 num_entries;
  zeduve_bo_list_entry entries[];
};

inline zeduve_bo* zeduve_bo_list_entry_bo(const zeduve_bo_list_entry* e) {
  return e->tv.bo ? ttm_to_zeduve_bo(e->tv.bo) : nullptr;
}

// Entry of a program's array (other strides are read as their first
// min(stride, 8) bytes).
struct drm_zeduve_bo_list_entry {
  u32 bo_handle;
  u32 bo_priority;
};
static_assert(sizeof(drm_zeduve_bo_list_entry) == 8);

enum : u32 { ZEDUVE_BO_LIST_OP_CREATE = 0, ZEDUVE_BO_LIST_OP_DESTROY = 1, ZEDUVE_BO_LIST_OP_UPDATE = 2 };

struct drm_zeduve_bo_list_in {
  u32 operation;
  u32 list_handle;
  u32 bo_number;
  u32 bo_info_size;
  u64 bo_info_ptr;
};
static_assert(sizeof(drm_zeduve_bo_list_in) == 24 && offsetof(drm_zeduve_bo_list_in, bo_info_ptr) == 16);
union drm_zeduve_bo_list {
  drm_zeduve_bo_list_in in;
  struct {
    u32 list_handle;
  } out;
};
static_assert(sizeof(drm_zeduve_bo_list) == 24);

int zeduve_bo_list_ioctl(drm_device* dev, void* data, drm_file* file);

// Copies the program's entries (through the checked program copies) into a
// new array of 8-byte entries: 0, -12 or -14.
[[nodiscard]] int zeduve_bo_create_list_entry_array(const drm_zeduve_bo_list_in* in,
                                                    drm_zeduve_bo_list_entry** info_param);
[[nodiscard]] int zeduve_bo_list_create(zeduve_device* adev, drm_file* filp, const drm_zeduve_bo_list_entry* info,
                                        u32 num_entries, zeduve_bo_list** list);
[[nodiscard]] int zeduve_bo_list_get(zeduve_fpriv* fpriv, u32 id, zeduve_bo_list** result);
void zeduve_bo_list_put(zeduve_bo_list* list);
// Appends the entries to `validated` in validation order: priority 32 first,
// equal priorities in list order.
void zeduve_bo_list_get_list(zeduve_bo_list* list, list_head* validated);

#define zeduve_bo_list_for_each_entry(e, list) \
  for (e = &(list)->entries[0]; e != &(list)->entries[(list)->num_entries]; ++e)
#define zeduve_bo_list_for_each_userptr_entry(e, list) \
  for (e = &(list)->entries[(list)->first_userptr]; e != &(list)->entries[(list)->num_entries]; ++e)

}  // namespace orv
