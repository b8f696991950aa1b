// sim::Machine — a simulated OrvaleOS PC for tests, benchmarks and the demo.
//
// A machine owns the simulated physical memory (mapped at the kernel's real
// addresses), the one simulated processor with its virtual clock and interrupt
// flag, the OS threads (each on a host stack of its own, all on the host
// thread that made the machine, only the holder of the CPU running), the PCI
// functions, the ACPI tables, the files, the service registry,
// the display record and the debug board.  One machine exists at a time in a
// process; when one is torn down the driver's globals go back to their
// load-time image, so the next machine boots a driver that has never run.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/os/orvaleos.h"

namespace sim {

class PciFunction;  // sim/gpu/pci_function.h

struct MachineConfig {
  uint32_t memory_mb = 256;        // total RAM (18.17 reports it)
  uint64_t seed = 1;               // the same seed and config give the same run
  uint32_t screen_width = 1024;    // the boot screen
  uint32_t screen_height = 768;
  uint32_t screen_bpp = 32;
  uint64_t cpu_hz = 2'000'000'000; // GetCpuFreq and the time-stamp counter rate
  bool cpu_rdrand = true;          // cpuid reports RDRAND and the instruction answers
  bool cpu_hypervisor = false;     // cpuid reports a hypervisor (the GPUs are passed through to a guest)
  // 0: the processor reports no core count (the driver sees one core); n: a
  // DOV processor whose identification reports n cores per package.
  uint32_t cpu_cores = 0;
  bool desktop_scaling = false;    // 18.26 with argument 4 answers >= 0
  uint32_t desktop_scale = 100;    // 18.26 with argument 0
  std::string files_root;          // host folder standing for the OS file system root; empty: a temporary one
  std::vector<std::shared_ptr<PciFunction>> pci;  // functions on the PCI list, in list order
  bool pci_list_self_linked = false;  // GetPCIList's head links to itself (an empty circular list)
  bool pci_list_absent = false;       // GetPCIList returns 0
  bool acpi_absent = false;           // AcpiGetRootPtr returns 0
  uint32_t acpi_revision = 2;         // of the root pointer; 2 and up carry an XSDT
  std::vector<std::string> acpi_tables;  // further tables, each with its header (sim/fixtures/acpi.h)
  bool boot_framebuffer_in_ram = false;  // else it lies in the first GPU's video memory
  int boot_framebuffer_function = -1;    // index in pci of the display controller that holds it; -1: the first
  std::string vbios_shadow;              // image at physical 0xC0000 (legacy video-BIOS shadow); empty: zeros
  bool echo_board = false;            // copy the debug board to stderr as it is written
  bool abort_on_misuse = true;        // a double free or a bad block stops the process
  // A lock-order cycle, or a thread spinning with virtual time standing
  // still, stops the process (else it is reported and the spinning thread
  // ended).
  bool abort_on_lock_fault = true;
  // Seed-chosen preemption: 0 off; otherwise the running thread is switched
  // out after every k-th primitive or OS call made with interrupts enabled,
  // k drawn from 1..preempt_every by the seed (never inside a masked section).
  uint32_t preempt_every = 0;
};

// One OS thread as a test sees it.
struct ThreadInfo {
  uint32_t slot;
  uint32_t pid;
  std::string name;   // the first 12 bytes of its slot record
  bool running;       // runnable or holding the CPU (not waiting)
  bool blocked;       // in a wait (an event, a delay, a join)
};

// The desktop picture the kernel draws: XRGB of pixel (x, y) on a w x h screen.
uint32_t desktop_pixel(uint32_t x, uint32_t y, uint32_t w, uint32_t h);

// Faults a test can switch on.
struct Faults {
  int64_t fail_alloc_at = -1;        // the Nth KernelAlloc/AllocPage(s)/UserAlloc (0-based) fails
  int64_t fail_alloc_count = 1;      // how many in a row from there
  // When set (and fail_alloc_at is not), the first countable allocation made
  // once the debug board holds this text fails (fail_alloc_count in a row):
  // a failure placed by what the start-up has printed, which stays put when
  // the allocations before it change.
  std::string fail_alloc_after;
  int64_t fail_alloc_after_skip = 0;  // so many allocations after the text still succeed
  std::vector<std::string> missing_files;  // LoadFile/FS_Service treat these OS paths as absent
  std::vector<uint32_t> refused_irq_lines; // AttachIntHandler answers 0
  int64_t fail_thread_at = -1;       // the Nth CreateThread (0-based) fails
  bool fail_kernel_space = false;    // AllocKernelSpace answers 0 while set
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine();  // stops every simulated thread and releases the memory
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  static Machine* current();  // the machine of this process, or nullptr
  // This machine's number: every machine of the process gets a new one
  // (a device model handed from one machine to the next tells them apart
  // by it, though the new one may sit at the old one's address).
  uint64_t serial() const;

  const MachineConfig& config() const;
  Faults& faults();
  // The host processor's core count (MachineConfig::cpu_cores), for a test
  // that sets it before the runtime identifies the processor.
  void set_cpu_cores(uint32_t n);

  // --- Booting the driver -------------------------------------------------
  // Calls driver_entry(reason, cmdline) on the kernel's loading thread (an OS
  // thread of its own) and runs the machine until that call returns.  A null
  // cmdline passes no command line at all.  Returns the entry's result, or
  // INT32_MIN (with a message on stderr) when the entry has not returned
  // after ten virtual minutes or every thread waits forever.
  int32_t boot(const char* cmdline, uint32_t reason = 1);

  // --- Time ---------------------------------------------------------------
  void run_for_ms(uint64_t ms);         // lets virtual time pass while driver threads run
  void run_for_ns(uint64_t ns);         // the same, to the nanosecond
  uint64_t now_ns() const;              // virtual time since power-on
  uint32_t ticks() const;               // GetTimerTicks

  // --- Acting as OrvaleOS programs ----------------------------------------
  // Runs fn on a new OS thread (its own slot and pid; a new address space when
  // pid_of_process is 0, else sharing that process's) and runs the machine
  // until fn returns.  Returns the thread's pid.
  // Called from a program or kernel thread, the caller waits until fn returns.
  uint32_t run_program(const std::function<void()>& fn, uint32_t pid_of_process = 0);
  // The same without waiting: the thread is started and its pid returned.
  uint32_t spawn_program(const std::function<void()>& fn, uint32_t pid_of_process = 0);
  // Runs the machine until the thread with this pid has ended.
  void wait_thread(uint32_t pid);
  // The same for at most `ms` of virtual time; whether the thread ended.
  bool wait_thread_for(uint32_t pid, uint64_t ms);
  // Runs fn on a new kernel thread (the kernel's address space) until it returns.
  uint32_t run_kernel(const std::function<void()>& fn);
  // Inside a program: user memory of the calling thread's process (UserAlloc).
  void* user_alloc(uint32_t size);
  // Inside a program: calls the named service with a request record built in
  // user memory; returns the handler's result.  -1 when there is no service.
  // Buffers that lie in the program's user memory are passed as they are (the
  // service may write both); others are copied into user memory first, and
  // the output copied back.
  int32_t call_service(const char* name, uint32_t code, const void* in, uint32_t in_size,
                       void* out, uint32_t out_size);

  // Inside a program: the calling thread's window (screen rectangle, right
  // and bottom inclusive); marks it in the kernel's window map.
  void set_window(const orv::os::os_rect& rect);

  // --- Interrupts and devices ---------------------------------------------
  void raise_irq(uint32_t line);   // delivered at the next preemption point with IF set
  void lower_irq(uint32_t line);   // withdraws a line not yet delivered
  // Runs fn (model code, never driver code) when virtual time reaches at_ns.
  uint64_t at_time(uint64_t at_ns, std::function<void()> fn);
  // Claims count I/O ports from base for a device model.
  void claim_ports(uint16_t base, uint16_t count, std::function<uint32_t(uint16_t port, unsigned size)> read,
                   std::function<void(uint16_t port, unsigned size, uint32_t value)> write);
  // Host view of physical memory (RAM or BAR memory), nullptr when none backs it.
  uint8_t* phys(uint32_t address, uint32_t length) const;
  void set_mouse(int32_t x, int32_t y);
  // The kernel's mouse cursor, as the kernel drives it (call these from an
  // OS thread: run_kernel or run_program).  A cursor is made of a 32 x 32
  // ARGB image (row after row) and its hot spot, linked into the display
  // record's list and handed to the cursor-init hook when one is set (its
  // result in *init_result).  Selecting goes through the select hook when
  // set, else swaps the current cursor; moving sets the mouse position and
  // calls the move hook with the current cursor; destroying calls the
  // cursor's destroy function (the kernel's own unlinks and frees it).
  orv::os::cursor_object* create_cursor(const uint32_t* image, int32_t hot_x, int32_t hot_y,
                                        int32_t* init_result = nullptr);
  orv::os::cursor_object* select_cursor(orv::os::cursor_object* cursor);
  void move_mouse(int32_t x, int32_t y);
  void destroy_cursor(orv::os::cursor_object* cursor);
  uint32_t cursors_destroyed() const;   // by the kernel's own destroy function

  // --- What a user sees -----------------------------------------------------
  std::string board() const;                 // everything written to the debug board
  std::vector<std::string> board_lines() const;
  // For each of board_lines(), the virtual time its first character was
  // written.
  std::vector<uint64_t> board_line_times() const;
  bool has_service(const char* name) const;
  orv::os::display_record* display();        // the kernel's display record
  // The picture the kernel shows now: the current framebuffer record's pixels
  // (XRGB, width x height) as read through its page-directory entries.
  std::vector<uint32_t> screen_pixels(uint32_t* width, uint32_t* height) const;
  // The same into `px`, whose memory is kept where it holds enough: a
  // caller that reads the screen machine after machine (the board rows'
  // judgement) reuses one buffer, where a new one was megabytes of pages
  // the host gave and cleared anew each time.
  void screen_pixels(std::vector<uint32_t>& px, uint32_t* width, uint32_t* height) const;
  // The kernel draws: fills the rectangle (x, y, w x h, clipped to the
  // screen) of its desktop with one XRGB colour, writing through the
  // current framebuffer record's page-directory entries as it draws.
  void draw_rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t xrgb);
  // Host path of an OS path in the simulated file system.
  std::string host_path(const std::string& os_path) const;
  // Reads an OS file of the simulated file system ("" when absent).
  std::string read_file(const std::string& os_path) const;
  void write_file(const std::string& os_path, const std::string& contents);

  std::vector<ThreadInfo> threads() const;   // live OS threads by slot
  uint32_t live_events() const;               // OS events not yet freed
  // What the OS keeps for its programs' user memory: the blocks of every
  // live program (UserAlloc), their pages that map device registers, and
  // the programs (address spaces) with a thread alive.  A block whose pages
  // were all replaced by a buffer's mapping holds no RAM, so only this
  // count shows one that outlives its program.
  struct UserMemory {
    uint32_t blocks = 0;
    uint32_t register_pages = 0;
    uint32_t programs = 0;
    bool operator==(const UserMemory&) const = default;
  };
  UserMemory user_memory() const;
  uint32_t free_pages() const;                // RAM pages the OS could still hand out
  // Pages the OS heap took for its small-block classes; it keeps them for
  // later blocks of their size, so a freed small block leaves them taken.
  uint32_t heap_class_pages() const;
  uint32_t page_table_pages() const;          // RAM pages the OS's page directories and tables hold
  // What the kernel's programs hold of the OS's memory now: RAM pages taken
  // through KernelAlloc (large blocks), AllocPage(s) and user blocks — not
  // the heap's class pages nor the page tables, which are the OS's — and the
  // KernelAlloc blocks and LoadFile blocks not freed (not the OS's own
  // records in its heap).  A start-up that fails and gives back all
  // it took leaves both as they were before it.
  struct HeldMemory {
    uint32_t pages = 0;
    uint32_t blocks = 0;
    bool operator==(const HeldMemory&) const = default;
  };
  HeldMemory held_memory() const;
  // The indexes (as Faults::fail_alloc_at counts them) of the allocations
  // whose block or pages are still held, in order: what to look at when a
  // failed start-up kept memory.
  std::vector<int64_t> held_allocations() const;
  // Allocations counted for Faults::fail_alloc_at so far.
  uint64_t allocations() const;
  std::vector<std::string> misuses() const;   // misuse reports so far
  std::vector<std::string> lock_faults() const;  // lock-order cycles and spins reported so far
  // Locks a work item still held when it returned, noted once per work and lock.
  std::vector<std::string> lock_notes() const;

  // Seed-chosen preemption from now on (0 switches it off), as preempt_every.
  void set_preemption(uint32_t every);
  // One preemption after exactly n more primitives or OS calls made with
  // interrupts enabled (n >= 1), then back to the configured rule.
  void preempt_after(uint32_t n);
  uint64_t preemptions() const;  // forced preemptions so far
  uint64_t service_calls() const;  // OS services and system calls made so far
  // Cache maintenance asked of the processor so far: cache-line flushes and
  // whole-cache write-backs.  While logging is on, each flushed line's
  // address (rounded down to 64 bytes) is kept; switching it on clears the log.
  uint64_t line_flushes() const;
  uint64_t cache_writebacks() const;
  void log_line_flushes(bool on);
  std::vector<uint64_t> flushed_lines() const;

  // Statistics for tests of the model itself.
  uint64_t context_switches() const;
  // Host nanoseconds the switches so far took, from the hand-off to the
  // moment the thread given the processor ran again.
  uint64_t handoff_host_ns() const;
  std::string trace_digest() const;  // digest of the scheduling decisions so far
  bool stalled() const;              // the last run ended with every thread waiting forever

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  uint64_t serial_ = 0;
};

}  // namespace sim

// The driver image's entry point.
extern "C" int32_t driver_entry(uint32_t reason, const char* cmdline);
