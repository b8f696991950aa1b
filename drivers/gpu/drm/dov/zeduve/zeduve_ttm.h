// The device's memory manager: the buffer manager device of all its
// buffers, and the sizes the memory controller reserves in VRAM for the
// pre-OS framebuffer and for the firmware before the managers start.
#pragma once

#include "include/drm/drm_gem.h"
#include "include/drm/gpu_scheduler.h"
#include "include/drm/ttm/ttm_device.h"
#include "include/drm/ttm/ttm_tt.h"
#include "include/kernel/dma-direction.h"
#include "include/kernel/fs.h"
#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;
struct zeduve_bo;
struct device;
struct sg_table;
struct zeduve_ib;
struct zeduve_ring;
struct dma_resv;
struct drm_printer;

// What a copy engine supplies to move and fill memory: the largest copy and
// fill one packet does, the dwords of each packet, and the emitters that
// append one packet to an indirect buffer.
struct zeduve_buffer_funcs {
  u32 copy_max_bytes;
  u32 copy_num_dw;
  void (*emit_copy_buffer)(zeduve_ib* ib, u64 src_offset, u64 dst_offset, u32 byte_count, bool tmz);
  u32 fill_max_bytes;
  u32 fill_num_dw;
  void (*emit_fill_buffer)(zeduve_ib* ib, u32 src_data, u64 dst_offset, u32 byte_count);
};

// The two GTT transfer windows at the start of the GART: 512 pages each.
inline constexpr u32 ZEDUVE_GTT_MAX_TRANSFER_SIZE = 512;
inline constexpr u32 ZEDUVE_GTT_NUM_TRANSFER_WINDOWS = 2;

// The GTT manager: ranges of the GART aperture above the two transfer
// windows, and the pages used counted against the GTT size.
struct zeduve_gtt_mgr {
  ttm_resource_manager manager;
  drm_mm mm;            // GART pages [1024, GART size / 4096)
  spinlock_t lock;      // guards mm
  s64 used;             // pages; changed with interrupts masked
};

// The preemptible manager only counts pages.
struct zeduve_preempt_mgr {
  ttm_resource_manager manager;
  s64 used;             // pages; changed with interrupts masked
};

// A VRAM range kept out of use (retired pages, firmware): pending while a
// buffer still occupies part of it, reserved once it is free.
struct zeduve_vram_reservation {
  list_head node;
  drm_mm_node mm_node;
};

// The VRAM manager: nodes of 2 MB (or the buffer's alignment) from a range
// allocator over all VRAM, with total and CPU-visible usage.
struct zeduve_vram_mgr {
  ttm_resource_manager manager;
  drm_mm mm;                       // pages [0, real VRAM size / 4096)
  spinlock_t lock;                 // guards mm and both lists
  list_head reservations_pending;
  list_head reserved_pages;
  u64 usage;                       // bytes; changed with interrupts masked
  u64 vis_usage;                   // bytes inside the CPU-visible window
};

// The range-allocator node of a GTT resource: no GART range until it is
// allocated (start page 0x7fffffff).
struct zeduve_gtt_node {
  ttm_buffer_object* tbo;
  ttm_resource base;
  alignas(64) drm_mm_node node;  // a line of its own, as in ttm_range_mgr_node
};
static_assert(sizeof(zeduve_gtt_node) <= 256, "the GTT node outgrew its size class");

// The page array of one buffer: the memory manager's part and where its
// pages are bound in the GART.
struct zeduve_ttm_tt {
  ttm_tt ttm;
  drm_gem_object* gobj;
  u64 offset;          // byte offset in the GART aperture; 0x7fffffff: not bound
  u64 userptr;         // user-pointer arrays: the process address mirrored; else 0
  void* usertask;
  u32 userflags;       // bit 0 read-only
  bool bound;          // its pages are in the GART table
};

// What the memory-training firmware gets in VRAM.
struct zeduve_mem_training {
  bool supported;
  u64 train_data_size;
  u64 p2c_train_data_offset;
  u64 c2p_train_data_offset;
  zeduve_bo* c2p_bo;
  u32 init;            // 4: VRAM reserved for training, 0: not supported
};

struct zeduve_mman {
  ttm_device bdev;
  drm_vma_offset_manager vma;
  address_space mapping;
  bool initialized;             // the buffer manager exists
  bool vram_ready;              // the VRAM manager exists (the memory controller placed VRAM)
  bool bo_layer_ready;          // the memory controller started the buffer-object layer
  bool keep_stolen_vga_memory;  // the pre-OS framebuffer stays reserved for good
  u64 stolen_vga_size;          // pre-OS framebuffer, up to 9 MB
  u64 stolen_extended_size;     // what lies beyond 9 MB of it
  u64 stolen_reserved_offset;   // a range the memory controller keeps for itself
  u64 stolen_reserved_size;
  u64 fw_vram_usage_start_offset;   // firmware-reserved VRAM (from the video BIOS)
  u64 fw_vram_usage_size;
  zeduve_bo* fw_vram_usage_reserved_bo;
  void* fw_vram_usage_va;
  zeduve_bo* stolen_vga_memory;
  zeduve_bo* stolen_extended_memory;
  zeduve_bo* stolen_reserved_memory;
  u32 discovery_tmr_size;           // VRAM kept at the top for the discovery table
  zeduve_bo* discovery_memory;
  const zeduve_buffer_funcs* buffer_funcs;   // set by the copy engine's early init
  zeduve_ring* buffer_funcs_ring;
  bool buffer_funcs_enabled;        // the copy engine moves buffers
  mutex gtt_window_lock;            // the two transfer windows
  drm_sched_entity entity;          // kernel priority, on the copy ring: every move, fill and window update
  zeduve_vram_mgr vram_mgr;
  zeduve_gtt_mgr gtt_mgr;
  zeduve_preempt_mgr preempt_mgr;
  zeduve_mem_training training;
};

// The visible-VRAM limit setting in MB (0: none).
extern int zeduve_vis_vramlimit;

// ---- Memory-manager hooks and helpers --------------------------------------
const ttm_device_funcs* zeduve_ttm_funcs();
// Entry flags of a buffer's pages: the PDE flags, the GART's default flags,
// readable, and writeable unless the array is read-only user memory.
u64 zeduve_ttm_tt_pte_flags(zeduve_device* adev, ttm_tt* ttm, ttm_resource* mem);
// Writes a buffer's GART entries again (nothing without a page array).
[[nodiscard]] int zeduve_ttm_recover_gart(ttm_buffer_object* tbo);
// Evicts every buffer of memory type 1 to 5; -22 for any other type.
[[nodiscard]] int zeduve_ttm_evict_resources(zeduve_device* adev, int mem_type);
// The GTT size rule: with the setting at -1, min(max(3072 MB, VRAM), RAM × 3 / 4);
// otherwise the setting in MB.
u64 zeduve_ttm_gtt_size(u64 ram, u64 vram, int setting_mb);
// The copy-engine switch: the VRAM manager spans visible VRAM while it is off.
void zeduve_ttm_set_buffer_funcs_status(zeduve_device* adev, bool enable);

// ---- Copy engine -------------------------------------------------------------
// Copies bytes between two GPU addresses on the copy ring: 0 or -errno, the
// job's fence in *fence.  `direct` goes straight to the ring (no scheduler).
[[nodiscard]] int zeduve_copy_buffer(zeduve_ring* ring, u64 src_offset, u64 dst_offset, u32 byte_count,
                                     dma_resv* resv, dma_fence** fence, bool direct, bool vm_needs_flush,
                                     bool tmz);
// One side of a resource-to-resource copy.
struct zeduve_copy_mem {
  ttm_buffer_object* bo;
  ttm_resource* mem;
  u64 offset;
};
// Copies `size` bytes between two resources in chunks of at most 2 MB,
// through the transfer windows where a side has no GPU address (or is
// trusted memory).  On an error the earlier chunks stay done and *f holds
// the last good chunk's fence (none when nothing was copied).
[[nodiscard]] int zeduve_ttm_copy_mem_to_mem(zeduve_device* adev, const zeduve_copy_mem* src,
                                             const zeduve_copy_mem* dst, u64 size, bool tmz, dma_resv* resv,
                                             dma_fence** f);
// Fills a whole buffer with a 32-bit pattern on the copy ring.
[[nodiscard]] int zeduve_fill_buffer(zeduve_bo* bo, u32 src_data, dma_resv* resv, dma_fence** fence);

// ---- Memory-type managers --------------------------------------------------
// GTT.
[[nodiscard]] int zeduve_gtt_mgr_init(zeduve_device* adev, u64 gtt_size);
void zeduve_gtt_mgr_fini(zeduve_device* adev);
bool zeduve_gtt_mgr_has_gart_addr(const ttm_resource* res);
u64 zeduve_gtt_mgr_usage(zeduve_gtt_mgr* mgr);
// Writes every allocated range's entries again and flushes; 0 or the first error.
int zeduve_gtt_mgr_recover(zeduve_gtt_mgr* mgr);
// Preemptible.
[[nodiscard]] int zeduve_preempt_mgr_init(zeduve_device* adev);
void zeduve_preempt_mgr_fini(zeduve_device* adev);
u64 zeduve_preempt_mgr_usage(zeduve_preempt_mgr* mgr);
// VRAM.
[[nodiscard]] int zeduve_vram_mgr_init(zeduve_device* adev);
void zeduve_vram_mgr_fini(zeduve_device* adev);
u64 zeduve_vram_mgr_usage(zeduve_vram_mgr* mgr);
u64 zeduve_vram_mgr_vis_usage(zeduve_vram_mgr* mgr);
u64 zeduve_vram_mgr_bo_visible_size(zeduve_bo* bo);
[[nodiscard]] int zeduve_vram_mgr_reserve_range(zeduve_vram_mgr* mgr, u64 start, u64 size);
int zeduve_vram_mgr_query_page_status(zeduve_vram_mgr* mgr, u64 page);
// A scatter table over [offset, offset + length) of a VRAM resource, one
// entry per piece, each holding the piece's bus address in the CPU window;
// 0 or -12.  Freed (and its entries unmapped) by zeduve_vram_mgr_free_sgt.
[[nodiscard]] int zeduve_vram_mgr_alloc_sgt(zeduve_device* adev, ttm_resource* res, u64 offset, u64 length,
                                            device* dev, dma_data_direction dir, sg_table** sgt);
void zeduve_vram_mgr_free_sgt(device* dev, dma_data_direction dir, sg_table* sgt);
// The nodes of a VRAM resource, in the order of the buffer's bytes.
inline drm_mm_node* zeduve_vram_nodes(ttm_resource* res) { return to_ttm_range_mgr_node(res)->mm_nodes; }
// Whether memory of a resource is reachable by the CPU as one range.
bool zeduve_res_cpu_visible(zeduve_device* adev, const ttm_resource* res);

// Start of a memory type's range in the GPU's address space: the GART start
// for GTT, the VRAM start for VRAM, 0 otherwise.
u64 zeduve_ttm_domain_start(zeduve_device* adev, u32 type);
// Flags of an entry pointing at memory of this placement.
u64 zeduve_ttm_tt_pde_flags(ttm_tt* ttm, ttm_resource* mem);
// User-pointer page arrays.  set_userptr makes (or takes) the buffer's page
// array for the program range [addr, addr + size): -14 when the range does
// not lie wholly in user memory, -12 without memory.  get_user_pages looks
// the calling program's pages of a user-pointer buffer up (every page
// present and user-accessible, writable too unless the array is read-only:
// else -14; -1 for a program that does not own the range); the pages stay
// the program's and are not counted.  set_user_pages copies a page list in
// (or clears it with none); the pages are mapped for the GPU at bind time.
[[nodiscard]] int zeduve_ttm_tt_set_userptr(ttm_buffer_object* bo, u64 addr, u32 flags);
void* zeduve_ttm_tt_array_user_mm(ttm_tt* ttm);
[[nodiscard]] int zeduve_ttm_tt_get_user_pages(zeduve_bo* bo, page** pages);
void zeduve_ttm_tt_set_user_pages(ttm_tt* ttm, page** pages);
bool zeduve_ttm_tt_user_pages_done(ttm_tt* ttm);
bool zeduve_ttm_tt_affect_userptr(ttm_tt* ttm, unsigned long start, unsigned long end);
bool zeduve_ttm_tt_is_readonly(ttm_tt* ttm);
// Memory-manager start-up and teardown behind the buffer-object layer.
[[nodiscard]] int zeduve_ttm_init(zeduve_device* adev);
void zeduve_ttm_fini(zeduve_device* adev);
// The device's buffer manager; set up on first use.
ttm_device* zeduve_ttm_device(zeduve_device* adev);

}  // namespace orv
