// The 41 kernel services and the int 0x40 system calls, with the contracts the
// machine model follows, over the stand-in's memory, threads and devices.
#include "testbench/kernel.h"

using namespace tb;
using orv::os::os_event;

namespace tb {
bool pci_list_empty = false;

namespace {
constexpr uint8_t kJunk = 0xA5;  // fresh memory holds junk, as real RAM does

// --- debug board: the serial port, and a buffer that system call 63.2 reads ---
constexpr uint32_t kBoardFifo = 64 * 1024;
constinit uint8_t board_fifo[kBoardFifo] = {};
constinit uint32_t board_head = 0, board_count = 0;

// --- events ---
struct event {
  uint32_t id;
  bool live, raised;
  thread* waiter;
};
constexpr uint32_t kEvents = 1024;
constinit event events[kEvents] = {};
constinit uint32_t next_event_id = 1;

event* event_of(uint32_t handle, uint32_t id) {
  if (handle < 1 || handle > kEvents) return nullptr;
  event* e = &events[handle - 1];
  return e->live && e->id == id ? e : nullptr;
}

// --- services ---
struct service {
  char* record;  // the handle: the name's first 15 characters, then the entry at offset 16
  char* name;    // the whole name
  orv::os::service_handler handler;
};
constexpr uint32_t kServices = 64;
constinit service services[kServices] = {};

// --- files ---
constexpr uint32_t kFiles = 64;
constinit file files[kFiles] = {};
constexpr int32_t kFsOk = 0, kFsUnsupported = 2, kFsNotFound = 5, kFsAccessDenied = 10, kFsDeviceError = 11;

// An OS path is absolute, fits the table and has no "." or ".." parts.
bool path_ok(const char* p) {
  if (!p || p[0] != '/' || str_len(p) >= sizeof(file::path)) return false;
  for (const char* s = p + 1;;) {
    const char* e = s;
    while (*e && *e != '/') ++e;
    if ((e - s == 1 && s[0] == '.') || (e - s == 2 && s[0] == '.' && s[1] == '.')) return false;
    if (!*e) return true;
    s = e + 1;
  }
}

// --- PCI: a fixed list like the machine model's default: one GPU of the
// driver's table at bus 1, device 0.  Its configuration space is answered
// here; every other address goes to the emulated PC's configuration ports.
constinit orv::os::pci_list_entry pci_head = {};
constinit orv::os::pci_list_entry pci_gpu = {};
constinit uint8_t gpu_config[256] = {};
constexpr uint32_t kGpuBus = 1, kGpuDevfn = 0;
constexpr uint16_t kGpuVendor = 0x1002, kGpuDevice = 0x731F;
constexpr uint32_t kGpuClass = 0x030000;

// The GPU's memory BARs as the machine model gives this chip and places them
// from its PCI window (largest first, naturally aligned): VRAM behind a 64-bit
// prefetchable BAR 0, doorbells behind a 64-bit BAR 2, the registers behind a
// 32-bit BAR 5.  Nothing sits at those bus addresses on the emulated PC:
// MapIoMem backs a BAR's pages with zero-filled frames the stand-in takes on
// the first mapping and keeps, so a later mapping sees what was written.
struct gpu_bar {
  uint8_t index;
  bool is64, prefetchable;
  uint32_t base, size;
  uint32_t* frames;  // one per page, 0 until first mapped
};
constinit gpu_bar gpu_bars[] = {
    {0, true, true, 0xC0000000u, 256u << 20, nullptr},
    {2, true, false, 0xD0000000u, 2u << 20, nullptr},
    {5, false, false, 0xD0200000u, 512u << 10, nullptr},
};

gpu_bar* gpu_bar_at(uint32_t index) {
  for (gpu_bar& b : gpu_bars)
    if (b.index == index) return &b;
  return nullptr;
}

uint32_t raw32(uint32_t reg) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) v |= uint32_t(gpu_config[reg + i]) << (8 * i);
  return v;
}

void set_raw32(uint32_t reg, uint32_t v) {
  for (uint32_t i = 0; i < 4; ++i) gpu_config[reg + i] = uint8_t(v >> (8 * i));
}

// A base address register keeps the bits its size decodes and shows its type
// bits; the high half of a 64-bit BAR keeps what its size allows; the rest
// (and the ROM register: the GPU has no ROM) read 0.
void write_bar(uint32_t index, uint32_t value) {
  uint32_t reg = 0x10 + 4 * index;
  if (const gpu_bar* b = gpu_bar_at(index)) {
    set_raw32(reg, (value & ~(b->size - 1) & ~0xFu) | (b->is64 ? 4u : 0u) | (b->prefetchable ? 8u : 0u));
    return;
  }
  const gpu_bar* low = index ? gpu_bar_at(index - 1) : nullptr;
  set_raw32(reg, low && low->is64 ? value : 0);  // sizes below 4 GB: every high bit decodes
}

// Where a BAR decodes now (the driver may move it), 0 when above 4 GB.
uint32_t bar_base(const gpu_bar& b) {
  if (b.is64 && raw32(0x14 + 4 * b.index)) return 0;
  return raw32(0x10 + 4 * b.index) & ~0xFu;
}

uint32_t config_read(uint32_t bus, uint32_t devfn, uint32_t reg, uint32_t size) {
  reg &= 0xFF;
  if (reg + size > 256) return 0xFFFFFFFFu;
  uint32_t v = 0;
  if (!pci_list_empty && bus == kGpuBus && devfn == kGpuDevfn) {
    for (uint32_t i = 0; i < size; ++i) v |= uint32_t(gpu_config[reg + i]) << (8 * i);
    return v;
  }
  if (bus > 255 || devfn > 255) return 0xFFFFFFFFu;
  uint32_t f = irq_save();
  outl(0xCF8, 0x80000000u | bus << 16 | devfn << 8 | (reg & 0xFC));
  v = inl(0xCFC) >> (8 * (reg & 3));
  irq_restore(f);
  return size == 4 ? v : v & ((1u << (8 * size)) - 1);
}

void config_write(uint32_t bus, uint32_t devfn, uint32_t reg, uint32_t size, uint32_t value) {
  reg &= 0xFF;
  if (reg + size > 256) return;
  if (!pci_list_empty && bus == kGpuBus && devfn == kGpuDevfn) {
    // BAR and ROM registers take whole dwords, merged with the bytes not written.
    uint32_t dword = reg & ~3u;
    if ((dword >= 0x10 && dword < 0x28) || dword == 0x30) {
      uint32_t merged = raw32(dword);
      for (uint32_t i = 0; i < size && reg + i < dword + 4; ++i) {
        uint32_t shift = 8 * (reg + i - dword);
        merged = (merged & ~(0xFFu << shift)) | (((value >> (8 * i)) & 0xFFu) << shift);
      }
      if (dword == 0x30) set_raw32(dword, 0);
      else write_bar((dword - 0x10) / 4, merged);
      return;
    }
    for (uint32_t i = 0; i < size; ++i) {
      uint32_t r = reg + i;
      // Identity, class, header type and subsystem stay.
      if (r < 4 || (r >= 8 && r < 12) || r == 0x0E || (r >= 0x2C && r < 0x30)) continue;
      gpu_config[r] = uint8_t(value >> (8 * i));
    }
    return;
  }
  if (bus > 255 || devfn > 255) return;
  uint32_t f = irq_save();
  outl(0xCF8, 0x80000000u | bus << 16 | devfn << 8 | (reg & 0xFC));
  uint32_t shift = 8 * (reg & 3);
  uint32_t mask = size == 4 ? 0xFFFFFFFFu : ((1u << (8 * size)) - 1) << shift;
  uint32_t old = size == 4 ? 0 : inl(0xCFC);
  outl(0xCFC, (old & ~mask) | ((value << shift) & mask));
  irq_restore(f);
}

// The BAR whose window holds [base, end), or nullptr; *overlap is set when
// the range touches a BAR without lying inside it.
gpu_bar* bar_holding(uint64_t base, uint64_t end, bool* overlap) {
  *overlap = false;
  if (pci_list_empty) return nullptr;
  for (gpu_bar& b : gpu_bars) {
    uint64_t start = bar_base(b);
    if (!start) continue;
    uint64_t stop = start + b.size;
    if (base >= start && end <= stop) return &b;
    if (base < stop && end > start) *overlap = true;
  }
  return nullptr;
}

// --- display ---
constinit orv::os::display_record* display = nullptr;
constinit uint32_t screen_w = 0, screen_h = 0, screen_pitch = 0;
constinit uint32_t rsdp = 0;

// --- interrupts attached by the driver ---
struct irq_handler {
  int32_t (*entry)(void*);
  void* arg;
};
constinit irq_handler irq_handlers[16][4] = {};
}  // namespace
void irq_unmask(uint32_t line);

void irq_dispatch(uint32_t line) {
  for (irq_handler& h : irq_handlers[line])
    if (h.entry) h.entry(h.arg);
}

void board_write(const char* text) {
  uint32_t f = irq_save();
  for (const char* p = text; *p; ++p) {
    put_char(*p);
    board_fifo[(board_head + board_count) % kBoardFifo] = uint8_t(*p);
    if (board_count < kBoardFifo) ++board_count;
    else board_head = (board_head + 1) % kBoardFifo;
  }
  irq_restore(f);
}

file* file_find(const char* path) {
  for (file& f : files)
    if (f.path[0] && !str_cmp(f.path, path)) return &f;
  return nullptr;
}

file* file_create(const char* path) {
  if (!path_ok(path)) return nullptr;
  file* f = file_find(path);
  if (!f)
    for (file& g : files)
      if (!g.path[0]) {
        f = &g;
        memcpy(f->path, path, str_len(path) + 1);
        break;
      }
  if (f) f->size = 0;
  return f;
}

bool file_resize(file* f, uint32_t size) {
  if (size > (64u << 20)) return false;
  if (size > f->capacity) {
    uint32_t cap = f->capacity ? f->capacity : 4096;
    while (cap < size) cap *= 2;
    auto* d = static_cast<uint8_t*>(heap_alloc(cap));
    if (!d) return false;
    if (f->size) memcpy(d, f->data, f->size);
    if (f->data) heap_free(f->data);
    f->data = d;
    f->capacity = cap;
  }
  if (size > f->size) memset(f->data + f->size, 0, size - f->size);
  f->size = size;
  return true;
}

// Each file of the file system goes to the console between two marker lines,
// so that a check outside reads it back.
void files_dump() {
  for (file& f : files) {
    if (!f.path[0]) continue;
    say("file %s, %u bytes:", f.path, f.size);
    uint32_t fl = irq_save();
    for (uint32_t i = 0; i < f.size; ++i) put_char(char(f.data[i]));
    irq_restore(fl);
    say("end of file %s", f.path);
  }
}

void services_init(uint32_t w, uint32_t h) {
  // PCI list: a sentinel head and the GPU, circular.
  pci_head.next = reinterpret_cast<uint32_t>(&pci_head);
  if (!pci_list_empty) {
    pci_gpu.vendor = kGpuVendor;
    pci_gpu.device = kGpuDevice;
    pci_gpu.class_code = kGpuClass;
    pci_gpu.bus = kGpuBus;
    pci_gpu.devfn = kGpuDevfn;
    pci_gpu.next = reinterpret_cast<uint32_t>(&pci_head);
    pci_head.next = reinterpret_cast<uint32_t>(&pci_gpu);
    gpu_config[0] = uint8_t(kGpuVendor);
    gpu_config[1] = uint8_t(kGpuVendor >> 8);
    gpu_config[2] = uint8_t(kGpuDevice);
    gpu_config[3] = uint8_t(kGpuDevice >> 8);
    gpu_config[9] = uint8_t(kGpuClass);
    gpu_config[10] = uint8_t(kGpuClass >> 8);
    gpu_config[11] = uint8_t(kGpuClass >> 16);
    gpu_config[0x2C] = uint8_t(kGpuVendor);  // subsystem: the vendor's own board
    gpu_config[0x2D] = uint8_t(kGpuVendor >> 8);
    for (const gpu_bar& b : gpu_bars) {
      write_bar(b.index, b.base);
      if (b.is64) write_bar(b.index + 1u, 0);
    }
  }

  // ACPI: the root pointer the firmware left in the BIOS area.
  for (uint32_t p = 0xE0000; p < 0x100000; p += 16)
    if (!memcmp(reinterpret_cast<const void*>(kKernelBase + p), "RSD PTR ", 8)) {
      rsdp = kKernelBase + p;
      break;
    }

  // The boot screen: a framebuffer in RAM, its page tables, the display record.
  screen_w = w;
  screen_h = h;
  screen_pitch = w * 4;
  uint32_t pages = (screen_pitch * h + kPageSize - 1) / kPageSize;
  uint32_t fb = frame_alloc_run((pages + 7) & ~7u);
  if (!fb) fail("no RAM for the boot framebuffer");
  auto* rec = static_cast<orv::os::framebuffer_record*>(heap_zalloc(sizeof(orv::os::framebuffer_record)));
  rec->width = w;
  rec->height = h;
  rec->pitch = screen_pitch;
  for (uint32_t t = 0; t * 1024 < pages; ++t) {
    uint32_t pt = frame_alloc();
    if (!pt) fail("no RAM for the boot framebuffer's page tables");
    uint32_t f = irq_save();
    map(kScratchVa, pt, orv::os::kPageWritable);
    auto* e = reinterpret_cast<uint32_t*>(kScratchVa);
    for (uint32_t i = 0; i < 1024; ++i) e[i] = t * 1024 + i < pages ? (fb + (t * 1024 + i) * kPageSize) | 7 : 0;
    unmap(kScratchVa);
    irq_restore(f);
    rec->pde[t] = pt | 7;
  }
  display = static_cast<orv::os::display_record*>(heap_zalloc(sizeof(orv::os::display_record)));
  display->width = w;
  display->height = h;
  display->refresh = 60;
  display->framebuffer = reinterpret_cast<uint32_t>(rec);
  display->cursor_list[0] = display->cursor_list[1] = reinterpret_cast<uint32_t>(&display->cursor_list[0]);
  display->layout_stamp = 1;
  display->scale = 100;
  display->mode_width = w;
  display->mode_height = h;
  uint32_t window_map = reinterpret_cast<uint32_t>(heap_zalloc(w * h));
  if (!window_map) fail("no RAM for the window map");
  memcpy(reinterpret_cast<uint8_t*>(display) + orv::os::kDisplayWindowMap, &window_map, 4);
  memcpy(reinterpret_cast<uint8_t*>(display) + orv::os::kDisplayWindowMapPitch, &w, 4);
}

// ---------------------------------------------------------------------------
// int 0x40: function in EAX, sub-function in EBX, argument in ECX.  A call
// this kernel does not know stops the boot: it is a fault of the caller.
// ---------------------------------------------------------------------------
void syscall(trap_frame* f) {
  uint32_t fn = f->eax, sub = f->ebx;
  if (fn == 0xFFFFFFFFu) thread_exit();
  if (fn == 18 && sub == 17) {
    f->eax = ram_bytes / 1024;
  } else if (fn == 18 && sub == 21) {
    thread* t = thread_of_pid(f->ecx);
    f->eax = t ? t->slot : 0;
  } else if (fn == 18 && sub == 26) {
    f->eax = 0xFFFFFFFFu;  // no desktop scaling
  } else if (fn == 37 && sub == 0) {
    f->eax = (screen_w / 2) << 16 | (screen_h / 2);
  } else if (fn == 61 && sub == 1) {
    f->eax = screen_w << 16 | (screen_h & 0xFFFF);
  } else if (fn == 61 && sub == 3) {
    f->eax = screen_pitch;
  } else if (fn == 63 && sub == 2) {
    if (board_count) {
      f->eax = board_fifo[board_head];
      board_head = (board_head + 1) % kBoardFifo;
      --board_count;
      f->ebx = 1;
    } else {
      f->eax = 0;
      f->ebx = 0;
    }
  } else {
    uint32_t off = 0;
    const char* sym = symbol_near(f->eip, &off);
    fail("unknown system call eax %d ebx %d ecx %x from %08x%s%s+%x", int32_t(fn), int32_t(sub), f->ecx,
         f->eip, sym ? " in " : "", sym ? sym : "", sym ? off : 0);
  }
}

}  // namespace tb

// ---------------------------------------------------------------------------
// The services, C linkage, as the image imports them.
// ---------------------------------------------------------------------------
extern "C" {

void* KernelAlloc(uint32_t size) {
  void* p = heap_alloc(size);
  if (p) memset(p, kJunk, size);
  return p;
}

int32_t KernelFree(void* block) {
  if (!block) return 0;
  if (heap_free(block)) return 1;
  fail("misuse: KernelFree(%x): not a block of KernelAlloc", reinterpret_cast<uint32_t>(block));
}

uint32_t AllocPage(void) {
  uint32_t f = irq_save();
  uint32_t p = frame_alloc();
  irq_restore(f);
  if (p) frame_fill(p, kJunk);
  return p;
}

uint32_t AllocPages(uint32_t count) {
  if (count == 0 || count > ram_bytes / kPageSize) return 0;
  uint32_t n = (count + 7) & ~7u;
  uint32_t f = irq_save();
  uint32_t p = frame_alloc_run(n);
  irq_restore(f);
  for (uint32_t i = 0; p && i < n; ++i) frame_fill(p + i * kPageSize, kJunk);
  return p;
}

void FreePage(uint32_t phys) {
  uint32_t f = irq_save();
  frame_free(phys);
  irq_restore(f);
}

void* AllocKernelSpace(uint32_t size) { return reinterpret_cast<void*>(space_alloc(size, kSpaceRange)); }

void FreeKernelSpace(void* base) {
  uint32_t va = reinterpret_cast<uint32_t>(base);
  uint32_t pages = space_release(va, kSpaceRange);
  if (!pages) fail("misuse: FreeKernelSpace(%x): not a range of AllocKernelSpace", va);
  for (uint32_t i = 0; i < pages; ++i) unmap(va + i * kPageSize);
}

void MapPage(void* virt, uint32_t phys, uint32_t flags) {
  uint32_t va = reinterpret_cast<uint32_t>(virt) & ~0xFFFu;
  if (va < kSpaceBase || !space_contains(va))
    fail("misuse: MapPage(%x): not in a kernel range of the caller", va);
  if (phys == 0 && flags == 0) unmap(va);
  else map(va, phys & ~0xFFFu, flags);
}

uint32_t GetPgAddr(const void* virt) {
  uint32_t* pte = pte_of(reinterpret_cast<uint32_t>(virt));
  return pte && (*pte & 1) ? *pte : 0;
}

void* MapIoMem(uint32_t phys, uint32_t size, uint32_t flags) {
  if (size == 0) return nullptr;
  uint64_t base = phys & ~0xFFFull;
  uint64_t end = (uint64_t(phys) + size + kPageSize - 1) & ~uint64_t(kPageSize - 1);
  if (end > (1ull << 32)) return nullptr;
  uint32_t pages = uint32_t((end - base) / kPageSize);
  bool overlap = false;
  gpu_bar* bar = bar_holding(base, end, &overlap);
  if (overlap) return nullptr;  // part of a BAR and part beyond it: nothing backs that
  uint32_t masked = irq_save();  // two threads mapping one page back it once
  if (bar && !bar->frames) {
    bar->frames = static_cast<uint32_t*>(heap_zalloc(bar->size / kPageSize * 4));
    if (!bar->frames) {
      irq_restore(masked);
      return nullptr;
    }
  }
  uint32_t first = bar ? uint32_t(base - bar_base(*bar)) / kPageSize : 0;
  if (bar)
    for (uint32_t i = 0; i < pages; ++i) {
      uint32_t& fr = bar->frames[first + i];
      if (fr) continue;
      fr = frame_alloc();
      if (!fr) {
        irq_restore(masked);
        return nullptr;  // the frames taken so far stay the BAR's
      }
      frame_fill(fr, 0);
    }
  irq_restore(masked);
  uint32_t va = space_alloc(pages * kPageSize, kSpaceRange);
  if (!va) return nullptr;
  for (uint32_t i = 0; i < pages; ++i)
    map(va + i * kPageSize, bar ? bar->frames[first + i] : uint32_t(base) + i * kPageSize, flags);
  return reinterpret_cast<void*>(va + (phys & 0xFFFu));
}

// Only kernel threads run here: no caller has user memory.
void* UserAlloc(uint32_t) { return nullptr; }
int32_t UserFree(void*) { return 0; }

int32_t CreateThread(uint32_t, void (*entry)(void)) {
  if (!entry) return 0;
  thread* t = thread_create(entry, "");
  return t ? int32_t(t->pid) : 0;
}

uint32_t GetCurrSlot(void) { return orv::layout::record_of_slot(current->slot); }
uint32_t GetPid(void) { return current->pid; }

os_event CreateEvent(const void*, uint32_t) {
  uint32_t f = irq_save();
  for (uint32_t i = 0; i < kEvents; ++i)
    if (!events[i].live) {
      events[i] = {next_event_id++, true, false, nullptr};
      irq_restore(f);
      return {i + 1, events[i].id};
    }
  irq_restore(f);
  return {0, 0};
}

void RaiseEvent(uint32_t handle, uint32_t id, uint32_t, const void*) {
  uint32_t f = irq_save();
  if (event* e = event_of(handle, id)) {
    e->raised = true;
    if (e->waiter && e->waiter->wait_event == handle) wake(e->waiter);
  }
  irq_restore(f);
}

int32_t WaitEventTimeout(uint32_t handle, uint32_t id, uint32_t t) {
  uint32_t f = irq_save();
  event* e = event_of(handle, id);
  int32_t r = 0;
  if (e) {
    if (!e->raised && t != 0) {
      e->waiter = current;
      block_until(ticks + t, handle);
      e = event_of(handle, id);
      if (e && e->waiter == current) e->waiter = nullptr;
    }
    if (e && e->raised) {
      e->raised = false;
      r = 1;
    }
  }
  irq_restore(f);
  return r;
}

void Delay(uint32_t t) {
  if (t == 0) {
    yield();
    return;
  }
  uint32_t f = irq_save();
  block_until(ticks + t, 0);
  irq_restore(f);
}

void ChangeTask(void) { yield(); }

uint32_t GetTimerTicks(void) { return uint32_t(ticks); }

uint64_t GetClockNs(void) {
  static uint64_t base = 0;
  if (!base) base = rdtsc();
  uint64_t d = rdtsc() - base;
  return d / tsc_hz * 1000000000ull + d % tsc_hz * 1000000000ull / tsc_hz;
}

uint64_t GetCpuFreq(void) { return tsc_hz; }

uint32_t GetPCIList(void) { return reinterpret_cast<uint32_t>(&pci_head); }
uint8_t PciRead8(uint32_t bus, uint32_t devfn, uint32_t reg) { return uint8_t(config_read(bus, devfn, reg, 1)); }
uint16_t PciRead16(uint32_t bus, uint32_t devfn, uint32_t reg) {
  return uint16_t(config_read(bus, devfn, reg, 2));
}
uint32_t PciRead32(uint32_t bus, uint32_t devfn, uint32_t reg) { return config_read(bus, devfn, reg, 4); }
void PciWrite8(uint32_t bus, uint32_t devfn, uint32_t reg, uint8_t v) { config_write(bus, devfn, reg, 1, v); }
void PciWrite16(uint32_t bus, uint32_t devfn, uint32_t reg, uint16_t v) { config_write(bus, devfn, reg, 2, v); }
void PciWrite32(uint32_t bus, uint32_t devfn, uint32_t reg, uint32_t v) { config_write(bus, devfn, reg, 4, v); }

uint32_t AcpiGetRootPtr(void) { return rsdp; }

int32_t AttachIntHandler(uint32_t line, int32_t (*entry)(void*), void* arg) {
  if (line < 1 || line > 15 || line == 2 || !entry) return 0;
  uint32_t f = irq_save();
  for (irq_handler& h : irq_handlers[line])
    if (!h.entry) {
      h = {entry, arg};
      irq_unmask(line);
      irq_restore(f);
      return 1;
    }
  irq_restore(f);
  return 0;
}

namespace {
void* load_file(const char* path, uint32_t* size);
int32_t fs_service(orv::os::fs_request* req, uint32_t* result);
uint32_t reg_service(const char* name, orv::os::service_handler handler);
}  // namespace

// The file system and the registry run with interrupts masked: one caller at a time.
void* LoadFile(const char* path, uint32_t* size) {
  uint32_t f = irq_save();
  void* r = load_file(path, size);
  irq_restore(f);
  return r;
}

int32_t FS_Service(orv::os::fs_request* req, uint32_t* result) {
  uint32_t f = irq_save();
  int32_t r = fs_service(req, result);
  irq_restore(f);
  return r;
}

uint32_t RegService(const char* name, orv::os::service_handler handler) {
  uint32_t f = irq_save();
  uint32_t r = reg_service(name, handler);
  irq_restore(f);
  return r;
}

}  // extern "C"

namespace {
void* load_file(const char* path, uint32_t* size) {
  if (size) *size = 0;
  if (!path || !path_ok(path)) return nullptr;
  file* f = file_find(path);
  if (!f) return nullptr;
  void* block = heap_alloc(f->size ? f->size : 1);
  if (!block) return nullptr;
  memcpy(block, f->data, f->size);
  if (size) *size = f->size;
  return block;
}

int32_t fs_service(orv::os::fs_request* req, uint32_t* result) {
  if (result) *result = 0;
  if (!req) return kFsDeviceError;
  const char* path = req->path_flag ? reinterpret_cast<const char*>(&req->path_flag)
                                    : reinterpret_cast<const char*>(req->path);
  if (!path) return kFsNotFound;
  if (!path_ok(path)) return kFsAccessDenied;
  uint64_t value = uint64_t(req->value_hi) << 32 | req->value_lo;
  file* f = file_find(path);
  switch (req->subfunction) {
    case orv::os::kFsCreate:
      f = file_create(path);
      if (!f) return kFsAccessDenied;
      value = 0;
      break;
    case orv::os::kFsWrite:
    case orv::os::kFsSetSize:
      if (!f) return kFsNotFound;
      break;
    default: return kFsUnsupported;
  }
  if (req->subfunction == orv::os::kFsSetSize) {
    if (value > 0xFFFFFFFFull || !file_resize(f, uint32_t(value))) return kFsDeviceError;
    return kFsOk;
  }
  if (req->count) {
    uint64_t end = value + req->count;
    if (end > 0xFFFFFFFFull) return kFsDeviceError;
    if (end > f->size && !file_resize(f, uint32_t(end))) return kFsDeviceError;
    memcpy(f->data + value, reinterpret_cast<const void*>(req->buffer), req->count);
    if (result) *result = req->count;
  }
  return kFsOk;
}

uint32_t reg_service(const char* name, orv::os::service_handler handler) {
  if (!name || !*name || !handler || GetService(name)) return 0;
  for (service& s : services)
    if (!s.record) {
      char* rec = static_cast<char*>(heap_zalloc(32));
      char* copy = static_cast<char*>(heap_zalloc(uint32_t(str_len(name) + 1)));
      if (!rec || !copy) {
        if (rec) heap_free(rec);
        if (copy) heap_free(copy);
        return 0;
      }
      for (int i = 0; i < 15 && name[i]; ++i) rec[i] = name[i];
      memcpy(rec + 16, &handler, sizeof handler);
      memcpy(copy, name, str_len(name));
      s = {rec, copy, handler};
      return reinterpret_cast<uint32_t>(rec);
    }
  return 0;
}
}  // namespace

extern "C" {

void SysMsgBoardStr(const char* text) {
  if (text) board_write(text);
}

uint32_t GetService(const char* name) {
  if (!name) return 0;
  for (service& s : services)
    if (s.record && !str_cmp(s.name, name)) return reinterpret_cast<uint32_t>(s.record);
  return 0;
}

orv::os::display_record* GetDisplay(void) { return display; }

void SetFramebuffer(orv::os::framebuffer_record* record) {
  if (record) display->framebuffer = reinterpret_cast<uint32_t>(record);
}

void SetScreen(int32_t wm1, int32_t hm1, uint32_t pitch) {
  if (wm1 < 0 || hm1 < 0) return;
  screen_w = uint32_t(wm1) + 1;
  screen_h = uint32_t(hm1) + 1;
  screen_pitch = pitch;
}

void GetWindowRect(orv::os::os_rect* rect) {
  if (rect) *rect = {0, 0, -1, -1};
}

}  // extern "C"
