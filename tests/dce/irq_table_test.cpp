// The three DCE 8 interrupt sources over tables of source id x data x
// state: what each process operation acknowledges, passes on and prints;
// flip vectors by source id on 6- and 2-CRTC chips; hot-plug vectors from
// the display event model for plug and unplug, and none from panel pins.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "tests/dce/flip_fixture.h"

namespace dce_irq_table_test {
namespace {

namespace d = orv::regs::dce8;
using dce_flip::FlipBoard;


struct Debug {
  Debug() {
    orv::drm_debug_mask = orv::DRM_UT_CORE | orv::DRM_UT_DRIVER;
    orv::console_set_level(8);
  }
  ~Debug() { orv::drm_debug_mask = 0; }
};

TEST(DceIrq, crtc_vectors_by_source_data_status_and_reference) {
  struct Row {
    uint32_t src, data;
    uint32_t status;     // display interrupt status bits set before the vector
    bool referenced;     // the CRTC's vblank type holds an enable reference
    uint32_t left;       // status bits left after the vector
    bool passed;         // the DRM vblank count moved
    const char* line;
  };
  constexpr uint32_t V = d::DISP_INT_VBLANK, L = d::DISP_INT_VLINE;
  const Row rows[] = {
      {1, 0, V, true, 0, true, "IH: D1 vblank"},
      {1, 0, V, false, 0, false, "IH: D1 vblank"},   // acknowledged, not passed on
      {1, 0, 0, true, 0, true, "IH: IH event w/o asserted irq bit?"},
      {6, 0, V | L, true, L, true, "IH: D6 vblank"},
      {3, 1, L | V, true, V, false, "IH: D3 vline"},
      {2, 1, 0, true, 0, false, "IH: IH event w/o asserted irq bit?"},
      {1, 7, V | L, true, V | L, false, "Unhandled interrupt: 1 7"},
  };
  FlipBoard b;
  Debug debug;
  b.board.run([&] {
    for (const Row& r : rows) {
      orv::zeduve_device* adev = dce::Board::adev();
      const size_t lines = b.board.lines_with(r.line).size();
      const int crtc = int(r.src) - 1;
      orv::drm_crtc* c = &FlipBoard::crtc(crtc)->base;
      ASSERT_EQ(orv::drm_crtc_vblank_get(c), 0);
      adev->irq.installed = true;
      if (r.referenced) ASSERT_EQ(orv::zeduve_irq_get(adev, &adev->crtc_irq, uint32_t(crtc)), 0);
      auto& regs = b.board.gpu->regs();
      regs.poke(4 * d::DISP_INTERRUPT_STATUS[crtc], r.status);
      const uint64_t before = orv::drm_crtc_vblank_count(c);
      dce_flip::display.counter++;   // a frame went by
      orv::zeduve_iv_entry e = {};
      e.src_id = r.src;
      e.src_data[0] = r.data;
      EXPECT_EQ(orv::dce_v8_0_crtc_irq(adev, &adev->crtc_irq, &e), 0);
      EXPECT_EQ(regs.peek(4 * d::DISP_INTERRUPT_STATUS[crtc]), r.left) << r.src << "/" << r.data;
      EXPECT_EQ(orv::drm_crtc_vblank_count(c) != before, r.passed) << r.src << "/" << r.data;
      EXPECT_EQ(b.board.lines_with(r.line).size() - lines, 1u) << r.line;
      if (r.referenced) (void)orv::zeduve_irq_put(adev, &adev->crtc_irq, uint32_t(crtc));
      orv::drm_crtc_vblank_put(c);
      adev->irq.installed = false;
    }
  });
}

TEST(DceIrq, set_operations_over_type_and_state) {
  struct Row {
    uint32_t type, state;
    uint32_t crtc, mask;   // the CRTC's interrupt mask afterwards, from 0
  };
  const Row rows[] = {
      {0, 1, 0, d::VBLANK_INTERRUPT_MASK}, {5, 1, 5, d::VBLANK_INTERRUPT_MASK}, {6, 1, 0, d::VLINE_INTERRUPT_MASK},
      {11, 1, 5, d::VLINE_INTERRUPT_MASK}, {3, 2, 3, 0}, {12, 1, 0, 0},
  };
  FlipBoard b;
  b.board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    auto& regs = b.board.gpu->regs();
    for (const Row& r : rows) {
      for (int c = 0; c < 6; c++) regs.poke(4 * (d::mmLB_INTERRUPT_MASK + d::CRTC_OFFSETS[c]), 0);
      EXPECT_EQ(orv::dce_v8_0_set_crtc_irq_state(adev, &adev->crtc_irq, r.type, r.state), 0);
      for (uint32_t c = 0; c < 6; c++)
        EXPECT_EQ(regs.peek(4 * (d::mmLB_INTERRUPT_MASK + d::CRTC_OFFSETS[c])), c == r.crtc ? r.mask : 0u)
            << r.type << "/" << r.state << " crtc " << c;
      // State 0 clears what state 1 set.
      if (r.mask) {
        EXPECT_EQ(orv::dce_v8_0_set_crtc_irq_state(adev, &adev->crtc_irq, r.type, 0), 0);
        EXPECT_EQ(regs.peek(4 * (d::mmLB_INTERRUPT_MASK + d::CRTC_OFFSETS[r.crtc])), 0u);
      }
    }
    for (const uint32_t pin : {0u, 5u}) {
      const uint32_t ic = 4 * (d::mmDC_HPD1_INT_CONTROL + d::HPD_OFFSETS[pin]);
      EXPECT_EQ(orv::dce_v8_0_set_hpd_irq_state(adev, &adev->hpd_irq, pin, 1), 0);
      EXPECT_TRUE(regs.peek(ic) & d::DC_HPD_INT_EN);
      EXPECT_EQ(orv::dce_v8_0_set_hpd_irq_state(adev, &adev->hpd_irq, pin, 2), 0);
      EXPECT_TRUE(regs.peek(ic) & d::DC_HPD_INT_EN);
      EXPECT_EQ(orv::dce_v8_0_set_hpd_irq_state(adev, &adev->hpd_irq, pin, 0), 0);
      EXPECT_FALSE(regs.peek(ic) & d::DC_HPD_INT_EN);
    }
    for (uint32_t c = 0; c < 6; c++) {
      const uint32_t gc = 4 * (d::mmGRPH_INTERRUPT_CONTROL + d::CRTC_OFFSETS[c]);
      EXPECT_EQ(orv::dce_v8_0_set_pageflip_irq_state(adev, &adev->pageflip_irq, c, 0), 0);
      EXPECT_EQ(regs.peek(gc) & 1u, 0u);
      EXPECT_EQ(orv::dce_v8_0_set_pageflip_irq_state(adev, &adev->pageflip_irq, c, 3), 0);
      EXPECT_EQ(regs.peek(gc) & 1u, 1u);
    }
  });
}

// Each flip source ends the submitted flip of its own CRTC only.
TEST(DceIrq, flip_sources_8_to_18_map_to_crtcs_0_to_5) {
  FlipBoard b;
  Debug debug;
  b.board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    auto& regs = b.board.gpu->regs();
    for (uint32_t src = 8; src <= 18; src += 2) {
      const int target = int(src - 8) / 2;
      for (int c = 0; c < 6; c++) {
        FlipBoard::crtc(c)->pflip_status = orv::ZEDUVE_FLIP_SUBMITTED;
        FlipBoard::crtc(c)->pflip_works = nullptr;
      }
      ASSERT_EQ(orv::drm_crtc_vblank_get(&FlipBoard::crtc(target)->base), 0);
      const uint32_t st = 4 * (d::mmGRPH_INTERRUPT_STATUS + d::CRTC_OFFSETS[target]);
      regs.poke(st, d::GRPH_PFLIP_INT_OCCURRED);
      EXPECT_EQ(FlipBoard::flip_vector(src), 0);
      EXPECT_EQ(regs.peek(st) & d::GRPH_PFLIP_INT_OCCURRED, 0u) << src;
      for (int c = 0; c < 6; c++)
        EXPECT_EQ(FlipBoard::status(c), c == target ? orv::ZEDUVE_FLIP_NONE : orv::ZEDUVE_FLIP_SUBMITTED)
            << src << " crtc " << c;
    }
    // A CRTC without a submitted flip only has its status cleared.
    for (int c = 0; c < 6; c++) FlipBoard::crtc(c)->pflip_status = orv::ZEDUVE_FLIP_NONE;
    regs.poke(4 * (d::mmGRPH_INTERRUPT_STATUS + d::CRTC_OFFSETS[5]), d::GRPH_PFLIP_INT_OCCURRED);
    EXPECT_EQ(FlipBoard::flip_vector(18), 0);
    EXPECT_EQ(b.board.lines_with("zeduve_crtc->pflip_status = 0 != ZEDUVE_FLIP_SUBMITTED(2)").size(), 1u);
  });
}

TEST(DceIrq, a_2_crtc_chip_refuses_flip_sources_12_to_18) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    for (uint32_t src = 8; src <= 18; src += 2) {
      EXPECT_EQ(FlipBoard::flip_vector(src), src >= 12 ? -22 : 0) << src;
      if (src >= 12)
        EXPECT_EQ(board.lines_with("invalid pageflip crtc " + std::to_string((src - 8) / 2)).size(), 1u) << src;
    }
  });
}

// A monitor plugged and pulled on a pin whose polarity waits for it: one
// vector each way, each acknowledged, the hot-plug work flipping the
// polarity in between.  Panel pins raise none.
struct HpdRow {
  int pin;
  int vectors;   // for plug then unplug
};

// Interrupts on, as the interrupt block would leave them; the hot-plug work
// re-detects every connector.
int hotplugs = 0;
void hpd_rows(FlipBoard& b, const std::vector<HpdRow>& rows) {
  orv::zeduve_device* adev = dce::Board::adev();
  ASSERT_EQ(orv::dce_v8_0_hw_fini(adev), 0);
  adev->irq.installed = true;
  ASSERT_EQ(orv::dce_v8_0_hw_init(adev), 0);
  INIT_WORK(&adev->hotplug_work, [](orv::work_struct*) {
    ++hotplugs;
    for (orv::drm_connector* c : dce::Board::connectors()) orv::zeduve_connector_hotplug(c);
  });
  auto& regs = b.board.gpu->regs();
  for (const HpdRow& r : rows) {
    hotplugs = 0;
    const uint32_t ic = 4 * (d::mmDC_HPD1_INT_CONTROL + d::HPD_OFFSETS[r.pin]);
    const uint32_t polarity_before = regs.peek(ic) & d::DC_HPD_INT_POLARITY;
    const uint64_t v0 = b.model->vectors();
    const std::string line = "IH: HPD" + std::to_string(r.pin + 1);
    b.model->set_hpd(r.pin, true);
    FlipBoard::ticks(2);
    orv::flush_work(&adev->hotplug_work);
    EXPECT_EQ(b.model->vectors() - v0, r.vectors ? 1u : 0u) << r.pin;
    if (r.vectors) {
      EXPECT_EQ(hotplugs, 1) << r.pin;
      EXPECT_EQ(b.board.lines_with(line).size(), 1u) << r.pin;
      EXPECT_FALSE(regs.peek(4 * d::DISP_INTERRUPT_STATUS[r.pin]) & d::DISP_INT_HPD);   // acknowledged
      EXPECT_NE(regs.peek(ic) & d::DC_HPD_INT_POLARITY, polarity_before) << r.pin;
    }
    b.model->set_hpd(r.pin, false);
    FlipBoard::ticks(2);
    orv::flush_work(&adev->hotplug_work);
    EXPECT_EQ(b.model->vectors() - v0, uint64_t(r.vectors)) << r.pin;
    EXPECT_EQ(hotplugs, r.vectors) << r.pin;
    EXPECT_EQ(b.board.lines_with(line).size(), uint64_t(r.vectors)) << r.pin;
    EXPECT_EQ(regs.peek(ic) & d::DC_HPD_INT_POLARITY, polarity_before) << r.pin;
  }
  ASSERT_EQ(orv::dce_v8_0_hw_fini(adev), 0);
  adev->irq.installed = false;
}

// A monitor plugged and pulled on a pin whose polarity waits for it: one
// vector each way, each acknowledged, the hot-plug work flipping the
// polarity in between.
TEST(DceIrq, plug_and_unplug_each_raise_one_hot_plug_vector) {
  FlipBoard b(orv::CHIP_ZUVADIV);
  Debug debug;
  b.board.run([&] { hpd_rows(b, {{1, 2}, {2, 2}}); });   // HDMI, DisplayPort
}

TEST(DceIrq, an_edp_panel_pin_raises_no_hot_plug_vector) {
  FlipBoard b(orv::CHIP_RAZOZO);
  Debug debug;
  b.board.run([&] { hpd_rows(b, {{0, 0}, {2, 2}}); });   // the eDP panel's pin, then HDMI
}

}  // namespace
}  // namespace dce_irq_table_test
