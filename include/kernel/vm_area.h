// User mappings as the fault path sees them: the mapping record with its
// operations table, and the fault record.  This system maps no buffer into
// a program (page-frame insertion answers the bus-error code), but the
// records let buffer managers keep their mapping and fault logic.
#pragma once

#include "include/kernel/mm.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"

namespace orv {

struct file;
struct vm_area_struct;
struct vm_fault;

// Mapping flags.
inline constexpr unsigned long VM_SHARED = 0x08;
inline constexpr unsigned long VM_MAYWRITE = 0x20;
inline constexpr unsigned long VM_PFNMAP = 0x400;
inline constexpr unsigned long VM_IO = 0x4000;
inline constexpr unsigned long VM_DONTEXPAND = 0x40000;
inline constexpr unsigned long VM_DONTDUMP = 0x4000000;

// Fault results.
inline constexpr int VM_FAULT_OOM = 0x1;
inline constexpr int VM_FAULT_NOPAGE = 0x100;
inline constexpr int VM_FAULT_RETRY = 0x400;
inline constexpr int VM_FAULT_ERROR = 0x873;

// Fault flags.
inline constexpr u32 FAULT_FLAG_ALLOW_RETRY = 0x4;
inline constexpr u32 FAULT_FLAG_RETRY_NOWAIT = 0x8;
inline constexpr u32 FAULT_FLAG_TRIED = 0x20;

// The address space of a program: its read lock is held over a fault.
struct mm_struct {
  rw_semaphore mmap_lock;
  // Picks where a new mapping of a file goes: its address or a negative errno.
  unsigned long (*get_unmapped_area)(file* f, unsigned long addr, unsigned long len, unsigned long pgoff,
                                     unsigned long flags);
};

// Twelve slots; those a mapping leaves empty are never called.
struct vm_operations_struct {
  void (*open)(vm_area_struct* vma);
  void (*close)(vm_area_struct* vma);
  int (*may_split)(vm_area_struct* vma, unsigned long addr);
  int (*mremap)(vm_area_struct* vma);
  int (*mprotect)(vm_area_struct* vma, unsigned long start, unsigned long end, unsigned long newflags);
  int (*fault)(vm_fault* vmf);  // with the address-space read lock held
  int (*huge_fault)(vm_fault* vmf, int pe_size);
  int (*map_pages)(vm_fault* vmf, unsigned long start, unsigned long end);
  unsigned long (*pagesize)(vm_area_struct* vma);
  int (*page_mkwrite)(vm_fault* vmf);
  int (*pfn_mkwrite)(vm_fault* vmf);
  int (*access)(vm_area_struct* vma, unsigned long addr, void* buf, int len, int write);
};

struct vm_area_struct {
  unsigned long vm_start;
  unsigned long vm_end;
  unsigned long vm_pgoff;  // pages
  unsigned long vm_flags;
  const vm_operations_struct* vm_ops;
  void* vm_private_data;
  pgprot_t vm_page_prot;
  file* vm_file;
  mm_struct* vm_mm;
};

struct vm_fault {
  vm_area_struct* vma;
  u32 flags;
  unsigned long address;
};

inline unsigned long vma_pages(const vm_area_struct* vma) { return (vma->vm_end - vma->vm_start) >> PAGE_SHIFT; }

}  // namespace orv
