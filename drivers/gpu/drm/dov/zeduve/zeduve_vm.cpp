// The VM: geometry of the page-table tree, the VM manager, page-table
// creation and clearing, the per-buffer base records and their status lists,
// the walk over the tree, creation and teardown of a VM and the PASID table.
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_bo_list.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ids.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// Sizes, builds, walks and tears down the page-table tree of a GPU address space.
// zeduve_vm_adjust_size fixes the root level and block size in the VM manager, and the shift,
// entry-count and table-size functions read them, so it must run before a VM is created. A
// directory's buffer record is followed in memory by an array of child records, through which the
// cursor functions move down, sideways and up. zeduve_vm_init creates and clears the root;
// zeduve_vm_fini frees the tree children first. A buffer's base record has a single list link, so
// it sits on at most one of the VM's status lists.
constinit int zeduve_vm_debug = 0;

namespace {

using ull = unsigned long long;

constexpr u64 kGB = 1ull << 30;

// Returns the position of the highest set bit counted from 1, and 0 for 0: 2^24 gives 25, so the
// callers subtract 1 to get a base-2 logarithm.
u32 fls64(u64 v) {
  u32 n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// Gives 64 for 48, leaves 64 as it is and turns 0 into 1. The value must not exceed 2^63, the
// largest power the loop can reach.
u64 roundup_pow_of_two64(u64 v) {
  u64 p = 1;
  while (p < v) p <<= 1;
  return p;
}

zeduve_bo_vm* vmbo_of(zeduve_bo* bo) { return to_zeduve_bo_vm(bo); }
// The child records start directly behind the table's own record. zeduve_vm_pt_create makes room
// for them only above the PTB level, so this must not be used on a leaf table.
zeduve_vm_bo_base* entries_of(zeduve_bo_vm* vmbo) { return reinterpret_cast<zeduve_vm_bo_base*>(vmbo + 1); }



}  // namespace

// ---- geometry ----------------------------------------------------------------------------

u32 zeduve_vm_level_shift(zeduve_device* adev, u32 level) {
  // The shift is the number of page-number bits that one entry of the level covers. With a block
  // size of 9 it is 0 for PTB, 9 for PDB0, 18 for PDB1 and 27 for PDB2; an unknown level gives
  // ~0u, which callers catch by testing for 64 or more.
  switch (level) {
    case ZEDUVE_VM_PDB2:
    case ZEDUVE_VM_PDB1:
    case ZEDUVE_VM_PDB0: return 9 * (ZEDUVE_VM_PDB0 - level) + adev->vm_manager.block_size;
    case ZEDUVE_VM_PTB: return 0;
    default: return ~0u;
  }
}

u32 zeduve_vm_num_entries(zeduve_device* adev, u32 level) {
  const u32 shift = zeduve_vm_level_shift(adev, adev->vm_manager.root_level);
  if (level == adev->vm_manager.root_level) {
    if (shift >= 64) return 1;
    const u64 unit = 1ull << shift;
    // The root has just enough entries for the VM, rounded up. A 100 GB VM has 100 << 18 pages,
    // and with a root shift of 18 that makes 100 entries.
    return static_cast<u32>((adev->vm_manager.max_pfn + unit - 1) >> shift);
  }
  // Directories between the root and the leaf tables resolve 9 bits each, hence 512 entries.
  if (level != ZEDUVE_VM_PTB) return 512;
  return 1u << adev->vm_manager.block_size;
}

u32 zeduve_vm_entries_mask(zeduve_device* adev, u32 level) {
  // The root is not limited to 9 bits, so its index is left unmasked; the other levels must drop
  // the bits already used by the levels above.
  if (level <= adev->vm_manager.root_level) return 0xffffffffu;
  if (level != ZEDUVE_VM_PTB) return 0x1ff;
  return (1u << adev->vm_manager.block_size) - 1;
}

u32 zeduve_vm_bo_size(zeduve_device* adev, u32 level) {
  // Each entry takes 8 bytes and the result is rounded up to whole GPU pages, so a root of 64
  // entries still takes a full page.
  const u64 bytes = u64{zeduve_vm_num_entries(adev, level)} * 8;
  return static_cast<u32>((bytes + ZEDUVE_GPU_PAGE_SIZE - 1) & ~u64{ZEDUVE_GPU_PAGE_SIZE - 1});
}

void zeduve_vm_adjust_size(zeduve_device* adev, u32 min_vm_size, u32 fragment_size_default, u32 max_level,
                           u32 max_bits) {
  zeduve_vm_manager& m = adev->vm_manager;
  m.min_vm_size_gb = min_vm_size;
  m.max_level = max_level;
  m.max_bits = max_bits;
  // Converts address bits to a limit in GB: max_bits = 40 gives 1 << 10 = 1024.
  const unsigned max_size = 1u << (max_bits - 30);
  unsigned vm_size;
  // A size given by parameter is only capped. It need not be a power of two, which is why the
  // root's entry count is rounded up.
  if (zeduve_vm_size != -1) {
    vm_size = static_cast<unsigned>(zeduve_vm_size);
    if (vm_size > max_size) {
      dev_warn(adev->dev, "zeduve: VM size (%d) too large, max is %u GB\n", zeduve_vm_size, max_size);
      vm_size = max_size;
    }
  } else {
    sysinfo si = {};
    si_meminfo(&si);
    // Counts RAM in GB rounded up; the default is three times that, kept between the minimum and
    // the limit. 16 GB of RAM ask for 48 GB, which becomes 64. The limit is itself a power of two,
    // so rounding cannot pass it.
    const u64 phys_ram_gb = (u64{si.totalram} * si.mem_unit + kGB - 1) / kGB;
    u64 want = 3 * phys_ram_gb;
    if (want < min_vm_size) want = min_vm_size;
    if (want > max_size) want = max_size;
    vm_size = static_cast<unsigned>(roundup_pow_of_two64(want));
  }
  // One GB holds 2^18 pages of 4 KB.
  m.max_pfn = u64{vm_size} << 18;

  u64 tmp = roundup_pow_of_two64(m.max_pfn);
  // A leaf block wider than 9 bits takes address bits away from the directories, so the level
  // estimate uses a smaller number. For 2^28 pages the estimate is 3 levels; with a block size of
  // 12 it works on 2^25 and gives 2.
  if (zeduve_vm_block_size != -1) tmp >>= zeduve_vm_block_size - 9;
  const u32 high_bit = tmp ? fls64(tmp) - 1 : 0;
  // Divides the bits by 9, rounding up, and takes off one for the leaf table. 64 GB are 2^24
  // pages: (24 + 8) / 9 - 1 = 2 directory levels, so the root is PDB1 if max_level allows it.
  const u32 t = (high_bit + 8) / 9 - 1;
  m.num_level = max_level < t ? max_level : t;
  switch (m.num_level) {
    case 3: m.root_level = ZEDUVE_VM_PDB2; break;
    case 2: m.root_level = ZEDUVE_VM_PDB1; break;
    case 1: m.root_level = ZEDUVE_VM_PDB0; break;
    default: dev_err(adev->dev, "zeduve: VMPT only supports 2~4+1 levels\n"); break;
  }

  if (zeduve_vm_block_size != -1) {
    // The cap is what remains after 12 bits of page offset and 9 bits per directory level: 48
    // address bits with 3 levels leave 48 - 12 - 27 = 9.
    const u32 cap = max_bits - 12 - 9 * m.num_level;
    m.block_size = static_cast<u32>(zeduve_vm_block_size) < cap ? static_cast<u32>(zeduve_vm_block_size) : cap;
  } else if (m.num_level > 1) {
    m.block_size = 9;
  } else {
    const u32 bits = t ? fls64(t) - 1 + 18 : 17;
    m.block_size = t <= 8 ? bits - 9 : (bits + 3) / 2;
  }
  m.fragment_size = zeduve_vm_fragment_size != -1 ? static_cast<u32>(zeduve_vm_fragment_size) : fragment_size_default;
  // What the device record publishes of the geometry (address-space report).
  adev->vm_max_pfn = m.max_pfn;
  adev->vm_fragment_size = m.fragment_size;
  DRM_INFO("vm size is %u GB, %u levels, block size is %u-bit, fragment size is %u-bit\n", vm_size,
           m.num_level + 1, m.block_size, m.fragment_size);
}

void zeduve_vm_manager_init(zeduve_device* adev) {
  zeduve_vm_manager& m = adev->vm_manager;
  m.concurrent_flush = adev->asic_type >= CHIP_ZEDA10 && adev->asic_type != CHIP_ZIZA10 &&
                       adev->asic_type != CHIP_ZIZA14;
  zeduve_vmid_mgr_init(adev);
  // Reserves a run of consecutive fence contexts, one for each possible ring.
  m.fence_context = dma_fence_context_alloc(ZEDUVE_MAX_RINGS);
  for (u32& s : m.seqno) s = 0;
  spin_lock_init(&m.prt_lock);
  __atomic_store_n(&m.num_prt_users, 0, __ATOMIC_RELAXED);
  // No copy engine fills the page-table schedulers yet: the VMs then write
  // their tables with the CPU, so that a root table can always be cleared.
  m.vm_update_mode = m.vm_pte_num_scheds ? 0 : ZEDUVE_VM_USE_CPU_FOR_GFX | ZEDUVE_VM_USE_CPU_FOR_COMPUTE;
  // The table's lock is taken with interrupts disabled, which zeduve_vm_set_pasid keeps to.
  xa_init_flags(&m.pasids, XA_FLAGS_LOCK_IRQ);
  // Set last: zeduve_vm_init builds page tables only when it finds this flag, and
  // zeduve_vm_manager_fini does nothing without it.
  m.initialized = true;
}

void zeduve_vm_manager_fini(zeduve_device* adev) {
  zeduve_vm_manager& m = adev->vm_manager;
  if (!m.initialized) return;
  if (!xa_empty(&m.pasids)) printk(KERN_WARNING "WARNING: at drivers/gpu/drm/dov/zeduve/zeduve_vm: PASID table not empty\n");
  xa_destroy(&m.pasids);
  zeduve_vmid_mgr_fini(adev);
  m.initialized = false;
}

// ---- page tables ------------------------------------------------------------------------

int zeduve_vm_pt_create(zeduve_device* adev, zeduve_vm* vm, int level, bool immediate, zeduve_bo_vm** vmbo) {
  // Allocates one table and, for graphics VMs on discrete chips, a shadow copy in GTT. The
  // contents are not set here; zeduve_vm_clear_bo does that. On failure nothing is left allocated
  // and *vmbo is not written.
  zeduve_bo_param bp = {};
  bp.size = zeduve_vm_bo_size(adev, static_cast<u32>(level));
  bp.byte_align = ZEDUVE_GPU_PAGE_SIZE;
  bp.domain = zeduve_bo_get_preferred_domain(adev, ZEDUVE_GEM_DOMAIN_VRAM);
  bp.flags = ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS | ZEDUVE_GEM_CREATE_CPU_GTT_USWC;
  // CPU updates write the table through a mapping, so it has to be placed where the CPU can reach
  // it.
  if (vm->use_cpu_for_update) bp.flags |= ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
  bp.type = ttm_bo_type_kernel;
  bp.no_wait_gpu = immediate;
  // Tables below the root share the root's reservation object, so locking the root locks them all.
  // While the root itself is created vm->root.bo is still null, and it gets an object of its own.
  if (vm->root.bo) bp.resv = vm->root.bo->tbo.base.resv;
  u64 size = sizeof(zeduve_bo_vm);
  // Adds the child records that entries_of finds behind the table record. A leaf table has no
  // children and needs none.
  if (level < ZEDUVE_VM_PTB) size += u64{zeduve_vm_num_entries(adev, static_cast<u32>(level))} * sizeof(zeduve_vm_bo_base);
  bp.bo_ptr_size = size > 0xffffffffull ? 0xffffffffu : static_cast<u32>(size);

  zeduve_bo_vm* table = nullptr;
  int r = zeduve_bo_create_vm(adev, &bp, &table);
  if (r) return r;
  table->shadow = nullptr;
  zeduve_bo* bo = &table->bo;
  if (vm->is_compute_context || (adev->flags & ZEDUVE_IS_APU)) {
    *vmbo = table;
    return 0;
  }
  bool locked = false;
  // Only a new root comes here without a lock held by the caller. Nobody else knows the buffer
  // yet, so the trylock is expected to succeed.
  if (!bp.resv) {
    locked = dma_resv_trylock(bo->tbo.base.resv);
    if (!locked) printk(KERN_WARNING "WARNING: at drivers/gpu/drm/dov/zeduve/zeduve_vm: shadow reserve\n");
  }
  zeduve_bo_param sp = {};
  sp.size = bp.size;
  sp.byte_align = ZEDUVE_GPU_PAGE_SIZE;
  sp.domain = ZEDUVE_GEM_DOMAIN_GTT;
  sp.flags = ZEDUVE_GEM_CREATE_CPU_GTT_USWC;
  sp.type = ttm_bo_type_kernel;
  sp.no_wait_gpu = immediate;
  // Table and shadow share one reservation, so both are covered by a single lock.
  sp.resv = bo->tbo.base.resv;
  sp.bo_ptr_size = sizeof(zeduve_bo);
  r = zeduve_bo_create(adev, &sp, &table->shadow);
  if (locked) dma_resv_unlock(bo->tbo.base.resv);
  if (r) {
    // Without its shadow the table is of no use to the caller, so it goes too.
    zeduve_bo_unref(&bo);
    return r;
  }
  zeduve_bo_add_to_shadow_list(table);   // the shadow's parent: a reference of the table
  *vmbo = table;
  return 0;
}

u32 zeduve_vm_table_level(zeduve_device* adev, zeduve_bo* table) {
  // Counts parents from the root level down: a table with two ancestors is two levels below the
  // root.
  u32 level = adev->vm_manager.root_level;
  for (zeduve_bo* p = table->parent; p; p = p->parent) ++level;
  return level;
}

// Writes initial values to all entries of a table through the VM's update backend, CPU or SDMA.
// With ATS support, entries covering addresses below 2^47 get system-memory flags and the rest get
// the chip's empty value.
int zeduve_vm_clear_bo(zeduve_device* adev, zeduve_vm* vm, zeduve_bo_vm* vmbo, bool immediate) {
  zeduve_bo* bo = &vmbo->bo;
  const u32 level = zeduve_vm_table_level(adev, bo);
  const u32 entries = static_cast<u32>(zeduve_bo_size(bo) / 8);
  u32 ats_entries = 0;
  if (vm->pte_support_ats) {
    const u32 root_shift = zeduve_vm_level_shift(adev, adev->vm_manager.root_level);
    // The number of root entries that cover the first 2^47 bytes, and at least 1. With a root
    // shift of 27 one entry spans 2^39 bytes, which gives 256.
    const u64 ats = root_shift + 12 >= 47 ? 1 : (1ull << 47) >> (root_shift + 12);
    if (!bo->parent) {
      ats_entries = entries < ats ? entries : static_cast<u32>(ats);
    } else {
      // The top-level ancestor's index in the root.
      zeduve_bo* top = bo;
      while (top->parent && top->parent->parent) top = top->parent;
      zeduve_bo_vm* root = vmbo_of(top->parent);
      zeduve_vm_bo_base* e = entries_of(root);
      u64 idx = 0;
      const u32 n = zeduve_vm_num_entries(adev, adev->vm_manager.root_level);
      while (idx < n && e[idx].bo != top) ++idx;
      // A table below the root lies wholly on one side of the boundary, so the slot of its top
      // ancestor in the root decides for all its entries at once.
      ats_entries = idx < ats ? entries : 0;
    }
  }
  // Table and shadow must be resident before they are mapped and written.
  int r = zeduve_bo_validate(bo);
  if (!r && vmbo->shadow) r = zeduve_bo_validate(vmbo->shadow);
  if (r) return r;
  r = vm->update_funcs->map_table(vmbo);
  if (r) return r;
  zeduve_vm_update_params params = {};
  params.adev = adev;
  params.vm = vm;
  params.immediate = immediate;
  r = vm->update_funcs->prepare(&params, nullptr, ZEDUVE_SYNC_EXPLICIT);
  if (r) return r;
  u64 addr = 0;
  if (ats_entries) {
    u64 value = 0;
    u64 flags = ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_SNOOPED | ZEDUVE_PTE_EXECUTABLE | ZEDUVE_PTE_READABLE |
                ZEDUVE_PTE_WRITEABLE | ZEDUVE_PTE_MTYPE_VG10(ZEDUVE_MTYPE_CC);
    if (level != ZEDUVE_VM_PTB) {
      // Above the leaf level the entry has to be marked as a translation itself, otherwise it
      // would be read as a pointer to a lower table. get_vm_pde may then adjust value and flags
      // for the chip.
      flags |= ZEDUVE_PDE_PTE;
      adev->gmc.funcs->get_vm_pde(adev, static_cast<int>(level), &value, &flags);
    }
    r = vm->update_funcs->update(&params, vmbo, addr, value, ats_entries, 0, flags);
    if (r) return r;
    // The second update carries on behind the ATS entries, at 8 bytes each.
    addr += u64{ats_entries} * 8;
  }
  if (entries > ats_entries) {
    u64 value = 0, flags = 0;
    // From CHIP_ZEDA10 on, empty entries are not all zero: directories get the PTE marker and leaf
    // entries the executable bit.
    if (adev->asic_type >= CHIP_ZEDA10) {
      if (level != ZEDUVE_VM_PTB) {
        flags |= ZEDUVE_PDE_PTE;
        adev->gmc.funcs->get_vm_pde(adev, static_cast<int>(level), &value, &flags);
      } else {
        flags = ZEDUVE_PTE_EXECUTABLE;
      }
    }
    r = vm->update_funcs->update(&params, vmbo, addr, value, entries - ats_entries, 0, flags);
    if (r) return r;
  }
  return vm->update_funcs->commit(&params, nullptr);
}

// ---- base records and status lists ---------------------------------------------------------

bool zeduve_vm_is_per_vm_bo(zeduve_vm* vm, zeduve_bo* bo) {
  // A buffer belongs to one VM alone when it shares the root's reservation object; such buffers
  // are locked together with the root.
  return bo && vm->root.bo && bo->tbo.base.resv == vm->root.bo->tbo.base.resv;
}


// Ties a buffer to a VM and picks its first status list. A null buffer gives a record that is
// linked nowhere.
void zeduve_vm_bo_base_init(zeduve_vm_bo_base* base, zeduve_vm* vm, zeduve_bo* bo) {
  base->vm = vm;
  base->bo = bo;
  base->next = nullptr;
  base->moved = false;
  INIT_LIST_HEAD(&base->vm_status);
  if (!bo) return;
  // Pushes the record onto the front of the buffer's chain, since a buffer can be mapped into
  // several VMs.
  base->next = static_cast<zeduve_vm_bo_base*>(bo->vm_bo);
  bo->vm_bo = base;
  // When the root itself is set up, base is vm->root and its bo field was filled above, so the
  // test already holds for it.
  if (!zeduve_vm_is_per_vm_bo(vm, bo)) return;
  vm->bulk_moveable = false;
  // A page table with a parent still has to be entered in that parent, so it starts as relocated;
  // anything else starts as idle.
  if (bo->tbo.type == ttm_bo_type_kernel && bo->parent) zeduve_vm_bo_relocated(base);
  else zeduve_vm_bo_idle(base);
  // A buffer outside its preferred domains goes on to the evicted list, so that it is validated
  // before the VM is used. This overrides the list chosen just above.
  if (bo->preferred_domains & zeduve_bo_mem_type(bo)) return;
  zeduve_vm_bo_evicted(base);
}

void zeduve_vm_bo_evicted(zeduve_vm_bo_base* base) {
  zeduve_vm* vm = base->vm;
  base->moved = true;
  list_del_init(&base->vm_status);
  // Page tables go to the front and other buffers to the back, so a pass from the front meets the
  // tables first.
  if (base->bo && base->bo->tbo.type == ttm_bo_type_kernel) list_add(&base->vm_status, &vm->evicted);
  else list_add_tail(&base->vm_status, &vm->evicted);
}

void zeduve_vm_bo_relocated(zeduve_vm_bo_base* base) {
  // Only a table with a parent has an entry above it to update. The root has none and counts as
  // idle.
  if (base->bo && base->bo->parent) {
    list_del_init(&base->vm_status);
    list_add(&base->vm_status, &base->vm->relocated);
  } else {
    zeduve_vm_bo_idle(base);
  }
}

void zeduve_vm_bo_moved(zeduve_vm_bo_base* base) {
  list_del_init(&base->vm_status);
  list_add(&base->vm_status, &base->vm->moved);
}

void zeduve_vm_bo_idle(zeduve_vm_bo_base* base) {
  list_del_init(&base->vm_status);
  list_add(&base->vm_status, &base->vm->idle);
  // Idle means nothing is left to update, so the mark set by zeduve_vm_bo_evicted is cleared.
  base->moved = false;
}

void zeduve_vm_bo_invalidated(zeduve_vm_bo_base* base) {
  zeduve_vm* vm = base->vm;
  unsigned long f;
  // The invalidated and done lists are changed under their own spinlock; the helpers above take no
  // lock and leave that to the caller.
  spin_lock_irqsave(&vm->invalidated_lock, f);
  list_del_init(&base->vm_status);
  list_add(&base->vm_status, &vm->invalidated);
  spin_unlock_irqrestore(&vm->invalidated_lock, f);
}

void zeduve_vm_bo_done(zeduve_vm_bo_base* base) {
  zeduve_vm* vm = base->vm;
  unsigned long f;
  spin_lock_irqsave(&vm->invalidated_lock, f);
  list_del_init(&base->vm_status);
  list_add(&base->vm_status, &vm->done);
  spin_unlock_irqrestore(&vm->invalidated_lock, f);
}

// ---- walking the tree ----------------------------------------------------------------------

void zeduve_vm_pt_start(zeduve_device* adev, zeduve_vm* vm, u64 start, zeduve_vm_pt_cursor* cursor) {
  cursor->pfn = start;
  cursor->parent = nullptr;
  // Starts at the root, whose record lies in the VM itself and has no parent.
  cursor->entry = &vm->root;
  cursor->level = adev->vm_manager.root_level;
}

bool zeduve_vm_pt_descendant(zeduve_device* adev, zeduve_vm_pt_cursor* cursor) {
  // A leaf table, or an entry without a buffer, has nothing below it. The cursor then stays where
  // it was.
  if (cursor->level == ZEDUVE_VM_PTB || !cursor->entry || !cursor->entry->bo) return false;
  const u32 shift = zeduve_vm_level_shift(adev, cursor->level);
  const u32 mask = zeduve_vm_entries_mask(adev, cursor->level);
  // With a shift of 9 and a 9-bit mask, page 0x12345 gives (0x12345 >> 9) & 0x1ff = 0x91.
  u64 idx = (shift >= 64 ? 0 : cursor->pfn >> shift) & mask;
  const u32 n = zeduve_vm_num_entries(adev, cursor->level);
  if (idx >= n) idx = n - 1;   // a page past the VM stays inside the table
  cursor->parent = cursor->entry;
  cursor->entry = &entries_of(vmbo_of(cursor->entry->bo))[idx];
  ++cursor->level;
  return true;
}

bool zeduve_vm_pt_sibling(zeduve_device* adev, zeduve_vm_pt_cursor* cursor) {
  if (!cursor->parent) return false;
  // The entry's neighbours lie in the parent's array, so count and shift are those of the level
  // above.
  const u32 n = zeduve_vm_num_entries(adev, cursor->level - 1);
  zeduve_vm_bo_base* first = entries_of(vmbo_of(cursor->parent->bo));
  if (cursor->entry == &first[n - 1]) return false;
  const u32 shift = zeduve_vm_level_shift(adev, cursor->level - 1);
  // Moves to the first page of the next entry: with a shift of 9, page 0x205 becomes 0x405 and is
  // then aligned down to 0x400.
  cursor->pfn += 1ull << shift;
  cursor->pfn &= ~((1ull << shift) - 1);
  ++cursor->entry;
  return true;
}

bool zeduve_vm_pt_ancestor(zeduve_vm_pt_cursor* cursor) {
  if (!cursor->parent) return false;
  --cursor->level;
  cursor->entry = cursor->parent;
  // The base of the table above: the root's own, or its element in its parent.
  zeduve_bo* up = cursor->parent->bo ? cursor->parent->bo->parent : nullptr;
  cursor->parent = up ? static_cast<zeduve_vm_bo_base*>(up->vm_bo) : nullptr;
  return true;
}

// Steps in pre-order: down if possible, otherwise to the next sibling, climbing until some
// ancestor has one. A page number of all ones marks the end of the tree.
void zeduve_vm_pt_next(zeduve_device* adev, zeduve_vm_pt_cursor* cursor) {
  if (zeduve_vm_pt_descendant(adev, cursor)) return;
  while (!zeduve_vm_pt_sibling(adev, cursor)) {
    if (!zeduve_vm_pt_ancestor(cursor)) {
      cursor->pfn = ~0ull;
      return;
    }
  }
}

void zeduve_vm_pt_first_dfs(zeduve_device* adev, zeduve_vm* vm, const zeduve_vm_pt_cursor* start,
                            zeduve_vm_pt_cursor* cursor) {
  // With a start cursor only that subtree is walked, otherwise the whole tree. In both cases the
  // walk begins at the deepest first entry.
  if (start) *cursor = *start;
  else zeduve_vm_pt_start(adev, vm, 0, cursor);
  while (zeduve_vm_pt_descendant(adev, cursor)) {}
}

void zeduve_vm_pt_next_dfs(zeduve_device* adev, zeduve_vm_pt_cursor* cursor) {
  if (!cursor->entry) return;
  // The root comes last in this order, so a null entry ends the walk.
  if (!cursor->parent) {
    cursor->entry = nullptr;
  } else if (zeduve_vm_pt_sibling(adev, cursor)) {
    // A sibling's subtree is visited before the sibling itself, so the cursor drops to its deepest
    // first entry. After the last sibling the parent is next.
    while (zeduve_vm_pt_descendant(adev, cursor)) {}
  } else {
    (void)zeduve_vm_pt_ancestor(cursor);
  }
}

bool zeduve_vm_pt_continue_dfs(const zeduve_vm_pt_cursor* start, const zeduve_vm_bo_base* entry) {
  // The walk stops at the start entry without visiting it, so the caller has to handle that one
  // itself.
  return entry && (!start || entry != start->entry);
}

namespace {

void zeduve_vm_free_table(zeduve_vm_bo_base* entry) {
  if (!entry->bo) return;
  zeduve_bo* bo = entry->bo;
  zeduve_bo_vm* vmbo = vmbo_of(bo);
  // The buffer's back pointer is cut before the references go, because others may keep the buffer
  // alive longer than this record.
  bo->vm_bo = nullptr;
  list_del_init(&entry->vm_status);
  // The shadow pointer is stored in the table's own record, so it is released before the table.
  zeduve_bo_unref(&vmbo->shadow);
  zeduve_bo_unref(&entry->bo);
}

}  // namespace

void zeduve_vm_free_pts(zeduve_device* adev, zeduve_vm* vm, zeduve_vm_pt_cursor* start) {
  // Tables are about to leave the VM, so the grouping used for bulk moves no longer holds.
  vm->bulk_moveable = false;
  zeduve_vm_pt_cursor cursor;
  zeduve_vm_pt_first_dfs(adev, vm, start, &cursor);
  while (zeduve_vm_pt_continue_dfs(start, cursor.entry)) {
    zeduve_vm_bo_base* entry = cursor.entry;
    // The cursor moves on before the table is freed. Children come before their parent because
    // their records lie in the parent's allocation and would vanish with it.
    zeduve_vm_pt_next_dfs(adev, &cursor);
    zeduve_vm_free_table(entry);
  }
  // The walk ends ahead of the start entry, so its table is freed here, after everything below it.
  if (start) zeduve_vm_free_table(start->entry);
}

// ---- one VM --------------------------------------------------------------------------------

void zeduve_vm_report_update_mode(zeduve_device* adev, bool cpu) {
  DRM_DEBUG_DRIVER("VM update mode is %s\n", cpu ? "CPU" : "SDMA");
  // Shared by all devices, so the warning appears once and not for each VM.
  static constinit bool warned = false;
  if (cpu && adev->gmc.visible_vram_size < adev->gmc.usable_vram_size && !warned) {
    warned = true;
    printk(KERN_WARNING "CPU update of VM recommended only for large BAR system\n");
  }
}

// Brings up an empty VM: lists, scheduler entities, update backend, then a cleared root table. It
// sets initialized only at the end, so zeduve_vm_fini ignores a VM whose setup failed, and the
// error path has to release everything itself.
int zeduve_vm_init(zeduve_device* adev, zeduve_vm* vm) {
  *vm = {};
  vm->va = RB_ROOT_CACHED;
  INIT_LIST_HEAD(&vm->evicted);
  INIT_LIST_HEAD(&vm->relocated);
  INIT_LIST_HEAD(&vm->moved);
  INIT_LIST_HEAD(&vm->idle);
  INIT_LIST_HEAD(&vm->invalidated);
  spin_lock_init(&vm->invalidated_lock);
  INIT_LIST_HEAD(&vm->freed);
  INIT_LIST_HEAD(&vm->done);
  // The root's link must be a valid empty list, because the status helpers unlink a record before
  // they add it.
  INIT_LIST_HEAD(&vm->root.vm_status);
  zeduve_vm_manager& m = adev->vm_manager;
  if (!m.initialized) {
    // No memory controller started the VM manager: a VM without page tables.
    vm->initialized = true;
    return 0;
  }

  int r = 0;
  const bool cpu = m.vm_update_mode & ZEDUVE_VM_USE_CPU_FOR_GFX;
  if (m.vm_pte_num_scheds) {
    r = drm_sched_entity_init(&vm->immediate, DRM_SCHED_PRIORITY_NORMAL, m.vm_pte_scheds, m.vm_pte_num_scheds,
                              nullptr);
    if (r) return r;
    r = drm_sched_entity_init(&vm->delayed, DRM_SCHED_PRIORITY_NORMAL, m.vm_pte_scheds, m.vm_pte_num_scheds,
                              nullptr);
    if (r) {
      drm_sched_entity_destroy(&vm->immediate);
      return r;
    }
    vm->entities = true;
  } else if (!cpu) {
    // Without engines only the CPU can write the tables.
    return -EINVAL;
  } else {
    // No entities: the VM is still known to its VMIDs by a context of its own.
    vm->immediate.fence_context = dma_fence_context_alloc(2);
    // Two contexts were allocated together, so the second follows directly on the first.
    vm->delayed.fence_context = vm->immediate.fence_context + 1;
  }

  vm->pte_support_ats = false;
  vm->is_compute_context = false;
  vm->use_cpu_for_update = cpu;
  zeduve_vm_report_update_mode(adev, cpu);
  vm->update_funcs = cpu ? &zeduve_vm_cpu_funcs : &zeduve_vm_sdma_funcs;
  vm->last_update = nullptr;
  // The stub fence is already signalled, so teardown's wait returns at once if no unlocked update
  // ever replaced it.
  vm->last_unlocked = dma_fence_get_stub();
  mutex_init(&vm->eviction_lock);
  vm->evicting = false;

  zeduve_bo_vm* root = nullptr;
  r = zeduve_vm_pt_create(adev, vm, static_cast<int>(m.root_level), false, &root);
  if (r) goto error_free_delayed;
  {
    zeduve_bo* root_bo = &root->bo;
    r = zeduve_bo_reserve(root_bo, true);
    if (r) goto error_free_root;
    // Makes room for a shared fence while the root is reserved, since adding one later must not
    // fail.
    r = dma_resv_reserve_shared(root_bo->tbo.base.resv, 1);
    if (r) goto error_unreserve;
    zeduve_vm_bo_base_init(&vm->root, vm, root_bo);
    r = zeduve_vm_clear_bo(adev, vm, root, false);
    if (r) goto error_unreserve;
    zeduve_bo_unreserve(root_bo);
  }
  vm->initialized = true;
  return 0;

// The labels fall through: unreserve, drop the root and its shadow, then the fence and the
// entities.
error_unreserve:
  zeduve_bo_unreserve(&root->bo);
error_free_root:
  {
    // Set only if zeduve_vm_bo_base_init ran. The buffer and the status list must then forget the
    // VM's record before the buffer is released.
    if (vm->root.bo) {
      vm->root.bo->vm_bo = nullptr;
      list_del_init(&vm->root.vm_status);
    }
    zeduve_bo_unref(&root->shadow);
    zeduve_bo* bo = &root->bo;
    zeduve_bo_unref(&bo);
    vm->root.bo = nullptr;
  }
error_free_delayed:
  dma_fence_put(vm->last_unlocked);
  vm->last_unlocked = nullptr;
  if (vm->entities) {
    drm_sched_entity_destroy(&vm->delayed);
    drm_sched_entity_destroy(&vm->immediate);
    vm->entities = false;
  }
  // An interrupted wait is reported so that the system call is restarted.
  return r == -EINTR ? -ERESTARTSYS : r;
}

void zeduve_vm_fini(zeduve_device* adev, zeduve_vm* vm) {
  if (!vm->initialized) return;
  // Cleared first, so a second call returns at once.
  vm->initialized = false;
  if (!vm->root.bo) {
    *vm = {};
    return;
  }
  bool prt_fini_needed = adev->gmc.funcs && adev->gmc.funcs->set_prt;
  // Holds the root buffer through the teardown: zeduve_vm_free_pts drops the VM's own reference,
  // yet the reservation still has to be released afterwards.
  zeduve_bo* root = zeduve_bo_ref(vm->root.bo);
  // The last unlocked page-table update is waited for before the root is
  // reserved: the wait has no bound, only the GPU (or, when that update
  // sits behind a hung job, the reset) can end it, and the reset reserves
  // buffers itself.  Nothing adds an unlocked update any more: the VM is
  // no longer initialised and its program is gone.
  dma_fence* last_unlocked = vm->last_unlocked;
  vm->last_unlocked = nullptr;
  (void)dma_fence_wait(last_unlocked, false);
  dma_fence_put(last_unlocked);
  const int rr = zeduve_bo_reserve(root, true);
  (void)zeduve_vm_set_pasid(adev, vm, 0);

  zeduve_bo_va_mapping* mapping;
  zeduve_bo_va_mapping* tmp;
  list_for_each_entry_safe(mapping, tmp, &vm->freed, list) {
    // PRT support is shut down once, at the first PRT mapping met, however many the list holds.
    if ((mapping->flags & ZEDUVE_PTE_PRT) && prt_fini_needed) {
      zeduve_vm_prt_fini(adev, vm);
      prt_fini_needed = false;
    }
    list_del(&mapping->list);
    zeduve_vm_free_mapping(adev, vm, mapping, nullptr);
  }
  zeduve_vm_free_pts(adev, vm, nullptr);
  // The reservation is released only if it was obtained; teardown goes on either way.
  if (!rr) zeduve_bo_unreserve(root);
  zeduve_bo_unref(&root);
  if (vm->root.bo) printk(KERN_WARNING "WARNING: at drivers/gpu/drm/dov/zeduve/zeduve_vm: root left\n");

  if (vm->entities) {
    drm_sched_entity_destroy(&vm->immediate);
    drm_sched_entity_destroy(&vm->delayed);
    vm->entities = false;
  }
  // Mappings still in the tree were never removed by their users. They are reported and freed
  // directly, without page-table updates, as the tables are already gone.
  if (!RB_EMPTY_ROOT(&vm->va.rb_root)) {
    dev_err(adev->dev, "zeduve: still active bo inside vm\n");
    // Post-order, so each node is freed after its children were visited.
    rb_node* n = rb_first_postorder(&vm->va.rb_root);
    while (n) {
      rb_node* next = rb_next_postorder(n);
      zeduve_bo_va_mapping* m = rb_entry(n, zeduve_bo_va_mapping, rb);
      list_del(&m->list);
      kfree(m);
      n = next;
    }
    vm->va = RB_ROOT_CACHED;
  }
  dma_fence_put(vm->last_update);
  vm->last_update = nullptr;
  for (u32 i = 0; i < ZEDUVE_VMID_HUBS; ++i) zeduve_vmid_free_reserved(adev, vm, i);
}

// Registers the VM under a new PASID, and 0 only removes it. The old entry goes first; if storing
// the new one then fails, the VM is left with PASID 0 and no entry.
int zeduve_vm_set_pasid(zeduve_device* adev, zeduve_vm* vm, u32 pasid) {
  if (vm->pasid == pasid) return 0;
  xarray* xa = &adev->vm_manager.pasids;
  if (vm->pasid) {
    unsigned long f;
  spin_lock_irqsave(&xa->xa_lock, f);
    void* old = xa_erase_locked(xa, vm->pasid);
    spin_unlock_irqrestore(&xa->xa_lock, f);
    if (xa_is_err(old)) return xa_err(old);
    vm->pasid = 0;
  }
  if (pasid) {
    unsigned long f;
  spin_lock_irqsave(&xa->xa_lock, f);
    // GFP_ATOMIC is needed because the spinlock is held with interrupts off, where an allocation
    // must not sleep.
    void* old = xa_store_locked(xa, pasid, vm, GFP_ATOMIC);
    spin_unlock_irqrestore(&xa->xa_lock, f);
    if (xa_is_err(old)) return xa_err(old);
    vm->pasid = pasid;
  }
  return 0;
}

zeduve_bo* zeduve_vm_root_bo(zeduve_vm* vm) { return vm ? vm->root.bo : nullptr; }

void zeduve_vm_get_pd_bo(zeduve_vm* vm, list_head* validated, zeduve_bo_list_entry* entry) {
  // Without a root nothing is added, so the list may come back unchanged. The entry is linked in,
  // not copied, and must live as long as the list.
  if (!vm->root.bo) return;
  entry->priority = 0;
  entry->tv.bo = &vm->root.bo->tbo;
  entry->tv.num_shared = 4;
  entry->user_pages = nullptr;
  list_add(&entry->tv.head, validated);
}

bool zeduve_vm_ready(zeduve_vm* vm) {
  // A VM set up before the manager was started has no root and is never ready. Otherwise all
  // evicted buffers must have been validated and no eviction may be in progress.
  if (!vm->root.bo) return false;
  return list_empty(&vm->evicted) && !vm->evicting;
}

}  // namespace orv
