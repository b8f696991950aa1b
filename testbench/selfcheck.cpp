// The stand-in's own checks (module argument "check"): what the image will
// lean on once its runtime threads run — preemption at the tick, Delay,
// events, thread exit through int 0x40, the heap, the GPU's BARs and the
// file system.
#include "testbench/kernel.h"

namespace tb {

namespace {
constinit int failures = 0;

void expect(bool ok, const char* what) {
  say("check %s: %s", what, ok ? "ok" : "FAILED");
  if (!ok) ++failures;
}

constinit volatile uint32_t spin_count[2] = {};
constinit volatile uint32_t spin_ticks_seen[2] = {};
constinit volatile bool spin_stop = false;
constinit volatile uint32_t spin_slot[2] = {};
constinit volatile uint32_t spin_pid[2] = {};

// Spins without ever calling the kernel, so only the tick can take the
// processor away.
template <int N>
void spinner() {
  spin_slot[N] = GetCurrSlot();
  spin_pid[N] = GetPid();
  uint32_t last = uint32_t(ticks);
  while (!spin_stop) {
    spin_count[N] = spin_count[N] + 1;
    if (uint32_t(ticks) != last) {
      last = uint32_t(ticks);
      spin_ticks_seen[N] = spin_ticks_seen[N] + 1;
    }
  }
  if (N == 0) __asm__ __volatile__("int $0x40" ::"a"(-1) : "memory");  // ends here
}

constinit orv::os::os_event waited = {};
constinit volatile int32_t wait_result = -1;
constinit volatile uint32_t wait_ticks = 0;

void waiter() {
  uint32_t t0 = GetTimerTicks();
  wait_result = WaitEventTimeout(waited.handle, waited.id, 100);
  wait_ticks = GetTimerTicks() - t0;
}

uint32_t sys_thread_exists(uint32_t pid) {
  uint32_t eax;
  __asm__ __volatile__("int $0x40" : "=a"(eax) : "a"(18), "b"(21), "c"(pid) : "memory");
  return eax;
}
}  // namespace

int stand_in_check() {
  // Preemption: two threads that never yield both run, each over many ticks.
  uint32_t t0 = GetTimerTicks();
  int32_t a = CreateThread(0, &spinner<0>);
  int32_t b = CreateThread(0, &spinner<1>);
  expect(a > 0 && b > 0 && a != b, "CreateThread gives distinct pids");
  while (GetTimerTicks() < t0 + 2) {
  }
  // The checking thread spins too: the tick must take the processor from it.
  while (GetTimerTicks() < t0 + 30) {
  }
  expect(spin_ticks_seen[0] >= 3 && spin_ticks_seen[1] >= 3, "preemption at the tick shares the processor");
  expect(spin_slot[0] != spin_slot[1] && spin_slot[0] != GetCurrSlot() &&
             orv::layout::slot_of_record(spin_slot[0]) >= 2 && orv::layout::slot_of_record(spin_slot[1]) >= 2,
         "each thread has its own slot record");
  expect(spin_pid[0] == uint32_t(a) && spin_pid[1] == uint32_t(b), "GetPid answers the thread's pid");
  expect(sys_thread_exists(uint32_t(a)) == orv::layout::slot_of_record(spin_slot[0]), "18.21 finds a live thread");
  spin_stop = true;
  Delay(3);
  expect(sys_thread_exists(uint32_t(a)) == 0 && sys_thread_exists(uint32_t(b)) == 0,
         "threads end by int 0x40 -1 and by returning");

  // Delay sleeps at least its ticks.
  t0 = GetTimerTicks();
  Delay(10);
  uint32_t slept = GetTimerTicks() - t0;
  expect(slept >= 10 && slept <= 12, "Delay(10) sleeps ten ticks");
  uint64_t n0 = GetClockNs();
  Delay(5);
  uint64_t n1 = GetClockNs();
  expect(n1 > n0 && n1 - n0 >= 40000000ull && n1 - n0 <= 80000000ull, "GetClockNs follows the ticks");

  // Events: a raise wakes a waiter early; without one the wait times out; a
  // raise before the wait is kept.
  waited = CreateEvent(nullptr, 0);
  expect(waited.handle != 0, "CreateEvent");
  CreateThread(0, &waiter);
  Delay(5);
  RaiseEvent(waited.handle, waited.id, 0, nullptr);
  Delay(2);
  expect(wait_result == 1 && wait_ticks < 20, "RaiseEvent wakes the waiter");
  t0 = GetTimerTicks();
  int32_t r = WaitEventTimeout(waited.handle, waited.id, 5);
  expect(r == 0 && GetTimerTicks() - t0 >= 5, "WaitEventTimeout times out");
  RaiseEvent(waited.handle, waited.id, 0, nullptr);
  expect(WaitEventTimeout(waited.handle, waited.id, 5) == 1, "a raise before the wait is kept");
  expect(WaitEventTimeout(waited.handle, waited.id + 1, 5) == 0, "a stale id is no event");

  // Heap: small blocks apart, big ones page-aligned, both reusable.
  void* s1 = KernelAlloc(24);
  void* s2 = KernelAlloc(24);
  void* big = KernelAlloc(3 * 4096 + 1);
  expect(s1 && s2 && s1 != s2 && big && (reinterpret_cast<uint32_t>(big) & 0xFFF) == 0 &&
             GetPgAddr(static_cast<uint8_t*>(big) + 3 * 4096) != 0,
         "KernelAlloc");
  expect(KernelFree(s1) == 1 && KernelFree(s2) == 1 && KernelFree(big) == 1 && KernelFree(nullptr) == 0,
         "KernelFree");
  uint32_t page = AllocPage();
  void* space = AllocKernelSpace(8192);
  MapPage(space, page, orv::os::kPagePresent | orv::os::kPageWritable);
  expect(page && (GetPgAddr(space) & ~0xFFFu) == page && *static_cast<uint8_t*>(space) == 0xA5,
         "AllocPage, AllocKernelSpace and MapPage");
  MapPage(space, 0, 0);
  expect(GetPgAddr(space) == 0, "MapPage unmaps");
  FreeKernelSpace(space);
  FreePage(page);

  // The GPU's BARs: sizing reads back each size and type, the high halves of
  // the 64-bit ones take any value, unused BARs and the ROM read 0.
  struct bar_case {
    uint32_t reg, base, sized;
  } bar_cases[] = {
      {0x10, 0xC000000Cu, 0xF000000Cu}, {0x14, 0, 0xFFFFFFFFu}, {0x18, 0xD0000004u, 0xFFE00004u},
      {0x1C, 0, 0xFFFFFFFFu},           {0x20, 0, 0},           {0x24, 0xD0200000u, 0xFFF80000u},
      {0x30, 0, 0},
  };
  bool bars_ok = true;
  for (const bar_case& c : bar_cases) {
    uint32_t kept = PciRead32(1, 0, c.reg);
    PciWrite32(1, 0, c.reg, 0xFFFFFFFFu);
    uint32_t sized = PciRead32(1, 0, c.reg);
    PciWrite32(1, 0, c.reg, kept);
    if (kept != c.base || sized != c.sized || PciRead32(1, 0, c.reg) != c.base) {
      say("BAR register %x: %08x, sized %08x", c.reg, kept, sized);
      bars_ok = false;
    }
  }
  PciWrite8(1, 0, 0x24, 0xFF);  // a byte write merges into the dword; no size bit takes it
  bars_ok = bars_ok && PciRead32(1, 0, 0x24) == 0xD0200000u;
  expect(bars_ok, "the GPU's base address registers");

  // MapIoMem backs a BAR with zeroed pages of its own that keep what was
  // written across mappings; a range running past the BAR's end is refused.
  auto* r1 = static_cast<volatile uint32_t*>(MapIoMem(0xD0200000u + 0x7F000u, 0x1000, orv::os::kPagePresent | orv::os::kPageWritable));
  auto* r2 = static_cast<volatile uint32_t*>(MapIoMem(0xD0200000u + 0x7F004u, 4, orv::os::kPagePresent | orv::os::kPageWritable));
  bool zeroed = r1 && r2 && r1[0] == 0 && r1[1] == 0 && r1[1023] == 0;
  if (r1) r1[1] = 0x12345678u;
  expect(zeroed && r2[0] == 0x12345678u && (GetPgAddr(const_cast<uint32_t*>(r1)) & ~0xFFFu) != 0xD027F000u,
         "MapIoMem of a GPU BAR");
  expect(MapIoMem(0xD0200000u + 0x7F000u, 0x1001, orv::os::kPagePresent | orv::os::kPageWritable) == nullptr,
         "MapIoMem of a range past a GPU BAR's end");

  // Files: create, write at an offset, read back.
  static char text[] = "hello";
  orv::os::fs_request req = {};
  req.subfunction = orv::os::kFsCreate;
  req.path = reinterpret_cast<uint32_t>("/check.txt");
  uint32_t done = 0;
  int32_t st = FS_Service(&req, &done);
  req.subfunction = orv::os::kFsWrite;
  req.value_lo = 2;
  req.count = 5;
  req.buffer = reinterpret_cast<uint32_t>(text);
  int32_t wr = FS_Service(&req, &done);
  uint32_t size = 0;
  auto* data = static_cast<const char*>(LoadFile("/check.txt", &size));
  expect(st == 0 && wr == 0 && done == 5 && data && size == 7 && data[0] == 0 && !memcmp(data + 2, "hello", 5),
         "FS_Service and LoadFile");
  if (data) KernelFree(const_cast<char*>(data));
  req.path = reinterpret_cast<uint32_t>("/../x");
  expect(FS_Service(&req, &done) == 10 && LoadFile("/missing", &size) == nullptr, "bad and missing paths");

  // Registry.
  auto handler = [](orv::os::service_request*) -> int32_t { return 0; };
  uint32_t h = RegService("CHECK", handler);
  expect(h && GetService("CHECK") == h && RegService("CHECK", handler) == 0, "RegService and GetService");
  uint32_t l1 = RegService("CHECK-A-LONG-NAME-1", handler);
  uint32_t l2 = RegService("CHECK-A-LONG-NAME-2", handler);
  expect(l1 && l2 && l1 != l2 && GetService("CHECK-A-LONG-NAME-2") == l2 && GetService("CHECK-A-LONG-NAME") == 0,
         "service names longer than the record's field");
  return failures;
}

}  // namespace tb
