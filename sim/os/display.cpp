// The kernel's display: the display record, the boot framebuffer and its
// framebuffer record, the screen mode, and a kernel that "draws the desktop"
// (a test picture) whenever its framebuffer is switched.
#include <string.h>

#include <algorithm>
#include <vector>

#include "sim/gpu/pci_function.h"
#include "sim/os/kernel.h"

namespace sim {

using orv::os::display_record;
using orv::os::framebuffer_record;

// Picks the test picture's colour as 0xRRGGBB: a white one-pixel border, eight vertical bars down
// to two thirds of the height, then a black-to-white gradient. At 640x480, x = 80 gives 80 * 8 /
// 640 = 1, the yellow bar, for rows 1 to 319.
uint32_t desktop_pixel(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  static const uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                   0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
  if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) return 0xFFFFFF;
  if (y < h * 2 / 3) return bars[uint64_t(x) * 8 / w];
  uint32_t level = w > 1 ? uint32_t(uint64_t(x) * 255 / (w - 1)) : 0;
  // Multiplying by 0x010101 copies the level into red, green and blue, so the result is a grey.
  return level * 0x010101u;
}

// The record's own format wins; for other formats the depth comes from the machine's
// configuration, where anything but 16 or 24 counts as 4 bytes.
static uint32_t bytes_per_pixel(Kernel& k, const framebuffer_record* r) {
  if (r->format == orv::os::kFormatXR24) return 4;
  uint32_t bpp = k.config.screen_bpp;
  return bpp == 16 ? 2 : bpp == 24 ? 3 : 4;
}

// Walks the record's page directory the way the x86 MMU would and returns the physical address of
// the window's page number index. 0 means that nothing is mapped there, so callers must test for
// it.
uint32_t Kernel::fb_page(uint32_t record, uint32_t index) {
  const framebuffer_record* r = ptr32<const framebuffer_record>(record);
  if (index >= orv::os::kFbWindowPages) return 0;
  uint32_t pde = r->pde[index / 1024];
  if (!(pde & orv::os::kPagePresent)) return 0;
  // A large entry maps 4 MB without a page table: index 1030 uses pde[1] and lands 6 pages past
  // its base.
  if (pde & orv::os::kPageLarge) return (pde & ~0x3FFFFFu) + (index % 1024) * kPage;
  const uint32_t* pt = reinterpret_cast<const uint32_t*>(phys_host(pde & ~0xFFFu, kPage));
  if (!pt) return 0;
  uint32_t pte = pt[index % 1024];
  return pte & orv::os::kPagePresent ? pte & ~0xFFFu : 0;
}

// Calls fn(pixel pointer, x, y) for every pixel of the screen that the
// current framebuffer record backs with memory.
template <typename Fn>
static void each_pixel(Kernel& k, Fn fn) {
  if (!k.current_fb) return;
  const framebuffer_record* r = ptr32<const framebuffer_record>(k.current_fb);
  uint32_t bpp = bytes_per_pixel(k, r);
  // No page has this index, so the first pixel always looks its page up; afterwards the walk is
  // repeated only when the index changes.
  uint32_t last_index = ~0u;
  uint8_t* page = nullptr;
  for (uint32_t y = 0; y < k.screen_h; ++y)
    for (uint32_t x = 0; x < k.screen_w; ++x) {
      uint64_t off = uint64_t(y) * k.screen_pitch + uint64_t(x) * bpp;
      uint32_t index = uint32_t(off / kPage);
      if (index != last_index) {
        last_index = index;
        uint32_t phys = k.fb_page(k.current_fb, index);
        page = phys ? k.phys_host(phys, kPage) : nullptr;
      }
      // Neighbouring window pages may lie apart in host memory, so fn is only given pixels that
      // fit wholly in the page just looked up.
      if (page && off % kPage + bpp <= kPage) fn(page + off % kPage, bpp, x, y);
    }
}

void Kernel::draw_desktop() {
  uint32_t w = screen_w, h = screen_h;
  auto store = [](uint8_t* p, uint32_t bpp, uint32_t c) {
    if (bpp == 2) {
      // Packs 8-bit channels into 5-6-5 by keeping the top bits of each: yellow 0xFFFF00 becomes
      // 0xFFE0.
      uint16_t v = uint16_t((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F));
      memcpy(p, &v, 2);
    } else {
      // Little-endian order puts blue first, so copying 3 bytes drops just the zero top byte.
      memcpy(p, &c, bpp);
    }
  };
  const framebuffer_record* r = current_fb ? ptr32<const framebuffer_record>(current_fb) : nullptr;
  uint32_t bpp = r ? bytes_per_pixel(*this, r) : 0;
  if (bpp == 3) {
    // Pixels may straddle pages: one at a time.
    each_pixel(*this, [w, h, store](uint8_t* p, uint32_t bpp, uint32_t x, uint32_t y) {
      store(p, bpp, desktop_pixel(x, y, w, h));
    });
    return;
  }
  if (!r) return;
  // Every machine draws its desktop at start and at each switch, so rows are
  // copied whole: the picture has three kinds of row (border, bars,
  // gradient), each made once.  Two- and four-byte pixels never straddle a
  // page, as the pitch is a multiple of 16.
  std::vector<uint8_t> row(size_t(w) * bpp);
  int made = -1;
  for (uint32_t y = 0; y < h; ++y) {
    int kind = y == 0 || y + 1 == h ? 0 : y < h * 2 / 3 ? 1 : 2;
    if (kind != made) {
      for (uint32_t x = 0; x < w; ++x) store(&row[size_t(x) * bpp], bpp, desktop_pixel(x, y, w, h));
      made = kind;
    }
    uint64_t off = uint64_t(y) * screen_pitch;
    size_t done = 0;
    while (done < row.size()) {
      uint64_t at = off + done;
      // Each copy stops at the page end, because the next page is translated separately. With a
      // pitch of 2560 and 4-byte pixels, row 1 starts at offset 2560 and is copied as 1536 and
      // then 1024 bytes.
      size_t n = std::min<size_t>(row.size() - done, kPage - at % kPage);
      uint32_t phys = fb_page(current_fb, uint32_t(at / kPage));
      uint8_t* page = phys ? phys_host(phys, kPage) : nullptr;
      // An unmapped page is skipped, but done still advances, so the rest of the row lands in its
      // proper place.
      if (page) memcpy(page + at % kPage, &row[done], n);
      done += n;
    }
  }
}

void Kernel::display_init() {
  screen_w = config.screen_width;
  screen_h = config.screen_height;
  uint32_t bpp = config.screen_bpp == 16 ? 2 : config.screen_bpp == 24 ? 3 : 4;
  // Rounds the row up to 16 bytes: 1366 pixels of 4 bytes take 5464 bytes and get a pitch of 5472.
  screen_pitch = (screen_w * bpp + 15) & ~15u;
  uint64_t fb_bytes = uint64_t(screen_pitch) * screen_h;
  uint32_t pages = uint32_t((fb_bytes + kPage - 1) / kPage);
  if (pages == 0 || pages > orv::os::kFbWindowPages) fatal("a boot screen of %ux%u does not fit 32 MB", screen_w, screen_h);
  mouse_x = int32_t(screen_w / 2);
  mouse_y = int32_t(screen_h / 2);

  // The boot framebuffer: in the first GPU's video memory, else in RAM.
  uint32_t fb_phys = 0;
  bool io = false;
  if (!config.boot_framebuffer_in_ram) {
    for (size_t i = 0; i < pci.size(); ++i) {
      auto& f = pci[i];
      // PCI base class 3 is a display controller.
      if ((f->class_code() >> 16) != 3) continue;
      // The setting is an index into the whole pci list, not a count of display functions; a
      // negative value accepts any of them.
      if (config.boot_framebuffer_function >= 0 && i != size_t(config.boot_framebuffer_function)) continue;
      for (int b = 0; b < 6 && !fb_phys; ++b) {
        const PciFunction::Bar& bar = f->bar(b);
        uint64_t a = f->bar_address(b);
        uint64_t off = f->boot_framebuffer_offset();
        // The BAR must have host memory behind it, have an address assigned, end within 4 GB since
        // fb_phys has 32 bits, and hold the whole picture after the function's offset.
        if (bar.host && a && a + bar.size <= (1ull << 32) && bar.size >= off + fb_bytes) fb_phys = uint32_t(a + off);
      }
      if (fb_phys) {
        io = true;
        break;
      }
    }
  }
  if (!fb_phys) {
    fb_phys = frames_alloc_run((pages + 7) & ~7u);
    if (!fb_phys) fatal("no RAM for the boot framebuffer");
  }

  auto* rec = static_cast<framebuffer_record*>(kzalloc(sizeof(framebuffer_record)));
  rec->width = screen_w;
  rec->height = screen_h;
  rec->pitch = screen_pitch;
  // One table maps 1024 pages. A 1920x1080 screen at 4 bytes needs 2025 pages, hence two tables,
  // the second with 1001 entries; fb_page reads the remaining zero entries as not present.
  for (uint32_t t = 0; t * 1024 < pages; ++t) {
    uint32_t pt = table_frame_alloc();
    if (!pt) fatal("no RAM for the boot framebuffer's page tables");
    ++table_frames;
    uint32_t* e = reinterpret_cast<uint32_t*>(ram_host + pt);
    // The low bits 7 mark the page present, writable and open to user mode.
    for (uint32_t i = 0; i < 1024 && t * 1024 + i < pages; ++i) e[i] = (fb_phys + (t * 1024 + i) * kPage) | 7;
    rec->pde[t] = pt | 7;
  }
  (void)io;
  boot_fb_record = addr32(rec);

  display = static_cast<display_record*>(kzalloc(sizeof(display_record)));
  display->width = screen_w;
  display->height = screen_h;
  display->refresh = 60;
  display->framebuffer = boot_fb_record;
  // An empty list is a head that points to itself, which lets cursors be linked and unlinked
  // without special cases.
  display->cursor_list[0] = display->cursor_list[1] = addr32(&display->cursor_list[0]);
  display->layout_stamp = 1;
  display->scale = config.desktop_scale;
  display->mode_width = screen_w;
  display->mode_height = screen_h;
  // The map has one byte per pixel, so its pitch, stored below, is the screen width.
  window_map = addr32(kzalloc(screen_w * screen_h));
  if (!window_map) fatal("no RAM for the window map");
  uint8_t* raw = reinterpret_cast<uint8_t*>(display);
  memcpy(raw + orv::os::kDisplayWindowMap, &window_map, 4);
  memcpy(raw + orv::os::kDisplayWindowMapPitch, &screen_w, 4);

  // Must precede the drawing, which finds its pixels through current_fb.
  current_fb = boot_fb_record;
  draw_desktop();
}

// --- the kernel's cursor objects ---------------------------------------------
// The kernel keeps its cursors on the display record's list and calls the
// record's hooks, when set, to create, select and move them; without hooks
// it only swaps the current cursor.

using orv::os::cursor_link;
using orv::os::cursor_object;

// Default destructor, reached through the object's destroy pointer. It unlinks the cursor and
// clears it as the current one before freeing, so neither the list nor the display record keeps a
// stale address. The image goes first, as its address is stored in the object.
static void kernel_cursor_destroy(cursor_object* c) {
  Kernel& k = *g_kernel;
  auto* link = reinterpret_cast<cursor_link*>(&c->list[0]);
  ptr32<cursor_link>(link->prev)->next = link->next;
  ptr32<cursor_link>(link->next)->prev = link->prev;
  if (k.display->current_cursor == addr32(c)) k.display->current_cursor = 0;
  k.kfree(ptr32<void>(c->image));
  k.kfree(c);
  ++k.cursors_destroyed;
}

static void need_os_thread(const char* what) {
  if (!t_ctx || !t_ctx->is_thread) fatal("%s: call it from an OS thread (run_kernel or run_program)", what);
}

// Builds a cursor with a private copy of the image, or zeroed pixels when image is null, and
// appends it at the list's tail. The init hook runs last, on a complete and linked object. Its
// result is only reported through init_result: the cursor stays and is returned whatever the hook
// says.
cursor_object* Kernel::cursor_create(const uint32_t* image, int32_t hot_x, int32_t hot_y, int32_t* init_result) {
  need_os_thread("create_cursor");
  constexpr uint32_t bytes = orv::os::kCursorImageSize * orv::os::kCursorImageSize * 4;
  auto* c = static_cast<cursor_object*>(kzalloc(sizeof(cursor_object)));
  auto* pixels = static_cast<uint32_t*>(kzalloc(bytes));
  if (!c || !pixels) fatal("no kernel memory for a cursor");
  if (image) memcpy(pixels, image, bytes);
  c->destroy = orv::os::os_fn_addr(kernel_cursor_destroy);
  c->image = addr32(pixels);
  c->hot_x = hot_x;
  c->hot_y = hot_y;
  auto* head = reinterpret_cast<cursor_link*>(&display->cursor_list[0]);
  auto* link = reinterpret_cast<cursor_link*>(&c->list[0]);
  link->next = addr32(head);
  link->prev = head->prev;
  ptr32<cursor_link>(head->prev)->next = addr32(link);
  head->prev = addr32(link);
  int32_t r = 0;
  if (display->init_cursor) r = orv::os::os_fn<orv::os::cursor_init_fn>(display->init_cursor)(c);
  if (init_result) *init_result = r;
  return c;
}

// A set hook replaces the default entirely: current_cursor is then not touched here and the return
// value is the hook's.
cursor_object* Kernel::cursor_select(cursor_object* c) {
  need_os_thread("select_cursor");
  if (display->select_cursor) return orv::os::os_fn<orv::os::cursor_select_fn>(display->select_cursor)(c);
  cursor_object* old = ptr32<cursor_object>(display->current_cursor);
  display->current_cursor = addr32(c);
  return old;
}

// The position is stored before the hook runs, so sys_mouse_position already gives the new one
// inside it.
void Kernel::cursor_move(int32_t x, int32_t y) {
  need_os_thread("move_mouse");
  mouse_x = x;
  mouse_y = y;
  if (display->move_cursor)
    orv::os::os_fn<orv::os::cursor_move_fn>(display->move_cursor)(ptr32<cursor_object>(display->current_cursor), x, y);
}

// Calls through the object's own pointer, so a destroy function replaced after creation takes
// effect.
void Kernel::cursor_destroy(cursor_object* c) {
  need_os_thread("destroy_cursor");
  orv::os::os_fn<orv::os::cursor_destroy_fn>(c->destroy)(c);
}

}  // namespace sim

using namespace sim;

extern "C" {

orv::os::display_record* GetDisplay(void) {
  Kernel& k = service();
  return k.display;
}

// Keeps the record's address, not a copy, so the record and its page tables must stay valid while
// it is current: each later drawing reads them again. A null record changes nothing.
void SetFramebuffer(orv::os::framebuffer_record* record) {
  Kernel& k = service();
  if (!record) return;
  k.current_fb = addr32(record);
  k.display->framebuffer = k.current_fb;
  k.draw_desktop();
}

// Takes the largest coordinates, so 1919 and 1079 set 1920x1080. All three values are stored
// before the redraw, which uses them together.
void SetScreen(int32_t width_minus_1, int32_t height_minus_1, uint32_t pitch) {
  Kernel& k = service();
  if (width_minus_1 < 0 || height_minus_1 < 0) return;
  k.screen_w = uint32_t(width_minus_1) + 1;
  k.screen_h = uint32_t(height_minus_1) + 1;
  k.screen_pitch = pitch;
  k.draw_desktop();
}

// Outside an OS thread the answer is a rectangle whose right and bottom lie before its left and
// top.
void GetWindowRect(orv::os::os_rect* rect) {
  Kernel& k = service();
  if (!rect) return;
  OsThread* t = k.current_thread();
  *rect = t ? t->window : orv::os::os_rect{0, 0, -1, -1};
}

}  // extern "C"

namespace orv::os {

// Width goes in the high half and height in the low half: 1920x1080 gives 0x07800438.
uint32_t sys_screen_resolution() {
  Kernel& k = service();
  return k.screen_w << 16 | (k.screen_h & 0xFFFF);
}

uint32_t sys_bytes_per_line() {
  Kernel& k = service();
  return k.screen_pitch;
}

// Function 0 returns the configured scale and 4 returns 0; other functions, or scaling switched
// off, give -1.
int32_t sys_desktop_scaling(uint32_t arg) {
  Kernel& k = service();
  if (!k.config.desktop_scaling) return -1;
  if (arg == 4) return 0;
  if (arg == 0) return int32_t(k.config.desktop_scale);
  return -1;
}

// The mask keeps a negative y from spilling its sign bits into x: y = -1 fills only the low half
// with 0xFFFF.
uint32_t sys_mouse_position() {
  Kernel& k = service();
  return uint32_t(k.mouse_x) << 16 | (uint32_t(k.mouse_y) & 0xFFFF);
}

}  // namespace orv::os
