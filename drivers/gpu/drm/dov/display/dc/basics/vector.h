// A small growable array of fixed-size elements for the Display Core.  The
// caller owns the vector and serialises its use; nothing here locks.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc_context;

struct dal_vector {
  u8* container;     // capacity * struct_size bytes; element i at container + i * struct_size
  u32 struct_size;   // bytes of one element
  u32 count;         // elements in use (<= capacity)
  u32 capacity;      // elements the storage holds
  dc_context* ctx;   // the owner's context; null for presized vectors
};

// Zeroed storage for capacity elements; false for a zero capacity or
// element size, a size past 32 bits or when memory is short.
bool dal_vector_construct(dal_vector* vector, dc_context* ctx, u32 capacity, u32 struct_size);
dal_vector* dal_vector_create(dc_context* ctx, u32 capacity, u32 struct_size);
// count elements in use, each a copy of initial_value (zero when null).
dal_vector* dal_vector_presized_create(dc_context* ctx, u32 count, const void* initial_value, u32 struct_size);
// Frees the storage; the vector is empty afterwards and may be reused.
void dal_vector_destruct(dal_vector* vector);
// Destructs and frees *vector and clears the pointer; null is ignored.
void dal_vector_destroy(dal_vector** vector);

u32 dal_vector_get_count(const dal_vector* vector);
u32 dal_vector_capacity(const dal_vector* vector);
// The element's address, null past the count.
void* dal_vector_at_index(const dal_vector* vector, u32 index);
void dal_vector_set_at_index(const dal_vector* vector, const void* what, u32 index);
// The element goes in at position (at most the count); a full vector
// doubles its capacity first.  False, with the vector unchanged, when the
// position is past the count or the storage cannot grow.
bool dal_vector_insert_at(dal_vector* vector, const void* what, u32 position);
bool dal_vector_append(dal_vector* vector, const void* item);
bool dal_vector_remove_at_index(dal_vector* vector, u32 index);
// Room for capacity elements (the new part not zeroed).
bool dal_vector_reserve(dal_vector* vector, u32 capacity);
void dal_vector_clear(dal_vector* vector);
dal_vector* dal_vector_clone(const dal_vector* vector);

}  // namespace orv
