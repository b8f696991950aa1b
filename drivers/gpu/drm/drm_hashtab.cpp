// The open hash table.  Buckets are singly linked lists (each item also
// knows the link that points to it, so unlinking needs no walk), kept in
// ascending key order so that a search stops at the first larger key.
#include "include/drm/drm_hashtab.h"

#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/vmalloc.h"

namespace orv {

namespace {

constexpr u32 kGoldenRatio32 = 0x61C88647u;
// Up to this many buckets come from the small-block heap.
constexpr unsigned int kMaxKmallocOrder = 10;

drm_hash_item** bucket_of(drm_open_hash* ht, u32 key) { return &ht->table[drm_ht_hash(key, ht->order)]; }

void unlink_item(drm_hash_item* item) {
  *item->pprev = item->next;
  if (item->next) item->next->pprev = item->pprev;
  item->next = nullptr;
  item->pprev = nullptr;
}

}  // namespace

// A table of one bucket (order 0) maps every key to bucket 0; the plain
// formula would shift a 32-bit value by 32.
u32 drm_ht_hash(u32 key, unsigned int order) {
  if (order == 0) return 0;
  if (order > 32) order = 32;
  return static_cast<u32>(key * kGoldenRatio32) >> (32 - order);
}

int drm_ht_create(drm_open_hash* ht, unsigned int order) {
  ht->order = static_cast<u8>(order);
  ht->table = nullptr;
  // A bucket count that does not fit the address space is no memory either.
  size_t bytes = 0;
  if (order < 8 * sizeof(size_t) && !__builtin_mul_overflow(size_t{1} << order, sizeof(drm_hash_item*), &bytes) &&
      order == ht->order) {
    if (order <= kMaxKmallocOrder)
      ht->table = static_cast<drm_hash_item**>(kcalloc(size_t{1} << order, sizeof(drm_hash_item*), GFP_KERNEL));
    else
      ht->table = static_cast<drm_hash_item**>(vzalloc(bytes));
  }
  if (!ht->table) {
    DRM_ERROR("Out of memory for hash table\n");
    return -ENOMEM;
  }
  return 0;
}

int drm_ht_insert_item(drm_open_hash* ht, drm_hash_item* item) {
  const u32 key = item->key;
  drm_hash_item** link = bucket_of(ht, key);
  for (drm_hash_item* entry = *link; entry; entry = entry->next) {
    if (entry->key == key) return -EINVAL;
    if (entry->key > key) break;
    link = &entry->next;
  }
  item->next = *link;
  item->pprev = link;
  if (*link) (*link)->pprev = &item->next;
  *link = item;
  return 0;
}

int drm_ht_just_insert_please(drm_open_hash* ht, drm_hash_item* item, u32 seed, int bits, int shift, u32 add) {
  if (bits < 0) bits = 0;
  if (shift < 0) shift = 0;
  const u32 mask = bits >= 32 ? ~0u : (1u << bits) - 1;
  u32 unshifted = drm_ht_hash(seed, static_cast<unsigned int>(bits));
  const u32 first = unshifted;
  int ret;
  do {
    item->key = (shift >= 32 ? 0 : unshifted << shift) + add;
    ret = drm_ht_insert_item(ht, item);
    if (ret) unshifted = (unshifted + 1) & mask;
  } while (ret && unshifted != first);
  if (ret) {
    DRM_ERROR("Available key bit space exhausted\n");
    return -EINVAL;
  }
  return 0;
}

int drm_ht_find_item(drm_open_hash* ht, u32 key, drm_hash_item** item) {
  for (drm_hash_item* entry = *bucket_of(ht, key); entry; entry = entry->next) {
    if (entry->key == key) {
      *item = entry;
      return 0;
    }
    if (entry->key > key) break;
  }
  return -EINVAL;
}

int drm_ht_remove_key(drm_open_hash* ht, u32 key) {
  drm_hash_item* item;
  if (drm_ht_find_item(ht, key, &item)) return -EINVAL;
  unlink_item(item);
  return 0;
}

int drm_ht_remove_item(drm_open_hash*, drm_hash_item* item) {
  unlink_item(item);
  return 0;
}

void drm_ht_remove(drm_open_hash* ht) {
  if (!ht->table) return;
  if (ht->order <= kMaxKmallocOrder)
    kfree(ht->table);
  else
    vfree(ht->table);
  ht->table = nullptr;
}

void drm_ht_verbose_list(drm_open_hash* ht, u32 key) {
  const u32 hashed = drm_ht_hash(key, ht->order);
  DRM_DEBUG("Key is 0x%08lx, Hashed key is 0x%08x\n", static_cast<unsigned long>(key), hashed);
  int count = 0;
  for (drm_hash_item* entry = ht->table[hashed]; entry; entry = entry->next)
    DRM_DEBUG("count %d, key: 0x%08lx\n", count++, static_cast<unsigned long>(entry->key));
}

}  // namespace orv
