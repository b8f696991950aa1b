// The GPU virtual address space of a DRM file (the VM): its page-table tree,
// the per-buffer base records and their status lists, the mappings of
// buffers into it (an interval tree by page range), the two page-table
// update backends (the copy engine's commands, or CPU writes), the VM
// manager's geometry and the PASID table.
//
// Addresses inside the VM code are GPU page numbers (4096 bytes) unless said
// otherwise; every entry of every level is 8 bytes.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/gpu_scheduler.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/rbtree.h"
#include "include/kernel/spinlock.h"

namespace orv {

struct zeduve_bo;
struct zeduve_bo_vm;
struct zeduve_ib;
struct zeduve_job;
struct zeduve_vm;
struct zeduve_bo_list_entry;

// Page-table levels (ZEDUVE_VM_PDB2 .. ZEDUVE_VM_PTB are in zeduve_gmc.h).
inline constexpr u32 ZEDUVE_GPU_PAGE_SIZE = 4096;
inline constexpr u32 ZEDUVE_GPU_PAGE_SHIFT = 12;
// Reserved VA at the bottom and at the top of every VM.
inline constexpr u64 ZEDUVE_VA_RESERVED_SIZE = 2ull << 20;
inline constexpr u64 ZEDUVE_GMC_HOLE_END = 0xFFFF800000000000ull;
inline constexpr u64 ZEDUVE_GMC_HOLE_MASK = 0x0000FFFFFFFFFFFFull;

// VM update mode bits of the manager.
inline constexpr u32 ZEDUVE_VM_USE_CPU_FOR_GFX = 1u << 0;
inline constexpr u32 ZEDUVE_VM_USE_CPU_FOR_COMPUTE = 1u << 1;

// What a process's VM is known by (fault reports).
struct zeduve_task_info {
  char process_name[16];
  char task_name[16];
  int pid;
  int tgid;
};

// The link between one buffer and one VM.
struct zeduve_vm_bo_base {
  zeduve_vm* vm;
  zeduve_bo* bo;                 // null for a bo_va without a buffer (PRT ranges)
  zeduve_vm_bo_base* next;       // the buffer's base in the next VM (list headed in bo->vm_bo)
  list_head vm_status;           // in exactly one status list of the VM, or self-linked
  bool moved;                    // moved, entries not rewritten yet
};

// One buffer's presence in one VM.
struct zeduve_bo_va {
  zeduve_vm_bo_base base;
  u32 ref_count;                 // opens by the VM's file
  dma_fence* last_pt_update;
  list_head invalids;            // mappings whose entries are not (or no longer) written
  list_head valids;              // mappings whose entries are written
  bool cleared;                  // valids were last written as not present
  bool is_xgmi;
};

// One page range of a buffer at a GPU virtual address.
struct zeduve_bo_va_mapping {
  zeduve_bo_va* bo_va;           // null once unmapped (then on the VM's freed list)
  list_head list;
  rb_node rb;
  u64 start, last;               // first and last GPU page, inclusive
  u64 subtree_last;              // kept by the tree
  u64 offset;                    // byte offset in the buffer (page aligned)
  u64 flags;                     // entry flags
};

struct zeduve_vm_update_funcs;

struct zeduve_vm {
  rb_root_cached va;             // the mappings, by start page
  mutex eviction_lock;
  bool evicting;
  u32 saved_flags;
  list_head evicted, relocated, moved, idle, invalidated;
  spinlock_t invalidated_lock;   // invalidated and done
  list_head freed;               // unmapped mappings whose entries are still to be cleared
  list_head done;
  zeduve_vm_bo_base root;
  dma_fence* last_update;
  drm_sched_entity immediate, delayed;
  bool entities;                 // the two entities exist (not with the CPU backend without engines)
  dma_fence* last_unlocked;
  u32 pasid;
  struct zeduve_vmid* reserved_vmid[ZEDUVE_VMID_HUBS];
  bool use_cpu_for_update;
  const zeduve_vm_update_funcs* update_funcs;
  bool pte_support_ats;
  zeduve_task_info task_info;
  ttm_lru_bulk_move lru_bulk_move;
  bool bulk_moveable;
  bool is_compute_context;
  bool initialized;              // zeduve_vm_init succeeded and fini has not run
};

// One update in progress.
struct zeduve_vm_update_params {
  zeduve_device* adev;
  zeduve_vm* vm;
  bool immediate;
  bool unlocked;
  const dma_addr_t* pages_addr;  // per 4 KB page, or null
  zeduve_job* job;               // the copy-engine backend's current job
  u32 num_dw_left;               // IB dwords free for commands; staged entries come from the end
  bool table_freed;
};

// A page-table update backend.  All slots run with the root's reservation
// held, may sleep, and return 0 or a negative error.
struct zeduve_vm_update_funcs {
  int (*map_table)(zeduve_bo_vm* table);                                         // after creation or validation
  int (*prepare)(zeduve_vm_update_params* p, dma_resv* resv, u32 sync_mode);     // starts an update
  int (*update)(zeduve_vm_update_params* p, zeduve_bo_vm* table, u64 pe, u64 addr, unsigned count, u32 incr,
                u64 flags);                                                      // count entries from byte pe
  int (*commit)(zeduve_vm_update_params* p, dma_fence** fence);                  // ends it; fence may be null
};

// The copy engine's page-table commands (filled by the copy-engine blocks).
// Each appends one command to an IB; none sleeps.
struct zeduve_vm_pte_funcs {
  u32 copy_pte_num_dw;           // IB dwords of one copy_pte
  void (*copy_pte)(zeduve_ib* ib, u64 pe, u64 src, unsigned count);
  void (*write_pte)(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr);
  void (*set_pte_pde)(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags);
};

extern const zeduve_vm_update_funcs zeduve_vm_cpu_funcs;
extern const zeduve_vm_update_funcs zeduve_vm_sdma_funcs;

// SDMA backend sizes (dwords).
inline constexpr u32 ZEDUVE_VM_SDMA_MIN_NUM_DW = 256;
inline constexpr u32 ZEDUVE_VM_SDMA_MAX_NUM_DW = 16 * 1024;

// Settings kept in the driver's data (the device core's defaults).
extern int zeduve_vm_size;
extern int zeduve_vm_block_size;
extern int zeduve_vm_fragment_size;
extern int zeduve_vm_debug;

// ---- geometry and the VM manager ----------------------------------------------------

u32 zeduve_vm_level_shift(zeduve_device* adev, u32 level);
u32 zeduve_vm_num_entries(zeduve_device* adev, u32 level);
u32 zeduve_vm_entries_mask(zeduve_device* adev, u32 level);
u32 zeduve_vm_bo_size(zeduve_device* adev, u32 level);
void zeduve_vm_adjust_size(zeduve_device* adev, u32 min_vm_size, u32 fragment_size_default, u32 max_level,
                           u32 max_bits);
void zeduve_vm_manager_init(zeduve_device* adev);
void zeduve_vm_manager_fini(zeduve_device* adev);

// ---- one VM --------------------------------------------------------------------------

[[nodiscard]] int zeduve_vm_init(zeduve_device* adev, zeduve_vm* vm);
void zeduve_vm_fini(zeduve_device* adev, zeduve_vm* vm);
[[nodiscard]] int zeduve_vm_set_pasid(zeduve_device* adev, zeduve_vm* vm, u32 pasid);
// The root directory buffer, or null (a VM of a device whose memory
// controller did not start the VM manager has no page tables).
zeduve_bo* zeduve_vm_root_bo(zeduve_vm* vm);
// Puts the root directory on a validation list (nothing without a root).
void zeduve_vm_get_pd_bo(zeduve_vm* vm, list_head* validated, zeduve_bo_list_entry* entry);
bool zeduve_vm_ready(zeduve_vm* vm);
// The debug line naming a VM's update backend, and the one-time warning
// when the CPU writes tables of which not all VRAM is CPU-visible.
void zeduve_vm_report_update_mode(zeduve_device* adev, bool cpu);

// Internal steps that the mapping, update and backend code share.
[[nodiscard]] int zeduve_vm_pt_create(zeduve_device* adev, zeduve_vm* vm, int level, bool immediate,
                                      zeduve_bo_vm** vmbo);
[[nodiscard]] int zeduve_vm_clear_bo(zeduve_device* adev, zeduve_vm* vm, zeduve_bo_vm* vmbo, bool immediate);
void zeduve_vm_bo_base_init(zeduve_vm_bo_base* base, zeduve_vm* vm, zeduve_bo* bo);
void zeduve_vm_bo_evicted(zeduve_vm_bo_base* base);
void zeduve_vm_bo_relocated(zeduve_vm_bo_base* base);
void zeduve_vm_bo_moved(zeduve_vm_bo_base* base);
void zeduve_vm_bo_idle(zeduve_vm_bo_base* base);
void zeduve_vm_bo_invalidated(zeduve_vm_bo_base* base);
void zeduve_vm_bo_done(zeduve_vm_bo_base* base);
// Whether a buffer shares the root's reservation object (per-VM buffers and page tables).
bool zeduve_vm_is_per_vm_bo(zeduve_vm* vm, zeduve_bo* bo);

// Walk cursor over the table tree.
struct zeduve_vm_pt_cursor {
  u64 pfn;
  zeduve_vm_bo_base* parent;
  zeduve_vm_bo_base* entry;
  u32 level;
};
void zeduve_vm_pt_start(zeduve_device* adev, zeduve_vm* vm, u64 start, zeduve_vm_pt_cursor* cursor);
bool zeduve_vm_pt_descendant(zeduve_device* adev, zeduve_vm_pt_cursor* cursor);
bool zeduve_vm_pt_sibling(zeduve_device* adev, zeduve_vm_pt_cursor* cursor);
bool zeduve_vm_pt_ancestor(zeduve_vm_pt_cursor* cursor);
void zeduve_vm_pt_next(zeduve_device* adev, zeduve_vm_pt_cursor* cursor);
// Post-order walk: first position, then the next after each; a walk ends
// when zeduve_vm_pt_continue is false.
void zeduve_vm_pt_first_dfs(zeduve_device* adev, zeduve_vm* vm, const zeduve_vm_pt_cursor* start,
                            zeduve_vm_pt_cursor* cursor);
void zeduve_vm_pt_next_dfs(zeduve_device* adev, zeduve_vm_pt_cursor* cursor);
bool zeduve_vm_pt_continue_dfs(const zeduve_vm_pt_cursor* start, const zeduve_vm_bo_base* entry);
void zeduve_vm_free_pts(zeduve_device* adev, zeduve_vm* vm, zeduve_vm_pt_cursor* start);
// The level of a table: the root level plus its number of ancestors.
u32 zeduve_vm_table_level(zeduve_device* adev, zeduve_bo* table);

// ---- mappings --------------------------------------------------------------------------

zeduve_bo_va* zeduve_vm_bo_find(zeduve_vm* vm, zeduve_bo* bo);
zeduve_bo_va* zeduve_vm_bo_add(zeduve_device* adev, zeduve_vm* vm, zeduve_bo* bo);   // null: -12
[[nodiscard]] int zeduve_vm_bo_map(zeduve_device* adev, zeduve_bo_va* bo_va, u64 saddr, u64 offset, u64 size,
                                   u64 flags);
[[nodiscard]] int zeduve_vm_bo_replace_map(zeduve_device* adev, zeduve_bo_va* bo_va, u64 saddr, u64 offset,
                                           u64 size, u64 flags);
[[nodiscard]] int zeduve_vm_bo_unmap(zeduve_device* adev, zeduve_bo_va* bo_va, u64 saddr);
[[nodiscard]] int zeduve_vm_bo_clear_mappings(zeduve_device* adev, zeduve_vm* vm, u64 saddr, u64 size);
void zeduve_vm_bo_remove(zeduve_device* adev, zeduve_bo_va* bo_va);
// The former name of remove, kept for the callers of file open and close.
inline void zeduve_vm_bo_rmv(zeduve_device* adev, zeduve_bo_va* bo_va) { zeduve_vm_bo_remove(adev, bo_va); }
zeduve_bo_va_mapping* zeduve_vm_find_mapping(zeduve_vm* vm, u64 pfn);   // null: none
void zeduve_vm_bo_invalidate(zeduve_device* adev, zeduve_bo* bo, bool evicted);
void zeduve_vm_bo_trace_cs(zeduve_vm* vm, void* ticket);
void zeduve_vm_free_mapping(zeduve_device* adev, zeduve_vm* vm, zeduve_bo_va_mapping* mapping, dma_fence* fence);
void zeduve_vm_prt_get(zeduve_device* adev);
void zeduve_vm_add_prt_cb(zeduve_device* adev, dma_fence* fence);
void zeduve_vm_prt_fini(zeduve_device* adev, zeduve_vm* vm);
zeduve_bo* zeduve_bo_va_buffer(const zeduve_bo_va* va);                 // null: none behind it
// The interval tree.
zeduve_bo_va_mapping* zeduve_vm_va_first_overlap(rb_root_cached* root, u64 start, u64 last);
zeduve_bo_va_mapping* zeduve_vm_va_next_overlap(zeduve_bo_va_mapping* node, u64 start, u64 last);
void zeduve_vm_va_insert(zeduve_bo_va_mapping* node, rb_root_cached* root);
void zeduve_vm_va_remove(zeduve_bo_va_mapping* node, rb_root_cached* root);

// ---- page-table updates and flushes ------------------------------------------------------

struct ttm_resource;
struct zeduve_ring;
struct zeduve_fpriv;
// The fragment for pages [start, end): its size in bits and its end page.
void zeduve_vm_fragment(zeduve_vm_update_params* p, u64 start, u64 end, u64 flags, u32* frag, u64* frag_end);
// Makes sure the cursor's entry has a table (created, linked and cleared).
[[nodiscard]] int zeduve_vm_alloc_pts(zeduve_device* adev, zeduve_vm* vm, zeduve_vm_pt_cursor* cursor,
                                      bool immediate);
// Writes the entries of pages [start, end) from byte address dst.
[[nodiscard]] int zeduve_vm_update_ptes(zeduve_vm_update_params* p, u64 start, u64 end, u64 dst, u64 flags);
// The range update of pages [start, last]: 0, -19 (unplugged), -16 (a table
// is being evicted), -2 (a valid range that cannot reach the leaves), -22
// (above the root), or the error of table creation or of the backend.
[[nodiscard]] int zeduve_vm_bo_update_mapping(zeduve_device* adev, zeduve_device* bo_adev, zeduve_vm* vm,
                                              bool immediate, bool unlocked, dma_resv* resv, u64 start, u64 last,
                                              u64 flags, u64 offset, ttm_resource* res, const dma_addr_t* pages_addr,
                                              dma_fence** fence, bool* table_freed);
// Writes (or with `clear` clears) every mapping of a bo_va.
[[nodiscard]] int zeduve_vm_bo_update(zeduve_device* adev, zeduve_bo_va* bo_va, bool clear,
                                      bool* table_freed = nullptr);
// Rewrites the directory entries of every relocated table.
[[nodiscard]] int zeduve_vm_update_pdes(zeduve_device* adev, zeduve_vm* vm, bool immediate);
// Clears the entries of every freed mapping and frees it; a mapping whose
// clearing failed stays on `freed` for the next pass.
[[nodiscard]] int zeduve_vm_clear_freed(zeduve_device* adev, zeduve_vm* vm, dma_fence** fence);
[[nodiscard]] int zeduve_vm_handle_moved(zeduve_device* adev, zeduve_vm* vm);
dma_fence* zeduve_vm_last_update(zeduve_vm* vm);   // no reference taken
// Repairs a retry fault by pointing the page at the dummy page; always false.
bool zeduve_vm_handle_fault(zeduve_device* adev, u32 pasid, u64 addr);
bool zeduve_vm_need_pipeline_sync(zeduve_ring* ring, zeduve_job* job);
[[nodiscard]] int zeduve_vm_flush(zeduve_ring* ring, zeduve_job* job, bool need_pipe_sync);

// ---- services ------------------------------------------------------------------------------

[[nodiscard]] int zeduve_vm_validate_pt_bos(zeduve_device* adev, zeduve_vm* vm,
                                            int (*validate)(void* p, zeduve_bo* bo), void* param);
bool zeduve_vm_evictable(zeduve_bo* bo);
void zeduve_vm_del_from_lru_notify(ttm_buffer_object* tbo);
void zeduve_vm_move_to_lru_tail(zeduve_device* adev, zeduve_vm* vm);
void zeduve_vm_set_task_info(zeduve_vm* vm);
void zeduve_vm_get_task_info(zeduve_device* adev, u32 pasid, zeduve_task_info* task_info);
void zeduve_vm_check_compute_bug(zeduve_device* adev);
// Ticks left, 0 on time-out, or a negative error.
long zeduve_vm_wait_idle(zeduve_vm* vm, long timeout);
long zeduve_vm_wait_idle(zeduve_fpriv* fpriv, long timeout);
// Adds the sizes of the VM's buffers to the counter of the domain each is in.
void zeduve_vm_get_memory(zeduve_vm* vm, u64* vram, u64* gtt, u64* cpu);
// Turns a VM that has no tables below its root into a compute VM: the
// compute update mode, the ATS entries on chips that use them, no shadow.
// 0, -22 (tables exist, or the VM has none), or the reservation's or the
// clearing's error.
[[nodiscard]] int zeduve_vm_make_compute(zeduve_device* adev, zeduve_vm* vm);
// Drops the PASID of a compute VM and makes it a graphics VM again.
void zeduve_vm_release_compute(zeduve_device* adev, zeduve_vm* vm);

// The "ZEDUVE_VM" request's record (8 bytes, read and written in place).
inline constexpr u32 ZEDUVE_VM_OP_RESERVE_VMID = 1;
inline constexpr u32 ZEDUVE_VM_OP_UNRESERVE_VMID = 2;
union zeduve_vm_args {
  struct {
    u32 op;
    u32 flags;
  } in;
  struct {
    u64 flags;
  } out;
};
static_assert(sizeof(zeduve_vm_args) == 8);
struct drm_device;
struct drm_file;
int zeduve_vm_ioctl(drm_device* dev, void* data, drm_file* file);

// The exporting buffer of an import of this driver's own dma-buf, or null.
zeduve_bo* zeduve_dma_buf_exporter_bo(zeduve_bo* bo);

// ---- backends ----------------------------------------------------------------------------

// The DMA address of the page at byte `addr` of a page array, low 12 bits clear.
u64 zeduve_vm_map_gart(const dma_addr_t* pages_addr, u64 addr);

}  // namespace orv
