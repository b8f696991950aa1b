// The RAS core on a booted Zeda 20 board: the default boot shows only the
// capability check; with the enable setting forced on, the state, an
// uncorrectable UMC error through the ECC interrupt, the retired page
// saved to the board EEPROM and reserved again after a reboot of the
// state, and the ATHUB error event that queues recovery once.
#include <gtest/gtest.h>
#include <unistd.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "sim/gpu/memory/umc_model.h"
#include "tests/ras/ras_fixture.h"

namespace ras_core_test {

using namespace orv;

zt::BoardConfig zeda20() {
  zt::BoardConfig c;
  c.device = 0x66A0;
  return c;
}

// Installs the EEPROM adapter on the booted device.
void attach_eeprom(zeduve_device* a, sim::BoardEeprom* e) {
  rt::g_eeprom = e;
  if (a->pm.smu_i2c.algo) i2c_del_adapter(&a->pm.smu_i2c);
  memset(static_cast<void*>(&a->pm.smu_i2c), 0, sizeof(a->pm.smu_i2c));
  a->pm.smu_i2c.algo = &rt::kEepromAlgo;
  a->pm.smu_i2c.dev.parent = a->dev;
  ::strncpy(a->pm.smu_i2c.name, "ZEDUVE SMU", sizeof(a->pm.smu_i2c.name) - 1);
  EXPECT_EQ(i2c_add_adapter(&a->pm.smu_i2c), 0);
}

// Brings the RAS state up as device init does, with the setting on and
// the UMC ability granted (the board's video BIOS has no UMC table).
void ras_up(zeduve_device* a) {
  zeduve_ras_enable_override = 1;
  a->mode_info.firmware_flags |= 0x200;   // SRAM ECC
  // The boot's RAS init added the bus interface's sources; this one adds them again.
  zeduve_irq_remove(a, &a->nbio.ras_controller_irq);
  zeduve_irq_remove(a, &a->nbio.ras_err_event_athub_irq);
  ASSERT_EQ(zeduve_ras_init(a), 0);
  ASSERT_NE(a->ras, nullptr);
  a->ras_hw_enabled |= 1u << ZEDUVE_RAS_BLOCK__UMC;
  a->ras_enabled |= 1u << ZEDUVE_RAS_BLOCK__UMC;
  ASSERT_EQ(zeduve_ras_recovery_init(a), 0);
  ASSERT_EQ(zeduve_umc_ras_late_init(a), 0);
}

void ras_down(zeduve_device* a) {
  zeduve_umc_ras_fini(a);
  zeduve_ras_pre_fini(a);
  zeduve_ras_fini(a);
  zeduve_ras_enable_override = -1;
}

std::string tmp_path(const char* name) { return std::string("/tmp/orvgfx_ras_") + name + "_" + std::to_string(getpid()); }

}  // namespace ras_core_test

namespace rc = ras_core_test;

TEST(RasCore, default_boot_runs_only_the_capability_check) {
  zt::Board b(rc::zeda20());
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b.lines_with("zeduve: MEM ECC is not presented.").size(), 1u);
    EXPECT_EQ(b.lines_with("zeduve: SRAM ECC is not presented.").size(), 1u);
    EXPECT_TRUE(b.lines_with("RAS INFO").empty());
    EXPECT_EQ(a->ras_enabled, 0u);
    // Zeda 20 kept the state for the graphics block's disable command; the
    // RAS resume at the end of device init released it.
    EXPECT_EQ(a->ras, nullptr);
    EXPECT_FALSE(a->ras_context);
    unsigned long ce, ue;
    EXPECT_EQ(orv::zeduve_ras_query_error_count(a, &ce, &ue), -95);
  });
}

TEST(RasCore, capability_masks_by_video_bios_and_connection) {
  zt::Board b(rc::zeda20());
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    orv::zeduve_release_ras_context(a);
    struct Case {
      const char* what;
      orv::u32 flags;
      bool to_cpu;
      int enable;
      orv::u32 mask;
      orv::u32 chip;
      orv::u32 hw, enabled;
    };
    const Case cases[] = {
        {"SRAM ECC", 0x200, false, 1, 0xffffffff, orv::CHIP_ZEDA20, 0x7efe, 0x7efe},
        {"SRAM ECC with the setting 0", 0x200, false, 0, 0xffffffff, orv::CHIP_ZEDA20, 0x7efe, 0},
        {"SRAM ECC and a mask", 0x200, false, 1, 0x6, orv::CHIP_ZEDA20, 0x7efe, 0x6},
        {"connected to the CPU", 0, true, 1, 0xffffffff, orv::CHIP_ZEDA20, 0xe, 0xe},
        {"nothing", 0, false, 1, 0xffffffff, orv::CHIP_ZEDA20, 0, 0},
        {"not a RAS chip", 0x200, false, 1, 0xffffffff, orv::CHIP_ZEDA12, 0, 0},
    };
    for (const Case& k : cases) {
      const orv::u32 saved_flags = a->mode_info.firmware_flags, saved_chip = a->asic_type;
      a->mode_info.firmware_flags = k.flags;
      a->gmc.xgmi.connected_to_cpu = k.to_cpu;
      a->asic_type = k.chip;
      orv::zeduve_ras_enable_override = k.enable;
      orv::zeduve_ras_mask = k.mask;
      orv::u32 hw = 1, en = 1;
      orv::zeduve_ras_check_supported(a, &hw, &en);
      EXPECT_EQ(hw, k.hw) << k.what;
      EXPECT_EQ(en, k.enabled) << k.what;
      a->mode_info.firmware_flags = saved_flags;
      a->gmc.xgmi.connected_to_cpu = false;
      a->asic_type = saved_chip;
    }
    orv::zeduve_ras_enable_override = -1;
    orv::zeduve_ras_mask = 0xffffffff;
    EXPECT_GE(b.lines_with("zeduve: SRAM ECC is active.").size(), 3u);
  });
}

TEST(RasCore, uncorrectable_umc_error_retires_its_page_across_a_reboot) {
  const std::string path = rc::tmp_path("umc");
  ::unlink(path.c_str());
  zt::Board b(rc::zeda20());
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    orv::zeduve_release_ras_context(a);
    sim::UmcModel& umc = sim::UmcModel::attach(*b.gpu, sim::UmcConfig::of_chip(orv::CHIP_ZEDA20));
    orv::u64 page = 0;
    {
      sim::BoardEeprom e(path);
      rc::attach_eeprom(a, &e);
      const size_t from = b.machine->board_lines().size();
      rc::ras_up(a);
      EXPECT_EQ(pt::lines_since(b, from, "zeduve: RAS INFO: ras initialized successfully, hardware ability[7efe] ras_mask[7efe]").size(), 1u);
      EXPECT_EQ(pt::lines_since(b, from, "[drm] Creating a new EEPROM table").size(), 1u);
      ASSERT_NE(a->umc.ras_if, nullptr);
      EXPECT_TRUE(a->ras->features & 1u);
      const orv::u32 requests = a->ras_recovery_requests;
      // An uncorrectable error in unit 1, channel 2, through the ECC interrupt.
      umc.plant(1, 2, sim::UmcModel::Kind::Uncorrectable, 0x123456780ull);
      orv::zeduve_iv_entry entry = {};
      EXPECT_EQ(orv::zeduve_umc_process_ecc_irq(a, &a->gmc.ecc_irq, &entry), 0);
      orv::flush_work(&a->ras->objs[orv::ZEDUVE_RAS_BLOCK__UMC].ih.ih_work);
      orv::flush_work(&a->ras->recovery_work);
      EXPECT_EQ(pt::lines_since(b, from, "zeduve: 1 uncorrectable hardware errors detected in UMC block").size(), 1u);
      EXPECT_EQ(pt::lines_since(b, from, "zeduve: Saved 1 pages to EEPROM table.").size(), 1u);
      EXPECT_EQ(a->ras_recovery_requests, requests + 1);
      EXPECT_EQ(a->ras->objs[0].ue_count, 1u);
      {
        // The nodes a reader sees: the feature mask, and the UMC block's
        // counts (only once error queries are ready, and only from the start).
        orv::zeduve_ras* con = a->ras;
        orv::ras_block_object* umc_obj = &con->objs[orv::ZEDUVE_RAS_BLOCK__UMC];
        char text[64] = {};
        const std::string mask = "feature mask: 0x" + [&] {
          char hex[16];
          ::snprintf(hex, sizeof(hex), "%x", con->features);
          return std::string(hex);
        }() + "\n";
        EXPECT_EQ(con->features_node.read(umc_obj, text, sizeof(text), 0), long(mask.size()));
        EXPECT_EQ(std::string(text), mask);
        EXPECT_EQ(orv::zeduve_ras_features_read(a, text, 8), 7) << "cut to the room given";
        EXPECT_EQ(std::string(text), mask.substr(0, 7));
        ASSERT_TRUE(umc_obj->fs.inuse);
        ASSERT_NE(umc_obj->fs.read, nullptr);
        orv::zeduve_ras_set_error_query_ready(a, false);
        EXPECT_EQ(umc_obj->fs.read(umc_obj, text, sizeof(text), 0), 0) << "queries not ready";
        orv::zeduve_ras_set_error_query_ready(a, true);
        EXPECT_EQ(umc_obj->fs.read(umc_obj, text, sizeof(text), 5), 0) << "only from the start";
        const long n = umc_obj->fs.read(umc_obj, text, sizeof(text), 0);
        const std::string counts =
            "ue: " + std::to_string(umc_obj->ue_count) + "\nce: " + std::to_string(umc_obj->ce_count) + "\n";
        EXPECT_EQ(n, long(counts.size()));
        EXPECT_EQ(std::string(text), counts);
        EXPECT_EQ(umc_obj->ue_count, 1u) << "the read found nothing new";
        // The totals' refresh (queued by a context query) takes the blocks' counts.
        con->ras_ue_count = 77;
        con->ras_ce_count = 78;
        orv::schedule_delayed_work(&con->ras_counte_delay_work, 0);
        orv::flush_delayed_work(&con->ras_counte_delay_work);
        EXPECT_EQ(con->ras_ue_count, 1u);
        EXPECT_EQ(con->ras_ce_count, 0u);
      }
      ASSERT_EQ(a->ras->eh_data->count, 1);
      page = a->ras->eh_data->bps[0].retired_page;
      EXPECT_NE(orv::zeduve_vram_mgr_query_page_status(&a->mman.vram_mgr, page), -2);
      EXPECT_EQ(a->ras->eeprom_control.ras_num_recs, 1u);
      // The same page again: neither reserved again nor appended.
      orv::ras_bad_page_record again = a->ras->eh_data->bps[0];
      EXPECT_EQ(orv::zeduve_ras_add_bad_pages(a, &again, 1), 0);
      EXPECT_EQ(a->ras->eh_data->count, 1);
      EXPECT_EQ(orv::zeduve_ras_save_bad_pages(a), 0);
      EXPECT_EQ(a->ras->eeprom_control.ras_num_recs, 1u);
      rc::ras_down(a);
      EXPECT_EQ(a->ras, nullptr);
      EXPECT_EQ(a->umc.ras_if, nullptr);
    }
    // A new model on the same file: the table is found and the page kept.
    {
      sim::BoardEeprom e(path);
      rc::attach_eeprom(a, &e);
      const size_t from = b.machine->board_lines().size();
      rc::ras_up(a);
      EXPECT_TRUE(pt::lines_since(b, from, "Creating a new EEPROM table").empty());
      ASSERT_NE(a->ras->eh_data, nullptr);
      ASSERT_EQ(a->ras->eh_data->count, 1);
      EXPECT_EQ(a->ras->eh_data->bps[0].retired_page, page);
      char text[64] = {};
      EXPECT_EQ(orv::zeduve_ras_badpages_read(a, text, sizeof(text), 0), 28);
      // Reserved, or pending where the page lies past this board's VRAM;
      // never "F" (not reserved at all).
      EXPECT_EQ(std::string(text).substr(10, 16), " : 0x00001000 : ") << text;
      EXPECT_NE(text[26], 'F') << text;
      rc::ras_down(a);
    }
  });
  ::unlink(path.c_str());
}

TEST(RasCore, athub_error_event_queues_recovery_once_and_stops_feature_commands) {
  zt::Board b(rc::zeda20());
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    orv::zeduve_release_ras_context(a);
    sim::BoardEeprom e;
    rc::attach_eeprom(a, &e);
    rc::ras_up(a);
    const orv::u32 requests = a->ras_recovery_requests;
    const size_t from = b.machine->board_lines().size();
    orv::zeduve_ras_intr_cleared();
    // Hold the recovery flag as a running recovery would.
    orv::zeduve_ras_global_ras_isr(a);
    orv::zeduve_ras_global_ras_isr(a);
    EXPECT_EQ(pt::lines_since(b, from, "zeduve: uncorrectable hardware error(ERREVENT_ATHUB_INTERRUPT) detected!").size(), 1u);
    EXPECT_EQ(a->ras_recovery_requests, requests + 1);
    EXPECT_TRUE(orv::zeduve_ras_intr_triggered());
    orv::flush_work(&a->ras->recovery_work);
    // With the flag set no feature command goes out; the state still changes.
    orv::zeduve_ras_block_if head = {.block = orv::ZEDUVE_RAS_BLOCK__MMHUB, .type = 4, .sub_block_index = 0, .name = {}};
    EXPECT_EQ(orv::zeduve_ras_feature_enable(a, &head, true), 0);
    EXPECT_TRUE(a->ras->features & (1u << orv::ZEDUVE_RAS_BLOCK__MMHUB));
    EXPECT_EQ(orv::zeduve_ras_feature_enable(a, &head, false), 0);
    orv::zeduve_ras_intr_cleared();
    rc::ras_down(a);
  });
}

TEST(RasCore, interrupt_ring_counts_what_it_overwrites) {
  zt::Board b(rc::zeda20());
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    orv::zeduve_release_ras_context(a);
    sim::BoardEeprom e;
    rc::attach_eeprom(a, &e);
    rc::ras_up(a);
    orv::ras_block_object* obj = &a->ras->objs[orv::ZEDUVE_RAS_BLOCK__UMC];
    ASSERT_TRUE(obj->ih.inuse);
    const orv::u32 entries = obj->ih.ring_size / obj->ih.aligned_element_size;
    EXPECT_EQ(entries, 64u);
    const size_t from = b.machine->board_lines().size();
    // 70 entries before the drain work runs: interrupts masked keep it away.
    orv::u32 flags;
    local_irq_save(flags);
    orv::zeduve_iv_entry entry = {};
    for (int i = 0; i < 70; ++i) EXPECT_EQ(orv::zeduve_ras_interrupt_dispatch(a, orv::ZEDUVE_RAS_BLOCK__UMC, &entry), 0);
    EXPECT_EQ(obj->ih.pending, 64u);
    EXPECT_EQ(obj->ih.overwritten, 6u);
    EXPECT_LT(obj->ih.wptr, obj->ih.ring_size);
    local_irq_restore(flags);
    orv::flush_work(&obj->ih.ih_work);
    EXPECT_EQ(obj->ih.pending, 0u);
    EXPECT_EQ(pt::lines_since(b, from, "zeduve: RAS umc interrupt ring overflowed, 6 entries lost").size(), 1u);
    rc::ras_down(a);
  });
}

// The blocks' printable names: the table's, "mpio" past it, and "unknown"
// beyond.
TEST(RasCore, block_names_cover_the_table_mpio_and_unknown_blocks) {
  EXPECT_STREQ(orv::zeduve_ras_block_str(orv::ZEDUVE_RAS_BLOCK__UMC), "umc");
  EXPECT_STREQ(orv::zeduve_ras_block_str(orv::ZEDUVE_RAS_BLOCK__MPIO - 1), "fuse");
  EXPECT_STREQ(orv::zeduve_ras_block_str(orv::ZEDUVE_RAS_BLOCK__MPIO), "mpio");
  EXPECT_STREQ(orv::zeduve_ras_block_str(orv::ZEDUVE_RAS_BLOCK__LAST), "unknown");
}

// Reading the bad-page list of a RAS context that keeps none (its
// recovery not set up) reads nothing.
TEST(RasCore, the_bad_page_list_of_a_context_without_one_reads_empty) {
  zt::Board b(rc::zeda20());
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    orv::zeduve_release_ras_context(a);
    orv::zeduve_ras_enable_override = 1;
    a->mode_info.firmware_flags |= 0x200;
    orv::zeduve_irq_remove(a, &a->nbio.ras_controller_irq);
    orv::zeduve_irq_remove(a, &a->nbio.ras_err_event_athub_irq);
    ASSERT_EQ(orv::zeduve_ras_init(a), 0);
    ASSERT_NE(a->ras, nullptr);
    ASSERT_EQ(a->ras->eh_data, nullptr);
    char text[64] = {};
    EXPECT_EQ(orv::zeduve_ras_badpages_read(a, text, sizeof(text), 0), 0);
    orv::zeduve_ras_pre_fini(a);
    orv::zeduve_ras_fini(a);
    orv::zeduve_ras_enable_override = -1;
  });
}

// Feature control on a record whose video BIOS set RAS up: the disable and
// boot-time paths leave each feature bit as the object behind it says.
// Commands are skipped while the interrupt flag is raised and fail with -22
// otherwise (no RAS application on this record).
TEST(RasCore, feature_bits_follow_their_objects_through_disable_and_boot_time_setup) {
  using namespace orv;
  zt::Board b;
  b.run([&] {
    sim::BoardEeprom e;
    zeduve_device* a = rt::ras_device(&e);
    zeduve_ras* con = a->ras;
    con->flags |= ZEDUVE_RAS_FLAG_INIT_BY_VBIOS;
    const u32 umc = 1u << ZEDUVE_RAS_BLOCK__UMC, sdma = 1u << ZEDUVE_RAS_BLOCK__SDMA, gfx = 1u << ZEDUVE_RAS_BLOCK__GFX;
    zeduve_ras_block_if umc_head = {.block = ZEDUVE_RAS_BLOCK__UMC};
    zeduve_ras_block_if sdma_head = {.block = ZEDUVE_RAS_BLOCK__SDMA};
    zeduve_ras_block_if gfx_head = {.block = ZEDUVE_RAS_BLOCK__GFX};
    const size_t from = b.machine->board_lines().size();
    zeduve_ras_raise_intr_for_test(true);

    // A feature bit without an object: disabling drops nothing and keeps the bit.
    ASSERT_EQ(con->features, umc);
    EXPECT_EQ(zeduve_ras_feature_enable(a, &umc_head, false), 0);
    EXPECT_EQ(con->features, umc);
    EXPECT_EQ(zeduve_ras_find_obj(a, &umc_head), nullptr);
    EXPECT_EQ(con->objs[ZEDUVE_RAS_BLOCK__UMC].use, 0);

    // Disabling another block on boot sets its object up and drops it again;
    // the graphics bit is not touched.
    con->features |= gfx;
    EXPECT_EQ(zeduve_ras_feature_enable_on_boot(a, &sdma_head, false), 0);
    EXPECT_EQ(con->features, umc | gfx);
    EXPECT_EQ(a->ras_features, con->features);
    EXPECT_EQ(zeduve_ras_find_obj(a, &sdma_head), nullptr);

    // Enabling on boot with a failing command still sets the object up.
    zeduve_ras_raise_intr_for_test(false);
    EXPECT_EQ(zeduve_ras_feature_enable_on_boot(a, &sdma_head, true), 0);
    EXPECT_EQ(con->features, umc | gfx | sdma);
    EXPECT_NE(zeduve_ras_find_obj(a, &sdma_head), nullptr);

    // Graphics disabled on boot with a failing command: the object stays set
    // up, the bit set for the command is cleared again.
    con->features &= ~gfx;
    EXPECT_EQ(zeduve_ras_feature_enable_on_boot(a, &gfx_head, false), -22);
    EXPECT_EQ(con->features, umc | sdma);
    EXPECT_EQ(a->ras_features, con->features);
    ras_block_object* g = zeduve_ras_find_obj(a, &gfx_head);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->use, 1);
    // Graphics outside the ability mask: no object change, but the bit is set for
    // the disable command (sent, and refused here) and cleared afterwards
    // while the enabled mask is non-zero; with an empty enabled mask it stays.
    con->features &= ~gfx;
    a->ras_hw_enabled &= ~gfx;
    const size_t cmd_from = b.machine->board_lines().size();
    EXPECT_EQ(zeduve_ras_feature_enable_on_boot(a, &gfx_head, false), -22);
    EXPECT_EQ(pt::lines_since(b, cmd_from, "ras disable").size(), 1u) << "the command was sent";
    EXPECT_EQ(con->features, umc | sdma);
    EXPECT_EQ(g->use, 1) << "the object is left as it was";
    const u32 enabled = a->ras_enabled;
    a->ras_enabled = 0;
    EXPECT_EQ(zeduve_ras_feature_enable_on_boot(a, &gfx_head, false), -22);
    EXPECT_EQ(con->features, umc | sdma | gfx);
    a->ras_enabled = enabled;
    EXPECT_TRUE(pt::lines_since(b, from, "Unbalance").empty());
    EXPECT_EQ(pt::lines_since(b, from, "RAS INFO"), std::vector<std::string>{"zeduve 0000:01:00.0: zeduve: RAS INFO: sdma setup object"});
    rt::drop_device(a);
  });
}
