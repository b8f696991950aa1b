// The Display Core's growable array.
#include "drivers/gpu/drm/dov/display/dc/basics/vector.h"

#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

// The break-point line of a failing function.
#define DC_BREAK() DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__)

namespace orv {

namespace {

// Keeps fixed-size elements in one contiguous block and moves them as raw bytes. Count is the
// number of live elements and never exceeds capacity, the number the block has room for; insertion
// grows the block through reserve when the two meet. Byte sizes are checked for 32-bit overflow
// before an allocation, so later offsets within capacity fit as well. Growth may move the block,
// which makes element pointers handed out earlier stale.
bool bytes_for(u32 count, u32 struct_size, u32* bytes) { return !__builtin_mul_overflow(count, struct_size, bytes); }

// No bounds check here: callers keep the index within the block.
inline u8* slot(const dal_vector* vector, u32 index) { return vector->container + static_cast<size_t>(index) * vector->struct_size; }

// All count elements are live from the start. Without an initial value they stay zero from
// kzalloc.
bool dal_vector_presized_costruct(dal_vector* vector, u32 count, const void* initial_value, u32 struct_size) {
  vector->container = nullptr;
  u32 bytes;
  if (!struct_size || !count || !bytes_for(count, struct_size, &bytes)) {
    DC_BREAK();
    return false;
  }
  vector->container = static_cast<u8*>(kzalloc(bytes, GFP_KERNEL));
  if (!vector->container) return false;
  vector->struct_size = struct_size;
  if (initial_value)
    for (u32 i = 0; i < count; ++i) memcpy(slot(vector, i), initial_value, struct_size);
  vector->count = count;
  vector->capacity = count;
  return true;
}

}  // namespace

bool dal_vector_construct(dal_vector* vector, dc_context* ctx, u32 capacity, u32 struct_size) {
  // Cleared first, so a failed construction leaves no stray pointer to free.
  vector->container = nullptr;
  if (!struct_size || !capacity) {
    DC_BREAK();
    return false;
  }
  u32 bytes;
  if (!bytes_for(capacity, struct_size, &bytes)) return false;
  vector->container = static_cast<u8*>(kzalloc(bytes, GFP_KERNEL));
  if (!vector->container) return false;
  vector->capacity = capacity;
  vector->struct_size = struct_size;
  vector->count = 0;
  vector->ctx = ctx;
  return true;
}

dal_vector* dal_vector_create(dc_context* ctx, u32 capacity, u32 struct_size) {
  dal_vector* vector = static_cast<dal_vector*>(kzalloc(sizeof(dal_vector), GFP_KERNEL));
  if (!vector) return nullptr;
  if (dal_vector_construct(vector, ctx, capacity, struct_size)) return vector;
  DC_BREAK();
  // A failed construction holds no storage, so only the header is freed.
  kfree(vector);
  return nullptr;
}

dal_vector* dal_vector_presized_create(dc_context* ctx, u32 count, const void* initial_value, u32 struct_size) {
  dal_vector* vector = static_cast<dal_vector*>(kzalloc(sizeof(dal_vector), GFP_KERNEL));
  if (!vector) return nullptr;
  if (dal_vector_presized_costruct(vector, count, initial_value, struct_size)) return vector;
  DC_BREAK();
  kfree(vector);
  return nullptr;
}

// The header stays with its owner, and struct_size survives so that the vector can grow again.
void dal_vector_destruct(dal_vector* vector) {
  kfree(vector->container);
  // No pointer to the freed storage stays behind: a later insertion grows
  // new storage instead of writing into the old.
  vector->container = nullptr;
  vector->count = 0;
  vector->capacity = 0;
}

// Takes the address of the caller's pointer to clear it, which makes a second call do nothing.
void dal_vector_destroy(dal_vector** vector) {
  if (!vector || !*vector) return;
  dal_vector_destruct(*vector);
  kfree(*vector);
  *vector = nullptr;
}

u32 dal_vector_get_count(const dal_vector* vector) { return vector->count; }
u32 dal_vector_capacity(const dal_vector* vector) { return vector->capacity; }

void* dal_vector_at_index(const dal_vector* vector, u32 index) {
  if (!vector->container || index >= vector->count) return nullptr;
  return slot(vector, index);
}

void dal_vector_set_at_index(const dal_vector* vector, const void* what, u32 index) {
  void* where = dal_vector_at_index(vector, index);
  if (!where) {
    DC_BREAK();
    return;
  }
  memcpy(where, what, vector->struct_size);
}

// Never shrinks. If krealloc fails, the old block is untouched and the vector stays as it was; a
// null container is simply allocated.
bool dal_vector_reserve(dal_vector* vector, u32 capacity) {
  if (capacity <= vector->capacity) return true;
  u32 bytes;
  if (!bytes_for(capacity, vector->struct_size, &bytes)) return false;
  void* grown = krealloc(vector->container, bytes, GFP_KERNEL);
  if (!grown) return false;
  vector->container = static_cast<u8*>(grown);
  vector->capacity = capacity;
  return true;
}

// A position equal to count appends. The item must not lie in this vector's own block, which may
// move before the copy.
bool dal_vector_insert_at(dal_vector* vector, const void* what, u32 position) {
  if (position > vector->count) return false;
  if (vector->count == vector->capacity) {
    // A destructed vector has no capacity to double.
    u32 grown = vector->capacity ? vector->capacity * 2 : 1;
    // Doubling can wrap: a capacity of 0x80000000 becomes 0, which is smaller and is refused.
    if (grown < vector->capacity || !dal_vector_reserve(vector, grown)) return false;
  }
  u8* at = slot(vector, position);
  // The ranges overlap, hence memmove. With 4-byte elements, count 5 and position 2, 12 bytes move
  // from offset 8 to offset 12.
  memmove(at + vector->struct_size, at, static_cast<size_t>(vector->count - position) * vector->struct_size);
  memcpy(at, what, vector->struct_size);
  ++vector->count;
  return true;
}

bool dal_vector_append(dal_vector* vector, const void* item) { return dal_vector_insert_at(vector, item, vector->count); }

bool dal_vector_remove_at_index(dal_vector* vector, u32 index) {
  if (index >= vector->count) return false;
  // Count is at least 1 here, so count - 1 cannot wrap. Removing the last element moves nothing.
  if (index != vector->count - 1) {
    u8* at = slot(vector, index);
    memmove(at, at + vector->struct_size, static_cast<size_t>(vector->count - 1 - index) * vector->struct_size);
  }
  --vector->count;
  return true;
}

// The storage and capacity remain for reuse.
void dal_vector_clear(dal_vector* vector) { vector->count = 0; }

dal_vector* dal_vector_clone(const dal_vector* vector) {
  dal_vector* clone;
  // The presized path refuses a count of zero, so an empty vector is cloned by capacity instead;
  // with no capacity either, the clone fails.
  if (dal_vector_get_count(vector) == 0)
    clone = dal_vector_create(vector->ctx, dal_vector_capacity(vector), vector->struct_size);
  else
    clone = dal_vector_presized_create(vector->ctx, dal_vector_get_count(vector), nullptr, vector->struct_size);
  if (!clone) {
    DC_BREAK();
    return nullptr;
  }
  // The clone's capacity bounds the copy: a source with count 3 and capacity 8 yields a clone of
  // capacity 3 and copies 3 elements, never reading past the source block.
  memcpy(clone->container, vector->container, static_cast<size_t>(clone->capacity) * clone->struct_size);
  return clone;
}

}  // namespace orv
