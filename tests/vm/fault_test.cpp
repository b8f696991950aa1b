// An engine access through a client VMID that the VM does not map reaches
// the memory controller's fault handler as the GFX hub's vector, carrying
// the VMID's PASID: the handler names the VM's task from it, and a PASID
// without a VM names none.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/sched.h"
#include "orvgfx/cursor.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "sim/gpu/memory/vm_walker.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace vm_fault_test {
namespace {

using namespace orv;

struct FaultRow {
  const char* what;
  bool write;
  bool vm_pasid;   // the VMID's PASID is the VM's (else one no VM holds)
  // Differs from row to row and is page-aligned, because the test looks for the faulting page's
  // start address in the log and expects it exactly once.
  uint64_t addr;
};

TEST(VmFaults, an_unmapped_access_reaches_the_fault_handler_with_its_vmid_and_pasid) {
  const FaultRow rows[] = {
      {"read of the VM", false, true, 0x0000000123456000ull},
      {"write of the VM, high address bits", true, true, 0x00007ABC00002000ull},
      {"PASID without a VM", false, false, 0x0000000040000000ull},
  };
  zt::Board board;
  auto writer = std::make_unique<sim::IhWriter>(*board.gpu);
  board.gpu->hubs()->set_ih_writer(writer.get());
  irq_prefilter = ih_irq_prefilter;
  board.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->vm_manager.initialized);
    zeduve_vm vm;
    ASSERT_EQ(zeduve_vm_init(a, &vm), 0);
    // PASID 42 now belongs to this VM; 7, used by the last row, is given to no VM here.
    ASSERT_EQ(zeduve_vm_set_pasid(a, &vm, 42), 0);
    // The pid must be non-zero, or the rows that find the VM would look the same as the one
    // expecting "pid 0".
    zeduve_vm_set_task_info(&vm);
    ASSERT_NE(vm.task_info.pid, 0);
    const zeduve_vm_manager& m = a->vm_manager;
    sim::VmContexts ctx(*board.gpu, sim::VmGeometry{m.root_level, m.block_size, m.max_pfn, true});
    ctx.set_ih_writer(writer.get());
    constexpr u32 kVmid = 3;
    // Nothing is ever mapped in this VM, so every access through VMID 3 faults while walking from
    // its root directory.
    ctx.load(kVmid, zeduve_gmc_pd_addr(vm.root.bo));
    for (const FaultRow& r : rows) {
      const u32 pasid = r.vm_pasid ? 42 : 7;
      // The register index counts dwords, hence the factor 4 for the byte offset.
      board.gpu->regs().poke(4 * (sim::VmContexts::kPasidRegBase + kVmid), pasid);
      const std::string task = r.vm_pasid ? std::string(vm.task_info.task_name) + " pid " +
                                                std::to_string(vm.task_info.pid)
                                          : std::string(" pid 0");
      // The process name is expected to be empty, which leaves two spaces before "pid 0"; with
      // PASID 7 the thread name is empty as well.
      const std::string head = "zeduve: [gfxhub0] no-retry page fault (src_id:0 ring:0 vmid:3 pasid:" +
                               std::to_string(pasid) + ", for process  pid 0 thread " + task + ")";
      char where[96];
      std::snprintf(where, sizeof(where), "in page starting at address 0x%016llx from IH client 0x1b (UTCL2)",
                    static_cast<unsigned long long>(r.addr));
      // Counted before the access because the first two rows share PASID 42 and so log the same
      // head; only the increase tells them apart.
      const size_t faults = board.lines_with("page fault").size(), heads = board.lines_with(head).size();
      // A non-zero start value, so that the zero expected after a failed read must have been
      // written by the read.
      u32 word = 0x11111111;
      if (r.write) EXPECT_FALSE(ctx.write(kVmid, r.addr, &word, 4)) << r.what;
      else EXPECT_FALSE(ctx.read(kVmid, r.addr, &word, 4)) << r.what;
      if (!r.write) EXPECT_EQ(word, 0u) << r.what;
      schedule_timeout_uninterruptible(3);   // the interrupt handler runs
      ASSERT_EQ(board.lines_with("page fault").size(), faults + 1) << r.what << "\n" << board.machine->board();
      EXPECT_EQ(board.lines_with(head).size(), heads + 1) << r.what << "\n" << board.machine->board();
      EXPECT_EQ(board.lines_with(where).size(), 1u) << r.what;
    }
    EXPECT_EQ(ctx.vectors(), 3u);
    // Only the second row writes, so the write flag shows up once, while the mapping error shows
    // up for all three.
    EXPECT_EQ(board.lines_with("zeduve: \t RW: 0x1").size(), 1u);
    EXPECT_EQ(board.lines_with("zeduve: \t MAPPING_ERROR: 0x1").size(), 3u);
    ASSERT_EQ(zeduve_vm_set_pasid(a, &vm, 0), 0);
    zeduve_vm_fini(a, &vm);
  });
  // The prefilter is a global and would outlive this test. A failed ASSERT inside the lambda
  // returns only from the lambda, so this reset still runs.
  irq_prefilter = nullptr;
}

}  // namespace
}  // namespace vm_fault_test
