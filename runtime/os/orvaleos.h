// The OrvaleOS kernel as the driver sees it: the services the driver image
// imports, the records the OS shares with the driver, and the int 0x40 system
// calls the driver makes.
//
// Records shared with the OS use fixed-width fields.  An address held in a
// 32-bit field is converted with os_ptr()/os_addr() and nowhere else; the OS
// hands out only addresses below 4 GB, so this is lossless in every build.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "runtime/os/layout.h"

namespace orv::os {

// ---------------------------------------------------------------------------
// Address helpers
// ---------------------------------------------------------------------------
template <typename T = void>
inline T* os_ptr(uint32_t addr) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(addr));
}
inline uint32_t os_addr(const volatile void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
// The same for a function whose address the OS keeps in a 32-bit field (the
// display record's hooks, a cursor's destroy function).
template <typename F>
inline uint32_t os_fn_addr(F* fn) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn));
}
template <typename F>
inline F os_fn(uint32_t addr) {
  return reinterpret_cast<F>(static_cast<uintptr_t>(addr));
}

// x86 page-table bits accepted by MapPage and MapIoMem.
inline constexpr uint32_t kPagePresent = 0x1;
inline constexpr uint32_t kPageWritable = 0x2;
inline constexpr uint32_t kPageUser = 0x4;
inline constexpr uint32_t kPageWriteThrough = 0x8;
inline constexpr uint32_t kPageCacheDisable = 0x10;
inline constexpr uint32_t kPageLarge = 0x80;   // in a page-directory entry: 4 MB page
inline constexpr uint32_t kPageAttribute = 0x80;  // in a page-table entry: PAT bit

// ---------------------------------------------------------------------------
// Shared records
// ---------------------------------------------------------------------------

// One entry of the kernel's PCI device list (GetPCIList).  The list head is a
// sentinel of the same shape; entries chain through `next`.
struct pci_list_entry {
  uint32_t link;        // 0: not read by the driver
  uint32_t next;        // 4: next entry
  uint16_t vendor;      // 8
  uint16_t device;      // 10
  uint32_t class_code;  // 12: prog-if 0-7, subclass 8-15, base class 16-23
  uint8_t devfn;        // 16: device 3-7, function 0-2
  uint8_t bus;          // 17
  uint8_t pad[2];
};
static_assert(offsetof(pci_list_entry, next) == 4);
static_assert(offsetof(pci_list_entry, vendor) == 8);
static_assert(offsetof(pci_list_entry, device) == 10);
static_assert(offsetof(pci_list_entry, class_code) == 12);
static_assert(offsetof(pci_list_entry, devfn) == 16);
static_assert(offsetof(pci_list_entry, bus) == 17);

// The record of one "DISPLAY" request.
struct service_request {
  uint32_t handle;       // 0: not read
  uint32_t code;         // 4
  uint32_t input;        // 8: caller's input buffer
  uint32_t input_size;   // 12
  uint32_t output;       // 16: caller's output buffer
  uint32_t output_size;  // 20
};
static_assert(sizeof(service_request) == 24);

using service_handler = int32_t (*)(service_request* request);

// The FS_Service request, a packed 25-byte record.
struct [[gnu::packed]] fs_request {
  uint32_t subfunction;  // 0: 2 create, 3 write, 4 set size
  uint32_t value_lo;     // 4: file position or new size
  uint32_t value_hi;     // 8
  uint32_t count;        // 12: bytes to write
  uint32_t buffer;       // 16: data
  uint8_t path_flag;     // 20: 0, the path follows as a pointer
  uint32_t path;         // 21: NUL-terminated path
};
static_assert(sizeof(fs_request) == 25);
static_assert(offsetof(fs_request, path) == 21);
inline constexpr uint32_t kFsCreate = 2;
inline constexpr uint32_t kFsWrite = 3;
inline constexpr uint32_t kFsSetSize = 4;

// The kernel's framebuffer record (SetFramebuffer): 72 bytes.
struct framebuffer_record {
  uint8_t reserved0[20];
  uint32_t width;          // 20
  uint32_t height;         // 24
  uint32_t pitch;          // 28: bytes per line
  uint32_t format;         // 32: "XR24" for a GPU framebuffer, 0 while parked
  uint32_t reserved1;      // 36
  uint32_t pde[8];         // 40: page tables of the 32 MB framebuffer window
};
static_assert(sizeof(framebuffer_record) == 72);
static_assert(offsetof(framebuffer_record, width) == 20);
static_assert(offsetof(framebuffer_record, format) == 32);
static_assert(offsetof(framebuffer_record, pde) == 40);
inline constexpr uint32_t kFormatXR24 = 0x34325258;
inline constexpr uint32_t kFbWindowPages = 8192;  // 32 MB

// The kernel's display record (GetDisplay).  Only the fields the driver reads
// or writes are named.
struct display_record {
  uint8_t reserved0[8];
  uint32_t width;                // 8: screen width
  uint32_t height;               // 12: screen height
  uint32_t reserved16;           // 16
  uint32_t refresh;              // 20
  uint32_t framebuffer;          // 24: current framebuffer_record
  uint8_t reserved28[44];        // 28
  uint32_t cursor_list[2];       // 72: cursor list head
  uint32_t current_cursor;       // 80
  uint32_t init_cursor;          // 84: hook (cursor) -> int
  uint32_t select_cursor;        // 88: hook (cursor) -> previous cursor
  uint32_t hook92;               // 92: cleared by the driver
  uint32_t move_cursor;          // 96: hook (cursor, x, y)
  uint32_t restore_cursor;       // 100: hook (a, b)
  uint32_t disable_cursor;       // 104: hook ()
  uint32_t layout_stamp;         // 108: window-layout stamp
  uint8_t reserved112[44];       // 112
  uint32_t scale;                // 156: desktop scale in percent
  uint32_t mode_width;           // 160
  uint32_t mode_height;          // 164
  uint32_t scale_hook;           // 168: desktop-scale hook
  uint8_t reserved172[84];
};
static_assert(offsetof(display_record, width) == 8);
static_assert(offsetof(display_record, refresh) == 20);
static_assert(offsetof(display_record, framebuffer) == 24);
static_assert(offsetof(display_record, cursor_list) == 72);
static_assert(offsetof(display_record, current_cursor) == 80);
static_assert(offsetof(display_record, init_cursor) == 84);
static_assert(offsetof(display_record, select_cursor) == 88);
static_assert(offsetof(display_record, hook92) == 92);
static_assert(offsetof(display_record, move_cursor) == 96);
static_assert(offsetof(display_record, restore_cursor) == 100);
static_assert(offsetof(display_record, disable_cursor) == 104);
static_assert(offsetof(display_record, layout_stamp) == 108);
static_assert(offsetof(display_record, scale) == 156);
static_assert(offsetof(display_record, scale_hook) == 168);
// Window map fields (Part of the window-visibility request).
inline constexpr uint32_t kDisplayWindowMap = 44;       // byte per screen pixel, owner slot
inline constexpr uint32_t kDisplayWindowMapPitch = 48;

// The kernel's cursor object.  Only the fields the driver uses are named.
struct cursor_object {
  uint32_t reserved0;
  uint32_t destroy;        // 4: destroy function (cursor)
  uint8_t reserved8[12];
  uint32_t image;          // 20: 32x32 ARGB pixels
  int32_t hot_x;           // 24
  int32_t hot_y;           // 28
  uint32_t list[2];        // 32: link in the display record's cursor list
  uint32_t driver;         // 40: driver pointer
  uint32_t reserved44;
};
static_assert(offsetof(cursor_object, destroy) == 4);
static_assert(offsetof(cursor_object, image) == 20);
static_assert(offsetof(cursor_object, hot_x) == 24);
static_assert(offsetof(cursor_object, hot_y) == 28);
static_assert(offsetof(cursor_object, list) == 32);
static_assert(offsetof(cursor_object, driver) == 40);

inline constexpr uint32_t kCursorImageSize = 32;  // the image is 32 x 32 pixels, 128 bytes per row

// The cursor list (display record at 72, cursor at 32) is a circular list of
// {next, previous} links; an empty list's head points to itself.
struct cursor_link {
  uint32_t next;
  uint32_t prev;
};
inline constexpr uint32_t kCursorLinkOffset = offsetof(cursor_object, list);

// The display record's cursor hooks and a cursor's destroy function.
using cursor_destroy_fn = void (*)(cursor_object* cursor);
using cursor_init_fn = int32_t (*)(cursor_object* cursor);             // 0 or a negative error number
using cursor_select_fn = cursor_object* (*)(cursor_object* cursor);    // the previously current cursor
using cursor_move_fn = void (*)(cursor_object* cursor, int32_t x, int32_t y);  // pointer in screen pixels
using cursor_restore_fn = void (*)(int32_t a, int32_t b);
using cursor_disable_fn = void (*)();

// A window rectangle, right and bottom inclusive.
struct os_rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// An OS event: {handle, id}.
struct os_event {
  uint32_t handle;
  uint32_t id;
};

// LoadFile's failure markers.
inline constexpr uint32_t kLoadFileFailed = 0xFFFFFFFFu;

}  // namespace orv::os

// ---------------------------------------------------------------------------
// The 41 kernel services the driver image imports (C linkage).
// ---------------------------------------------------------------------------
extern "C" {
// Memory
void* KernelAlloc(uint32_t size);                 // page-aligned for size >= 4096; 0 on failure
int32_t KernelFree(void* block);
uint32_t AllocPage(void);                          // physical address or 0
uint32_t AllocPages(uint32_t count);               // contiguous run, rounded up to 8 pages
void FreePage(uint32_t phys);
void* AllocKernelSpace(uint32_t size);             // unmapped, page-aligned, or 0
void FreeKernelSpace(void* base);
void MapPage(void* virt, uint32_t phys, uint32_t flags);  // phys 0, flags 0: unmap
uint32_t GetPgAddr(const void* virt);              // physical address of the page, 0 if unmapped
void* MapIoMem(uint32_t phys, uint32_t size, uint32_t flags);
void* UserAlloc(uint32_t size);                    // in the calling thread's address space
int32_t UserFree(void* block);
// Threads and events
int32_t CreateThread(uint32_t flags, void (*entry)(void));  // > 0 on success
uint32_t GetCurrSlot(void);                        // address of the calling thread's OS record
uint32_t GetPid(void);
orv::os::os_event CreateEvent(const void* data, uint32_t flags);
void RaiseEvent(uint32_t handle, uint32_t id, uint32_t flags, const void* data);
int32_t WaitEventTimeout(uint32_t handle, uint32_t id, uint32_t ticks);  // 1 raised, 0 timed out
void Delay(uint32_t ticks);
void ChangeTask(void);
// Time
uint32_t GetTimerTicks(void);
uint64_t GetClockNs(void);
uint64_t GetCpuFreq(void);
// PCI and firmware tables
uint32_t GetPCIList(void);                         // list head or 0
uint8_t PciRead8(uint32_t bus, uint32_t devfn, uint32_t reg);
uint16_t PciRead16(uint32_t bus, uint32_t devfn, uint32_t reg);
uint32_t PciRead32(uint32_t bus, uint32_t devfn, uint32_t reg);
void PciWrite8(uint32_t bus, uint32_t devfn, uint32_t reg, uint8_t value);
void PciWrite16(uint32_t bus, uint32_t devfn, uint32_t reg, uint16_t value);
void PciWrite32(uint32_t bus, uint32_t devfn, uint32_t reg, uint32_t value);
uint32_t AcpiGetRootPtr(void);                     // address of "RSD PTR " or 0
// Interrupts
int32_t AttachIntHandler(uint32_t line, int32_t (*entry)(void* arg), void* arg);  // non-zero when attached
// Files and log
void* LoadFile(const char* path, uint32_t* size);  // heap block, or 0 / 0xFFFFFFFF on failure
int32_t FS_Service(orv::os::fs_request* request, uint32_t* result);  // status 0 = success
void SysMsgBoardStr(const char* text);
// Service registry
uint32_t GetService(const char* name);             // handle or 0
uint32_t RegService(const char* name, orv::os::service_handler handler);  // handle or 0
// Display
orv::os::display_record* GetDisplay(void);
void SetFramebuffer(orv::os::framebuffer_record* record);
void SetScreen(int32_t width_minus_1, int32_t height_minus_1, uint32_t pitch);
void GetWindowRect(orv::os::os_rect* rect);        // the calling thread's window
}

// ---------------------------------------------------------------------------
// int 0x40 system calls (function in EAX, sub-function in EBX).  On the target
// these are inline assembly in runtime/os/i386; host builds get them from sim/.
// ---------------------------------------------------------------------------
namespace orv::os {
[[noreturn]] void sys_exit_thread();                 // -1
uint32_t sys_total_memory_kb();                      // 18.17
uint32_t sys_thread_exists(uint32_t pid);            // 18.21: 0 when there is no such thread
// 68.30: removes the mappings of pages [address, address + pages * 4096) of
// user memory from the address space whose page-directory base is
// address_space (any thread's, not only the caller's); the memory stays
// allocated to the program, unmapped.  The count of pages unmapped; 0 when
// that address space no longer exists.
uint32_t sys_unmap_user_pages(uint32_t address_space, uint32_t address, uint32_t pages);
int32_t sys_desktop_scaling(uint32_t arg);           // 18.26: 4 asks for support, 0 for the scale
uint32_t sys_mouse_position();                       // 37.0: x << 16 | y
uint32_t sys_screen_resolution();                    // 61.1: width << 16 | height
uint32_t sys_bytes_per_line();                       // 61.3
int sys_debug_board_read(uint8_t* byte);             // 63.2: 1 when a byte was there
}  // namespace orv::os
