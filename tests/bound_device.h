// The GPU device the driver bound on a booted board, for tests that boot a
// whole machine and then look at the device's records on its kernel thread.
#pragma once

#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/pci.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"

namespace orv_test {

// Runs fn(device) on the machine's kernel thread; fails the test when no
// device of the vendor is bound.
inline void on_bound_device(sim::Machine& machine, orvtest::CallRef<void(orv::zeduve_device*)> fn) {
  machine.run_kernel([&] {
    orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    void* d = p ? orv::pci_get_drvdata(p) : nullptr;
    orv::zeduve_device* adev = d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
    ASSERT_NE(adev, nullptr);
    fn(adev);
  });
}

}  // namespace orv_test
