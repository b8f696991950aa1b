// Small kernel services with fixed answers.
#include "include/kernel/kernel_services.h"

#include "include/kernel/string.h"

namespace orv {

// Answers kernel service calls with fixed values or errors; only two do work: cpuhp_setup_state
// runs the start-up callback at once for processor 0 when asked, and memory_read_from_buffer
// copies a bounded slice.
int cpuhp_setup_state(int, const char*, bool invoke, int (*startup)(unsigned int cpu),
                      int (*)(unsigned int cpu)) {
  if (invoke && startup) startup(0);
  return 0;
}

unsigned int fwnode_count_parents(const fwnode_handle*) { return 0; }
const char* fwnode_get_name(const fwnode_handle*) { return ""; }
const char* fwnode_get_name_prefix(const fwnode_handle*) { return ""; }
fwnode_handle* fwnode_get_nth_parent(fwnode_handle*, unsigned int) { return nullptr; }
void fwnode_handle_put(fwnode_handle*) {}

char* file_path(file*, char*, int) { return ERR_PTR<char>(-ENAMETOOLONG); }
char* dynamic_dname(dentry*, char*, int, const char*, ...) { return ERR_PTR<char>(-ENAMETOOLONG); }
int get_cmdline(task_record*, char*, int) { return 0; }

int fb_get_options(const char*, char** option) {
  *option = nullptr;
  return 0;
}

ssize_t memory_read_from_buffer(void* to, size_t count, loff_t* pos, const void* from,
                                size_t available) {
  loff_t p = *pos;
  if (p < 0) return -EINVAL;
  // The test is made in 64 bits before p is narrowed: on a 32-bit size_t an offset of 4 GB would
  // otherwise become 0.
  if (static_cast<uint64_t>(p) >= available) return 0;
  size_t left = available - static_cast<size_t>(p);
  // With 10 bytes available, position 8 and count 5, two bytes are copied and the position becomes
  // 10; the next call returns 0.
  if (count > left) count = left;
  memcpy(to, static_cast<const uint8_t*>(from) + p, count);
  *pos = p + static_cast<loff_t>(count);
  return static_cast<ssize_t>(count);
}

}  // namespace orv
