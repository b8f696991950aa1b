// Small kernel services that this runtime answers with fixed results, and a
// bounded copy out of a memory buffer.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct fwnode_handle;
struct file;
struct dentry;
struct task_record;

// Processor hot-plug: one processor, so a set-up only runs the start-up
// callback for processor 0 (when asked to invoke it) and returns 0.
int cpuhp_setup_state(int state, const char* name, bool invoke, int (*startup)(unsigned int cpu),
                      int (*teardown)(unsigned int cpu));

// Firmware nodes do not exist: no parents, empty names.
unsigned int fwnode_count_parents(const fwnode_handle* node);
const char* fwnode_get_name(const fwnode_handle* node);
const char* fwnode_get_name_prefix(const fwnode_handle* node);
fwnode_handle* fwnode_get_nth_parent(fwnode_handle* node, unsigned int depth);
void fwnode_handle_put(fwnode_handle* node);

// Names that cannot be built: the error pointer -36 (name too long).
char* file_path(file* f, char* buf, int size);
[[gnu::format(printf, 4, 5)]] char* dynamic_dname(dentry* entry, char* buf, int size, const char* fmt,
                                                  ...);
// No task has a command line: 0 bytes.
int get_cmdline(task_record* task, char* buf, int size);
// No options for any video output: *option = null, 0.
int fb_get_options(const char* name, char** option);

// Copies min(count, available - *pos) bytes from from + *pos to `to` and
// advances *pos by that much; returns that count, 0 at or past the end, -22
// for a negative position.
ssize_t memory_read_from_buffer(void* to, size_t count, loff_t* pos, const void* from,
                                size_t available);

}  // namespace orv
