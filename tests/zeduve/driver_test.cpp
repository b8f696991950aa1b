// The GPU driver object: refused ids, the id quirk, the DRM descriptor and
// its request table, the file operations, remove and flush.
#include <set>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "include/drm/drm_file.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/test_blocks.h"

using namespace zt;

TEST(Driver, refused_ids_are_702_other_ids_in_their_range) {
  std::set<uint16_t> table;
  for (const orv::pci_device_id* r = orv::zeduve_pci_ids; r->vendor; ++r) table.insert(uint16_t(r->device));
  ASSERT_EQ(table.size(), orv::ZEDUVE_PCI_ID_ROWS);
  std::multiset<uint16_t> refused(std::begin(orv::zeduve_refused_pci_ids), std::end(orv::zeduve_refused_pci_ids));
  EXPECT_EQ(refused.size(), 702u);
  EXPECT_EQ(*refused.begin(), 0x3150);
  EXPECT_EQ(*refused.rbegin(), 0x99A4);
  EXPECT_EQ(refused.count(0x793F), 2u);
  EXPECT_EQ(std::set<uint16_t>(refused.begin(), refused.end()).size(), 701u);   // only 0x793F twice
  for (uint16_t id : refused) EXPECT_EQ(table.count(id), 0u) << std::hex << id;
}

// A refused id that reached the probe (the id table never lets one through)
// is refused with -19 before anything is allocated or enabled.
TEST(Driver, probe_refuses_a_refused_id_with_nothing_done) {
  BoardConfig bc;
  bc.device = 0x3150;
  Board b(bc);
  b.run([&] {
    orv::pci_dev* p = Board::pdev();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->driver, nullptr);   // not in the id table: never probed
    EXPECT_EQ(orv::zeduve_pci_probe(p, &orv::zeduve_pci_ids[0]), -19);
    EXPECT_EQ(orv::pci_get_drvdata(p), nullptr);
    EXPECT_EQ(p->enable_cnt, 0u);
  });
  EXPECT_TRUE(b.lines_with("initializing kernel modesetting").empty());
  EXPECT_TRUE(rec.calls.empty());
}

// Device 0x67FF (DEDUZUV11) with revisions ANDed with 0xEB giving 0xE3 is
// driven as DEDUZUV10.
class Quirk : public ::testing::TestWithParam<std::pair<uint8_t, const char*>> {};
TEST_P(Quirk, device_67ff_revision_picks_the_chip) {
  BoardConfig bc;
  bc.device = 0x67FF;
  bc.revision = GetParam().first;
  Board b(bc);
  b.run();
  char want[96];
  snprintf(want, sizeof(want), "[drm] initializing kernel modesetting (%s 0x1002:0x67FF 0x1002:0x0000 0x%02X).",
           GetParam().second, GetParam().first);
  EXPECT_EQ(b.lines_with(want).size(), 1u) << b.machine->board();
  ASSERT_NE(Board::adev(), nullptr) << b.machine->board();
  EXPECT_EQ(Board::adev()->flags & orv::ZEDUVE_ASIC_MASK,
            std::string(GetParam().second) == "DEDUZUV10" ? orv::CHIP_DEDUZUV10 : orv::CHIP_DEDUZUV11);
}
INSTANTIATE_TEST_SUITE_P(revisions, Quirk,
                         ::testing::Values(std::make_pair(uint8_t(0xE3), "DEDUZUV10"),
                                           std::make_pair(uint8_t(0xE7), "DEDUZUV10"),
                                           std::make_pair(uint8_t(0xF3), "DEDUZUV10"),
                                           std::make_pair(uint8_t(0xF7), "DEDUZUV10"),
                                           std::make_pair(uint8_t(0xC0), "DEDUZUV11")));

TEST(Driver, request_table_rows_as_given) {
  struct Row {
    int slot;
    const char* name;
    uint32_t cmd, flags;
  } rows[] = {
      {0, "ZEDUVE_GEM_CREATE", 0xc0206440, 0x21},  {1, "ZEDUVE_GEM_MMAP", 0xc0086441, 0x21},
      {2, "ZEDUVE_CTX", 0xc0106442, 0x21},         {3, "ZEDUVE_BO_LIST", 0xc0186443, 0x21},
      {4, "ZEDUVE_CS", 0xc0186444, 0x21},          {5, "ZEDUVE_INFO", 0x40206445, 0x21},
      {6, "ZEDUVE_GEM_METADATA", 0xc1206446, 0x21}, {7, "ZEDUVE_GEM_WAIT_IDLE", 0xc0106447, 0x21},
      {8, "ZEDUVE_GEM_VA", 0x40286448, 0x21},      {9, "ZEDUVE_WAIT_CS", 0xc0206449, 0x21},
      {16, "ZEDUVE_GEM_OP", 0xc0106450, 0x21},     {17, "ZEDUVE_GEM_USERPTR", 0xc0186451, 0x21},
      {18, "ZEDUVE_WAIT_FENCES", 0xc0186452, 0x21}, {19, "ZEDUVE_VM", 0xc0086453, 0x21},
      {20, "ZEDUVE_FENCE_TO_HANDLE", 0xc0206454, 0x21}, {21, "ZEDUVE_SCHED", 0x40106455, 0x2},
  };
  for (const Row& r : rows) {
    const orv::drm_ioctl_desc& d = orv::zeduve_ioctls[r.slot];
    EXPECT_STREQ(d.name, r.name);
    EXPECT_EQ(d.cmd, r.cmd) << r.name;
    EXPECT_EQ(d.flags, r.flags) << r.name;
    EXPECT_NE(d.func, nullptr) << r.name;
  }
  for (int slot = 10; slot <= 15; ++slot) {
    const orv::drm_ioctl_desc& d = orv::zeduve_ioctls[slot];
    EXPECT_TRUE(d.cmd == 0 && d.flags == 0 && d.func == nullptr && d.name == nullptr) << slot;
  }
  const orv::drm_driver& k = orv::zeduve_kms_driver;
  EXPECT_EQ(k.driver_features, 0x7bu);
  EXPECT_EQ(k.num_ioctls, 22);
  EXPECT_STREQ(k.name, "zeduve");
  EXPECT_STREQ(k.desc, "DOV GPU");
  EXPECT_STREQ(k.date, "20150101");
  EXPECT_EQ(k.major * 10000 + k.minor * 100 + k.patchlevel, 34200);
  EXPECT_EQ(k.fops, &orv::zeduve_kms_fops);
  EXPECT_EQ(orv::zeduve_kms_fops.unlocked_ioctl, orv::zeduve_file_ioctl);
  EXPECT_EQ(orv::zeduve_kms_fops.flush, orv::zeduve_file_flush);
  EXPECT_EQ(orv::zeduve_pci_driver.driver.pm, &orv::zeduve_pm_ops);
  EXPECT_STREQ(orv::zeduve_pci_driver.name, "zeduve");
}

// Through the request entry: an empty slot is refused with -22, the file
// belongs to the driver, flush answers 0; the DRM device keeps the atomic
// feature on a chip with the display core.
TEST(Driver, file_requests_flush_and_file_record) {
  Board b;
  b.run();
  ASSERT_NE(Board::adev(), nullptr);
  orv::drm_device* ddev = orv::adev_to_drm(Board::adev());
  EXPECT_TRUE(orv::drm_core_check_feature(ddev, orv::DRIVER_ATOMIC));
  const int minor = ddev->primary->index;
  b.machine->run_program([&] {
    orv::drm_file* f = orv::drm_open_minor(unsigned(minor));
    ASSERT_FALSE(IS_ERR_OR_NULL(f));
    auto* arg = static_cast<uint8_t*>(b.machine->user_alloc(64));
    const orv::user_ptr<void> uarg(reinterpret_cast<uintptr_t>(arg));
    for (uint32_t slot = 10; slot <= 15; ++slot)
      EXPECT_EQ(orv::zeduve_file_ioctl(f, orv::drm_ioc(orv::DRM_IOC_IN | orv::DRM_IOC_OUT, 0x40 + slot, 16), uarg), -22);
    EXPECT_EQ(orv::zeduve_file_ioctl(f, orv::zeduve_ioctls[2].cmd, uarg), -22);   // context operation 0
    orv::zeduve_fpriv* fp = nullptr;
    EXPECT_EQ(orv::zeduve_file_priv_get(f, &fp), 0);
    EXPECT_EQ(orv::zeduve_file_priv_get(nullptr, &fp), -22);
    EXPECT_EQ(orv::zeduve_file_flush(f), 0);
    EXPECT_EQ(orv::drm_release_file(f), 0);
  });
}

// Remove unplugs the DRM device, takes the hardware down and disables the
// PCI device; a device record still referenced then touches no hardware.
TEST(Driver, remove_takes_the_device_down) {
  Board b;
  b.run([&] {
    orv::zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    orv::pci_dev* p = Board::pdev();
    orv::drm_dev_get(orv::adev_to_drm(adev));   // keep the record for the checks below
    orv::zeduve_pci_remove(p);
    EXPECT_EQ(orv::pci_get_drvdata(p), nullptr);
    EXPECT_EQ(p->enable_cnt, 0u);
    EXPECT_EQ(adev->rmmio, nullptr);
    EXPECT_TRUE(orv::drm_dev_is_unplugged(orv::adev_to_drm(adev)));
    const uint64_t before = b.gpu->register_accesses();
    uint32_t buf[2] = {0x11, 0x22};
    orv::zeduve_device_vram_access(adev, 0x1000, buf, 8, false);
    EXPECT_EQ(buf[0], 0x11u);   // nothing read
    EXPECT_EQ(b.gpu->register_accesses(), before);
    orv::drm_dev_put(orv::adev_to_drm(adev));
  });
  // Hardware teardown ran every block's hardware hook once, SMC first.
  std::vector<std::string> hw_fini;
  for (const Call& c : rec.calls)
    if (c.hook == orv::ZEDUVE_HOOK_HW_FINI) hw_fini.push_back(c.name);
  EXPECT_EQ(hw_fini, (std::vector<std::string>{"powerkit", "dm", "sdma_v4_0", "gfx_v9_0", "psp", "zeda10_ih",
                                               "gmc_v9_0", "soc15_common"}));
  EXPECT_EQ(b.lines_with("zeduve: zeduve: finishing device.").size(), 1u);
}

// Shut-down suspends every block with the power firmware told it is being
// unloaded (MP1 state 2 while the blocks suspend, 0 after); with a RAS
// interrupt raised, or without a driver record, it does nothing.
namespace shutdown_test {
std::vector<uint32_t> mp1_at_suspend;
int note_mp1(orv::zeduve_device* a, int index, const char* name, orv::zeduve_stub_hook hook, uint32_t state) {
  if (hook == orv::ZEDUVE_HOOK_SUSPEND) mp1_at_suspend.push_back(a->mp1_state);
  return record_hook(a, index, name, hook, state);
}
}  // namespace shutdown_test

TEST(Driver, pci_shutdown_suspends_every_block_for_unload_unless_a_ras_interrupt_came) {
  Board b;
  b.run([&] {
    orv::zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    orv::pci_dev* p = Board::pdev();
    orv::zeduve_ras_raise_intr_for_test(true);
    rec.calls.clear();
    orv::zeduve_pci_shutdown(p);
    EXPECT_TRUE(rec.calls.empty());
    orv::zeduve_ras_raise_intr_for_test(false);
    orv::zeduve_stub_block_hook = shutdown_test::note_mp1;
    orv::zeduve_pci_shutdown(p);
    orv::zeduve_stub_block_hook = record_hook;
    std::vector<std::string> suspended;
    for (const Call& c : rec.calls)
      if (c.hook == orv::ZEDUVE_HOOK_SUSPEND) suspended.push_back(c.name);
    // The display goes first, then the rest from the last block back.
    EXPECT_EQ(suspended, (std::vector<std::string>{"dm", "powerkit", "sdma_v4_0", "gfx_v9_0", "psp", "zeda10_ih",
                                                   "gmc_v9_0", "soc15_common"}));
    EXPECT_EQ(shutdown_test::mp1_at_suspend, std::vector<uint32_t>(suspended.size(), 2u));
    EXPECT_EQ(adev->mp1_state, 0u);
    // A PCI device the driver holds nothing for.
    void* held = orv::pci_get_drvdata(p);
    orv::pci_set_drvdata(p, nullptr);
    rec.calls.clear();
    orv::zeduve_pci_shutdown(p);
    EXPECT_TRUE(rec.calls.empty());
    orv::pci_set_drvdata(p, held);
  });
}

// Runtime power management is never chosen here: each entry point refuses
// without touching a block. Chosen, the idle check allows the power-off
// when no CRTC is lit.
TEST(Driver, runtime_power_entry_points_refuse_when_not_chosen) {
  Board b;
  b.run([&] {
    orv::zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    orv::device* dev = &Board::pdev()->dev;
    ASSERT_FALSE(adev->runpm);
    rec.calls.clear();
    EXPECT_EQ(orv::zeduve_pm_runtime_suspend(dev), -EBUSY);
    EXPECT_EQ(orv::zeduve_pm_runtime_resume(dev), -EINVAL);
    EXPECT_EQ(orv::zeduve_pm_runtime_idle(dev), -EBUSY);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_FALSE(adev->in_runpm);
    // Chosen, the idle check allows the power-off: this board lights no
    // CRTC (its display block is a test block).
    adev->runpm = true;
    EXPECT_EQ(orv::zeduve_pm_runtime_idle(dev), 1);
    adev->runpm = false;
  });
}
