// The DCE 8 hardware cursor: size refusals in their order, the buffer size
// check before pinning, the origin off the top-left edge, the hot-spot
// move, one pin per cursor buffer, and the cursor shown again after a mode
// set; the engine's view comes from the display event model, which takes
// the registers when the lock is off.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_cursor.h"
#include "tests/dce/flip_fixture.h"

namespace dce_cursor_test {
namespace {

namespace d = orv::regs::dce8;
using dce_flip::FlipBoard;

struct CursorBoard : FlipBoard {
  CursorBoard() {
    board.run([this] {
      file = orv::drm_file_alloc(dce::Board::dev()->primary);
      ASSERT_NE(file, nullptr);
      for (uint64_t size : {64u << 10, 16u << 10, 64u << 10}) {
        orv::drm_gem_object* obj = nullptr;
        ASSERT_EQ(orv::zeduve_gem_object_create(dce::Board::adev(), size, orv::ZEDUVE_GEM_DOMAIN_VRAM, 0, &obj), 0);
        uint32_t h = 0;
        ASSERT_EQ(orv::drm_gem_handle_create(file, obj, &h), 0);
        orv::drm_gem_object_put(obj);   // the handle holds it
        handles.push_back(h);
        cursor_objs.push_back(obj);
      }
    });
  }
  orv::drm_crtc* c() { return &crtc()->base; }
  int set(int i, uint32_t w, uint32_t h, int hx = 0, int hy = 0) {
    return orv::dce_v8_0_crtc_cursor_set2(c(), file, i < 0 ? 0u : handles[size_t(i)], w, h, hx, hy);
  }
  unsigned pins(int i) { return orv::gem_to_zeduve_bo(cursor_objs[size_t(i)])->tbo.pin_count; }
  uint32_t reg(uint32_t r) { return board.gpu->regs().peek(4 * r); }

  orv::drm_file* file = nullptr;
  std::vector<uint32_t> handles;   // 0: 64 KB, 1: 16 KB, 2: 64 KB
  std::vector<orv::drm_gem_object*> cursor_objs;
};

TEST(Cursor, sizes_past_the_engine_or_the_buffer_are_refused_before_anything_is_pinned) {
  struct Row {
    int buffer;          // index, or 99 for an unknown handle
    uint32_t w, h;
    int result;
    const char* line;    // the error printed
  };
  const Row rows[] = {
      {99, 129, 64, -22, "bad cursor width or height 129 x 64"},    // before the lookup
      {99, 64, 129, -22, "bad cursor width or height 64 x 129"},
      {99, 128, 128, -2, "Cannot find cursor object 63 for crtc 0"},
      {1, 128, 128, -22, "cursor object 2 too small for 128 x 128"},   // 16 KB holds 64 x 64
      {1, 65, 64, -22, "cursor object 2 too small for 65 x 64"},
      {1, 64, 64, 0, nullptr},
      {0, 128, 128, 0, nullptr},
  };
  CursorBoard b;
  b.board.run([&] {
    for (const Row& r : rows) {
      const size_t lookups = b.board.lines_with("Cannot find").size();
      const uint32_t handle = r.buffer == 99 ? 99u : b.handles[size_t(r.buffer)];
      EXPECT_EQ(orv::dce_v8_0_crtc_cursor_set2(b.c(), b.file, handle, r.w, r.h, 0, 0), r.result) << r.w << "x" << r.h;
      if (r.line) {
        EXPECT_EQ(b.board.lines_with(r.line).size(), 1u) << r.line;
        EXPECT_EQ(b.board.lines_with("Cannot find").size() - lookups, r.result == -2 ? 1u : 0u);
        if (r.buffer != 99) EXPECT_EQ(b.pins(r.buffer), 0u);
        EXPECT_EQ(FlipBoard::crtc()->cursor_bo, nullptr);
        EXPECT_EQ(b.reg(d::mmCUR_CONTROL), 0u);   // nothing was shown
      } else {
        EXPECT_EQ(b.pins(r.buffer), 1u);
        EXPECT_TRUE(b.model->cursor(0).enabled);
        EXPECT_EQ(b.model->cursor(0).width, r.w);
        EXPECT_EQ(b.model->cursor(0).address,
                  orv::zeduve_bo_gpu_offset(orv::gem_to_zeduve_bo(b.cursor_objs[size_t(r.buffer)])));
        ASSERT_EQ(b.set(-1, 0, 0), 0);   // hidden and released again
        EXPECT_EQ(b.pins(r.buffer), 0u);
        b.board.gpu->regs().poke(4 * d::mmCUR_CONTROL, 0);
      }
    }
  });
}

TEST(Cursor, off_the_top_left_edge_it_is_drawn_from_0_with_an_origin_of_at_most_127) {
  struct Row {
    int pan_x, pan_y;   // the CRTC's panning position
    int x, y;
    uint32_t px, py, ox, oy;
  };
  const Row rows[] = {
      {0, 0, 10, 20, 10, 20, 0, 0},      {0, 0, -5, -7, 0, 0, 5, 7},       {0, 0, -127, 3, 0, 3, 127, 0},
      {0, 0, -128, -128, 0, 0, 127, 127}, {0, 0, -3000, -200, 0, 0, 127, 127}, {100, 50, -50, -60, 50, 0, 0, 10},
  };
  CursorBoard b;
  b.board.run([&] {
    ASSERT_EQ(b.set(0, 64, 64), 0);
    for (const Row& r : rows) {
      b.c()->x = r.pan_x;
      b.c()->y = r.pan_y;
      EXPECT_EQ(orv::dce_v8_0_crtc_cursor_move(b.c(), r.x, r.y), 0);
      const sim::DceIrqModel::Cursor k = b.model->cursor(0);
      EXPECT_EQ(k.x, r.px) << r.x << "," << r.y;
      EXPECT_EQ(k.y, r.py) << r.x << "," << r.y;
      EXPECT_EQ(k.x_origin, r.ox) << r.x << "," << r.y;
      EXPECT_EQ(k.y_origin, r.oy) << r.x << "," << r.y;
      EXPECT_EQ(b.reg(d::mmCUR_SIZE), 63u << 16 | 63u);
      EXPECT_EQ(b.reg(d::mmCUR_UPDATE) & 0x10000u, 0u);   // the lock is released
      EXPECT_EQ(FlipBoard::crtc()->cursor_x, r.x);
      EXPECT_EQ(FlipBoard::crtc()->cursor_y, r.y);
    }
  });
}

TEST(Cursor, a_hot_spot_change_moves_the_cursor_by_minus_the_change) {
  struct Row {
    int hx, hy;   // the new hot spot (from 4, 4)
    int x, y;     // the stored position afterwards (from 100, 100)
  };
  const Row rows[] = {{4, 4, 100, 100}, {9, 7, 95, 97}, {0, 0, 104, 104}, {4, 130, 100, -26}};
  CursorBoard b;
  b.board.run([&] {
    ASSERT_EQ(b.set(0, 32, 32, 4, 4), 0);
    for (const Row& r : rows) {
      orv::zeduve_crtc* zc = FlipBoard::crtc();
      zc->cursor_hot_x = zc->cursor_hot_y = 4;
      ASSERT_EQ(orv::dce_v8_0_crtc_cursor_move(b.c(), 100, 100), 0);
      ASSERT_EQ(b.set(0, 32, 32, r.hx, r.hy), 0);
      EXPECT_EQ(zc->cursor_x, r.x) << r.hx << "," << r.hy;
      EXPECT_EQ(zc->cursor_y, r.y) << r.hx << "," << r.hy;
      const sim::DceIrqModel::Cursor k = b.model->cursor(0);
      EXPECT_EQ(k.x, uint32_t(r.x));
      EXPECT_EQ(k.y, uint32_t(r.y < 0 ? 0 : r.y));
      EXPECT_EQ(k.y_origin, uint32_t(r.y < 0 ? -r.y : 0));
      EXPECT_EQ(zc->cursor_hot_x, r.hx);
      EXPECT_EQ(b.pins(0), 1u);
    }
  });
}

TEST(Cursor, one_pin_per_cursor_buffer_and_a_failed_set_keeps_the_old_cursor) {
  CursorBoard b;
  b.board.run([&] {
    ASSERT_EQ(b.set(0, 64, 64), 0);
    ASSERT_EQ(b.set(0, 64, 64), 0);   // the same buffer again
    EXPECT_EQ(b.pins(0), 1u);
    EXPECT_EQ(orv::kref_read(&b.cursor_objs[0]->refcount), 2u);   // the handle's and the cursor's

    EXPECT_EQ(b.set(1, 128, 128), -22);   // too small: the old cursor stays
    EXPECT_EQ(FlipBoard::crtc()->cursor_bo, b.cursor_objs[0]);
    EXPECT_EQ(b.pins(0), 1u);
    EXPECT_TRUE(b.model->cursor(0).enabled);

    ASSERT_EQ(b.set(2, 64, 64), 0);   // another buffer replaces it
    EXPECT_EQ(b.pins(0), 0u);
    EXPECT_EQ(b.pins(2), 1u);
    EXPECT_EQ(orv::kref_read(&b.cursor_objs[0]->refcount), 1u);

    ASSERT_EQ(b.set(-1, 0, 0), 0);   // handle 0 hides it and lets it go
    EXPECT_EQ(b.reg(d::mmCUR_CONTROL), 0x04000200u);
    EXPECT_FALSE(b.model->cursor(0).enabled);
    EXPECT_EQ(b.pins(2), 0u);
    EXPECT_EQ(FlipBoard::crtc()->cursor_bo, nullptr);
  });
}

// After a mode set the cursor the engine lost is shown again where it was,
// from the same buffer, under the update lock; without a cursor buffer
// nothing is written.
TEST(Cursor, a_reset_shows_the_cursor_again_where_it_was) {
  CursorBoard b;
  b.board.run([&] {
    ASSERT_EQ(b.set(0, 64, 64), 0);
    ASSERT_EQ(orv::dce_v8_0_crtc_cursor_move(b.c(), 200, 100), 0);
    const uint64_t addr = FlipBoard::crtc()->cursor_addr;
    // The mode set cleared the engine's cursor registers.
    for (uint32_t r : {d::mmCUR_CONTROL, d::mmCUR_POSITION, d::mmCUR_SIZE, d::mmCUR_SURFACE_ADDRESS,
                       d::mmCUR_SURFACE_ADDRESS_HIGH})
      b.board.gpu->regs().mmio_write(4 * r, 4, 0);
    ASSERT_FALSE(b.model->cursor(0).enabled);
    orv::dce_v8_0_cursor_reset(b.c());
    const sim::DceIrqModel::Cursor k = b.model->cursor(0);
    EXPECT_TRUE(k.enabled);
    EXPECT_EQ(k.x, 200u);
    EXPECT_EQ(k.y, 100u);
    EXPECT_EQ(k.width, 64u);
    EXPECT_EQ(k.address, addr);
    EXPECT_EQ(b.reg(d::mmCUR_CONTROL), 0x04000201u);
    EXPECT_EQ(b.reg(d::mmCUR_UPDATE) & 0x10000u, 0u);   // the lock is released
    EXPECT_EQ(b.pins(0), 1u);

    ASSERT_EQ(b.set(-1, 0, 0), 0);
    b.board.gpu->regs().poke(4 * d::mmCUR_CONTROL, 0);
    const size_t writes = b.board.gpu->regs().accesses();
    orv::dce_v8_0_cursor_reset(b.c());
    EXPECT_EQ(b.board.gpu->regs().accesses(), writes);
    EXPECT_EQ(b.reg(d::mmCUR_CONTROL), 0u);
    EXPECT_FALSE(b.model->cursor(0).enabled);
  });
}

TEST(Cursor, suspend_unpins_the_cursor_and_resume_pins_it_again_and_keeps_its_address) {
  CursorBoard b;
  b.board.run([&] {
    ASSERT_EQ(b.set(0, 64, 64), 0);
    const uint64_t addr = FlipBoard::crtc()->cursor_addr;
    ASSERT_EQ(orv::zeduve_display_suspend_helper(dce::Board::adev()), 0);
    EXPECT_EQ(b.pins(0), 0u);
    EXPECT_EQ(b.bo(0)->tbo.pin_count, 0u);   // the scanout buffer too
    ASSERT_EQ(orv::zeduve_display_resume_helper(dce::Board::adev()), 0);
    EXPECT_EQ(b.pins(0), 1u);
    EXPECT_EQ(FlipBoard::crtc()->cursor_addr, addr);
  });
}

}  // namespace
}  // namespace dce_cursor_test
