// Buffer lists: the record, its creation from GEM handles, lookup by handle,
// the validation order, and the "ZEDUVE_BO_LIST" request.
#include "drivers/gpu/drm/dov/zeduve/zeduve_bo_list.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_gem.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/vmalloc.h"

namespace orv {

namespace {

// More entries than this and the size of the whole record would not fit
// in 32 bits.
constexpr u32 kMaxListEntries = (0xFFFFFFFFu - sizeof(zeduve_bo_list)) / sizeof(zeduve_bo_list_entry);

void bo_list_free_rcu(rcu_head* rcu) { kvfree(container_of(rcu, zeduve_bo_list, rhead)); }

void bo_list_free(kref* ref) {
  zeduve_bo_list* list = container_of(ref, zeduve_bo_list, refcount);
  zeduve_bo_list_entry* e;
  zeduve_bo_list_for_each_entry(e, list) {
    zeduve_bo* bo = zeduve_bo_list_entry_bo(e);
    zeduve_bo_unref(&bo);
  }
  call_rcu(&list->rhead, bo_list_free_rcu);
}

}  // namespace

int zeduve_bo_create_list_entry_array(const drm_zeduve_bo_list_in* in, drm_zeduve_bo_list_entry** info_param) {
  const u32 info_size = in->bo_info_size;
  const u32 count = in->bo_number;
  const u64 bytes = u64{count} * sizeof(drm_zeduve_bo_list_entry);
  if (count > 0x1fffffffu) return -ENOMEM;
  // Refused before anything is allocated: a copy this large is never right.
  if (info_size == sizeof(drm_zeduve_bo_list_entry) && bytes >= 0x80000000ull) {
    WARN_ONCE(true, "buffer list of %u entries is too large\n", count);
    return -EFAULT;
  }
  auto* info = static_cast<drm_zeduve_bo_list_entry*>(kvmalloc(static_cast<size_t>(bytes), GFP_KERNEL));
  if (!info && bytes) return -ENOMEM;
  const user_ptr<const void> src = u64_to_user_ptr<const void>(in->bo_info_ptr);
  if (info_size == sizeof(drm_zeduve_bo_list_entry)) {
    if (copy_from_user(info, src, static_cast<size_t>(bytes))) {
      kvfree(info);
      return -EFAULT;
    }
  } else {
    // The program's elements are info_size apart; the whole array must lie
    // within the 4 GB a program address can name.
    const u64 span = u64{count} * info_size;
    if (span > 0xFFFFFFFFull) {
      kvfree(info);
      return -EFAULT;
    }
    const size_t n = info_size < sizeof(drm_zeduve_bo_list_entry) ? info_size : sizeof(drm_zeduve_bo_list_entry);
    if (bytes) memset(info, 0, static_cast<size_t>(bytes));
    for (u32 i = 0; i < count; ++i) {
      if (copy_from_user(&info[i], src.offset(static_cast<uintptr_t>(u64{i} * info_size)), n)) {
        kvfree(info);
        return -EFAULT;
      }
    }
  }
  *info_param = info;
  return 0;
}

int zeduve_bo_list_create(zeduve_device*, drm_file* filp, const drm_zeduve_bo_list_entry* info, u32 num_entries,
                          zeduve_bo_list** result) {
  if (num_entries > kMaxListEntries) return -EINVAL;
  const size_t size = sizeof(zeduve_bo_list) + size_t{num_entries} * sizeof(zeduve_bo_list_entry);
  auto* list = static_cast<zeduve_bo_list*>(kvmalloc(size, GFP_KERNEL));
  if (!list) return -ENOMEM;
  memset(list, 0, size);
  kref_init(&list->refcount);
  zeduve_bo_list_entry* array = list->entries;
  u32 first_userptr = num_entries, last_entry = 0;
  int r = 0;
  void* const my_mm = zeduve_current_mm();
  for (u32 i = 0; i < num_entries; ++i) {
    drm_gem_object* gobj = drm_gem_object_lookup(filp, info[i].bo_handle);
    if (!gobj) {
      r = -ENOENT;
      goto error_free;
    }
    zeduve_bo* bo = zeduve_bo_ref(gem_to_zeduve_bo(gobj));
    drm_gem_object_put(gobj);
    void* usermm = zeduve_ttm_tt_user_mm(bo);
    if (usermm && usermm != my_mm) {
      zeduve_bo_unref(&bo);
      r = -EPERM;
      goto error_free;
    }
    zeduve_bo_list_entry* entry = usermm ? &array[--first_userptr] : &array[last_entry++];
    entry->priority = info[i].bo_priority < ZEDUVE_BO_LIST_MAX_PRIORITY ? info[i].bo_priority
                                                                         : ZEDUVE_BO_LIST_MAX_PRIORITY;
    entry->tv.bo = &bo->tbo;
    if (bo->preferred_domains == ZEDUVE_GEM_DOMAIN_GDS) list->gds_obj = bo;
    if (bo->preferred_domains == ZEDUVE_GEM_DOMAIN_GWS) list->gws_obj = bo;
    if (bo->preferred_domains == ZEDUVE_GEM_DOMAIN_OA) list->oa_obj = bo;
  }
  list->first_userptr = first_userptr;
  list->num_entries = num_entries;
  *result = list;
  return 0;

error_free:
  for (u32 i = 0; i < last_entry; ++i) {
    zeduve_bo* bo = zeduve_bo_list_entry_bo(&array[i]);
    zeduve_bo_unref(&bo);
  }
  for (u32 i = first_userptr; i < num_entries; ++i) {
    zeduve_bo* bo = zeduve_bo_list_entry_bo(&array[i]);
    zeduve_bo_unref(&bo);
  }
  kvfree(list);
  return r;
}

int zeduve_bo_list_get(zeduve_fpriv* fpriv, u32 id, zeduve_bo_list** result) {
  rcu_read_lock();
  *result = static_cast<zeduve_bo_list*>(idr_find(&fpriv->bo_list_handles, id));
  if (*result && kref_get_unless_zero(&(*result)->refcount)) {
    rcu_read_unlock();
    return 0;
  }
  rcu_read_unlock();
  *result = nullptr;
  return -ENOENT;
}

void zeduve_bo_list_put(zeduve_bo_list* list) { kref_put(&list->refcount, bo_list_free); }

void zeduve_bo_list_get_list(zeduve_bo_list* list, list_head* validated) {
  // A stable bucket sort by priority; each bucket spliced at the head, so
  // the highest priority ends up first.
  list_head bucket[ZEDUVE_BO_LIST_NUM_BUCKETS];
  for (u32 i = 0; i < ZEDUVE_BO_LIST_NUM_BUCKETS; ++i) INIT_LIST_HEAD(&bucket[i]);
  zeduve_bo_list_entry* e;
  zeduve_bo_list_for_each_entry(e, list) {
    zeduve_bo* bo = zeduve_bo_list_entry_bo(e);
    const u32 priority = e->priority < ZEDUVE_BO_LIST_MAX_PRIORITY ? e->priority : ZEDUVE_BO_LIST_MAX_PRIORITY;
    if (!bo->parent) list_add_tail(&e->tv.head, &bucket[priority]);
    e->user_pages = nullptr;
  }
  for (u32 i = 0; i < ZEDUVE_BO_LIST_NUM_BUCKETS; ++i) list_splice_init(&bucket[i], validated);
}

namespace {
// What a list handle charges to its file: the list record and its entries.
u64 list_cost(const zeduve_bo_list* list) {
  return sizeof(zeduve_bo_list) + u64{list->num_entries} * sizeof(zeduve_bo_list_entry);
}
}  // namespace

int zeduve_bo_list_ioctl(drm_device* dev, void* data, drm_file* filp) {
  zeduve_device* adev = drm_to_adev(dev);
  auto* fpriv = static_cast<zeduve_fpriv*>(filp->driver_priv);
  auto* args = static_cast<drm_zeduve_bo_list*>(data);
  if (!fpriv) return -EINVAL;
  u32 handle = args->in.list_handle;
  drm_zeduve_bo_list_entry* info = nullptr;
  zeduve_bo_list* list = nullptr;
  int r = zeduve_bo_create_list_entry_array(&args->in, &info);
  if (r) return r;
  switch (args->in.operation) {
    case ZEDUVE_BO_LIST_OP_CREATE:
      r = zeduve_bo_list_create(adev, filp, info, args->in.bo_number, &list);
      if (r) goto error_free;
      r = drm_file_charge(filp, list_cost(list));
      if (r) goto error_put_list;
      mutex_lock(&fpriv->bo_list_lock);
      r = idr_alloc(&fpriv->bo_list_handles, list, 1, 0, GFP_KERNEL);
      mutex_unlock(&fpriv->bo_list_lock);
      if (r < 0) {
        drm_file_uncharge(filp, list_cost(list));
        goto error_put_list;
      }
      handle = static_cast<u32>(r);
      break;
    case ZEDUVE_BO_LIST_OP_DESTROY: {
      mutex_lock(&fpriv->bo_list_lock);
      auto* old = static_cast<zeduve_bo_list*>(idr_remove(&fpriv->bo_list_handles, handle));
      mutex_unlock(&fpriv->bo_list_lock);
      if (old) {
        drm_file_uncharge(filp, list_cost(old));
        zeduve_bo_list_put(old);
      }
      handle = 0;
      break;
    }
    case ZEDUVE_BO_LIST_OP_UPDATE: {
      r = zeduve_bo_list_create(adev, filp, info, args->in.bo_number, &list);
      if (r) goto error_free;
      r = drm_file_charge(filp, list_cost(list));
      if (r) goto error_put_list;
      mutex_lock(&fpriv->bo_list_lock);
      // Only an existing handle is replaced.
      zeduve_bo_list* old = idr_find(&fpriv->bo_list_handles, handle)
                                ? static_cast<zeduve_bo_list*>(idr_replace(&fpriv->bo_list_handles, list, handle))
                                : nullptr;
      mutex_unlock(&fpriv->bo_list_lock);
      if (!old) {
        drm_file_uncharge(filp, list_cost(list));
        r = -ENOENT;
        goto error_put_list;
      }
      drm_file_uncharge(filp, list_cost(old));
      zeduve_bo_list_put(old);
      break;
    }
    default:
      r = -EINVAL;
      goto error_free;
  }
  memset(args, 0, sizeof(*args));
  args->out.list_handle = handle;
  kvfree(info);
  return 0;

error_put_list:
  zeduve_bo_list_put(list);
error_free:
  kvfree(info);
  return r;
}

}  // namespace orv
