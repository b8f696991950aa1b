// The int 0x40 system calls of the target.
#include "runtime/os/orvaleos.h"

namespace orv::os {

namespace {
// Issues int 0x40 with the function number in eax and the sub-function in ebx, and takes the
// result from eax. The helpers differ in how many further registers they load, and the sys_
// functions bind them to fixed call numbers. The "memory" clobber makes the compiler assume that
// the kernel may read or write memory during the call.
inline uint32_t sys2(uint32_t fn, uint32_t sub, uint32_t* ebx_out = nullptr) {
  uint32_t eax, ebx;
  __asm__ __volatile__("int $0x40" : "=a"(eax), "=b"(ebx) : "a"(fn), "b"(sub) : "memory");
  if (ebx_out) *ebx_out = ebx;
  return eax;
}
inline uint32_t sys3(uint32_t fn, uint32_t sub, uint32_t arg) {
  uint32_t eax;
  __asm__ __volatile__("int $0x40" : "=a"(eax) : "a"(fn), "b"(sub), "c"(arg) : "memory");
  return eax;
}
inline uint32_t sys5(uint32_t fn, uint32_t sub, uint32_t a, uint32_t b, uint32_t c) {
  uint32_t eax;
  __asm__ __volatile__("int $0x40" : "=a"(eax) : "a"(fn), "b"(sub), "c"(a), "d"(b), "S"(c) : "memory");
  return eax;
}
}  // namespace

void sys_exit_thread() {
  __asm__ __volatile__("int $0x40" ::"a"(-1) : "memory");
  // Tells the compiler that control never comes back, so no return path is needed after the call.
  __builtin_unreachable();
}
uint32_t sys_total_memory_kb() { return sys2(18, 17); }
uint32_t sys_thread_exists(uint32_t pid) { return sys3(18, 21, pid); }
uint32_t sys_unmap_user_pages(uint32_t address_space, uint32_t address, uint32_t pages) {
  return sys5(68, 30, address_space, address, pages);
}
int32_t sys_desktop_scaling(uint32_t arg) { return static_cast<int32_t>(sys3(18, 26, arg)); }
uint32_t sys_mouse_position() { return sys2(37, 0); }
uint32_t sys_screen_resolution() { return sys2(61, 1); }
uint32_t sys_bytes_per_line() { return sys2(61, 3); }
// The kernel answers in two registers: the byte in eax and, in ebx, whether there was one. *byte
// is written in both cases and means something only when the result is 1.
int sys_debug_board_read(uint8_t* byte) {
  uint32_t more = 0;
  uint32_t v = sys2(63, 2, &more);
  *byte = static_cast<uint8_t>(v);
  return more != 0;
}

}  // namespace orv::os
