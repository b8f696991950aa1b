// The range allocator's earlier searches (tests/drm/mm_reference.cpp), on the
// same records, for comparing answers with the allocator's own.
#pragma once

#include "include/drm/drm_mm.h"
#include "include/drm/drm_print.h"

namespace orv::mm_ref {

// Declares a second set of range allocator calls under the allocator's own names in a separate
// namespace, so that one program can hold both and put the same requests to each.
void drm_mm_init(drm_mm* mm, u64 start, u64 size);
void drm_mm_takedown(drm_mm* mm);
int drm_mm_insert_node_in_range(drm_mm* mm, drm_mm_node* node, u64 size, u64 alignment, u32 color,
                                u64 range_start, u64 range_end, u32 mode);
int drm_mm_reserve_node(drm_mm* mm, drm_mm_node* node);
void drm_mm_remove_node(drm_mm_node* node);
void drm_mm_replace_node(drm_mm_node* old_node, drm_mm_node* new_node);
drm_mm_node* __drm_mm_interval_first(const drm_mm* mm, u64 first, u64 last);
void drm_mm_print(const drm_mm* mm, drm_printer* p);
void drm_mm_scan_init_with_range(drm_mm_scan* scan, drm_mm* mm, u64 size, u64 alignment, u32 color, u64 start,
                                 u64 end, u32 mode);
// True means the nodes added so far make room. They must then go back through
// drm_mm_scan_remove_block, last one first, whether a hit came or not.
bool drm_mm_scan_add_block(drm_mm_scan* scan, drm_mm_node* node);
bool drm_mm_scan_remove_block(drm_mm_scan* scan, drm_mm_node* node);
drm_mm_node* drm_mm_scan_color_evict(drm_mm_scan* scan);

}  // namespace orv::mm_ref
