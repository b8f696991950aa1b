// The file operations of a DRM driver's device nodes.  The system has no OS
// file objects, so a DRM file stands for the opened node; a driver's table
// is constant and its empty slots are null.
#pragma once

#include "include/drm/drm_file.h"

namespace orv {

struct file_operations {
  long (*llseek)(drm_file* file, long offset, int whence);
  long (*read)(drm_file* file, user_ptr<void> buffer, size_t count);     // may sleep
  long (*write)(drm_file* file, user_ptr<const void> buffer, size_t count);
  unsigned int (*poll)(drm_file* file);
  long (*unlocked_ioctl)(drm_file* file, u32 cmd, user_ptr<void> arg);   // may sleep
  long (*compat_ioctl)(drm_file* file, u32 cmd, user_ptr<void> arg);
  int (*mmap)(drm_file* file, void* vma);
  drm_file* (*open)(unsigned int minor_id, u32 open_flags);              // may sleep
  int (*flush)(drm_file* file);                                          // may sleep
  int (*release)(drm_file* file);                                        // may sleep
};

}  // namespace orv
