// The simulated OrvaleOS kernel: the state behind sim::Machine and behind every
// kernel service, system call and processor primitive of host builds.
//
// One Kernel exists at a time (g_kernel).  Only the holder of the simulated
// CPU touches it, so it needs no host locks: the OS threads all run on the
// host thread of the controller, and the CPU goes from one to the next by a
// switch of host stacks (sched.cpp).
#pragma once

#include <setjmp.h>
#include <stdint.h>
#include <pthread.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/mmio.h"
#include "sim/os/lockcheck.h"
#include "sim/machine.h"

namespace sim {

// --- Virtual time ----------------------------------------------------------
inline constexpr uint64_t kNsPerTick = 10'000'000;  // 100 Hz
inline constexpr uint64_t kServiceNs = 500;         // cost of one OS service call
inline constexpr uint64_t kTscReadNs = 500;         // cost of one time-stamp-counter read
inline constexpr uint64_t kRegAccessNs = 250;       // cost of one device register access
inline constexpr uint64_t kNever = UINT64_MAX;
inline constexpr uint64_t kBootGuardNs = 600ull * 1'000'000'000;  // boot gives up after 10 virtual minutes

// --- Address space ---------------------------------------------------------
inline constexpr uint32_t kPage = 4096;
#ifdef ORV_ASAN
// The sanitizer's shadow starts at 0x7fff8000; the kernel range stops before.
inline constexpr uint32_t kKernelSpan = 0x3FC00000u;
inline constexpr uint32_t kHostStackSize = 1u << 20;
#elif defined(__i386__)
// Under qemu-i386 the emulator keeps a record for every page of the range
// the model reserves, made at each test process's start: 1 GB, the range the
// sanitizer builds run every test in, costs half of the 2 GB below.
inline constexpr uint32_t kKernelSpan = 0x40000000u;
inline constexpr uint32_t kHostStackSize = 256u << 10;
#else
inline constexpr uint32_t kKernelSpan = 0x7DC00000u;  // up to 0xFDC00000
inline constexpr uint32_t kHostStackSize = 256u << 10;
#endif
// Clears the sanitizer's poison of [va, va + bytes) of the kernel range
// (host-asan; nothing elsewhere), writing only the shadow pages that hold
// poison: a shadow page never entered reads zero, and writing it would
// fault it in.
void clear_poisoned_shadow(uint32_t va, uint32_t bytes);
inline constexpr uint32_t kKernelDynBase = orv::layout::kKernelBase + orv::layout::kLinearMapSize;
inline constexpr uint32_t kKernelEnd = orv::layout::kKernelBase + kKernelSpan;
inline constexpr uint32_t kLowReserved = 1u << 20;          // real-mode area, slot records, BIOS shadow
inline constexpr uint32_t kRsdpPhys = 0xE0000;
inline constexpr uint32_t kVbiosShadowPhys = 0xC0000;
inline constexpr uint32_t kVbiosShadowSize = 128u << 10;
inline constexpr uint32_t kPciWindowBase = 0xC0000000u;     // memory BARs are placed from here
inline constexpr uint32_t kPciWindowEnd = 0xFEC00000u;
inline constexpr uint32_t kHeapArenaSize = 64u << 20;       // small KernelAlloc blocks

[[noreturn, gnu::format(printf, 1, 2)]] void fatal(const char* fmt, ...);
// Maps bytes of the file fd shared and writable for the model's own use (all
// of RAM, a BAR's memory); MAP_FAILED when no room is left.
void* host_map_shared(int fd, uint64_t bytes);
// A memory file (RAM, VRAM) and its mapping of the whole file, if any.
struct MemoryFile {
  int fd = -1;
  uint8_t* host = nullptr;   // a mapping of the file's first host_bytes, or null
  uint64_t bytes = 0;
  uint64_t host_bytes = 0;
};
enum class MemoryKind { Ram, Vram };
// A file of this kind and size that an earlier machine of this process gave
// back, its contents all zero again as a new file's are; fd -1 when none is
// kept.  Its pages stay with the process, so the next machine takes no host
// fault to allocate a page it touches again (physmem.cpp).
MemoryFile take_kept_memory(MemoryKind kind, uint64_t bytes);
// Keeps the file for the next machine of this process, or unmaps and closes it.
void give_back_memory(MemoryKind kind, MemoryFile file);
// The driver did something the OS would not accept (double free, bad block).
[[gnu::format(printf, 1, 2)]] void misuse(const char* fmt, ...);
// Puts the driver's writable data back to its load-time image (driver_image.cpp).
void driver_image_restore();

struct Process;
struct OsThread;

// Anything that can hold the simulated CPU: an OS thread, or the controller
// (the host thread that owns the Machine and drives it from the test).  The
// OS threads run on the controller's host thread, each on a host stack of
// its own: a hand-off saves the holder's registers on its stack and loads
// the next one's (sched.cpp), with no host call.
struct Context {
  void* sp = nullptr;    // the saved host stack pointer while it does not hold the CPU
  bool if_flag = true;   // the interrupt flag of this context
  bool is_thread = false;
  HeldLocks held;        // the locks it holds (the lock-order check)
#ifdef ORV_ASAN
  // The sanitizer's record of the stack it runs on (its fake stack while
  // away, the extent of the stack it left from).
  void* fake_stack = nullptr;
  const void* run_bottom = nullptr;
  size_t run_size = 0;
#endif
};

enum class ThreadState { Created, Runnable, Blocked, Finished };
enum class WaitKind { None, Event, Delay, Join, Idle };

struct OsThread : Context {
  uint32_t slot = 0;
  uint32_t pid = 0;
  Process* process = nullptr;
  ThreadState state = ThreadState::Created;
  WaitKind wait = WaitKind::None;
  uint64_t deadline = kNever;
  uint32_t wait_handle = 0;       // event handle, or pid joined
  bool woken = false;             // woken by what it waited for (not by its deadline)
  bool killed = false;
  bool idle = false;              // the kernel's idle / interrupt thread
  std::string name;
  std::function<void()> body;
  void* stack = nullptr;          // host stack of this thread
  uint32_t stack_size = 0;
  jmp_buf start_jmp;
  int fiber_depth = 0;            // call_on_stack nesting (sanitizer bookkeeping)
  const void* host_stack_bottom = nullptr;
  size_t host_stack_size = 0;
  orv::os::os_rect window{0, 0, -1, -1};
  OsThread() { is_thread = true; }
};

struct UserBlock {
  uint32_t start = 0;
  uint32_t pages = 0;
  Process* process = nullptr;
  std::vector<uint32_t> owned;    // RAM page of each page, 0 once replaced by MapPage
};

struct Process {
  uint32_t id = 0;        // pid of its first thread
  uint32_t pd = 0;        // physical address of its page directory
  int threads = 0;
  bool kernel = false;
  std::set<uint32_t> blocks;  // start addresses of its user blocks
};

// What lies at a physical address.
struct Backing {
  enum Kind { None, Ram, Memory, Registers } kind = None;
  int fd = -1;
  uint64_t offset = 0;
  uint8_t* host = nullptr;       // host view of the byte (Ram, Memory)
  MmioHandler* regs = nullptr;   // Registers
  uint32_t reg_offset = 0;       // offset of the byte within the register window
  uint64_t extent = 0;           // bytes from here to the end of this backing
};

struct MmioPage {
  MmioHandler* handler = nullptr;
  uint32_t offset = 0;           // handler offset of the page's first byte
};

struct Event {
  uint32_t id = 0;
  bool live = false;
  bool raised = false;
  OsThread* owner = nullptr;     // ends with its owner
  OsThread* waiter = nullptr;
};

struct Service {
  std::string name;
  orv::os::service_handler handler = nullptr;
  uint32_t handle = 0;
};

struct IrqHandler {
  int32_t (*entry)(void*);
  void* arg;
};

struct ModelTimer {
  uint64_t id;
  std::function<void()> fn;
};

struct PortRange {
  uint16_t base, count;
  std::function<uint32_t(uint16_t, unsigned)> read;
  std::function<void(uint16_t, unsigned, uint32_t)> write;
};

class Kernel {
 public:
  explicit Kernel(const MachineConfig& config);
  ~Kernel();

  MachineConfig config;
  Faults faults;

  Machine* machine = nullptr;
  std::vector<std::string> misuses;

  // ---- physical memory (physmem.cpp) -------------------------------------
  uint32_t ram_bytes = 0;
  int ram_fd = -1;
  uint8_t* ram_host = nullptr;
  std::vector<uint8_t> frame_bitmap;    // one bit per frame, 1 = in use
  // How a frame got its junk before (see AllocPage): one bit per frame each.
  std::vector<uint8_t> frame_junked;     // 1 = got junk before
  std::vector<uint8_t> frame_host_held;  // 1 = written through ram_host, whose host mapping then holds it
  uint32_t frame_hint = 0;              // first byte that may have a free bit
  uint32_t table_hint = 0;              // last byte that may have a free bit, for page tables
  uint32_t frames_free = 0;
  uint32_t frame_alloc();               // 0 when none
  uint32_t frames_alloc_run(uint32_t count);  // 8-aligned run of count (multiple of 8)
  void frame_free(uint32_t phys);
  bool frame_used(uint32_t phys) const;
  void frame_reserve(uint32_t phys, uint32_t bytes);
  uint32_t frame_alloc_zeroed();
  // A zeroed frame for a page directory or table, 0 when none.  These come
  // from the top of RAM down and every other frame from the bottom up, so how
  // many tables a build's layout needs (its kernel base, its host stacks, its
  // device windows) never moves the frames the driver is handed.
  uint32_t table_frame_alloc();
  uint8_t* phys_host(uint32_t phys, uint32_t len);  // nullptr unless backed by memory
  Backing resolve(uint32_t phys);

  // ---- paging and kernel/user address space (vmem.cpp) -------------------
  uint32_t kernel_pd = 0;
  uint32_t table_frames = 0;                   // frames held by page directories and tables
  uintptr_t user_base = 0, user_end = 0;
  std::map<uint32_t, uint32_t> kspace_free;    // start -> bytes (kernel dynamic range)
  std::map<uint32_t, uint32_t> kspace_region;  // returned start -> bytes of its region (guard page included)
  uint32_t kspace_cursor = kKernelDynBase;
  uint32_t kspace_spread = 0;                  // free bytes left below each range (ORV_SIM_KERNEL_SPREAD)
  std::map<uint32_t, uint32_t> uspace_free;
  uint32_t uspace_cursor = 0;
  std::map<uint32_t, UserBlock> user_blocks;
  // Per kernel page, zero-filled by the host on first touch: the table is
  // megabytes and a machine touches a few of its pages, and on some hosts
  // each first touch costs as much as a page mapping.
  MmioPage* mmio_kpages = nullptr;
  std::map<uint32_t, MmioPage> mmio_upages;    // user pages mapping registers
  void vmem_init();
  void vmem_fini();
  uint32_t* pte_slot(uint32_t va, bool create, uint32_t pd = 0);
  void free_empty_kernel_tables(uint32_t start, uint32_t end);  // of the kernel range [start, end)
  uint32_t pd_for(uint32_t va) const;
  void map_page(uint32_t va, uint32_t phys, uint32_t flags);  // host mapping and PTE
  void map_range(uint32_t va, uint32_t phys, uint32_t pages, uint32_t flags, uint32_t pd = 0);
  void unmap_page(uint32_t va);
  // Held-back host unmaps.  Unmapping a page clears its entry at once, but
  // replacing a live host mapping makes the host flush its TLB, which costs
  // as much as twenty page mappings (more on a paravirtual host).  So an
  // unmapped kernel page of RAM or device memory keeps its host mapping for
  // a while: a later mapping of the same frame at the same address reuses it
  // with no host call, a mapping of another frame replaces it, freeing a
  // range holds its mapped pages the same way, and at kHeldUnmapsMax held
  // pages they all go in as few host calls as their runs need.  In host-asan a held page is poisoned, so
  // a touch is reported at once; ORV_SIM_EAGER_UNMAP=1 unmaps at once.
  // Every page of a move is held and taken back once, so the record is a
  // table per kernel page (its former page-table entry, 0 when not held,
  // zero-filled by the host on first touch as the MMIO page table is) and a
  // list of the pages held, in which a page no longer held is skipped.
  static constexpr uint32_t kHeldUnmapsMax = 256;
  uint32_t* held_kpages = nullptr;  // per kernel page: its former page-table entry, or 0
  uint32_t held_count = 0;          // pages held
  std::vector<uint32_t> held_list;  // every page held, and some that were
  bool eager_unmap = false;
  uint32_t& held_slot(uint32_t va) { return held_kpages[(va - orv::layout::kKernelBase) / kPage]; }
  bool is_held(uint32_t va) const {
    return va >= orv::layout::kKernelBase && va < kKernelEnd && held_kpages[(va - orv::layout::kKernelBase) / kPage];
  }
  bool hold(uint32_t va, uint32_t pte);  // false when the page is held already
  void unhold(uint32_t va);              // the page must be held
  void drop_held(uint32_t va, uint32_t pages);  // the range is about to get new host mappings
  static constexpr uint32_t kFlushGapMax = 4;  // pages a flush's host call may bridge
  void flush_held_unmaps();
  // Mapping ahead.  Every host mapping of a single page costs a host call
  // and a host page-table entry of its own, ten times a page's share of one
  // call that maps a run.  Short-lived kernel mappings come in runs (the
  // kmap window's slots taken one after another for the pages of a block,
  // as a buffer is cleared or copied): when a one-page mapping of a RAM
  // frame follows one of the frame below at the page below, the pages
  // after it in its range that have no page-table entry are mapped in the
  // same host call to the frames after it (at most kMapAheadMax pages, not
  // past the end of the range or of RAM) and held as unmapped pages are,
  // so that the next mappings of the run reuse them.  They show nothing to
  // the driver (no page-table entry, poisoned in host-asan) until it maps
  // them.  [ahead_va, ahead_end) are the pages mapped ahead not yet asked
  // for, which a flush of held unmaps leaves in place.  Off with
  // ORV_SIM_EAGER_UNMAP=1.
  static constexpr uint32_t kMapAheadMax = 64;
  uint32_t run_va = 0, run_phys = 0;  // the last one-page mapping of a RAM frame in the kernel range
  uint32_t ahead_va = 0, ahead_end = 0;
  uint32_t map_ahead_pages(uint32_t va, uint32_t phys, const Backing& b);  // 1 + pages to map ahead
  // Mapping ahead in a user block.  A program's CPU mapping of a buffer
  // replaces each page of a fresh block, one MapPage per page in order: when
  // a one-page mapping of RAM or device memory in a block follows one of the
  // frame below at the page below, the rest of the block (at most 1024
  // pages, one populated call; not past the end of its RAM or device
  // memory) is mapped in the same host call to the frames after it.  Those pages
  // keep their page-table entries (the block's own frames) while the host
  // shows the frames ahead, so they are poisoned in host-asan until asked
  // for; any other change of the user window, and every service call's
  // return to the program, first puts the host mappings of the pages not
  // asked for back to what their entries say (settle_user_ahead).
  // [uahead_va, uahead_end) are those pages, uahead_phys the frame the next
  // is mapped ahead to.  Off with ORV_SIM_EAGER_UNMAP=1.
  uint32_t urun_va = 0, urun_phys = 0;  // the last one-page mapping of RAM or device memory in a user block
  int urun_fd = -1;
  uint32_t uahead_va = 0, uahead_end = 0, uahead_phys = 0, uahead_flags = 0, uahead_pd = 0;
  int uahead_fd = -1;
  void settle_user_ahead();
  // Device-memory windows.  A writable MapIoMem of device memory (a memory
  // BAR or ROM) is served at a fixed kernel address per page of the BAR's
  // file, inside a window carved out of the kernel range once per BAR: the
  // host mapping of a window page, once made, shows that page of the file
  // for the machine's life, so mapping the same device memory again (a
  // buffer cleared and later copied through a fresh I/O mapping each time)
  // only writes page-table entries.  Live ranges in a window keep one page
  // that is not live between them (the guard page); a request whose pages or
  // neighbours are live takes an ordinary range.  An unmapped window page
  // has no page-table entry and is poisoned in host-asan.
  struct DeviceWindow {
    int fd = -1;
    uint32_t va = 0;            // kernel address of file offset 0; 0: no window (no room)
    std::vector<uint8_t> page;  // per page: kWindowShown | kWindowLive
  };
  static constexpr uint8_t kWindowShown = 1;  // the host mapping shows the window's own page
  static constexpr uint8_t kWindowLive = 2;   // part of a range handed out
  static constexpr uint32_t kWindowBudget = kKernelSpan / 4;
  std::vector<DeviceWindow> windows;
  uint32_t window_bytes = 0;  // kernel range the windows hold
  DeviceWindow* window_at(uint32_t va);
  DeviceWindow* window_for(const Backing& b);
  uint32_t map_io(uint32_t phys, uint32_t pages, uint32_t flags);  // kernel address or 0
  void map_window_page(DeviceWindow& w, uint32_t va, uint32_t phys, const Backing& b, uint32_t flags, uint32_t pd);
  void unmap_window_page(DeviceWindow& w, uint32_t va, bool release);
  // Host mappings made of RAM and device memory (counted for the benchmarks).
  uint64_t host_map_calls = 0, host_map_pages = 0;
  void host_map(uint32_t va, uint32_t bytes, int prot, int fd, uint64_t offset, bool populate);
  uint32_t lookup(uint32_t va);                    // PTE or 0
  uint32_t kspace_alloc(uint32_t bytes);           // page-aligned, guarded, unmapped
  bool kspace_release(uint32_t start);
  uint32_t region_alloc(std::map<uint32_t, uint32_t>& free, uint32_t& cursor, uint32_t lo,
                        uint32_t hi, uint32_t bytes);
  void region_free(std::map<uint32_t, uint32_t>& free, uint32_t start, uint32_t bytes);
  uint32_t user_alloc(Process* p, uint32_t bytes);
  bool user_free(Process* p, uint32_t start);
  void user_free_all(Process* p);  // every block of an ending program
  void release_user_block(std::map<uint32_t, UserBlock>::iterator it);
  // In p's page tables, whichever thread runs: pages from va, one host call.
  void unmap_user_pages(Process* p, uint32_t va, uint32_t pages);
  UserBlock* user_block_at(uint32_t va);
  bool mapped_valid(uint32_t va) const;
  uint32_t new_page_directory();
  void free_page_directory(uint32_t pd);

  // ---- kernel heap (heap.cpp) -----------------------------------------------
  uint32_t heap_base = 0, heap_top = 0;                 // arena and its committed end
  std::vector<uint8_t> heap_page_class;                 // per arena page
  std::vector<std::vector<uint32_t>> heap_free;         // per class
  std::unordered_set<uint32_t> heap_live;
  std::map<uint32_t, uint32_t> big_blocks;              // start -> pages
  void* kalloc(uint32_t size);                          // 0 on exhaustion
  bool kfree(void* block);
  void* kzalloc(uint32_t size);
  bool alloc_fault();                                   // consumes one countable allocation
  // Which countable allocation (its index, as fail_alloc_at counts) took each
  // KernelAlloc block and each frame of AllocPage(s) still held (-1 for a
  // LoadFile block, which is not counted).
  std::unordered_map<uint32_t, int64_t> held_blocks, held_frames;
  // RAM frames in use less the heap's class pages and the page tables (and
  // the frames the OS reserved, which never change).
  uint32_t frames_used_by_programs() const {
    return ram_bytes / kPage - frames_free - (heap_top - heap_base) / kPage - table_frames;
  }

  // ---- CPU, threads, time, interrupts (sched.cpp) ------------------------
  Context* owner = nullptr;      // the holder of the CPU
  Context controller;
  Context* switch_from = nullptr;  // the context the last hand-off left (nullptr: one that ended)
  OsThread* threads[orv::layout::kSlotCount] = {};
  // The occupied slots of `threads`, a bit each, so that the scheduler's
  // scans visit the live threads only (a few dozen of the 255 slots), in
  // slot order as before.
  static constexpr uint32_t kSlotWords = orv::layout::kSlotCount / 64;
  uint64_t live_slots[kSlotWords] = {};
  void set_slot(uint32_t slot, OsThread* t) {
    threads[slot] = t;
    const uint64_t bit = 1ull << (slot % 64);
    if (t) live_slots[slot / 64] |= bit;
    else live_slots[slot / 64] &= ~bit;
  }
  template <class F>
  void for_each_thread(F&& f) {
    for (uint32_t w = 0; w < kSlotWords; ++w)
      for (uint64_t bits = live_slots[w]; bits; bits &= bits - 1) f(threads[w * 64 + __builtin_ctzll(bits)]);
  }
  // The first runnable thread but the idle one in the slots after `slot`,
  // round the table and back to `slot` itself.
  OsThread* next_runnable_after(uint32_t slot) const;
  OsThread* idle = nullptr;
  std::vector<std::unique_ptr<OsThread>> zombies;
  std::vector<std::unique_ptr<Process>> processes;
  Process* kernel_process = nullptr;
  uint32_t next_pid = 1;
  uint64_t now = 0;
  uint64_t next_check = 0;          // a preemption point looks closer from here on
  uint64_t slice_end = kNever;
  uint32_t rr_slot = 0;
  // No blocked thread's deadline lies below it (block() lowers it; a scan of
  // the threads sets it exactly), so the sleepers need no scan before then.
  uint64_t sleep_floor = 0;
  OsThread* resume_first = nullptr;
  uint64_t switches = 0;
  // Host time the hand-offs took: from the post of a switch to the moment the
  // thread given the CPU runs again on the host (the benchmarks' share of a
  // switch in their figures).  `handoff_posted` is the host clock at the
  // last post, 0 once the resumed thread has counted it.
  uint64_t handoff_host_ns = 0;
  uint64_t handoff_posted = 0;
  void handoff_post();
  void handoff_resumed();
  uint64_t digest = 1469598103934665603ull;
  // The story's costs in order (ORV_SIM_COST_TRACE=FILE): every hand-off and
  // interrupt delivery and every frame or run of frames handed out, each with
  // the virtual time and the service calls made so far, one line each,
  // written to FILE when the machine ends.  Two runs of one story, in two
  // builds or two layouts, compare line by line.
  bool cost_tracing = false;
  std::string cost_trace_file;
  std::string cost_trace;
  void cost_note(char kind, uint64_t a, uint64_t b);
  int64_t create_calls = 0;
  int64_t alloc_calls = 0;
  size_t board_searched = 0;   // how much of the board Faults::fail_alloc_after has looked at
  bool killing = false;
  bool stalled = false;
  struct Goal {
    uint64_t limit = kNever;
    OsThread* thread = nullptr;     // done when it finished
    uint32_t event = 0;             // done when this event is raised
    uint32_t event_id = 0;
  } goal;

  // While `watch_masked` is set, the longest stretch in host nanoseconds a
  // context kept interrupts masked (benchmarks of the interrupt latency).
  bool watch_masked = false;
  uint64_t masked_since_ns = 0;
  uint64_t longest_masked_ns = 0;

  // Seed-chosen preemption: counted down at every primitive and OS call made
  // with interrupts enabled; at 0 the running thread is switched out (when
  // preemption is on) and the count drawn anew.  Only while `counting` (seeded
  // or one-shot preemption on): otherwise the count stays put, since reaching
  // 0 would do nothing, and the primitives' fast paths carry no
  // read-modify-write of it from one primitive to the next (one such chain
  // through memory was half the cost of a masking pair).
  static constexpr int32_t kCountdownOff = 1 << 30;
  int32_t preempt_countdown = kCountdownOff;
  bool counting = false;
  uint32_t preempt_every = 0;
  uint64_t preempt_rng = 0;
  uint64_t forced_preemptions = 0;
  bool one_shot = false;
  [[gnu::always_inline]] void count_primitive() {
    if (__builtin_expect(counting, 0) && --preempt_countdown == 0) countdown_fired();
  }
  // The fast paths' pair: whether one more primitive leaves the count above
  // 0, and that primitive's step of it.
  [[gnu::always_inline]] bool count_stays() const { return !counting || preempt_countdown > 1; }
  [[gnu::always_inline]] void count_step() {
    if (__builtin_expect(counting, 0)) --preempt_countdown;
  }
  void countdown_fired();
  void reload_countdown();
  void set_preemption(uint32_t every);

  [[gnu::always_inline]] void preempt_point() {
    if (__builtin_expect(now >= next_check || irq_ready > 0, 0)) preempt_slow();
  }
  uint64_t service_calls = 0;
  // Cache maintenance the processor was asked for: line flushes (clflush,
  // clflushopt), whole-cache write-backs (wbinvd), and while logging is on
  // the address of every flushed line.
  uint64_t line_flushes = 0;
  uint64_t cache_writebacks = 0;
  bool log_line_flushes = false;
  std::vector<uint64_t> flushed_lines;
  void service_entry(Context* c) {
    ++service_calls;
    now += kServiceNs;
    if (c->if_flag) {
      count_primitive();
      preempt_point();
    }
  }
  void preempt_slow(bool forced = false);
  void update_next_check();
  Context* pick_next();
  bool goal_met();
  void hand_cpu(Context* next);
  // The host side of a hand-off: `self` (the running context; one that has
  // ended never comes back) gives the host thread to `next`, and `arrived`
  // is where a context comes back on.
  void switch_to(Context* self, Context* next, bool ending);
  void arrived(Context* self);
  void after_resume(Context* self);
  [[noreturn]] void unwind_to_start(OsThread* t);
  void block(OsThread* t, WaitKind kind, uint64_t deadline, uint32_t handle = 0);
  void wake(OsThread* t);
  void yield(OsThread* t);
  void run(const Goal& g);              // controller only: run until the goal
  void wake_sleepers();
  OsThread* create_thread(Process* p, std::function<void()> body, const std::string& name,
                          bool idle_thread = false);
  void start_host_thread(OsThread* t);
  void finish_thread(OsThread* t);
  void join_zombies();
  void kill_all();
  void trace(uint64_t a, uint64_t b);
  uint64_t tick_deadline(uint32_t ticks) const;
  // The counter's rate per nanosecond in lowest terms (2 GHz: 2/1), set at
  // start-up: a whole number of counts per nanosecond takes one multiplication.
  uint64_t tsc_per_ns_num = 0, tsc_per_ns_den = 1;
  [[gnu::always_inline]] uint64_t tsc() const {
    if (tsc_per_ns_den == 1) return now * tsc_per_ns_num;
    const uint64_t hz = config.cpu_hz;
    return now / 1'000'000'000 * hz + (now % 1'000'000'000) * hz / 1'000'000'000;
  }
  Process* new_process(uint32_t id);
  Process* find_process(uint32_t id);
  OsThread* find_thread(uint32_t pid);
  Process* current_process();
  OsThread* current_thread();   // nullptr in the controller
  uint32_t current_slot();

  // events
  std::vector<Event> events;
  std::vector<uint32_t> free_events;
  uint32_t next_event_id = 1;
  Event* event_of(uint32_t handle, uint32_t id);

  // interrupts
  std::vector<IrqHandler> irq_handlers[256];
  bool irq_pending[256] = {};
  int irq_ready = 0;                // pending lines that have a handler
  int irq_depth = 0;
  HeldLocks irq_held;               // the locks interrupt delivery holds

  // the lock-order check (lockcheck.cpp)
  std::unique_ptr<LockCheck> lockcheck = std::make_unique<LockCheck>();
  HeldLocks& held_here() { return irq_depth > 0 ? irq_held : t_ctx_held(); }
  HeldLocks& t_ctx_held();
  void raise_irq(uint32_t line);
  void lower_irq(uint32_t line);
  void deliver_irqs(Context* c);
  void recount_irqs();

  // model timers (device behaviour at a virtual time)
  std::multimap<uint64_t, ModelTimer> timers;
  uint64_t next_timer_id = 1;
  uint64_t add_timer(uint64_t at_ns, std::function<void()> fn);
  void cancel_timer(uint64_t id);
  void fire_timers();
  // A device register access: device time runs whatever the interrupt flag
  // is, so the access costs its time and first runs the device events due.
  // Interrupts those events raise still wait for the flag to be set.
  [[gnu::always_inline]] void device_access() {
    now += kRegAccessNs;
    if (!timers.empty() && timers.begin()->first <= now) fire_timers();
  }

  // processor extras
  uint64_t rdrand_state = 0;
  std::vector<PortRange> ports;
  std::vector<int16_t> port_map;    // port -> index in ports, -1 unclaimed

  // ---- debug board, registry (misc) ---------------------------------------
  std::string board;
  // When each write began: its offset in board and the virtual time.
  std::vector<std::pair<size_t, uint64_t>> board_writes;
  std::deque<uint8_t> board_fifo;
  std::vector<Service> services;

  // ---- PCI and ACPI (pci_bus.cpp, acpi.cpp) -------------------------------
  std::vector<std::shared_ptr<PciFunction>> pci;
  uint32_t pci_list_head = 0;
  uint32_t rsdp = 0;                // kernel address of the root pointer
  void pci_init();
  PciFunction* pci_find(uint32_t bus, uint32_t devfn);
  void acpi_init();

  // ---- files (files.cpp) ------------------------------------------------
  std::string files_root;
  bool files_root_owned = false;
  void files_init();
  void files_fini();
  bool os_path_ok(const std::string& os_path) const;
  bool path_missing(const std::string& os_path) const;
  std::string host_path(const std::string& os_path) const;

  // ---- display (display.cpp) ----------------------------------------------
  orv::os::display_record* display = nullptr;
  uint32_t boot_fb_record = 0;
  uint32_t current_fb = 0;
  uint32_t screen_w = 0, screen_h = 0, screen_pitch = 0;
  int32_t mouse_x = 0, mouse_y = 0;
  uint32_t window_map = 0;
  uint32_t cursors_destroyed = 0;       // by the kernel's own destroy function
  void display_init();
  // The kernel's cursor objects (on an OS thread: the hooks run driver code).
  orv::os::cursor_object* cursor_create(const uint32_t* image, int32_t hot_x, int32_t hot_y, int32_t* init_result);
  orv::os::cursor_object* cursor_select(orv::os::cursor_object* cursor);
  void cursor_move(int32_t x, int32_t y);
  void cursor_destroy(orv::os::cursor_object* cursor);
  void draw_desktop();
  uint32_t fb_page(uint32_t record, uint32_t index);   // physical page i of a framebuffer record
};

extern Kernel* g_kernel;
extern constinit thread_local Context* t_ctx;

// The kernel for a service call; a call without a machine is fatal.
inline Kernel& kernel() {
  if (__builtin_expect(g_kernel == nullptr, 0)) fatal("an OS service was called without a sim::Machine");
  return *g_kernel;
}
[[noreturn, gnu::cold]] void service_without_thread();
// Entry of every OS service: charges its virtual time and is a preemption point.
inline Kernel& service() {
  Kernel& k = kernel();
  Context* c = t_ctx;
  if (__builtin_expect(c == nullptr, 0)) service_without_thread();
  k.service_entry(c);
  return k;
}

// The entry of a service that does what `service()` does and nothing more
// whenever that is only charging the call: with interrupts masked, or with
// the preemption count not running out and no timer, slice end or pending
// interrupt due by the new time.  Null otherwise (and without a machine or an
// OS thread): the caller then takes `service()`, which charged nothing yet.
// Keeps the hottest services (the calling thread's slot and pid) free of a
// frame and of calls.
inline Kernel* service_quick() {
  Kernel* k = g_kernel;
  Context* c = t_ctx;
  if (__builtin_expect(!k || !c, 0)) return nullptr;
  const uint64_t t = k->now + kServiceNs;
  if (c->if_flag) {
    if (__builtin_expect(!(k->count_stays() && t < k->next_check && k->irq_ready <= 0), 0)) return nullptr;
    k->count_step();
  }
  ++k->service_calls;
  k->now = t;
  return k;
}

inline HeldLocks& Kernel::t_ctx_held() { return t_ctx->held; }

inline OsThread* Kernel::current_thread() {
  Context* c = t_ctx;
  return c && c->is_thread ? static_cast<OsThread*>(c) : nullptr;
}

inline uint32_t Kernel::current_slot() {
  OsThread* t = current_thread();
  return t ? t->slot : 0;
}
// Host calls that took mappings away or reserved ranges, in this process.
uint64_t host_reserve_calls();

inline uint32_t addr32(const volatile void* p) { return orv::os::os_addr(p); }
template <typename T = uint8_t>
inline T* ptr32(uint32_t a) { return orv::os::os_ptr<T>(a); }

}  // namespace sim
