// Memory-backed files: an anonymous inode with a page cache on an XArray.
// Every page in a cache holds one reference for the cache and one for each
// caller that looked it up; truncation and the last put of the inode drop
// the cache's.
#include "include/kernel/fs.h"

#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"

namespace orv {

namespace {
// Files are a counted file record over a counted inode whose embedded mapping holds the pages.
// Lookups go through lookup_page, which finds or inserts a page and returns it with a reference
// the caller must put. A write pairs shmem_write_begin, which takes that reference, with
// shmem_write_end, which drops it. The last fput releases the inode, and the last iput empties the
// cache before freeing it.
constexpr unsigned long kPageShift = 12;
constexpr loff_t kPageSize = 4096;
}  // namespace

// The count is kept on the head page; masking interrupts keeps the increment from being split by a
// handler.
void get_page(page* pg) {
  page* head = compound_head(pg);
  unsigned long flags;
  local_irq_save(flags);
  ++head->refcount;
  local_irq_restore(flags);
}

void put_page(page* pg) { put_page_order(compound_head(pg), 0); }

inode* alloc_anon_inode(super_block* sb) {
  auto* ino = static_cast<inode*>(kzalloc(sizeof(inode), GFP_KERNEL));
  if (!ino) return ERR_PTR<inode>(-ENOMEM);
  ino->i_sb = sb;
  ino->i_count = 1;
  ino->i_data.host = ino;
  ino->i_data.gfp_mask = kShmemMappingGfp;
  xa_init(&ino->i_data.i_pages);
  ino->i_data.nrpages = 0;
  ino->i_mapping = &ino->i_data;
  return ino;
}

// Only records the size; pages appear on first lookup. The file takes over the inode's initial
// reference, which fput gives back.
file* shmem_file_setup(const char*, loff_t size, unsigned long) {
  auto* f = static_cast<file*>(kzalloc(sizeof(file), GFP_KERNEL));
  if (!f) return ERR_PTR<file>(-ENOMEM);
  inode* ino = alloc_anon_inode(nullptr);
  if (IS_ERR(ino)) {
    kfree(f);
    return ERR_PTR<file>(PTR_ERR(ino));
  }
  ino->i_size = size;
  f->f_inode = ino;
  f->f_count = 1;
  f->f_mapping = ino->i_mapping;
  return f;
}

file* shmem_file_setup_with_mnt(vfsmount*, const char* name, loff_t size, unsigned long flags) {
  return shmem_file_setup(name, size, flags);
}

namespace {

// Gives null for an absent page when create is false, and an error pointer when allocation or
// insertion fails.
page* lookup_page(address_space* mapping, unsigned long index, gfp_t gfp, bool create) {
  void* entry = xa_load(&mapping->i_pages, index);
  if (entry) {
    auto* pg = static_cast<page*>(entry);
    get_page(pg);
    return compound_head(pg);
  }
  if (!create) return nullptr;
  page* pg = alloc_pages((gfp & ~gfp_t{0x101}) | __GFP_ZERO, 0);
  if (!pg) return ERR_PTR<page>(-ENOMEM);
  pg->index = index;
  pg->mapping = mapping;
  // Inserts only if the slot is still empty. If another caller filled it since the load above, the
  // new page is dropped and the one found is returned instead.
  void* old = xa_cmpxchg(&mapping->i_pages, index, nullptr, pg, GFP_KERNEL);
  if (!old) {
    unsigned long flags;
    local_irq_save(flags);
    ++mapping->nrpages;
    local_irq_restore(flags);
    get_page(pg);  // the caller's; the allocation's is the cache's
    return pg;
  }
  pg->mapping = nullptr;
  put_page(pg);
  if (xa_is_err(old)) return ERR_PTR<page>(xa_err(old));
  auto* found = static_cast<page*>(old);
  get_page(found);
  return compound_head(found);
}

}  // namespace

page* shmem_read_mapping_page_gfp(address_space* mapping, unsigned long index, gfp_t gfp) {
  return lookup_page(mapping, index, gfp, true);
}

// Turns error pointers into null, so callers cannot tell an absent page from a failed allocation.
page* pagecache_get_page(address_space* mapping, unsigned long index, int fgp_flags, gfp_t gfp) {
  page* pg = lookup_page(mapping, index, gfp, fgp_flags & FGP_CREAT);
  return IS_ERR(pg) ? nullptr : pg;
}

int shmem_write_begin(file*, address_space* mapping, loff_t pos, unsigned, unsigned, page** pagep,
                      void** fsdata) {
  if (pos < 0) return -EINVAL;
  // Position 8195 falls in page 8195 >> 12 = 2.
  page* pg = lookup_page(mapping, static_cast<unsigned long>(pos >> kPageShift), mapping->gfp_mask, true);
  if (IS_ERR(pg)) return static_cast<int>(PTR_ERR(pg));
  *pagep = pg;
  *fsdata = nullptr;
  return 0;
}

int shmem_write_end(file*, address_space* mapping, loff_t pos, unsigned, unsigned copied, page* pg, void*) {
  inode* ino = mapping->host;
  // The size only grows here: 100 bytes at 8192 make it at least 8292.
  if (pos + copied > ino->i_size) ino->i_size = pos + copied;
  unsigned long flags;
  local_irq_save(flags);
  compound_head(pg)->flags |= PG_dirty;
  local_irq_restore(flags);
  put_page(pg);
  return static_cast<int>(copied);
}

// Drops whole pages only, with end inclusive and -1 meaning no upper limit. Start 100 and end 8191
// give first = 1 and last = 1, so the partly covered page 0 stays.
void shmem_truncate_range(inode* ino, loff_t start, loff_t end) {
  if (!ino || start < 0) return;
  unsigned long first = static_cast<unsigned long>((start + kPageSize - 1) >> kPageShift);
  unsigned long last;
  if (end == -1) {
    last = ~0UL;
  } else {
    // No whole page ends this early; without the return, last would become -1 and wrap to the
    // largest index.
    if (end < kPageSize - 1) return;
    last = static_cast<unsigned long>((end + 1) / kPageSize - 1);
  }
  if (first > last) return;
  address_space* mapping = ino->i_mapping;
  unsigned long index = first;
  for (void* entry = xa_find(&mapping->i_pages, &index, last, XA_PRESENT); entry;) {
    auto* pg = static_cast<page*>(entry);
    xa_lock(&mapping->i_pages);
    // The search ran before the lock was taken, so the entry is checked again; only the caller
    // that removes it may drop the cache's reference.
    const bool removed = xa_load(&mapping->i_pages, index) == pg;
    if (removed) {
      xa_erase_locked(&mapping->i_pages, index);
      pg->mapping = nullptr;
      --mapping->nrpages;
    }
    xa_unlock(&mapping->i_pages);
    if (removed) put_page(pg);
    // Keeps index from wrapping to 0 when last is the largest value.
    if (index == last) break;
    ++index;
    entry = xa_find(&mapping->i_pages, &index, last, XA_PRESENT);
  }
}

void iput(inode* ino) {
  if (!ino) return;
  unsigned long flags;
  local_irq_save(flags);
  const s32 left = --ino->i_count;
  local_irq_restore(flags);
  if (left != 0) return;
  // Pages still held by a caller survive this with a null mapping; the inode can then be freed.
  shmem_truncate_range(ino, 0, -1);
  xa_destroy(&ino->i_data.i_pages);
  kfree(ino);
}

void fput(file* f) {
  if (!f) return;
  unsigned long flags;
  local_irq_save(flags);
  const s32 left = --f->f_count;
  local_irq_restore(flags);
  if (left != 0) return;
  iput(f->f_inode);
  kfree(f);
}

// Tests and clears in one masked step, so a dirty mark set by a handler is not lost between the
// two.
bool clear_page_dirty_for_io(page* pg) {
  page* head = compound_head(pg);
  unsigned long flags;
  local_irq_save(flags);
  const bool dirty = head->flags & PG_dirty;
  head->flags &= ~PG_dirty;
  local_irq_restore(flags);
  return dirty;
}

int simple_pin_fs(const file_system_type* type, vfsmount** mount, int* count) {
  if (!*mount) {
    auto* mnt = static_cast<vfsmount*>(kzalloc(sizeof(vfsmount), GFP_KERNEL));
    if (!mnt) return -ENOMEM;
    auto* sb = static_cast<super_block*>(kzalloc(sizeof(super_block), GFP_KERNEL));
    if (!sb) {
      kfree(mnt);
      return -ENOMEM;
    }
    sb->s_type = type;
    mnt->mnt_sb = sb;
    *mount = mnt;
  }
  // Reached only when the mount exists, so a failed pin leaves the count unchanged.
  ++*count;
  return 0;
}

void simple_release_fs(vfsmount** mount, int* count) {
  // The last release frees the mount and clears the pointer, so that a later pin allocates a new
  // one.
  if (--*count != 0 || !*mount) return;
  kfree((*mount)->mnt_sb);
  kfree(*mount);
  *mount = nullptr;
}

loff_t noop_llseek(file* f, loff_t, int) { return f->f_pos; }
loff_t no_llseek(file*, loff_t, int) { return -ESPIPE; }

}  // namespace orv
