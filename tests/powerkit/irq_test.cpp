// Thermal interrupts: the registered sources and what each event reports.
#include "drivers/gpu/drm/dov/pm/powerkit/smu_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/device.h"
#include "include/kernel/slab.h"
#include "tests/powerkit/pk_fixture.h"

namespace {

using pkt::Bare;
namespace pk = orv::pk;

// For client 0 the source number selects the event. For client 15, source 0 means too hot and the
// other sources tried mean too cold, while client 22 reports a critical fault for both sources
// tried. Source 230 from client 3 is ignored, so the number means nothing without its client.
TEST(ThermalIrq, events_by_client_and_source) {
  struct Row {
    uint32_t client, src;
    const char* first;   // null: nothing reported
    bool poweroff;
  } const rows[] = {
      {0, 230, "GPU over temperature range(SW CTF) detected!", true},
      {0, 231, "GPU under temperature range detected!", false},
      {0, 83, "GPU HW Critical Temperature Fault(aka CTF) detected!", true},
      {0, 84, nullptr, false},
      {15, 0, "GPU over temperature range(SW CTF) detected!", true},
      {15, 1, "GPU under temperature range detected!", false},
      {15, 7, "GPU under temperature range detected!", false},
      {22, 0, "GPU HW Critical Temperature Fault(aka CTF) detected!", true},
      {22, 83, "GPU HW Critical Temperature Fault(aka CTF) detected!", true},
      {3, 230, nullptr, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.client << " " << r.src);
    Bare b;
    orv::zeduve_iv_entry iv{};
    iv.client_id = r.client;
    iv.src_id = r.src;
    // The handler returns 0 even for events it ignores. Each row gets a fresh machine, so lines
    // from an earlier shutdown can't be counted here.
    auto lines = pkt::on_machine([&] { EXPECT_EQ(pk::phm_thermal_irq_process(b.adev, nullptr, &iv), 0); });
    int errors = pkt::count_lines(lines, "zeduve: ERROR:");
    // Events that power off log two error lines, and the under-temperature one logs a single line.
    EXPECT_EQ(errors, r.first ? (r.poweroff ? 2 : 1) : 0);
    if (r.first) EXPECT_EQ(pkt::count_lines(lines, r.first), 1);
    EXPECT_EQ(pkt::count_lines(lines, "System is going to shutdown"), r.poweroff ? 1 : 0);
    EXPECT_EQ(pkt::count_lines(lines, "power off now"), r.poweroff ? 1 : 0);
  }
}

TEST(ThermalIrq, smu9_registration) {
  pkt::on_machine([] {
    Bare b;
    ASSERT_EQ(pk::smu9_register_irq_handlers(b.hw), 0);
    // The per-client array is tested first, so a missing registration fails the assertion below
    // instead of dereferencing null.
    orv::zeduve_irq_src* src = b.adev->irq.client[15] ? b.adev->irq.client[15][0] : nullptr;
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(b.adev->irq.client[15][1], src);
    ASSERT_NE(b.adev->irq.client[22], nullptr);
    EXPECT_EQ(b.adev->irq.client[22][83], src);
    EXPECT_EQ(src->num_types, 0u);
    EXPECT_EQ(src->enabled_types, nullptr);
    ASSERT_NE(src->funcs, nullptr);
    EXPECT_EQ(src->funcs->set, nullptr);
    EXPECT_EQ(src->funcs->process, pk::phm_thermal_irq_process);
    // All three registrations share one source object, so it is freed once, after the two client
    // arrays that point to it.
    orv::kfree(b.adev->irq.client[15]);
    orv::kfree(b.adev->irq.client[22]);
    orv::kfree(src);
  });
}

}  // namespace
