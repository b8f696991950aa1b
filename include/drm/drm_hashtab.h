// A small open hash table keyed by 32-bit unsigned keys.  Each bucket holds
// its items in ascending key order.  No lock: the owner serialises calls.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct drm_hash_item {
  drm_hash_item* next;    // bucket-list link
  drm_hash_item** pprev;  // the link that points here
  u32 key;
};

struct drm_open_hash {
  drm_hash_item** table;  // 2^order bucket heads; NULL is an empty bucket
  u8 order;
};

// The bucket of a key: the golden-ratio product, top `order` bits.
u32 drm_ht_hash(u32 key, unsigned int order);

// 0, or -12 with "Out of memory for hash table" when the buckets cannot be had.
[[nodiscard]] int drm_ht_create(drm_open_hash* ht, unsigned int order);
// 0, or -22 when the key is present already.
[[nodiscard]] int drm_ht_insert_item(drm_open_hash* ht, drm_hash_item* item);
// Picks a free key ((u << shift) + add, u a bits-wide value starting at the
// hash of seed), stores it in item and inserts it; -22 when all are taken.
[[nodiscard]] int drm_ht_just_insert_please(drm_open_hash* ht, drm_hash_item* item, u32 seed, int bits, int shift,
                                            u32 add);
// 0 and *item, or -22.
[[nodiscard]] int drm_ht_find_item(drm_open_hash* ht, u32 key, drm_hash_item** item);
// 0, or -22 when no item has the key.
int drm_ht_remove_key(drm_open_hash* ht, u32 key);
int drm_ht_remove_item(drm_open_hash* ht, drm_hash_item* item);
// Frees the bucket array (a second call does nothing).
void drm_ht_remove(drm_open_hash* ht);
// Core debug lines: the key, its bucket and every key in that bucket.
void drm_ht_verbose_list(drm_open_hash* ht, u32 key);

}  // namespace orv
