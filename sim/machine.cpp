// sim::Machine: the test API over the simulated kernel.
#include "sim/machine.h"

#include <algorithm>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "sim/gpu/display/zeroed_pixels.h"
#include "sim/gpu/pci_function.h"
#include "sim/os/kernel.h"
#include "sim/plain_loop.h"

namespace sim {

// Carries the test API onto one Kernel, which Impl derives from without adding to it, so the
// header needs no kernel types. Calls that let virtual time pass from the test's side fill a
// Kernel::Goal with a time limit, a thread or both and hand it to Kernel::run, while a simulated
// thread that waits blocks in the kernel instead. Programs are started by start_program and
// followed by pid, since the thread record may be gone once they end. Most other calls read or set
// kernel state directly, and the screen calls go through the current framebuffer record page by
// page.
struct Machine::Impl : Kernel {
  using Kernel::Kernel;
};

// Incremented before use, so the first machine is number 1, and the count carries on when a
// machine is destroyed.
static uint64_t g_machines = 0;

// The back pointer is set after the Kernel is built, so current() cannot return this machine while
// the Kernel's constructor is still running.
Machine::Machine(const MachineConfig& config) : impl_(std::make_unique<Impl>(config)), serial_(++g_machines) {
  impl_->machine = this;
}

uint64_t Machine::serial() const { return serial_; }

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it.
Machine::~Machine() = default;

Machine* Machine::current() { return g_kernel ? g_kernel->machine : nullptr; }
const MachineConfig& Machine::config() const { return impl_->config; }
Faults& Machine::faults() { return impl_->faults; }
void Machine::set_cpu_cores(uint32_t n) { impl_->config.cpu_cores = n; }

// ---- time ---------------------------------------------------------------------

void Machine::run_for_ms(uint64_t ms) {
  Kernel& k = *impl_;
  if (k.current_thread()) fatal("run_for_ms is for the test, not for OS threads");
  Kernel::Goal g;
  // The limit is an absolute virtual time, not a duration: 5 ms asked at now = 2,000,000 ns gives
  // 7,000,000.
  g.limit = k.now + ms * 1'000'000;
  k.run(g);
}

void Machine::run_for_ns(uint64_t ns) {
  Kernel& k = *impl_;
  if (k.current_thread()) fatal("run_for_ns is for the test, not for OS threads");
  Kernel::Goal g;
  g.limit = k.now + ns;
  k.run(g);
}

uint64_t Machine::now_ns() const { return impl_->now; }
uint32_t Machine::ticks() const { return uint32_t(impl_->now / kNsPerTick); }

// ---- programs -------------------------------------------------------------------

static Process* program_process(Kernel& k, uint32_t pid_of_process) {
  // Null is the answer for "make a new address space", not a failure; a pid that matches nothing
  // is fatal. Threads are searched first, so the pid of any live thread leads to the process it
  // runs in.
  if (pid_of_process == 0) return nullptr;
  if (OsThread* t = k.find_thread(pid_of_process)) return t->process;
  if (Process* p = k.find_process(pid_of_process)) return p;
  fatal("no live process with pid %u", pid_of_process);
}

static OsThread* start_program(Kernel& k, const std::function<void()>& fn, uint32_t pid_of_process,
                               bool kernel_thread) {
  Process* p = kernel_thread ? k.kernel_process : program_process(k, pid_of_process);
  bool fresh = p == nullptr;
  // The process is made with id 0 because its pid is known only once its first thread exists; that
  // thread's pid then becomes the id. A thread that joins an existing process leaves the id alone.
  if (fresh) p = k.new_process(0);
  if (!p) fatal("no RAM for a new address space");
  OsThread* t = k.create_thread(p, fn, kernel_thread ? "kernel" : "program");
  if (!t) fatal("no free OS slot for a program");
  if (fresh) p->id = t->pid;
  return t;
}

static void wait_for(Kernel& k, uint32_t pid) {
  // On an OS thread the wait is a join inside the kernel. The pid is looked up again after each
  // wake-up, so returning from block is not by itself taken as the end of the thread.
  if (OsThread* self = k.current_thread()) {
    while (k.find_thread(pid)) k.block(self, WaitKind::Join, kNever, pid);
    return;
  }
  OsThread* t = k.find_thread(pid);
  if (!t) return;
  Kernel::Goal g;
  g.thread = t;
  k.run(g);
  // No time limit was set, so a thread still present here means the run could not get any further.
  // This is reported on stderr and the caller goes on; stalled() tells a test about it.
  if (k.find_thread(pid)) fprintf(stderr, "sim: thread %u still waits: every thread waits forever\n", pid);
}

uint32_t Machine::run_program(const std::function<void()>& fn, uint32_t pid_of_process) {
  uint32_t pid = spawn_program(fn, pid_of_process);
  wait_for(*impl_, pid);
  return pid;
}

uint32_t Machine::spawn_program(const std::function<void()>& fn, uint32_t pid_of_process) {
  return start_program(*impl_, fn, pid_of_process, false)->pid;
}

void Machine::wait_thread(uint32_t pid) { wait_for(*impl_, pid); }

bool Machine::wait_thread_for(uint32_t pid, uint64_t ms) {
  Kernel& k = *impl_;
  if (k.current_thread()) fatal("wait_thread_for is for the test, not for OS threads");
  OsThread* t = k.find_thread(pid);
  // A pid with no live thread counts as ended, so waiting for a thread that has already finished
  // succeeds at once.
  if (!t) return true;
  Kernel::Goal g;
  g.thread = t;
  g.limit = k.now + ms * 1'000'000;
  k.run(g);
  // The pid is looked up afresh because t may no longer be valid after the run.
  return !k.find_thread(pid);
}

uint32_t Machine::run_kernel(const std::function<void()>& fn) {
  uint32_t pid = start_program(*impl_, fn, 0, true)->pid;
  wait_for(*impl_, pid);
  return pid;
}

static OsThread* program_thread(Kernel& k, const char* what) {
  OsThread* t = k.current_thread();
  // Kernel threads are refused too: the callers work on user memory or a window that belongs to a
  // program.
  if (!t || t->process->kernel) fatal("%s outside a program thread", what);
  return t;
}

void* Machine::user_alloc(uint32_t size) {
  Kernel& k = *impl_;
  OsThread* t = program_thread(k, "user_alloc");
  k.service_entry(t);
  return ptr32<void>(k.user_alloc(t->process, size));
}

static bool in_user_memory(Kernel& k, Process* p, const void* ptr, uint32_t size) {
  uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
  // The full pointer is compared before it is cut to 32 bits, so a high host address cannot pass
  // for a user address.
  if (!ptr || a >= orv::layout::kKernelBase) return false;
  UserBlock* b = k.user_block_at(uint32_t(a));
  // The whole range must lie in one block of this process: 32 bytes that start 16 bytes before the
  // block's end do not qualify. The sums are 64-bit, so a large size cannot wrap round.
  return b && b->process == p && uint64_t(a) + size <= uint64_t(b->start) + b->pages * kPage;
}

int32_t Machine::call_service(const char* name, uint32_t code, const void* in, uint32_t in_size, void* out,
                              uint32_t out_size) {
  Kernel& k = *impl_;
  OsThread* t = program_thread(k, "call_service");
  k.service_entry(t);
  const Service* s = nullptr;
  // The search does not stop at a match, so of several services with one name the last in the list
  // is called.
  for (const Service& x : k.services)
    if (x.name == name) s = &x;
  // Returning here is free of clean-up because nothing has been allocated yet.
  if (!s) return -1;
  Process* p = t->process;
  uint32_t in_addr = 0, out_addr = 0, in_copy = 0, out_copy = 0;
  // in_copy stays 0 when the caller's buffer is passed as it is, so only blocks allocated here are
  // freed later. An empty buffer still gets one byte, which lets address 0 mean that the
  // allocation failed.
  if (in) {
    if (in_user_memory(k, p, in, in_size)) in_addr = addr32(in);
    else if ((in_copy = in_addr = k.user_alloc(p, in_size ? in_size : 1)) != 0) memcpy(ptr32<void>(in_addr), in, in_size);
  }
  // The output buffer's present contents are copied in as well, so the service can read them and
  // bytes it leaves alone come back unchanged.
  if (out) {
    if (in_user_memory(k, p, out, out_size)) out_addr = addr32(out);
    else if ((out_copy = out_addr = k.user_alloc(p, out_size ? out_size : 1)) != 0) memcpy(ptr32<void>(out_addr), out, out_size);
  }
  uint32_t req_addr = k.user_alloc(p, sizeof(orv::os::service_request));
  if ((in && !in_addr) || (out && !out_addr) || !req_addr) fatal("no RAM for a service request");
  auto* req = ptr32<orv::os::service_request>(req_addr);
  *req = {s->handle, code, in_addr, in_size, out_addr, out_size};
  orv::os::service_handler handler = s->handler;
  // The handler runs directly on the calling thread; the request and the copies must stay
  // allocated until it returns.
  int32_t r = handler(req);
  // The program sees its block as the page-table entries say.
  if (k.uahead_end) k.settle_user_ahead();
  if (out_copy) memcpy(out, ptr32<void>(out_copy), out_size);
  if (in_copy) k.user_free(p, in_copy);
  if (out_copy) k.user_free(p, out_copy);
  k.user_free(p, req_addr);
  return r;
}

void Machine::set_window(const orv::os::os_rect& rect) {
  Kernel& k = *impl_;
  OsThread* t = program_thread(k, "set_window");
  t->window = rect;
  uint8_t* map = ptr32<uint8_t>(k.window_map);
  uint32_t w = k.config.screen_width, h = k.config.screen_height;
  // The thread's old marks are removed first, so it holds one rectangle at a time. The map has one
  // byte per pixel, holding the slot of the thread whose window was set there last.
  for (uint32_t i = 0; i < w * h; ++i)
    if (map[i] == t->slot) map[i] = 0;
  // Both edges are inclusive and clipped to the screen: left 0 and right 9 mark ten columns, and a
  // rectangle wholly outside marks none.
  for (int32_t y = rect.top < 0 ? 0 : rect.top; y <= rect.bottom && y < int32_t(h); ++y)
    for (int32_t x = rect.left < 0 ? 0 : rect.left; x <= rect.right && x < int32_t(w); ++x)
      map[uint32_t(y) * w + uint32_t(x)] = uint8_t(t->slot);
  k.display->layout_stamp++;
}

// ---- interrupts and devices --------------------------------------------------------

void Machine::raise_irq(uint32_t line) { impl_->raise_irq(line); }
void Machine::lower_irq(uint32_t line) { impl_->lower_irq(line); }

uint64_t Machine::at_time(uint64_t at_ns, std::function<void()> fn) {
  return impl_->add_timer(at_ns, std::move(fn));
}

void Machine::claim_ports(uint16_t base, uint16_t count, std::function<uint32_t(uint16_t, unsigned)> read,
                          std::function<void(uint16_t, unsigned, uint32_t)> write) {
  Kernel& k = *impl_;
  k.ports.push_back({base, count, std::move(read), std::move(write)});
  // port_map holds an index into ports, so a later claim takes over the ports it shares with an
  // earlier one. The 32-bit counter stops at the end of the port space: base 0xFFF0 with count 32
  // claims 16 ports.
  for (uint32_t p = base; p < uint32_t(base) + count && p < 65536; ++p) k.port_map[p] = int16_t(k.ports.size() - 1);
}

uint8_t* Machine::phys(uint32_t address, uint32_t length) const { return impl_->phys_host(address, length); }

void Machine::set_mouse(int32_t x, int32_t y) {
  // Only the position is stored; move_mouse is the call that goes through the kernel's cursor
  // code.
  impl_->mouse_x = x;
  impl_->mouse_y = y;
}

orv::os::cursor_object* Machine::create_cursor(const uint32_t* image, int32_t hot_x, int32_t hot_y,
                                               int32_t* init_result) {
  return impl_->cursor_create(image, hot_x, hot_y, init_result);
}
orv::os::cursor_object* Machine::select_cursor(orv::os::cursor_object* cursor) { return impl_->cursor_select(cursor); }
void Machine::move_mouse(int32_t x, int32_t y) { impl_->cursor_move(x, y); }
void Machine::destroy_cursor(orv::os::cursor_object* cursor) { impl_->cursor_destroy(cursor); }
uint32_t Machine::cursors_destroyed() const { return impl_->cursors_destroyed; }

// ---- what a user sees ----------------------------------------------------------------

std::string Machine::board() const { return impl_->board; }

std::vector<std::string> Machine::board_lines() const {
  std::vector<std::string> lines;
  std::istringstream in(impl_->board);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<uint64_t> Machine::board_line_times() const {
  std::vector<uint64_t> times;
  const std::string& b = impl_->board;
  const auto& w = impl_->board_writes;
  size_t at = 0, write = 0;
  // Each board write is an offset and a time, and both indexes only move forward. With writes at
  // offsets 0 and 5 and lines starting at 0, 3 and 6, the first two lines get the first write's
  // time and the third gets the second's. A final newline opens no further line, which keeps the
  // list in step with board_lines().
  while (at < b.size()) {
    while (write + 1 < w.size() && w[write + 1].first <= at) ++write;
    times.push_back(write < w.size() ? w[write].second : 0);
    const size_t nl = b.find('\n', at);
    at = nl == std::string::npos ? b.size() : nl + 1;
  }
  return times;
}

bool Machine::has_service(const char* name) const {
  for (const Service& s : impl_->services)
    if (s.name == name) return true;
  return false;
}

orv::os::display_record* Machine::display() { return impl_->display; }

namespace {

// n pixels of bpp bytes at p (all in one page of memory) as colours into
// out (n pixels of the row: the caller bounds both).
ORV_PLAIN_LINE void screen_run(const uint8_t* p, uint32_t* out, uint32_t n, uint32_t bpp) {
  if (bpp == 4) {
    // Copied as bytes since p need not be aligned for uint32_t; the mask then drops the unused top
    // byte.
    memcpy(out, p, size_t(n) * 4);
    for (uint32_t i = 0; i < n; ++i) out[i] &= 0xFFFFFF;
  } else if (bpp == 2) {
    for (uint32_t i = 0; i < n; ++i, p += 2) {
      uint16_t v;
      memcpy(&v, p, 2);
      // Scaling by 255/31 and 255/63 takes a full channel to exactly 255, where a plain shift
      // would stop short; a red of 16 becomes 16 * 255 / 31 = 131.
      out[i] = (uint32_t(v >> 11 & 0x1F) * 255 / 31) << 16 | (uint32_t(v >> 5 & 0x3F) * 255 / 63) << 8 |
               (uint32_t(v & 0x1F) * 255 / 31);
    }
  } else {
    // The lowest byte comes first: bytes 11 22 33 (hex) become 0x332211.
    for (uint32_t i = 0; i < n; ++i, p += 3) out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }
}

}  // namespace

std::vector<uint32_t> Machine::screen_pixels(uint32_t* width, uint32_t* height) const {
  std::vector<uint32_t> px;
  screen_pixels(px, width, height);
  return px;
}

void Machine::screen_pixels(std::vector<uint32_t>& px, uint32_t* width, uint32_t* height) const {
  Kernel& k = *impl_;
  uint32_t w = k.screen_w, h = k.screen_h;
  if (width) *width = w;
  if (height) *height = h;
  // Every pixel starts black, so the paths below that skip a pixel, or return for want of a
  // framebuffer, need not write anything.
  zero_pixels(px, size_t(w) * h);
  if (!k.current_fb) return;
  const auto* r = ptr32<const orv::os::framebuffer_record>(k.current_fb);
  // The record's format decides first; only for another format does the configured screen depth
  // choose between 2, 3 and 4 bytes.
  uint32_t bpp = r->format == orv::os::kFormatXR24 ? 4 : (k.config.screen_bpp == 16 ? 2 : k.config.screen_bpp == 24 ? 3 : 4);
  // Each row is read page by page: one translation per page it touches, and
  // the pixels that lie whole in that page converted in one run.  A pixel
  // that straddles two pages, or lies in a page with no memory behind it,
  // reads as black.
  uint32_t last_index = ~0u;
  const uint8_t* page = nullptr;
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t* out = &px[size_t(y) * w];
    uint32_t x = 0;
    while (x < w) {
      uint64_t off = uint64_t(y) * k.screen_pitch + uint64_t(x) * bpp;
      uint32_t index = uint32_t(off / kPage), in_page = uint32_t(off % kPage);
      // The page is remembered across rows too, so a row that starts in the page where the last
      // one ended needs no new translation. The starting value ~0u makes the first pixel look its
      // page up.
      if (index != last_index) {
        last_index = index;
        uint32_t phys = k.fb_page(k.current_fb, index);
        page = phys ? k.phys_host(phys, kPage) : nullptr;
      }
      // With 4096-byte pages and 3 bytes a pixel, a row from offset 0 converts 1365 pixels, up to
      // byte 4095. The next pixel has one byte left in the page, so n is 0 and it is skipped; the
      // one after starts at byte 2 of the next page.
      uint32_t n = std::min<uint64_t>((kPage - in_page) / bpp, w - x);
      if (n == 0) {  // straddles the page's end
        ++x;
        continue;
      }
      if (page) screen_run(page + in_page, out + x, n, bpp);
      x += n;
    }
  }
}

void Machine::draw_rect(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t xrgb) {
  Kernel& k = *impl_;
  if (!k.current_fb) return;
  const auto* r = ptr32<const orv::os::framebuffer_record>(k.current_fb);
  uint32_t bpp = r->format == orv::os::kFormatXR24 ? 4 : (k.config.screen_bpp == 16 ? 2 : k.config.screen_bpp == 24 ? 3 : 4);
  // The 64-bit sums keep a huge width or height from wrapping before the clip; a corner beyond the
  // screen leaves the loops empty.
  const uint32_t x1 = std::min<uint64_t>(uint64_t(x0) + w, k.screen_w), y1 = std::min<uint64_t>(uint64_t(y0) + h, k.screen_h);
  uint32_t c = xrgb;
  // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040 becomes 0xF800 | 0x0400 |
  // 0x0008 = 0xFC08.
  if (bpp == 2) c = (xrgb >> 8 & 0xF800) | (xrgb >> 5 & 0x07E0) | (xrgb >> 3 & 0x001F);
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const uint64_t off = uint64_t(y) * k.screen_pitch + uint64_t(x) * bpp;
      if (off % kPage + bpp > kPage) continue;   // straddles a page: left as it is
      // Translated again for every pixel, so a mapping that changes between two calls or two
      // pixels is followed; an unmapped page is passed over.
      const uint32_t phys = k.fb_page(k.current_fb, uint32_t(off / kPage));
      uint8_t* page = phys ? k.phys_host(phys, kPage) : nullptr;
      if (page) memcpy(page + off % kPage, &c, bpp);
    }
}

std::string Machine::host_path(const std::string& os_path) const { return impl_->host_path(os_path); }

std::string Machine::read_file(const std::string& os_path) const {
  std::ifstream f(impl_->host_path(os_path), std::ios::binary);
  // An absent file and an empty one give the same answer; use has-file checks on host_path where
  // the difference matters.
  if (!f) return "";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void Machine::write_file(const std::string& os_path, const std::string& contents) {
  std::string host = impl_->host_path(os_path);
  // Folders on the way are created.
  for (size_t i = impl_->files_root.size() + 1; i < host.size(); ++i)
    if (host[i] == '/') {
      // The scan starts past the root and its slash, so "a/b/c.txt" makes a and then a/b. The
      // result of mkdir is ignored because the folder may already exist.
      std::string dir = host.substr(0, i);
      mkdir(dir.c_str(), 0755);
    }
  std::ofstream f(host, std::ios::binary | std::ios::trunc);
  f << contents;
}

uint32_t Machine::live_events() const {
  uint32_t n = 0;
  for (const Event& e : impl_->events) n += e.live ? 1 : 0;
  return n;
}

Machine::UserMemory Machine::user_memory() const {
  const Kernel& k = *impl_;
  UserMemory u;
  u.blocks = uint32_t(k.user_blocks.size());
  u.register_pages = uint32_t(k.mmio_upages.size());
  // Empty entries, the kernel's own process and processes with no thread left are not counted,
  // though blocks above counts whatever is still in the list.
  for (const auto& p : k.processes) u.programs += p && !p->kernel && p->threads > 0 ? 1 : 0;
  return u;
}

std::vector<ThreadInfo> Machine::threads() const {
  Kernel& k = *impl_;
  std::vector<ThreadInfo> out;
  for (OsThread* t : k.threads) {
    if (!t) continue;
    // Turns the record's kernel address into a host pointer by its offset from the kernel base.
    // The name may fill all 12 bytes without a terminator, hence strnlen.
    const char* rec = reinterpret_cast<const char*>(k.ram_host + (orv::layout::record_of_slot(t->slot) - orv::layout::kKernelBase));
    out.push_back({t->slot, t->pid, std::string(rec, strnlen(rec, 12)),
                   t->state == ThreadState::Runnable || k.owner == t, t->state == ThreadState::Blocked});
  }
  return out;
}

uint32_t Machine::free_pages() const { return impl_->frames_free; }
uint32_t Machine::heap_class_pages() const { return (impl_->heap_top - impl_->heap_base) / 4096; }
uint32_t Machine::page_table_pages() const { return impl_->table_frames; }
std::vector<int64_t> Machine::held_allocations() const {
  const Kernel& k = *impl_;
  std::vector<int64_t> out;
  // Blocks with a negative index have no place in the allocation count and are left out.
  for (const auto& b : k.held_blocks)
    if (b.second >= 0) out.push_back(b.second);
  for (const auto& f : k.held_frames) out.push_back(f.second);
  // Several frames may carry the same index, and unique removes only neighbours, so the sort must
  // come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}
uint64_t Machine::allocations() const { return uint64_t(impl_->alloc_calls); }
Machine::HeldMemory Machine::held_memory() const {
  const Kernel& k = *impl_;
  HeldMemory h;
  h.pages = k.frames_used_by_programs();
  // Blocks of the programs only: the OS's own records (a loaded program,
  // its driver record) live in the same heap.
  h.blocks = uint32_t(k.held_blocks.size());
  return h;
}
std::vector<std::string> Machine::misuses() const { return impl_->misuses; }
std::vector<std::string> Machine::lock_faults() const { return impl_->lockcheck->reports; }
std::vector<std::string> Machine::lock_notes() const { return impl_->lockcheck->notes; }
uint64_t Machine::context_switches() const { return impl_->switches; }
uint64_t Machine::handoff_host_ns() const { return impl_->handoff_host_ns; }

void Machine::set_preemption(uint32_t every) { impl_->set_preemption(every); }

void Machine::preempt_after(uint32_t n) {
  // An n of 0 is treated as 1.
  impl_->preempt_countdown = int32_t(n < 1 ? 1 : n);
  impl_->one_shot = true;
  impl_->counting = true;
}

uint64_t Machine::preemptions() const { return impl_->forced_preemptions; }
uint64_t Machine::service_calls() const { return impl_->service_calls; }
uint64_t Machine::line_flushes() const { return impl_->line_flushes; }
uint64_t Machine::cache_writebacks() const { return impl_->cache_writebacks; }
void Machine::log_line_flushes(bool on) {
  impl_->log_line_flushes = on;
  // Cleared only when switched on, so the log can still be read after logging stops.
  if (on) impl_->flushed_lines.clear();
}
std::vector<uint64_t> Machine::flushed_lines() const { return impl_->flushed_lines; }
bool Machine::stalled() const { return impl_->stalled; }

std::string Machine::trace_digest() const {
  char buf[32];
  // Padded to 16 digits, so digests have one width and compare as plain strings.
  snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(impl_->digest));
  return buf;
}

}  // namespace sim
