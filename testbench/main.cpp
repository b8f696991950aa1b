// The stand-in kernel's core: console, interrupt table, timer, memory and
// threads, and the boot sequence that loads the driver image and runs it.
#include <stdarg.h>

#include "testbench/kernel.h"

extern "C" {
// The compiler may emit calls to memcpy, memset, memmove and memcmp even in freestanding code, so
// these four need C linkage and these exact names. This one copies upwards from the lowest byte;
// overlapping blocks belong to memmove.
void* memcpy(void* d, const void* s, size_t n) {
  auto* dp = static_cast<uint8_t*>(d);
  auto* sp = static_cast<const uint8_t*>(s);
  while (n--) *dp++ = *sp++;
  return d;
}
void* memset(void* d, int c, size_t n) {
  auto* dp = static_cast<uint8_t*>(d);
  while (n--) *dp++ = static_cast<uint8_t>(c);
  return d;
}
void* memmove(void* d, const void* s, size_t n) {
  auto* dp = static_cast<uint8_t*>(d);
  auto* sp = static_cast<const uint8_t*>(s);
  // The direction depends on which block is lower, so an overlapping source byte is read before it
  // is overwritten. Moving 3 bytes from p to p + 1 takes the backward loop and copies offsets 2,
  // 1, 0.
  if (dp < sp)
    while (n--) *dp++ = *sp++;
  else
    while (n--) dp[n] = sp[n];
  return d;
}
int memcmp(const void* a, const void* b, size_t n) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  for (; n; --n, ++x, ++y)
    if (*x != *y) return *x - *y;
  return 0;
}
void trap_entry(tb::trap_frame* f);
void kmain(uint32_t magic, uint32_t mbi_phys);
void switch_context(uint32_t* save_sp, uint32_t next_sp);
extern char kernel_end[];
}

namespace tb {

size_t str_len(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}
int str_cmp(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return static_cast<uint8_t>(*a) - static_cast<uint8_t>(*b);
}
// Running out of n counts as equal, which makes this a prefix test: str_ncmp("ms=250", "ms=", 3)
// is 0. A shared terminator inside n also ends the comparison as equal.
int str_ncmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    if (*a != *b) return static_cast<uint8_t>(*a) - static_cast<uint8_t>(*b);
    if (!*a) return 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Console: COM1, polled.
// ---------------------------------------------------------------------------
namespace {
constexpr uint16_t kCom1 = 0x3F8;
bool at_line_start = true;

void serial_init() {
  outb(kCom1 + 1, 0x00);  // no interrupts
  // While this bit is set, the ports at +0 and +1 hold the baud divisor (here 1) instead of data
  // and interrupt enable. The 8N1 write below clears it again and must come before any output.
  outb(kCom1 + 3, 0x80);  // divisor latch
  outb(kCom1 + 0, 0x01);  // 115200 baud
  outb(kCom1 + 1, 0x00);
  outb(kCom1 + 3, 0x03);  // 8N1
  outb(kCom1 + 2, 0xC7);  // FIFO
  outb(kCom1 + 4, 0x03);
}

// Formats into buf and returns the length the full text needs, which can exceed what was stored.
// Handles s, c, d, u, x and %, with an optional zero flag, a width and l prefixes; other letters
// are echoed with their percent sign.
int vformat(char* buf, size_t cap, const char* fmt, va_list ap) {
  size_t n = 0;
  auto put = [&](char c) {
    // Keeps one byte free for the terminator, while n goes on counting so that the return value
    // covers the cut-off part. With cap 0 nothing is written at all.
    if (n + 1 < cap) buf[n] = c;
    ++n;
  };
  for (; *fmt; ++fmt) {
    if (*fmt != '%') {
      put(*fmt);
      continue;
    }
    ++fmt;
    // The zero must be taken before the width is read: "%08x" gives zero = true and width 8, and
    // 0x1f then prints as 0000001f.
    bool zero = *fmt == '0';
    if (zero) ++fmt;
    int width = 0;
    while (*fmt >= '0' && *fmt <= '9') width = width * 10 + (*fmt++ - '0');
    int longs = 0;
    while (*fmt == 'l') ++longs, ++fmt;
    char digits[24];
    int nd = 0;
    bool neg = false;
    switch (*fmt) {
      case 's': {
        const char* s = va_arg(ap, const char*);
        if (!s) s = "(null)";
        int len = static_cast<int>(str_len(s));
        for (int i = len; i < width; ++i) put(' ');
        while (*s) put(*s++);
        continue;
      }
      case 'c': put(static_cast<char>(va_arg(ap, int))); continue;
      case '%': put('%'); continue;
      case 'd': case 'u': case 'x': {
        uint64_t v;
        // Two l's fetch a 64-bit argument; one l or none fetches 32 bits, as long is 32 bits wide
        // on this target. The fetched size must match what the caller pushed, or every later
        // argument is read from the wrong place.
        if (longs >= 2) v = va_arg(ap, uint64_t);
        else if (*fmt == 'd') {
          int32_t s = va_arg(ap, int32_t);
          neg = s < 0;
          // Widening before the negation lets the smallest int32_t through: -2147483648 becomes
          // 2147483648 without overflow.
          v = neg ? uint64_t(-int64_t(s)) : uint64_t(s);
        } else v = va_arg(ap, uint32_t);
        unsigned base = *fmt == 'x' ? 16 : 10;
        // Digits come out lowest first and are printed in reverse below. The do loop gives the
        // value 0 its one digit, and 24 places hold the 20 decimal digits a 64-bit value can need.
        do {
          digits[nd++] = "0123456789abcdef"[v % base];
          v /= base;
        } while (v);
        int len = nd + (neg ? 1 : 0);
        // The sign goes before zero padding but after space padding: -42 is "-0042" with %05d and
        // "  -42" with %5d.
        if (neg && zero) put('-');
        for (int i = len; i < width; ++i) put(zero ? '0' : ' ');
        if (neg && !zero) put('-');
        while (nd) put(digits[--nd]);
        continue;
      }
      default: put('%'); put(*fmt); continue;
    }
  }
  // Terminates at the end of the text, or in the last byte of the buffer if the text was cut.
  if (cap) buf[n < cap ? n : cap - 1] = '\0';
  return static_cast<int>(n);
}
}  // namespace

// Spins until the UART's line status reports an empty transmit register, then sends one byte. It
// also records whether the line is finished, which vsay uses.
void put_char(char c) {
  while (!(inb(kCom1 + 5) & 0x20)) {
  }
  outb(kCom1, static_cast<uint8_t>(c));
  at_line_start = c == '\n';
}

void put_text(const char* s) {
  while (*s) put_char(*s++);
}

// The capacity is fixed at 512 here, so the caller's buffer must be at least that large. The
// result may be above 511 when the text was cut.
int format(char* buf, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vformat(buf, 512, fmt, ap);
  va_end(ap);
  return n;
}

namespace {
void vsay(const char* fmt, va_list ap) {
  char buf[512];
  vformat(buf, sizeof buf, fmt, ap);
  // Interrupts stay masked for the whole line so that a tick cannot switch threads and mix two
  // messages. The formatting is done beforehand to keep the masked stretch shorter.
  uint32_t f = irq_save();
  // Text written through put_char or put_text may have left a line open; the message then starts
  // on a fresh one.
  if (!at_line_start) put_char('\n');
  put_text("orvboot: ");
  put_text(buf);
  put_char('\n');
  irq_restore(f);
}
}  // namespace

void say(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsay(fmt, ap);
  va_end(ap);
}

// Does not return: with interrupts off, the halt loop holds the CPU if the port write does not end
// the emulator.
void stop(uint8_t code) {
  __asm__ __volatile__("cli");
  outb(0xF4, code);  // the debug-exit device ends the emulator here
  for (;;) __asm__ __volatile__("hlt");
}

// Prints the reason and a FAILED line, then ends the run through stop. Callers rely on it not
// returning and so have no recovery path behind the call.
void fail(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsay(fmt, ap);
  va_end(ap);
  say("FAILED");
  stop(kExitFail);
}

// ---------------------------------------------------------------------------
// Segments, interrupt table, interrupt controllers and the timer
// ---------------------------------------------------------------------------
namespace {
struct [[gnu::packed]] table_ptr {
  uint16_t limit;
  uint32_t base;
};
// A null entry, then flat ring 0 code and data segments over the full 4 GB. Their positions give
// the selectors 0x08 and 0x10 used in tables_init and in every gate.
constinit uint64_t gdt[3] = {0, 0x00CF9A000000FFFFull, 0x00CF92000000FFFFull};
constinit uint64_t idt[256] = {};

extern "C" {
#define ISR(n) void isr_##n();
ISR(0) ISR(1) ISR(2) ISR(3) ISR(4) ISR(5) ISR(6) ISR(7) ISR(8) ISR(9) ISR(10) ISR(11) ISR(12) ISR(13)
ISR(14) ISR(15) ISR(16) ISR(17) ISR(18) ISR(19) ISR(20) ISR(21) ISR(22) ISR(23) ISR(24) ISR(25) ISR(26)
ISR(27) ISR(28) ISR(29) ISR(30) ISR(31) ISR(32) ISR(33) ISR(34) ISR(35) ISR(36) ISR(37) ISR(38) ISR(39)
ISR(40) ISR(41) ISR(42) ISR(43) ISR(44) ISR(45) ISR(46) ISR(47) ISR(64)
#undef ISR
}

// Indexed by vector for 0 to 47; the last element, index 48, is the stub for vector 64 (0x40).
void (*const kStubs[49])() = {isr_0,  isr_1,  isr_2,  isr_3,  isr_4,  isr_5,  isr_6,  isr_7,  isr_8,  isr_9,
                              isr_10, isr_11, isr_12, isr_13, isr_14, isr_15, isr_16, isr_17, isr_18, isr_19,
                              isr_20, isr_21, isr_22, isr_23, isr_24, isr_25, isr_26, isr_27, isr_28, isr_29,
                              isr_30, isr_31, isr_32, isr_33, isr_34, isr_35, isr_36, isr_37, isr_38, isr_39,
                              isr_40, isr_41, isr_42, isr_43, isr_44, isr_45, isr_46, isr_47, isr_64};

// The handler address is split across the two halves of the gate. For a stub at 0x80101234 the
// high word becomes 0x80108E00 and the low word 0x00081234.
void set_gate(uint32_t vector, void (*fn)()) {
  uint32_t a = reinterpret_cast<uint32_t>(fn);
  // 32-bit interrupt gate, ring 0, code segment 0x08: the flag's IF is cleared on entry.
  idt[vector] = (uint64_t(a & 0xFFFF0000u) << 32) | (uint64_t(0x8E00) << 32) | (0x08u << 16) | (a & 0xFFFF);
}

void tables_init() {
  // The limit is the offset of the last valid byte, hence the size minus one: 23 for three 8-byte
  // entries. The far jump after lgdt reloads cs, which a plain mov cannot do.
  table_ptr g{sizeof gdt - 1, reinterpret_cast<uint32_t>(gdt)};
  __asm__ __volatile__(
      "lgdt %0\n\t"
      "ljmp $0x08, $1f\n"
      "1:\n\t"
      "movw $0x10, %%ax\n\t"
      "movw %%ax, %%ds\n\t"
      "movw %%ax, %%es\n\t"
      "movw %%ax, %%fs\n\t"
      "movw %%ax, %%gs\n\t"
      "movw %%ax, %%ss\n\t" ::"m"(g)
      : "eax", "memory");
  for (uint32_t v = 0; v < 48; ++v) set_gate(v, kStubs[v]);
  // Vector 0x40 is the system call entry that trap_entry routes to syscall. Vectors without a stub
  // keep an all-zero gate, so raising one faults.
  set_gate(0x40, kStubs[48]);
  table_ptr i{sizeof idt - 1, reinterpret_cast<uint32_t>(idt)};
  __asm__ __volatile__("lidt %0" ::"m"(i) : "memory");
}

// Shadow copy of both controllers' mask registers, one bit per line with 1 meaning masked. 0xFFFB
// has just bit 2 clear.
constinit uint16_t irq_mask = 0xFFFB;  // all lines masked but the cascade

void pic_write_mask() {
  outb(0x21, uint8_t(irq_mask));
  outb(0xA1, uint8_t(irq_mask >> 8));
}

// Each controller expects its four setup bytes in this order. The move to vectors 32 and up is
// needed because the CPU uses 0 to 31 for exceptions, and trap_entry tells the two apart by
// number.
void pic_init() {
  outb(0x20, 0x11);
  outb(0xA0, 0x11);
  outb(0x21, 32);  // lines 0-7 at vectors 32-39
  outb(0xA1, 40);  // lines 8-15 at vectors 40-47
  // The first controller takes a bit mask of the line its partner hangs on (bit 2 is 4), the
  // second takes the line number itself (2).
  outb(0x21, 4);
  outb(0xA1, 2);
  outb(0x21, 1);
  outb(0xA1, 1);
  pic_write_mask();
}

void pit_init() {
  // The timer's input clock is 1193182 Hz. The divisor goes out low byte first and must fit in 16
  // bits; a rate of 100 Hz would give 11931, sent as 0x9B and then 0x2E.
  constexpr uint32_t kDivisor = 1193182 / kTickHz;
  outb(0x43, 0x34);  // channel 0, rate generator
  outb(0x40, uint8_t(kDivisor));
  outb(0x40, uint8_t(kDivisor >> 8));
}

const char* const kExceptionNames[32] = {
    "divide error", "debug", "NMI", "breakpoint", "overflow", "bound range", "invalid opcode",
    "device not available", "double fault", "coprocessor segment", "invalid TSS", "segment not present",
    "stack fault", "general protection", "page fault", "reserved", "x87 floating point", "alignment check",
    "machine check", "SIMD floating point", "virtualisation", "control protection", "reserved", "reserved",
    "reserved", "reserved", "reserved", "reserved", "reserved", "reserved", "security", "reserved"};

// Dumps the registers, the current thread and the stack words that look like code addresses, then
// ends the run through fail. The control registers are read first, before the reporting code can
// disturb them, cr2 above all.
[[noreturn]] void exception(trap_frame* f) {
  uint32_t cr2, cr0, cr3, cr4;
  __asm__ __volatile__("movl %%cr2, %0; movl %%cr0, %1; movl %%cr3, %2; movl %%cr4, %3"
                       : "=r"(cr2), "=r"(cr0), "=r"(cr3), "=r"(cr4));
  uint32_t off = 0;
  const char* sym = symbol_near(f->eip, &off);
  say("unexpected exception %u (%s), error code %x, at eip %08x%s%s+%x", f->vector,
      kExceptionNames[f->vector], f->error, f->eip, sym ? " in " : "", sym ? sym : "", sym ? off : 0);
  say("eax %08x ebx %08x ecx %08x edx %08x esi %08x edi %08x", f->eax, f->ebx, f->ecx, f->edx, f->esi,
      f->edi);
  say("ebp %08x esp %08x eflags %08x cs %x cr0 %08x cr2 %08x cr3 %08x cr4 %08x", f->ebp,
      f->esp + 20 /* behind vector, error code, eip, cs, eflags */, f->eflags, f->cs, cr0, cr2, cr3, cr4);
  say("thread slot %u pid %u", current ? current->slot : 0, current ? current->pid : 0);
  // The saved esp points at the vector within the frame, so five 4-byte words are skipped to reach
  // what the interrupted code had on its stack.
  const uint32_t* sp = reinterpret_cast<const uint32_t*>(f->esp + 20);
  for (int i = 0; i < 16; ++i) {
    uint32_t va = reinterpret_cast<uint32_t>(sp + i);
    uint32_t* pte = pte_of(va);
    // The stack pointer itself may be the cause of the exception, so each word's page is checked
    // before it is read. An unmapped page ends the dump instead of raising a second fault.
    if (!pte || !(*pte & 1)) break;
    uint32_t o = 0;
    const char* s = symbol_near(sp[i], &o, true);
    if (s) say("stack %08x: %08x %s+%x", va, sp[i], s, o);
  }
  fail("stopped by the exception");
}
}  // namespace

// Common target of the interrupt stubs: exceptions end the run, 0x40 is a system call, and the
// rest are hardware lines counted from vector 32. The gates clear the interrupt flag, so this code
// starts with interrupts masked.
extern "C" void trap_entry(trap_frame* f) {
  if (f->vector < 32) exception(f);
  if (f->vector == 0x40) {
    syscall(f);
    return;
  }
  uint32_t line = f->vector - 32;
  if (line == 0) {
    ticks = ticks + 1;
    // The acknowledgement must precede schedule, which may switch away and return here much later.
    // Without it the controller would hold back further ticks while the other thread runs.
    outb(0x20, 0x20);
    schedule();  // preemption at the tick
    return;
  }
  irq_dispatch(line);
  if (line >= 8) outb(0xA0, 0x20);
  outb(0x20, 0x20);
}

// Changes the shadow copy and writes both halves out. The cascade bit is already clear, so a line
// of 8 or above needs no extra step.
void irq_unmask(uint32_t line) {
  irq_mask = uint16_t(irq_mask & ~(1u << line));
  pic_write_mask();
}

// ---------------------------------------------------------------------------
// Physical frames: one bit per frame, 1 = in use.
// ---------------------------------------------------------------------------
uint32_t ram_bytes = 0;
namespace {
constexpr uint32_t kMaxFrames = (1u << 30) / kPageSize;  // up to 1 GB of RAM
constinit uint32_t frame_bits[kMaxFrames / 32] = {};
constinit uint32_t frame_count = 0;
// Frame number where the next search starts. It may equal frame_count, as frame_alloc takes it
// modulo the count.
constinit uint32_t frame_hint = 0;

bool used(uint32_t f) { return frame_bits[f / 32] & (1u << (f % 32)); }
void set_used(uint32_t f, bool u) {
  if (u) frame_bits[f / 32] |= 1u << (f % 32);
  else frame_bits[f / 32] &= ~(1u << (f % 32));
}
}  // namespace

// Searches once around the bitmap from the hint and returns a physical address, or 0 if every
// frame is taken. Zero can mean failure because kmain marks frame 0 as used before the first call.
// The frame's old contents are left in place.
uint32_t frame_alloc() {
  uint32_t flags = irq_save();
  for (uint32_t i = 0; i < frame_count; ++i) {
    uint32_t f = (frame_hint + i) % frame_count;
    if (!used(f)) {
      set_used(f, true);
      frame_hint = f + 1;
      irq_restore(flags);
      return f * kPageSize;
    }
  }
  irq_restore(flags);
  return 0;
}

// Finds count neighbouring free frames and returns the physical address of the first, or 0 if
// there is no such run. Nothing is marked until the whole run is known to be free.
uint32_t frame_alloc_run(uint32_t count) {
  uint32_t flags = irq_save();
  // Runs start at multiples of 8 frames, which aligns them to 32 KB with 4 KB pages; a free run
  // that begins between two such points is not considered there.
  for (uint32_t f = 0; f + count <= frame_count; f += 8) {
    uint32_t i = 0;
    while (i < count && !used(f + i)) ++i;
    if (i == count) {
      for (i = 0; i < count; ++i) set_used(f + i, true);
      irq_restore(flags);
      return f * kPageSize;
    }
  }
  irq_restore(flags);
  return 0;
}

// Takes the address frame_alloc returned. An unaligned address, one beyond RAM or a frame already
// free ends the run, so a double free shows up at the second call.
void frame_free(uint32_t phys) {
  uint32_t f = phys / kPageSize;
  uint32_t flags = irq_save();
  if (phys % kPageSize || f >= frame_count || !used(f)) fail("misuse: FreePage(%08x): not a page in use", phys);
  set_used(f, false);
  irq_restore(flags);
}

// ---------------------------------------------------------------------------
// Paging: one page directory; the kernel half's page tables are one static
// array, so the entry of every kernel page is at a fixed place.
// ---------------------------------------------------------------------------
namespace {
alignas(4096) constinit uint32_t kernel_pd[1024] = {};
// One entry for each 4 KB page of the upper 2 GB, 2 MB of table in all. Being static, it lets map
// work without allocating page tables and so without a way to fail.
alignas(4096) constinit uint32_t kernel_pt[512 * 1024] = {};
// Holds for addresses in the kernel's own image, which lies at its physical address plus
// kKernelBase.
uint32_t phys_of_kernel(const void* p) { return reinterpret_cast<uint32_t>(p) - kKernelBase; }
}  // namespace

// Null for addresses below the kernel half. For all others there is an entry, mapped or not, so
// callers must test bit 0 before they trust the frame address in it.
uint32_t* pte_of(uint32_t va) {
  if (va < kKernelBase) return nullptr;
  return &kernel_pt[(va - kKernelBase) / kPageSize];
}

// Overwrites whatever entry was there without freeing its frame. The address must be in the kernel
// half. The invlpg afterwards drops a stale translation the CPU may still hold.
void map(uint32_t va, uint32_t phys, uint32_t flags) {
  *pte_of(va) = (phys & ~0xFFFu) | (flags & 0xFFFu) | orv::os::kPagePresent;
  invlpg(va);
}

// Clears the entry and nothing more. A caller that owns the frame must read its address from the
// entry first, as heap_free and free_stack do.
void unmap(uint32_t va) {
  *pte_of(va) = 0;
  invlpg(va);
}

void frame_fill(uint32_t phys, uint8_t byte) {
  // There is a single scratch page, so a thread switch between map and unmap could let a second
  // caller redirect it in the middle of the fill.
  uint32_t f = irq_save();
  map(kScratchVa, phys, orv::os::kPageWritable);
  memset(reinterpret_cast<void*>(kScratchVa), byte, kPageSize);
  unmap(kScratchVa);
  irq_restore(f);
}

namespace {
void paging_init() {
  // Directory entry 512 covers addresses from 0x80000000. The lower 512 entries stay zero, so once
  // cr3 is loaded the low half is unmapped and a null pointer faults. The 3 sets present and
  // writable.
  for (uint32_t i = 0; i < 512; ++i) kernel_pd[512 + i] = phys_of_kernel(&kernel_pt[i * 1024]) | 3;
  // Maps physical memory from 0 up to kLinearMapSize at kKernelBase, which is what low and the
  // running kernel image depend on.
  for (uint32_t p = 0; p < kLinearMapSize; p += kPageSize) kernel_pt[p / kPageSize] = p | 3;
  __asm__ __volatile__("movl %0, %%cr3" ::"r"(phys_of_kernel(kernel_pd)) : "memory");
}
}  // namespace

// ---------------------------------------------------------------------------
// Kernel address space: ranges from a fixed table, next fit, each followed by
// an unmapped guard page.
// ---------------------------------------------------------------------------
namespace {
struct range {
  // The page count leaves out the guard page; space_alloc adds it wherever it compares ranges.
  uint32_t start, pages, kind;  // kind 0: free
};
constexpr uint32_t kMaxRanges = 8192;
constinit range ranges[kMaxRanges] = {};
constinit uint32_t range_count = 0;
// Starting behind the last allocation tends to leave released addresses unused for a while, so a
// stale pointer into them is more likely to fault than to hit new data.
constinit uint32_t space_cursor = kSpaceBase;

// Finds the range in use that holds va, at any offset. The guard page does not count as part of
// it.
range* range_at(uint32_t va) {
  for (uint32_t i = 0; i < range_count; ++i)
    if (ranges[i].kind && va >= ranges[i].start && va < ranges[i].start + ranges[i].pages * kPageSize)
      return &ranges[i];
  return nullptr;
}
}  // namespace

// Reserves addresses without mapping anything; the caller supplies the frames. Returns 0 on
// failure. kind must not be 0, as that marks a free table entry.
uint32_t space_alloc(uint32_t bytes, uint32_t kind) {
  // The upper bound keeps the rounding and the page arithmetic below from wrapping in 32 bits.
  if (bytes == 0 || bytes > 0x40000000u) return 0;
  uint32_t pages = (bytes + kPageSize - 1) / kPageSize;
  // One page more than asked for, left unmapped. With 4 KB pages, 5000 bytes need 2 pages and take
  // up 3, or 12288 bytes.
  uint32_t span = (pages + 1) * kPageSize;
  uint32_t f = irq_save();
  // The lowest free place at or above the cursor, else from the start.
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t candidate = pass == 0 ? space_cursor : kSpaceBase;
    // The table is not sorted, so moving past one range can land on another that was already
    // checked. The scan repeats until a full pass moves nothing.
    for (bool moved = true; moved;) {
      moved = false;
      for (uint32_t i = 0; i < range_count; ++i) {
        const range& r = ranges[i];
        uint32_t rend = r.start + (r.pages + 1) * kPageSize;
        if (r.kind && candidate < rend && candidate + span > r.start) {
          candidate = rend;
          moved = true;
        }
      }
    }
    // The sum is made in 64 bits so that a candidate near the top of the address space cannot wrap
    // and appear to fit.
    if (candidate >= kSpaceBase && uint64_t(candidate) + span <= kSpaceEnd && range_count < kMaxRanges) {
      uint32_t slot = range_count;
      for (uint32_t i = 0; i < range_count; ++i)
        if (!ranges[i].kind) {
          slot = i;
          break;
        }
      if (slot == range_count) ++range_count;
      ranges[slot] = {candidate, pages, kind};
      space_cursor = candidate + span;
      irq_restore(f);
      return candidate;
    }
  }
  irq_restore(f);
  return 0;
}

// Wants the exact start address and the same kind as at allocation. Returns the page count so the
// caller can unmap the pages and free their frames; 0 means no such range, since no range has 0
// pages.
uint32_t space_release(uint32_t va, uint32_t kind) {
  uint32_t f = irq_save();
  range* r = range_at(va);
  if (!r || r->start != va || r->kind != kind) {
    irq_restore(f);
    return 0;
  }
  uint32_t pages = r->pages;
  r->kind = 0;
  irq_restore(f);
  return pages;
}

bool space_contains(uint32_t va) { return range_at(va) != nullptr; }

// ---------------------------------------------------------------------------
// Kernel heap: blocks of 16 << class bytes from pages of one class in the
// heap area; larger blocks are whole pages of the kernel address space.  A
// bit per 16 bytes marks live blocks, so a double or wild free is caught.
// ---------------------------------------------------------------------------
namespace {
constexpr uint32_t kClasses = 8;  // 16 .. 2048
constexpr uint32_t kHeapPages = kHeapSize / kPageSize;
constinit uint8_t page_class[kHeapPages] = {};  // 0 unused, else class + 1
constinit uint32_t heap_top = kHeapBase;
// Address of the first free block in each class, 0 if none. Every free block holds the address of
// the next one in its first 4 bytes.
constinit uint32_t free_list[kClasses] = {};
// Just the bit for a block's first 16 bytes is set, so an address inside a larger block does not
// count as live.
constinit uint32_t live_bits[kHeapSize / 16 / 32] = {};

bool live(uint32_t va) {
  uint32_t g = (va - kHeapBase) / 16;
  return live_bits[g / 32] & (1u << (g % 32));
}
void set_live(uint32_t va, bool on) {
  uint32_t g = (va - kHeapBase) / 16;
  if (on) live_bits[g / 32] |= 1u << (g % 32);
  else live_bits[g / 32] &= ~(1u << (g % 32));
}
}  // namespace

// Returns null for size 0 or when memory or address space runs out. The block is not cleared;
// heap_zalloc does that.
void* heap_alloc(uint32_t size) {
  if (size == 0) return nullptr;
  if (size > 2048) {
    uint32_t va = space_alloc(size, kSpaceBlock);
    if (!va) return nullptr;
    uint32_t pages = (size + kPageSize - 1) / kPageSize;
    for (uint32_t i = 0; i < pages; ++i) {
      uint32_t fr = frame_alloc();
      if (!fr) {
        // Undoes the pages mapped so far when frames run out. Each frame address is read from its
        // entry before unmap clears it.
        for (uint32_t j = 0; j < i; ++j) {
          frame_free(*pte_of(va + j * kPageSize) & ~0xFFFu);
          unmap(va + j * kPageSize);
        }
        space_release(va, kSpaceBlock);
        return nullptr;
      }
      map(va + i * kPageSize, fr, orv::os::kPageWritable);
    }
    return reinterpret_cast<void*>(va);
  }
  // Picks the smallest class that fits: 100 bytes pass 16, 32 and 64 and end at class 3, a
  // 128-byte block.
  uint32_t c = 0;
  while ((16u << c) < size) ++c;
  uint32_t f = irq_save();
  if (!free_list[c]) {
    if (heap_top >= kHeapBase + kHeapSize) {
      irq_restore(f);
      return nullptr;
    }
    uint32_t fr = frame_alloc();
    if (!fr) {
      irq_restore(f);
      return nullptr;
    }
    uint32_t page = heap_top;
    // The heap area only grows. A page stays with its class for good, and freed blocks return to
    // that class's list.
    heap_top += kPageSize;
    map(page, fr, orv::os::kPageWritable);
    page_class[(page - kHeapBase) / kPageSize] = uint8_t(c + 1);
    // Cuts the new page into blocks from the end backwards, so the list hands them out in rising
    // order. Class 3 yields 32 blocks of 128 bytes.
    for (uint32_t b = page + kPageSize; b > page;) {
      b -= 16u << c;
      *reinterpret_cast<uint32_t*>(b) = free_list[c];
      free_list[c] = b;
    }
  }
  uint32_t b = free_list[c];
  free_list[c] = *reinterpret_cast<uint32_t*>(b);
  set_live(b, true);
  irq_restore(f);
  return reinterpret_cast<void*>(b);
}

// Returns false, changing nothing, if the address is not the start of a live block; null ends up
// there too. The address alone tells small blocks from page blocks.
bool heap_free(void* block) {
  uint32_t va = reinterpret_cast<uint32_t>(block);
  if (va >= kHeapBase && va < heap_top) {
    uint32_t f = irq_save();
    uint8_t pc = page_class[(va - kHeapBase) / kPageSize];
    // The page must have a class, the address must lie on a block boundary of that class, and the
    // block must be live. The order matters, as the boundary test shifts by pc - 1.
    if (!pc || (va - kHeapBase) % (16u << (pc - 1)) || !live(va)) {
      irq_restore(f);
      return false;
    }
    set_live(va, false);
    *reinterpret_cast<uint32_t*>(va) = free_list[pc - 1];
    free_list[pc - 1] = va;
    irq_restore(f);
    return true;
  }
  uint32_t pages = space_release(va, kSpaceBlock);
  if (!pages) return false;
  for (uint32_t i = 0; i < pages; ++i) {
    uint32_t* pte = pte_of(va + i * kPageSize);
    if (*pte & 1) frame_free(*pte & ~0xFFFu);
    unmap(va + i * kPageSize);
  }
  return true;
}

void* heap_zalloc(uint32_t size) {
  void* p = heap_alloc(size);
  if (p) memset(p, 0, size);
  return p;
}

// ---------------------------------------------------------------------------
// Threads: one per slot, round robin by slot; slot 1 is the idle thread.
// ---------------------------------------------------------------------------
thread* current = nullptr;
volatile uint64_t ticks = 0;
uint64_t tsc_hz = 0;
namespace {
constinit thread threads[kSlotCount] = {};
constinit uint32_t next_pid = 1;
constinit thread* reap = nullptr;  // a finished thread whose stack is freed once off it

uint8_t* slot_record(uint32_t slot) {
  return reinterpret_cast<uint8_t*>(orv::layout::record_of_slot(slot));
}

// Serves finished threads and half-built stacks alike, hence the test for a present entry. The
// slot becomes free last, so it cannot be claimed while its stack is being taken apart.
void free_stack(thread* t) {
  uint32_t pages = space_release(t->stack, kSpaceStack);
  for (uint32_t i = 0; i < pages; ++i) {
    uint32_t* pte = pte_of(t->stack + i * kPageSize);
    if (*pte & 1) frame_free(*pte & ~0xFFFu);
    unmap(t->stack + i * kPageSize);
  }
  t->stack = 0;
  t->st = state::free;
}

// A finished thread cannot free the stack it is running on, so the next thread does it here.
// Running it after each switch keeps the single reap pointer enough.
void after_switch() {
  if (reap && reap != current) {
    free_stack(reap);
    reap = nullptr;
  }
}

// First code of a new thread, reached by the return in switch_context. It has not come back from
// schedule, so it does that function's clean-up itself and then enables interrupts. An entry that
// returns ends the thread.
extern "C" void thread_start() {
  after_switch();
  __asm__ __volatile__("sti");
  current->entry();
  thread_exit();
}
}  // namespace

// Builds a thread that is ready to run and returns it, or null if no slot, address space or frame
// is left. The scheduler can pick it as soon as its state becomes runnable.
thread* thread_create(void (*entry)(), const char* name) {
  uint32_t f = irq_save();
  uint32_t slot = 0;
  // The first call, made before current is set, takes slot 1 for the idle thread; later calls
  // start at 2. Slot 0 is not handed out, so 0 can mean that none was found.
  for (uint32_t s = current ? 2 : 1; s < kSlotCount; ++s)
    if (threads[s].st == state::free) {
      slot = s;
      break;
    }
  if (!slot) {
    irq_restore(f);
    return nullptr;
  }
  thread* t = &threads[slot];
  t->st = state::finished;  // claimed while the stack is set up
  irq_restore(f);
  uint32_t stack = space_alloc(kThreadStack, kSpaceStack);
  if (!stack) {
    t->st = state::free;
    return nullptr;
  }
  for (uint32_t i = 0; i < kThreadStack / kPageSize; ++i) {
    uint32_t fr = frame_alloc();
    if (!fr) {
      // free_stack finds the range through t->stack, so the field must be set before the partial
      // stack can be released.
      t->stack = stack;
      free_stack(t);
      return nullptr;
    }
    map(stack + i * kPageSize, fr, orv::os::kPageWritable);
  }
  uint8_t* rec = slot_record(slot);
  memset(rec, 0, orv::layout::kSlotRecordSize);
  // At most 11 characters of the name go into the record, which was zeroed just before.
  for (int i = 0; i < 11 && name[i]; ++i) rec[i] = uint8_t(name[i]);
  // A switch into the thread pops the flags (interrupts masked), four
  // registers and returns into thread_start as if called on an aligned stack.
  uint32_t* sp = reinterpret_cast<uint32_t*>(stack + kThreadStack);
  *--sp = 0;                                           // return address of thread_start
  *--sp = reinterpret_cast<uint32_t>(&thread_start);
  for (int i = 0; i < 4; ++i) *--sp = 0;               // ebp ebx esi edi
  *--sp = 0x2;                                         // flags: interrupts masked
  // The fields are filled in with interrupts masked and the state is set last, so a tick cannot
  // start a thread with a half-written context.
  f = irq_save();
  t->slot = slot;
  t->pid = next_pid++;
  t->sp = reinterpret_cast<uint32_t>(sp);
  t->stack = stack;
  t->entry = entry;
  // The largest tick count stands for no time limit.
  t->deadline = ~0ull;
  t->wait_event = 0;
  t->st = state::runnable;
  irq_restore(f);
  return t;
}

// Skips free and finished slots, the latter including one that thread_create is still filling.
// Returns null when there is no match.
thread* thread_of_pid(uint32_t pid) {
  for (thread& t : threads)
    if (t.pid == pid && (t.st == state::runnable || t.st == state::blocked)) return &t;
  return nullptr;
}

// Must be called with interrupts masked, as it changes current and the thread states without
// masking them itself. It returns when the calling thread is next chosen, or at once if no switch
// is needed.
void schedule() {
  // Wake the sleepers whose time has come.
  for (thread& t : threads)
    if (t.st == state::blocked && t.deadline <= ticks) t.st = state::runnable;
  thread* next = nullptr;
  // Starts behind the current slot and comes to the current one last. With slot 3 running and 2
  // and 5 runnable, 5 is next. The idle thread is passed over here.
  for (uint32_t i = 1; i <= kSlotCount; ++i) {
    thread& t = threads[(current->slot + i) % kSlotCount];
    if (t.st == state::runnable && t.slot != 1) {
      next = &t;
      break;
    }
  }
  // Reached when no ordinary thread can run. If current is still runnable it must be the idle
  // thread, which just carries on.
  if (!next) next = current->st == state::runnable ? current : &threads[1];
  if (next == current) return;
  thread* prev = current;
  // Set before the switch, because the code after it runs on the other thread's stack and expects
  // current to name that thread.
  current = next;
  switch_context(&prev->sp, next->sp);
  after_switch();
}

// The deadline is an absolute tick count. Interrupts must be masked by the caller, or a tick could
// switch away before the fields are complete. Afterwards woken is true if wake ended the wait and
// false if time ran out.
void block_until(uint64_t deadline, uint32_t event) {
  current->deadline = deadline;
  current->wait_event = event;
  current->woken = false;
  current->st = state::blocked;
  schedule();
  current->wait_event = 0;
  current->deadline = ~0ull;
}

// Makes a blocked thread runnable without switching to it. A wake for a thread that is not blocked
// leaves no trace, so the waiter must check its condition and block without letting interrupts in
// between.
void wake(thread* t) {
  if (t->st != state::blocked) return;
  t->woken = true;
  t->st = state::runnable;
}

void yield() {
  uint32_t f = irq_save();
  schedule();
  irq_restore(f);
}

void thread_exit() {
  __asm__ __volatile__("cli");
  // schedule falls back on slot 1 when nothing else can run, so that thread must stay alive.
  if (current->slot == 1) fail("the idle thread ended");
  memset(slot_record(current->slot), 0, orv::layout::kSlotRecordSize);
  current->st = state::finished;
  current->pid = 0;
  // Hands the stack to after_switch in the next thread. Interrupts stay masked from here through
  // the switch.
  reap = current;
  schedule();
  fail("a finished thread was scheduled again");
}

// ---------------------------------------------------------------------------
// Boot
// ---------------------------------------------------------------------------
namespace {
// The first seven fields of the loader's structure. Bits in flags tell which are valid: bit 0 the
// memory sizes, bit 2 the command line, bit 3 the modules.
struct [[gnu::packed]] multiboot_info {
  uint32_t flags, mem_lower, mem_upper, boot_device, cmdline, mods_count, mods_addr;
};
struct [[gnu::packed]] multiboot_module {
  uint32_t start, end, string, reserved;
};

template <typename T>
T* low(uint32_t phys) {
  // Valid just for physical addresses inside the linear map; module_bytes handles data that may
  // lie beyond it.
  return reinterpret_cast<T*>(phys + kKernelBase);
}

constinit entry_fn driver = nullptr;
constinit const char* driver_cmdline = nullptr;
constinit uint32_t after_ms = 1000;
constinit uint32_t guard_s = 60;
constinit uint64_t boot_start_tsc = 0;
// Written by the loader thread and polled by the idle loop in kmain; volatile makes the loop read
// it anew each time.
constinit volatile bool entry_returned = false;
constinit bool check_only = false;

// The loading thread: calls the entry, lets the driver's threads run for a
// while as the machine model does after a boot, then reports and stops.
void loader() {
  if (check_only) {
    int failed = stand_in_check();
    entry_returned = true;
    if (failed) fail("%d checks of the stand-in failed", failed);
    say("passed after %u ticks", uint32_t(ticks));
    stop(kExitPass);
  }
  say("driver_entry(1, \"%s\")", driver_cmdline);
  int32_t r = driver(1, driver_cmdline);
  // Set before the report and the waiting time, since it switches off the guard on the entry call
  // in kmain.
  entry_returned = true;
  uint64_t t = rdtsc() - boot_start_tsc;
  say("driver_entry returned %d (%x) after %u ms", r, uint32_t(r), uint32_t(t * 1000 / tsc_hz));
  uint32_t f = irq_save();
  // Counts a tick as 10 ms: the default of 1000 ms becomes 100 ticks. The driver's threads run
  // while this one is blocked.
  block_until(ticks + after_ms / 10, 0);
  irq_restore(f);
  say("\"DISPLAY\" %s", GetService("DISPLAY") ? "registered" : "not registered");
  files_dump();
  say("passed after %u ticks", uint32_t(ticks));
  stop(kExitPass);
}

// Module arguments: "ms=N" (time to run after the entry returns), "guard=N"
// (seconds the entry may take, 60; the emulator's own time-out is longer), "pci=none" (an empty PCI list), "check" (the
// stand-in's own checks instead of the driver).
void parse_module_args(const char* s) {
  // Takes one space-separated word per round; unknown words are skipped.
  while (*s) {
    while (*s == ' ') ++s;
    // Reads digits up to the first other character, so "250" gives 250 and an empty value gives 0.
    auto number = [](const char* p) {
      uint32_t v = 0;
      while (*p >= '0' && *p <= '9') v = v * 10 + uint32_t(*p++ - '0');
      return v;
    };
    if (!str_ncmp(s, "ms=", 3)) after_ms = number(s + 3);
    else if (!str_ncmp(s, "guard=", 6)) guard_s = number(s + 6);
    else if (!str_ncmp(s, "pci=none", 8)) pci_list_empty = true;
    else if (!str_ncmp(s, "check", 5)) check_only = true;
    while (*s && *s != ' ') ++s;
  }
}

// Drops the first word and the spaces behind it. A string of one word gives the empty string at
// its end, not null.
const char* skip_word(const char* s) {
  while (*s && *s != ' ') ++s;
  while (*s == ' ') ++s;
  return s;
}

void fpu_init() {
  uint32_t a, b, c, d;
  __asm__ __volatile__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1), "c"(0));
  uint32_t cr0, cr4;
  __asm__ __volatile__("movl %%cr0, %0; movl %%cr4, %1" : "=r"(cr0), "=r"(cr4));
  cr0 = (cr0 & ~0x0000000Cu) | 0x22;    // no emulation, no task-switched trap; MP, NE
  // Setting cr4 bits the CPU does not support raises a fault, hence the test of the feature bit
  // first.
  if (d & (1u << 24)) cr4 |= 0x600;     // FXSAVE and SSE exceptions enabled where present
  __asm__ __volatile__("movl %0, %%cr0; movl %1, %%cr4; fninit" ::"r"(cr0), "r"(cr4));
  say("cpu: fxsr %s, sse2 %s, rdrand %s", d & (1u << 24) ? "yes" : "no", d & (1u << 26) ? "yes" : "no",
      c & (1u << 30) ? "yes" : "no");
}
}  // namespace

// The bytes of physical range [start, end): through the linear map where it
// lies inside it, else through a read-only kernel-space mapping of its
// frames.  The loader puts the modules right behind the kernel, so a large
// driver image or many firmware files run past the linear map; they are
// read once at start-up and the mapping is kept.
static const uint8_t* module_bytes(uint32_t start, uint32_t end) {
  if (end <= kLinearMapSize) return low<const uint8_t>(start);
  // Mapping works on whole pages, so the start is rounded down and its offset added back at the
  // end. A start of 0x2345678 maps from 0x2345000 and returns va + 0x678.
  uint32_t first = start & ~(kPageSize - 1);
  uint32_t va = space_alloc(end - first, kSpaceRange);
  if (!va) fail("no kernel space to map module bytes %x..%x", start, end);
  // Flags of 0 leave just the present bit that map adds, so the pages are read-only.
  for (uint32_t off = 0; first + off < end; off += kPageSize) map(va + off, first + off, 0);
  return reinterpret_cast<const uint8_t*>(va + (start - first));
}

// The order of the steps matters: the console first so that fail can report, the exception gates
// before paging changes, the used frames marked before anything allocates, and a current thread
// before interrupts are enabled.
extern "C" void kmain(uint32_t magic, uint32_t mbi_phys) {
  serial_init();
  say("start");
  if (magic != 0x2BADB002) fail("not started by a multiboot loader (%x)", magic);
  const multiboot_info* mbi = low<multiboot_info>(mbi_phys);
  if (!(mbi->flags & 1)) fail("the loader reports no memory size");
  // mem_upper counts the kilobytes above the first megabyte: 130048 + 1024 gives 131072 KB, or 128
  // MB.
  ram_bytes = (mbi->mem_upper + 1024) * 1024;
  // The frame bitmap covers 1 GB, so RAM above that is left unused.
  if (ram_bytes > (1u << 30)) ram_bytes = 1u << 30;
  frame_count = ram_bytes / kPageSize;
  tables_init();
  paging_init();
  fpu_init();

  // Frames in use: the first megabyte (with the slot records), the kernel and
  // the modules.
  uint32_t reserved_end = reinterpret_cast<uint32_t>(kernel_end) - kKernelBase;
  if (!(mbi->flags & 8) || mbi->mods_count < 1) fail("no driver image: pass it as the first module");
  const multiboot_module* mods = low<multiboot_module>(mbi->mods_addr);
  // Takes the highest end among the kernel and all modules, as the modules need not be in address
  // order. Everything below it is then reserved, gaps included.
  for (uint32_t i = 0; i < mbi->mods_count; ++i)
    if (mods[i].end > reserved_end) reserved_end = mods[i].end;
  if (reserved_end > ram_bytes) fail("kernel and modules end at %x, beyond memory", reserved_end);
  for (uint32_t p = 0; p < reserved_end; p += kPageSize) set_used(p / kPageSize, true);
  say("memory: %u MB, kernel and modules end at %x", ram_bytes >> 20, reserved_end);

  pic_init();
  pit_init();
  // The stack prepared by thread_create is not entered: the first switch away stores the boot
  // stack's pointer in this thread's sp. It must exist before the sti below, because the tick
  // handler's schedule reads current.
  current = thread_create(nullptr, "OS/IDLE");  // this flow of control becomes the idle thread
  current->entry = nullptr;

  // The time-stamp counter's rate, measured over five ticks.
  irq_unmask(0);
  __asm__ __volatile__("sti");
  // The first wait lines up with the start of a tick, so the count from t0 + 1 to t0 + 6 covers
  // five whole ticks. Measuring from an arbitrary moment would include a partial one.
  uint64_t t0 = ticks;
  while (ticks == t0) __asm__ __volatile__("hlt");
  uint64_t c0 = rdtsc();
  while (ticks < t0 + 6) __asm__ __volatile__("hlt");
  tsc_hz = (rdtsc() - c0) * kTickHz / 5;
  __asm__ __volatile__("cli");
  say("timer: %u Hz tick, time-stamp counter %u kHz", kTickHz, uint32_t(tsc_hz / 1000));

  parse_module_args(skip_word(low<const char>(mods[0].string)));
  services_init(1024, 768);
  for (uint32_t i = 1; i < mbi->mods_count; ++i) {
    // Further modules become files: "HOSTFILE /os/path".
    const char* path = skip_word(low<const char>(mods[i].string));
    file* fl = file_create(path);
    uint32_t n = mods[i].end - mods[i].start;
    if (!fl || !file_resize(fl, n)) fail("cannot keep module %u as file \"%s\"", i, path);
    // The file gets its own copy of the bytes, so it does not depend on the module's memory
    // afterwards.
    memcpy(fl->data, module_bytes(mods[i].start, mods[i].end), n);
    say("file %s: %u bytes", path, n);
  }
  driver = load_image(module_bytes(mods[0].start, mods[0].end), mods[0].end - mods[0].start);

  const char* cl = (mbi->flags & 4) ? skip_word(low<const char>(mbi->cmdline)) : "";
  // Cleared and one byte longer than the text, so the copy below ends in a terminator.
  char* line = static_cast<char*>(heap_zalloc(uint32_t(str_len(cl) + 1)));
  memcpy(line, cl, str_len(cl));
  driver_cmdline = line;

  boot_start_tsc = rdtsc();
  // The driver's entry runs in a thread of its own, since it may block, while this flow stays
  // behind as the idle thread.
  if (!thread_create(&loader, "OS/LOADER")) fail("no thread for the loader");
  __asm__ __volatile__("sti");
  uint64_t guard = ticks + uint64_t(guard_s) * kTickHz;
  // Allows the waiting time after the entry returns plus ten seconds more. With a guard of 60 s
  // and 1000 ms to run, that is about 71 s from here.
  uint64_t end_guard = guard + after_ms / 10 + 10 * kTickHz;
  for (;;) {
    // Sleeps until the next interrupt; the limits are looked at again each time the idle thread
    // resumes.
    __asm__ __volatile__("hlt");
    if (!entry_returned && ticks >= guard) fail("driver_entry has not returned after %u s", guard_s);
    if (ticks >= end_guard) fail("the boot has not ended %u ms after the entry returned", after_ms);
  }
}

}  // namespace tb
