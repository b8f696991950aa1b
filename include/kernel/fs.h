// Memory-backed files and inodes: an anonymous inode whose page cache is an
// XArray of pages, as buffer objects use it, and pinned pseudo file systems.
// There are no file descriptors.
#pragma once

#include "include/kernel/mm.h"
#include "include/kernel/types.h"
#include "include/kernel/xarray.h"

namespace orv {

struct inode;
struct file_system_type;

struct super_block {
  const file_system_type* s_type;
};

// The page cache of an inode.
struct address_space {
  inode* host;
  xarray i_pages;  // page number -> page
  gfp_t gfp_mask;  // for new pages
  u32 nrpages;     // pages held
};

struct inode {
  super_block* i_sb;
  address_space* i_mapping;  // the embedded i_data
  loff_t i_size;
  s32 i_count;
  address_space i_data;
};

struct file {
  inode* f_inode;
  s32 f_count;
  loff_t f_pos;
  address_space* f_mapping;
};

struct vfsmount {
  void* mnt_root;
  super_block* mnt_sb;
};

inline constexpr gfp_t kShmemMappingGfp = 0x1100CCA;
inline constexpr u32 PG_dirty = 0x8;
inline constexpr int FGP_CREAT = 0x4;

inode* alloc_anon_inode(super_block* sb);  // or the error pointer -12
file* shmem_file_setup(const char* name, loff_t size, unsigned long flags);
file* shmem_file_setup_with_mnt(vfsmount* mnt, const char* name, loff_t size, unsigned long flags);
// One reference for the caller; an error pointer on failure.
page* shmem_read_mapping_page_gfp(address_space* mapping, unsigned long index, gfp_t gfp);
inline page* shmem_read_mapping_page(address_space* mapping, unsigned long index) {
  return shmem_read_mapping_page_gfp(mapping, index, mapping->gfp_mask);
}
// Creates the page when FGP_CREAT is set; NULL when absent or on error.
page* pagecache_get_page(address_space* mapping, unsigned long index, int fgp_flags, gfp_t gfp);
int shmem_write_begin(file* f, address_space* mapping, loff_t pos, unsigned len, unsigned flags,
                      page** pagep, void** fsdata);
int shmem_write_end(file* f, address_space* mapping, loff_t pos, unsigned len, unsigned copied, page* pg,
                    void* fsdata);
void shmem_truncate_range(inode* ino, loff_t start, loff_t end);
void iput(inode* ino);
void fput(file* f);
bool clear_page_dirty_for_io(page* pg);
void put_page(page* pg);
void get_page(page* pg);

int simple_pin_fs(const file_system_type* type, vfsmount** mount, int* count);
void simple_release_fs(vfsmount** mount, int* count);

loff_t noop_llseek(file* f, loff_t offset, int whence);
loff_t no_llseek(file* f, loff_t offset, int whence);

// No file descriptors: reserving one fails with -24, lookups find nothing,
// anonymous files answer -38.
int get_unused_fd_flags(unsigned flags);
void put_unused_fd(unsigned fd);
void fd_install(unsigned fd, file* f);
file* fget(unsigned fd);
struct fd {
  file* f;
  unsigned flags;
};
fd fdget(unsigned fd);
file* anon_inode_getfile(const char* name, const void* fops, void* priv, int flags);
// Character-device ranges: no device nodes exist, so registration accepts
// everything and keeps nothing.
int __register_chrdev(unsigned int major, unsigned int baseminor, unsigned int count, const char* name,
                      const void* fops);
void __unregister_chrdev(unsigned int major, unsigned int baseminor, unsigned int count, const char* name);
file* alloc_file_pseudo(inode* ino, vfsmount* mnt, const char* name, int flags, const void* fops);
vfsmount* kern_mount(file_system_type* type);
int init_pseudo(void* fc, unsigned long magic);  // 0: no pseudo file-system context
void unmap_mapping_range(address_space* mapping, loff_t start, loff_t len, int even_cows);

}  // namespace orv
