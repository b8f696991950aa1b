// The stand-in OrvaleOS kernel that boots the driver image on an emulated PC.
//
// One processor, everything in ring 0, one kernel address space.  Kept small:
// it is a test bench for the image, not a second machine model.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"

extern "C" {
void* memcpy(void* d, const void* s, size_t n);
void* memset(void* d, int c, size_t n);
void* memmove(void* d, const void* s, size_t n);
int memcmp(const void* a, const void* b, size_t n);
}

namespace tb {

using orv::layout::kKernelBase;
using orv::layout::kLinearMapSize;
using orv::layout::kPageSize;
using orv::layout::kSlotCount;

inline constexpr uint32_t kHeapBase = kKernelBase + kLinearMapSize;  // small KernelAlloc blocks
inline constexpr uint32_t kHeapSize = 64u << 20;
inline constexpr uint32_t kSpaceBase = kHeapBase + kHeapSize;          // AllocKernelSpace and the rest
inline constexpr uint32_t kSpaceEnd = 0xFF000000u;
inline constexpr uint32_t kScratchVa = 0xFF800000u;                    // one-page window onto any frame
inline constexpr uint32_t kTickHz = 100;
inline constexpr uint32_t kThreadStack = 64u << 10;

// Exit codes written to the emulator's debug-exit port; the emulator exits
// with (code << 1) | 1, so 0x10 ends as 33 and 0x11 as 35.
inline constexpr uint8_t kExitPass = 0x10;
inline constexpr uint8_t kExitFail = 0x11;

// --- processor -------------------------------------------------------------
inline void outb(uint16_t p, uint8_t v) { __asm__ __volatile__("outb %0, %1" ::"a"(v), "Nd"(p)); }
inline uint8_t inb(uint16_t p) {
  uint8_t v;
  __asm__ __volatile__("inb %1, %0" : "=a"(v) : "Nd"(p));
  return v;
}
inline void outl(uint16_t p, uint32_t v) { __asm__ __volatile__("outl %0, %1" ::"a"(v), "Nd"(p)); }
inline uint32_t inl(uint16_t p) {
  uint32_t v;
  __asm__ __volatile__("inl %1, %0" : "=a"(v) : "Nd"(p));
  return v;
}
inline uint32_t irq_save() {
  uint32_t f;
  __asm__ __volatile__("pushfl; popl %0; cli" : "=r"(f)::"memory");
  return f;
}
inline void irq_restore(uint32_t f) { __asm__ __volatile__("pushl %0; popfl" ::"g"(f) : "memory", "cc"); }
inline uint64_t rdtsc() {
  uint32_t lo, hi;
  __asm__ __volatile__("rdtsc" : "=a"(lo), "=d"(hi));
  return (uint64_t(hi) << 32) | lo;
}
inline void invlpg(uint32_t va) { __asm__ __volatile__("invlpg (%0)" ::"r"(va) : "memory"); }

// --- console (the first serial port) and stopping ---------------------------
void put_text(const char* s);
void put_char(char c);
[[gnu::format(printf, 1, 2)]] void say(const char* fmt, ...);  // "orvboot: ..." on a line of its own
[[gnu::format(printf, 2, 3)]] int format(char* buf, const char* fmt, ...);  // %s %d %u %x %08x %c %llu
[[noreturn]] void stop(uint8_t code);
[[noreturn, gnu::format(printf, 1, 2)]] void fail(const char* fmt, ...);  // message, then a failing exit

// --- interrupts --------------------------------------------------------------
struct trap_frame {
  uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
  uint32_t vector, error, eip, cs, eflags;
};
void syscall(trap_frame* f);  // services.cpp
void irq_dispatch(uint32_t line);

// --- memory ------------------------------------------------------------------
extern uint32_t ram_bytes;
uint32_t frame_alloc();          // 0 when none
uint32_t frame_alloc_run(uint32_t count);  // contiguous, 8-page aligned
void frame_free(uint32_t phys);
void frame_fill(uint32_t phys, uint8_t byte);
uint32_t* pte_of(uint32_t va);   // kernel range only, else nullptr
void map(uint32_t va, uint32_t phys, uint32_t flags);
void unmap(uint32_t va);
uint32_t space_alloc(uint32_t bytes, uint32_t kind);  // page-aligned, unmapped, guard page behind
uint32_t space_release(uint32_t va, uint32_t kind);   // pages of the range, 0 when it is none of this kind
bool space_contains(uint32_t va);                      // inside a live range
inline constexpr uint32_t kSpaceRange = 1, kSpaceBlock = 2, kSpaceStack = 3;
void* heap_alloc(uint32_t size);  // KernelAlloc without its checks
bool heap_free(void* block);
void* heap_zalloc(uint32_t size);

// --- threads -------------------------------------------------------------------
enum class state : uint8_t { free, runnable, blocked, finished };
struct thread {
  state st = state::free;
  uint32_t slot = 0;
  uint32_t pid = 0;
  uint32_t sp = 0;
  uint32_t stack = 0;          // base of its stack range
  uint64_t deadline = 0;       // tick count at which a blocked thread wakes, ~0 never
  uint32_t wait_event = 0;     // event handle it waits for
  bool woken = false;
  void (*entry)() = nullptr;
};
extern thread* current;
extern volatile uint64_t ticks;
extern uint64_t tsc_hz;
thread* thread_create(void (*entry)(), const char* name);
thread* thread_of_pid(uint32_t pid);
void block_until(uint64_t deadline, uint32_t event);  // with interrupts masked by the caller
void wake(thread* t);
void yield();
[[noreturn]] void thread_exit();
void schedule();                 // interrupts masked

// --- the rest of the OS ----------------------------------------------------------
void services_init(uint32_t screen_w, uint32_t screen_h);
void board_write(const char* text);
struct file {
  char path[128];
  uint8_t* data;
  uint32_t size, capacity;
};
file* file_find(const char* path);
file* file_create(const char* path);
bool file_resize(file* f, uint32_t size);
void files_dump();
extern bool pci_list_empty;

// --- loading the image -----------------------------------------------------------
using entry_fn = int32_t (*)(uint32_t reason, const char* cmdline);
entry_fn load_image(const uint8_t* elf, uint32_t size);  // fails the boot on any error
// The image's symbol at or below an address (functions only, or objects too), or nullptr.
const char* symbol_near(uint32_t address, uint32_t* offset, bool functions_only = false);

int stand_in_check();  // selfcheck.cpp: the number of failed checks

// --- libc pieces the compiler may call -------------------------------------------
size_t str_len(const char* s);
int str_cmp(const char* a, const char* b);
int str_ncmp(const char* a, const char* b, size_t n);

}  // namespace tb
