// The VM's services: the "ZEDUVE_VM" request (a program's file and the
// privileged one), task information, validation of evicted tables, the LRU
// passes and the eviction question; the context save area; buffer sharing.
#include <cstring>
#include <functional>

#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_dma_buf.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "include/drm/drm_file.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "orvgfx/drm_thread.h"
#include "orvgfx/drm_thread_client.h"
#include "runtime/os/cpu.h"
#include "tests/vm/vm_fixture.h"

namespace vmt {
namespace {

// Drives the VM code through its requests and direct calls, then checks return codes, status
// lists, fences and the page-table entries read back. Most tests run inside board.run between
// start_vm and finish_vm, and many use the fixture's vm between open_vm and close_vm. open_vm
// leaves the root reserved, so a test gives that reservation up before a call that takes it itself
// and takes it again afterwards. Teardown removes mappings, runs an update that clears their
// entries, and then drops the buffers. Tests that patch the device, such as its rings or max_pfn,
// put the old values back before they end. Fences built on tick timers make work last a known
// number of ticks.
constexpr u32 kVmRequest = 0x13;

class Services : public VmUpdate {
 protected:
  // A DRM file of the driver over a VM of its own.
  struct File {
    // The file's driver_priv points into this member, so a File must stay where it was
    // constructed; a copy would still refer to the first one's VM.
    zeduve_fpriv fp{};
    drm_file file{};
    // The flag ends up in kernel_client, the one thing that differs between a privileged file and
    // a program's file here.
    File(bool privileged) {
      EXPECT_EQ(zeduve_vm_init(adev(), &fp.vm), 0);
      file.driver_priv = &fp;
      file.kernel_client = privileged;
    }
    ~File() { zeduve_vm_fini(adev(), &fp.vm); }
    int vm_request(u32 op, u32 flags) {
      zeduve_vm_args a = {};
      a.in.op = op;
      a.in.flags = flags;
      return zeduve_vm_ioctl(adev_to_drm(adev()), &a, &file);
    }
  };
  // The counter belongs to the hub, not to a VM, so it shows a reservation whichever File made it.
  static s32 reserved() { return adev()->vm_manager.id_mgr[ZEDUVE_GFXHUB_0].reserved_vmid_num; }
};

// The rows form one sequence: the reservation left by one row is the starting state of the next,
// so rows cannot be reordered or dropped alone.
TEST_F(Services, the_vm_request_reserves_one_vmid_for_a_privileged_file_only) {
  board.run([&] {
    start_vm(false);
    {
      // The inner scope ends the three VMs, through their destructors, before finish_vm takes the
      // rest down.
      File a(true), b(true), program(false);
      struct Row {
        const char* what;
        File* f;
        u32 op, flags;
        int want;
        s32 reserved_after;
        const char* line;
      };
      // Reserving twice from the same VM succeeds and the count stays 1, while a second VM gets
      // -EINVAL until the holder releases. The program's release returns 0 as well, but the count
      // stays 1 because b, not the program, holds the VMID.
      const Row rows[] = {
          {"flags set", &a, 1, 1, -EINVAL, 0, nullptr},
          {"unknown operation", &a, 3, 0, -EINVAL, 0, nullptr},
          {"a program's file", &program, 1, 0, -EACCES, 0, nullptr},
          {"reserve", &a, 1, 0, 0, 1, nullptr},
          {"reserve again", &a, 1, 0, 0, 1, nullptr},
          {"another VM while one holds it", &b, 1, 0, -EINVAL, 1, "Over limitation of reserved vmid"},
          {"release", &a, 2, 0, 0, 0, nullptr},
          {"the other VM now", &b, 1, 0, 0, 1, nullptr},
          {"a program releases nothing it holds", &program, 2, 0, 0, 1, nullptr},
          {"release by its holder", &b, 2, 0, 0, 0, nullptr},
      };
      for (const Row& r : rows) {
        EXPECT_EQ(r.f->vm_request(r.op, r.flags), r.want) << r.what;
        EXPECT_EQ(reserved(), r.reserved_after) << r.what;
        // Exactly one such line is expected, so a refusal that logged twice would fail here too.
        if (r.line) EXPECT_EQ(count_lines(r.line), 1u) << r.what;
      }
      // The count alone would not show a stale pointer: after its release, a's VM must no longer
      // name a VMID either.
      EXPECT_EQ(a.fp.vm.reserved_vmid[0], nullptr);
    }
    finish_vm();
  });
}

TEST_F(Services, a_programs_vm_request_travels_through_the_service_and_is_refused) {
  board.run([&] {
    start_vm(false);
    board.machine->run_program([&] {
      auto* u = static_cast<zeduve_vm_args*>(board.machine->user_alloc(sizeof(zeduve_vm_args)));
      u->in.op = 1;
      u->in.flags = 0;
      os::service_request r = {};
      // Driver requests are numbered from DRM_THREAD_DRIVER_FIRST, so the VM request is that base
      // plus 0x13.
      r.code = DRM_THREAD_DRIVER_FIRST + kVmRequest;
      // The request carries the argument's address in 32 bits, so the block must lie where a cast
      // to u32 loses nothing; hence user_alloc and not a local variable.
      r.input = static_cast<u32>(reinterpret_cast<uintptr_t>(u));
      r.input_size = sizeof(zeduve_vm_args);
      EXPECT_EQ(drm_thread_dispatch(adev_to_drm(adev()), &r), -EACCES);
      // The file is still unprivileged, yet the answer changes from -EACCES to -EINVAL: the flags
      // are checked before the privilege.
      u->in.flags = 4;
      EXPECT_EQ(drm_thread_dispatch(adev_to_drm(adev()), &r), -EINVAL);
      EXPECT_EQ(reserved(), 0);
      // Sent from inside the same program as the requests above, so the release concerns that
      // program's use of the service; its result does not matter to the test.
      os::service_request rel = {};
      rel.code = DRM_THREAD_RELEASE;
      (void)drm_thread_dispatch(adev_to_drm(adev()), &rel);
    });
    finish_vm();
  });
}

TEST_F(Services, task_information_is_recorded_once_and_found_by_pasid) {
  board.run([&] {
    start_vm(false);
    open_vm();
    ASSERT_EQ(zeduve_vm_set_pasid(adev(), &vm, 77), 0);
    zeduve_vm_set_task_info(&vm);
    const int pid = vm.task_info.pid;
    EXPECT_NE(pid, 0);
    EXPECT_NE(vm.task_info.task_name[0], 0);
    // A marker that a second recording would overwrite with the real task name; finding it
    // unchanged proves that the second call kept the first record.
    std::strcpy(vm.task_info.task_name, "first");
    zeduve_vm_set_task_info(&vm);   // recorded already
    EXPECT_STREQ(vm.task_info.task_name, "first");
    zeduve_task_info out;
    // Filled with a pattern so that an output left untouched can be told from one that was zeroed:
    // for the unknown PASID 78 the pid must still read 0xAAAAAAAA.
    std::memset(&out, 0xAA, sizeof(out));
    zeduve_vm_get_task_info(adev(), 78, &out);
    EXPECT_EQ(out.pid, static_cast<int>(0xAAAAAAAA));
    zeduve_vm_get_task_info(adev(), 77, &out);
    EXPECT_EQ(out.pid, pid);
    EXPECT_STREQ(out.task_name, "first");
    // PASID 0 takes the number away from the VM again, so that 77 no longer leads to it once
    // close_vm has run.
    ASSERT_EQ(zeduve_vm_set_pasid(adev(), &vm, 0), 0);
    close_vm();
    finish_vm();
  });
}

int validate_cb(void*, zeduve_bo* bo) { return zeduve_bo_validate(bo); }
// Counts down the successes left in *p, testing before it decrements. Starting at 1, the first
// call sees 1 and returns 0, the second sees 0 and returns -ENOMEM.
int failing_cb(void* p, zeduve_bo*) { return (*static_cast<int*>(p))-- > 0 ? 0 : -ENOMEM; }

// Takes the tables through a full round: refused eviction, eviction, a validation that stops half
// way, one that finishes, and the directory rewrite that makes the mapping translate again.
TEST_F(Services, evicted_tables_come_back_relocated_after_one_validation) {
  board.run([&] {
    start_vm(false);
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    zeduve_bo* bo = make_bo(4096, ZEDUVE_GEM_DOMAIN_VRAM);
    zeduve_bo_va* va = map(bo, 0x40000, 1);
    // One page at 0x40000 needs one table at each level below the root, three in all; the counts
    // further down rest on this number.
    ASSERT_EQ(tables(), 3u);
    EXPECT_TRUE(zeduve_vm_ready(&vm));
    // The memory manager may take a table only while no update runs.
    zeduve_bo* leaf = nullptr;
    zeduve_vm_pt_cursor c;
    zeduve_vm_pt_first_dfs(adev(), &vm, nullptr, &c);
    // Stops at the first entry that has a buffer and is not the root. The root must be skipped
    // because the walk visits it too.
    while (!leaf && zeduve_vm_pt_continue_dfs(nullptr, c.entry)) {
      if (c.entry != &vm.root) leaf = c.entry->bo;
      zeduve_vm_pt_next_dfs(adev(), &c);
    }
    ASSERT_NE(leaf, nullptr);
    // Holding the lock plays the part of a running update. The question must be refused without
    // waiting for the lock, and the refusal must leave evicting false.
    mutex_lock(&vm.eviction_lock);
    EXPECT_FALSE(zeduve_vm_evictable(leaf));   // answers at once
    mutex_unlock(&vm.eviction_lock);
    EXPECT_FALSE(vm.evicting);
    EXPECT_TRUE(zeduve_vm_evictable(leaf));
    EXPECT_TRUE(vm.evicting);
    EXPECT_FALSE(zeduve_vm_ready(&vm));
    // Even a range of a single page with flags 0, which would only clear an entry, is refused
    // while evicting is set.
    EXPECT_EQ(zeduve_vm_bo_update_mapping(adev(), adev(), &vm, false, false, nullptr, 0x40000, 0x40000, 0, 0, nullptr,
                                          nullptr, nullptr, nullptr),
              -EBUSY);
    // Every table evicted.
    zeduve_vm_pt_first_dfs(adev(), &vm, nullptr, &c);
    while (zeduve_vm_pt_continue_dfs(nullptr, c.entry)) {
      zeduve_vm_bo_base* e = c.entry;
      // The cursor moves on before the entry is marked, so the walk has already left an entry when
      // its state changes.
      zeduve_vm_pt_next_dfs(adev(), &c);
      if (e->bo && e != &vm.root) zeduve_vm_bo_evicted(e);
    }
    ASSERT_EQ(list_count_nodes(&vm.evicted), 3u);
    // A failing validation keeps the rest evicted.
    int ok = 1;
    EXPECT_EQ(zeduve_vm_validate_pt_bos(adev(), &vm, failing_cb, &ok), -ENOMEM);
    EXPECT_EQ(list_count_nodes(&vm.evicted), 2u);
    EXPECT_FALSE(zeduve_vm_ready(&vm));
    EXPECT_EQ(zeduve_vm_validate_pt_bos(adev(), &vm, validate_cb, nullptr), 0);
    EXPECT_TRUE(zeduve_vm_ready(&vm));
    // The table validated in the failed pass was not lost: that one and the two from the second
    // pass make three waiting for their directory entries to be rewritten.
    EXPECT_EQ(list_count_nodes(&vm.relocated), 3u);
    // Validation alone does not repair the walk; this update writes the relocated tables'
    // addresses into their directories, after which the page translates again.
    EXPECT_EQ(update(nullptr), 0);
    EXPECT_EQ(translate(0x40000), table_pa(bo));
    // Tables of no VM go at once.
    zeduve_bo* lone = make_bo(4096, ZEDUVE_GEM_DOMAIN_VRAM, 0, ttm_bo_type_kernel);
    EXPECT_TRUE(zeduve_vm_evictable(lone));
    zeduve_bo_unref(&lone);
    // Removing the bo_va leaves its entries to be cleared by the following update. The buffer's
    // reference is dropped after that, so no valid entry points at memory already given back.
    zeduve_vm_bo_remove(adev(), va);
    ASSERT_EQ(update(nullptr), 0);
    zeduve_bo_unref(&bo);
    close_vm();
    finish_vm();
  });
}

// Compares two passes over the same VM and then checks which departures from the LRU cancel the
// recorded run.
TEST_F(Services, the_lru_pass_records_the_run_and_a_change_forces_a_full_pass) {
  board.run([&] {
    start_vm(false);
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    zeduve_bo* bo = make_bo(4096, ZEDUVE_GEM_DOMAIN_VRAM);
    zeduve_bo_va* va = map(bo, 0x40000, 1);
    EXPECT_FALSE(vm.bulk_moveable);
    zeduve_vm_move_to_lru_tail(adev(), &vm);
    EXPECT_TRUE(vm.bulk_moveable);
    // A copy, not a reference, because the next pass may write the VM's own record and the
    // comparison needs the values from the first pass.
    const ttm_lru_bulk_move run = vm.lru_bulk_move;   // page tables: priority 1
    EXPECT_NE(run.vram[1].first, nullptr);
    // Unchanged: one bulk step, the same run.
    zeduve_vm_move_to_lru_tail(adev(), &vm);
    EXPECT_TRUE(vm.bulk_moveable);
    EXPECT_EQ(vm.lru_bulk_move.vram[1].first, run.vram[1].first);
    EXPECT_EQ(vm.lru_bulk_move.vram[1].last, run.vram[1].last);
    // The root leaving the LRU is not part of the run; a table leaving it ends it.
    zeduve_vm_del_from_lru_notify(&vm.root.bo->tbo);
    EXPECT_TRUE(vm.bulk_moveable);
    // Uses the first buffer of the recorded run, a page table, so the notification has to clear
    // bulk_moveable; the next pass then goes over the buffers one by one.
    zeduve_vm_del_from_lru_notify(run.vram[1].first);
    EXPECT_FALSE(vm.bulk_moveable);
    zeduve_vm_bo_remove(adev(), va);
    ASSERT_EQ(update(nullptr), 0);
    zeduve_bo_unref(&bo);
    close_vm();
    finish_vm();
  });
}

// A fence a tick timer signals `ticks` ticks from now (never for -1).
struct TimerFence {
  // As the first member it shares its address with the whole allocation, so a fence freed by its
  // own address gives back the timer with it.
  dma_fence base;
  timer_list timer;
};
inline spinlock_t timer_fence_lock;
// The signal comes before the put, since dropping the timer's reference may free the structure
// that holds both fence and timer.
inline void timer_fence_fire(timer_list* t) {
  TimerFence* tf = container_of(t, TimerFence, timer);
  dma_fence_signal(&tf->base);
  dma_fence_put(&tf->base);
}
// The caller owns one reference and must put it. With ticks of 0 or more the armed timer owns a
// second one, dropped in timer_fence_fire; with -1 no timer is set and the fence waits for an
// explicit signal.
inline dma_fence* timer_fence(int ticks) {
  auto* tf = static_cast<TimerFence*>(kzalloc(sizeof(TimerFence), GFP_KERNEL));
  dma_fence_init(&tf->base, &gm::gate_ops, &timer_fence_lock, dma_fence_context_alloc(1), 1);
  if (ticks >= 0) {
    // Taken before the timer is armed, so the fence is still there when the timer fires even if
    // the caller has already put its own reference.
    dma_fence_get(&tf->base);
    timer_setup(&tf->timer, timer_fence_fire, 0);
    mod_timer(&tf->timer, jiffies + static_cast<u32>(ticks));
  }
  return &tf->base;
}

// Op 2 waits for the VM's work for at most 2 s (200 ticks) and releases the
// VMID whether the wait ended or timed out.
TEST_F(Services, the_release_waits_up_to_two_seconds_for_the_vm_and_releases_anyway) {
  board.run([&] {
    start_vm(false);
    struct Row {
      const char* what;
      // A value of -2 means that no fence is added at all, which leaves the VM idle.
      int signal_after;       // ticks; -1 never
      unsigned long min_ticks, max_ticks;
    };
    const Row rows[] = {
        {"idle VM", -2, 0, 2},
        {"work ends after 50 ticks", 50, 50, 55},
        {"work never ends", -1, 200, 205},
    };
    for (const Row& r : rows) {
      // A fresh file and VM for each row, so neither a reservation nor a fence carries over to the
      // next one.
      File f(true);
      ASSERT_EQ(f.vm_request(1, 0), 0) << r.what;
      ASSERT_EQ(reserved(), 1) << r.what;
      dma_fence* busy = nullptr;
      zeduve_bo* root = f.fp.vm.root.bo;
      if (r.signal_after != -2) {
        busy = timer_fence(r.signal_after);
        // Adding a fence needs the root's reservation, and a shared slot has to be reserved first,
        // because dma_resv_add_shared_fence itself makes no room.
        ASSERT_EQ(zeduve_bo_reserve(root, true), 0);
        ASSERT_EQ(dma_resv_reserve_shared(root->tbo.base.resv, 1), 0);
        dma_resv_add_shared_fence(root->tbo.base.resv, busy);
        zeduve_bo_unreserve(root);
      }
      // The wait itself: time-out 0 while the work runs, the ticks left once it ended.
      if (r.signal_after == -1) EXPECT_EQ(zeduve_vm_wait_idle(&f.fp.vm, 5), 0) << r.what;
      // An idle VM returns the whole time-out of 5. The row of 50 ticks gets no such trial wait:
      // it would use up 5 ticks before t0 and leave about 45, below that row's minimum.
      if (r.signal_after == -2) EXPECT_EQ(zeduve_vm_wait_idle(&f.fp.vm, 5), 5) << r.what;
      // For the 50-tick row the timer is already running here, so nothing that lasts a tick may be
      // put between timer_fence and this line, or the lower bound of 50 would no longer hold.
      const unsigned long t0 = jiffies;
      EXPECT_EQ(f.vm_request(2, 0), 0) << r.what;
      const unsigned long took = jiffies - t0;
      // The lower bound shows that the release really waited, the upper one that it stopped: the
      // row that never signals must give up after 200 ticks, with 5 ticks of slack.
      EXPECT_GE(took, r.min_ticks) << r.what;
      EXPECT_LE(took, r.max_ticks) << r.what;
      EXPECT_EQ(reserved(), 0) << r.what;
      EXPECT_EQ(f.fp.vm.reserved_vmid[ZEDUVE_GFXHUB_0], nullptr) << r.what;
      if (busy) {
        // Has to happen before the end of the loop body, where File's destructor finishes the VM.
        // In the 50-tick row the fence has signalled by now, and a second signal changes nothing.
        dma_fence_signal(busy);   // the never-ending work, so the VM can go
        dma_fence_put(busy);
      }
    }
    finish_vm();
  });
}

// Which rings sync their pipeline before VM flushes: the compute rings of
// graphics blocks up to major version 7, or 8 with MEC firmware up to 672.
TEST_F(Services, compute_rings_of_old_graphics_blocks_sync_before_vm_flushes) {
  board.run([&] {
    zeduve_device* a = adev();
    static constexpr zeduve_ring_funcs kCompute = {.type = ZEDUVE_RING_TYPE_COMPUTE};
    static constexpr zeduve_ring_funcs kGfx = {.type = ZEDUVE_RING_TYPE_GFX};
    zeduve_ring compute{}, gfx{}, bare{};
    compute.funcs = &kCompute;
    gfx.funcs = &kGfx;
    // The rings and blocks belong to the device that the fixture keeps using, so what the rows
    // overwrite is saved here and put back at the end.
    zeduve_ring* const saved_rings[] = {a->rings[0], a->rings[1], a->rings[2]};
    const u32 saved_num = a->num_rings;
    const int saved_blocks = a->num_ip_blocks;
    const zeduve_ip_block saved_block = a->ip_blocks[0];
    const u32 saved_mec = a->gfx.mec_fw_version;
    a->rings[0] = &gfx;
    a->rings[1] = &compute;
    a->rings[2] = &bare;   // a ring without functions is skipped
    a->num_rings = 3;
    struct Row {
      const char* what;
      int major;   // -1: no graphics block
      u32 mec;
      bool sync;
    };
    // Major 7 is paired with MEC 5000 to show that the firmware version does not count there,
    // while 672 and 673 sit on either side of the limit for major 8.
    const Row rows[] = {
        {"no graphics block", -1, 0, false}, {"major 7", 7, 5000, true},   {"major 8, MEC 672", 8, 672, true},
        {"major 8, MEC 673", 8, 673, false}, {"major 9", 9, 0, false},     {"major 6", 6, 0, true},
    };
    for (const Row& r : rows) {
      // The row without a graphics block keeps one block in the list, of type SDMA, so the search
      // runs and finds no match. The record is local to the loop body; the restored block below
      // replaces the pointer to it.
      zeduve_ip_block_version v = {.type = r.major < 0 ? DOV_IP_BLOCK_TYPE_SDMA : DOV_IP_BLOCK_TYPE_GFX,
                                   .major = r.major < 0 ? 9u : static_cast<u32>(r.major)};
      a->ip_blocks[0].version = &v;
      a->num_ip_blocks = 1;
      a->gfx.mec_fw_version = r.mec;
      // Starts from the opposite of the expected value, so the check has to write the flag in both
      // directions; a check that merely left it alone would fail every row.
      compute.has_compute_vm_bug = !r.sync;
      gfx.has_compute_vm_bug = true;
      zeduve_vm_check_compute_bug(a);
      EXPECT_EQ(compute.has_compute_vm_bug, r.sync) << r.what;
      EXPECT_FALSE(gfx.has_compute_vm_bug) << r.what;
    }
    a->rings[0] = saved_rings[0];
    a->rings[1] = saved_rings[1];
    a->rings[2] = saved_rings[2];
    a->num_rings = saved_num;
    // Also removes the pointer to the loop's version record, which no longer exists at this point.
    a->ip_blocks[0] = saved_block;
    a->num_ip_blocks = saved_blocks;
    a->gfx.mec_fw_version = saved_mec;
  });
}

// ---- compute VMs and memory per domain --------------------------------------------------------

struct ComputeRow {
  const char* what;
  u32 chip;
  bool sdma;
  bool ats;   // the root is cleared again with ATS entries below 2^47 bytes
};

class Compute : public Services, public ::testing::WithParamInterface<ComputeRow> {};

// Turns a fresh VM, which has no tables below its root, into a compute VM and back, and looks at
// what the root and later tables contain in between.
TEST_P(Compute, a_vm_without_tables_becomes_a_compute_vm_and_back) {
  const ComputeRow row = GetParam();
  board.run([&] {
    start_vm(row.sdma);
    ChipAs chip(adev(), row.chip);
    open_vm();
    // zeduve_vm_make_compute is called with the root free and leaves it free, so the test gives up
    // open_vm's reservation here and reserves the root again afterwards.
    zeduve_bo_unreserve(vm.root.bo);
    ASSERT_EQ(zeduve_vm_set_pasid(adev(), &vm, 900), 0);
    // The starting state for the later check: the root has a shadow now, so finding none after the
    // switch means the switch dropped it.
    ASSERT_NE(to_zeduve_bo_vm(vm.root.bo)->shadow, nullptr);
    // A fence put here on purpose, so that the null last_update expected after the switch shows it
    // was released and not merely never set.
    vm.last_update = dma_fence_get_stub();
    ASSERT_EQ(zeduve_vm_make_compute(adev(), &vm), 0);
    ASSERT_EQ(zeduve_bo_reserve(vm.root.bo, true), 0);
    // The root is cleared through the VM's update backend, so its work must be finished before the
    // entries are read back.
    wait_root(&vm);
    EXPECT_TRUE(vm.is_compute_context);
    EXPECT_EQ(vm.pte_support_ats, row.ats);
    EXPECT_EQ(vm.use_cpu_for_update, !row.sdma);
    EXPECT_EQ(vm.update_funcs, row.sdma ? &zeduve_vm_sdma_funcs : &zeduve_vm_cpu_funcs);
    EXPECT_EQ(vm.last_update, nullptr);
    EXPECT_EQ(to_zeduve_bo_vm(vm.root.bo)->shadow, nullptr);
    // Below 2^47 bytes (256 root entries of 2^39 bytes) the entries name
    // system memory for the address-translation service, above it they stay.
    const std::vector<u64> e = walker().table(table_pa(vm.root.bo), adev()->vm_manager.root_level);
    // The first and the last entry of the lower half: 256 entries of 2^39 bytes make 2^47, so 255
    // is the last one below the limit and 256, checked next, the first above it.
    for (u32 i : {0u, 255u}) {
      if (row.ats) EXPECT_TRUE(e[i] & ZEDUVE_PTE_SYSTEM) << row.what << " " << i;
      else EXPECT_EQ(e[i], ZEDUVE_PDE_PTE) << row.what << " " << i;
    }
    EXPECT_EQ(e[256], ZEDUVE_PDE_PTE) << row.what;
    // New tables of a compute VM get no shadow.
    zeduve_bo* bo = make_bo(4096, ZEDUVE_GEM_DOMAIN_VRAM);
    // Page 2^30 is byte address 2^42, well below 2^47, so the tables made for it fall in the ATS
    // part.
    zeduve_bo_va* va = map(bo, 1ull << 30, 1);
    EXPECT_EQ(translate(1ull << 30), table_pa(bo)) << row.what;
    zeduve_vm_pt_cursor c;
    zeduve_vm_pt_start(adev(), &vm, 1ull << 30, &c);
    // Descends until there is no child left, which leaves the cursor on the deepest table made for
    // this address.
    while (zeduve_vm_pt_descendant(adev(), &c)) {}
    ASSERT_NE(c.entry->bo, nullptr);
    EXPECT_EQ(to_zeduve_bo_vm(c.entry->bo)->shadow, nullptr) << row.what;
    // New tables start with ATS entries below 2^47 bytes only.
    zeduve_bo* high_bo = make_bo(4096, ZEDUVE_GEM_DOMAIN_VRAM);
    // In pages: 2^35 pages of 4 KB are 2^47 bytes, and 0x1000 more pages put the mapping 16 MB
    // above the limit.
    const u64 high = (1ull << 35) + 0x1000;
    zeduve_bo_va* hva = map(high_bo, high, 1);
    // Reads the neighbour of the mapped page, which no mapping wrote, so the entry still holds
    // what the new table was filled with.
    EXPECT_EQ((last_step((1ull << 30) + 1).entry & ZEDUVE_PTE_SYSTEM) != 0, row.ats) << row.what;
    EXPECT_EQ(last_step(high + 1).entry & ZEDUVE_PTE_SYSTEM, 0u) << row.what;
    zeduve_vm_bo_remove(adev(), hva);
    // Back: the PASID is gone.
    zeduve_vm_release_compute(adev(), &vm);
    EXPECT_FALSE(vm.is_compute_context);
    EXPECT_EQ(vm.pasid, 0u);
    // The PASID must be gone from the lookup as well as from the VM, or a later search for 900
    // could still find this one.
    EXPECT_TRUE(xa_empty(&adev()->vm_manager.pasids));
    zeduve_vm_bo_remove(adev(), va);
    ASSERT_EQ(update(nullptr), 0);
    zeduve_bo_unref(&bo);
    zeduve_bo_unref(&high_bo);
    close_vm();
    finish_vm();
  });
}

// The row names become the test names, so they must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Chips, Compute,
                         ::testing::Values(ComputeRow{"zeda10_cpu", CHIP_ZEDA10, false, false},
                                           ComputeRow{"daded_cpu", CHIP_DADED, false, true},
                                           ComputeRow{"daded_sdma", CHIP_DADED, true, true}),
                         [](const auto& i) { return std::string(i.param.what); });

// The opposite case: once a table hangs below the root the switch is refused with -EINVAL, and the
// VM must come out exactly as it went in.
TEST_F(Services, a_vm_with_tables_below_its_root_stays_a_graphics_vm) {
  board.run([&] {
    start_vm(false);
    ChipAs chip(adev(), CHIP_DADED);
    open_vm();
    zeduve_bo* bo = make_bo(4096, ZEDUVE_GEM_DOMAIN_VRAM);
    zeduve_bo_va* va = map(bo, 0x40000, 1);
    zeduve_bo_unreserve(vm.root.bo);
    ASSERT_GT(tables(), 0u);
    // A snapshot of the raw root entries; comparing it afterwards shows that the refusal came
    // before the root was cleared.
    const std::vector<u64> before = walker().table(table_pa(vm.root.bo), adev()->vm_manager.root_level);
    EXPECT_EQ(zeduve_vm_make_compute(adev(), &vm), -EINVAL);
    EXPECT_FALSE(vm.is_compute_context);
    EXPECT_FALSE(vm.pte_support_ats);
    EXPECT_NE(to_zeduve_bo_vm(vm.root.bo)->shadow, nullptr);
    EXPECT_EQ(walker().table(table_pa(vm.root.bo), adev()->vm_manager.root_level), before);
    // The root was given back.
    ASSERT_EQ(zeduve_bo_reserve(vm.root.bo, true), 0);
    zeduve_vm_bo_remove(adev(), va);
    ASSERT_EQ(update(nullptr), 0);
    zeduve_bo_unref(&bo);
    close_vm();
    // A VM without page tables has nothing to turn.
    zeduve_vm bare{};
    // The zeroed VM has no root buffer, so the call has to refuse before it tries to reserve one.
    EXPECT_EQ(zeduve_vm_make_compute(adev(), &bare), -EINVAL);
    finish_vm();
  });
}

// The memory of a VM's buffers, per domain, added to what the counters held:
// the per-VM buffers on their status lists (the root, a per-VM GTT buffer,
// an evicted one) and the mapped buffers on the lists of the invalidated lock.
TEST_F(Services, the_memory_of_a_vm_is_counted_per_domain_from_every_status_list) {
  board.run([&] {
    start_vm(false);
    open_vm();
    zeduve_bo_param bp = {};
    bp.size = 8192;
    bp.byte_align = 4096;
    bp.domain = ZEDUVE_GEM_DOMAIN_GTT;
    bp.type = ttm_bo_type_device;
    // Sharing the root's reservation object is what makes a buffer a per-VM one. The buffers from
    // make_bo further down are counted through the lists of mapped buffers instead.
    bp.resv = vm.root.bo->tbo.base.resv;
    bp.bo_ptr_size = sizeof(zeduve_bo);
    zeduve_bo* per_vm = nullptr;
    ASSERT_EQ(zeduve_bo_create(adev(), &bp, &per_vm), 0);
    zeduve_bo_va* pva = zeduve_vm_bo_add(adev(), &vm, per_vm);
    bp.size = 4096;
    bp.domain = ZEDUVE_GEM_DOMAIN_VRAM;
    zeduve_bo* moved = nullptr;
    ASSERT_EQ(zeduve_bo_create(adev(), &bp, &moved), 0);
    zeduve_bo_va* mva = zeduve_vm_bo_add(adev(), &vm, moved);
    // Puts the buffer on the moved list by hand, so that this list has exactly one member to
    // count.
    zeduve_vm_bo_moved(&mva->base);
    zeduve_bo* vram = make_bo(64 << 10, ZEDUVE_GEM_DOMAIN_VRAM);
    zeduve_bo* gtt = make_bo(16 << 10, ZEDUVE_GEM_DOMAIN_GTT);
    zeduve_bo* cpu = make_bo(4096, ZEDUVE_GEM_DOMAIN_CPU);
    zeduve_bo_va* v1 = map(vram, 0x40000, 16);            // done
    zeduve_bo_va* v2 = zeduve_vm_bo_add(adev(), &vm, gtt);
    ASSERT_EQ(zeduve_vm_bo_map(adev(), v2, 0x50000ull * 4096, 0, 16 << 10, ZEDUVE_PTE_READABLE), 0);
    // The GTT buffer is mapped but not yet written; invalidating it places its bo_va on the
    // invalidated list.
    zeduve_vm_bo_invalidate(adev(), gtt, false);   // invalidated
    zeduve_bo_va* v3 = zeduve_vm_bo_add(adev(), &vm, cpu);   // on no list
    // A bo_va without a buffer, so the count also has to cope with a null bo.
    zeduve_bo_va* prt = zeduve_vm_bo_add(adev(), &vm, nullptr);
    // These checks pin each buffer to its list; without them the totals could agree while a list
    // went untested.
    ASSERT_EQ(list_count_nodes(&vm.moved), 1u);
    ASSERT_EQ(list_count_nodes(&vm.done), 1u);
    ASSERT_EQ(list_count_nodes(&vm.invalidated), 1u);
    // Starts with the root because the walk below leaves it out; the tables are summed from the
    // tree, independently of the lists the counter goes through.
    u64 tables_vram = zeduve_bo_size(vm.root.bo);
    zeduve_vm_pt_cursor c;
    zeduve_vm_pt_first_dfs(adev(), &vm, nullptr, &c);
    while (zeduve_vm_pt_continue_dfs(nullptr, c.entry)) {
      if (c.entry->bo && c.entry != &vm.root) tables_vram += zeduve_bo_size(c.entry->bo);
      zeduve_vm_pt_next_dfs(adev(), &c);
    }
    // Different non-zero starts show that the function adds to the counters instead of setting
    // them. For GTT the result is 2 + 8192 + 16384 = 24578, and the CPU counter stays 3 because
    // its buffer is on no list.
    u64 v = 1, g = 2, k = 3;
    zeduve_vm_get_memory(&vm, &v, &g, &k);
    EXPECT_EQ(v, 1 + tables_vram + 4096 + (64 << 10));
    EXPECT_EQ(g, 2 + 8192 + (16 << 10));
    EXPECT_EQ(k, 3u);
    zeduve_vm_bo_remove(adev(), prt);
    zeduve_vm_bo_remove(adev(), v3);
    zeduve_vm_bo_remove(adev(), v2);
    zeduve_vm_bo_remove(adev(), v1);
    zeduve_vm_bo_remove(adev(), mva);
    zeduve_vm_bo_remove(adev(), pva);
    ASSERT_EQ(update(nullptr), 0);
    for (zeduve_bo** b : {&per_vm, &moved, &vram, &gtt, &cpu}) zeduve_bo_unref(b);
    close_vm();
    finish_vm();
  });
}

// ---- context save area -------------------------------------------------------------------------

TEST_F(Services, the_csa_sits_2mb_below_the_top_and_maps_once_per_vm) {
  board.run([&] {
    start_vm(false);
    zeduve_device* a = adev();
    const u64 pfn = a->vm_manager.max_pfn;
    // 2^28 pages of 4 KB are 2^40 bytes; 2 MB less gives 0xFFFFE00000, with no sign extension
    // since the address lies below the hole.
    a->vm_manager.max_pfn = 1ull << 28;
    EXPECT_EQ(zeduve_csa_vaddr(a), 0x000000FFFFE00000ull);
    // 2^36 pages reach 2^48 bytes, so the address has bit 47 set and comes back sign-extended. The
    // hole mask takes the upper 16 bits off again.
    a->vm_manager.max_pfn = 1ull << 36;
    EXPECT_EQ(zeduve_csa_vaddr(a), 0xFFFFFFFFFFE00000ull);
    EXPECT_EQ(zeduve_csa_vaddr(a) & ZEDUVE_GMC_HOLE_MASK, 0x0000FFFFFFE00000ull);
    a->vm_manager.max_pfn = pfn;
    // The value just restored must be 2^36, because the mapping below is made at the address that
    // belongs to this size.
    ASSERT_EQ(pfn, 1ull << 36);
    zeduve_bo* csa = nullptr;
    ASSERT_EQ(zeduve_allocate_static_csa(a, &csa, ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_CSA_SIZE), 0);
    ASSERT_NE(csa, nullptr);
    // Looking at the last byte shows that the CPU mapping covers the whole area and that it was
    // zeroed to its end.
    EXPECT_EQ(static_cast<u8*>(a->virt.csa_cpu_addr)[ZEDUVE_CSA_SIZE - 1], 0);
    zeduve_vm v{};
    ASSERT_EQ(zeduve_vm_init(a, &v), 0);
    const u64 addr = zeduve_csa_vaddr(a) & ZEDUVE_GMC_HOLE_MASK;
    zeduve_bo_va* va = nullptr;
    ASSERT_EQ(zeduve_map_static_csa(a, &v, csa, &va, addr, ZEDUVE_CSA_SIZE), 0);
    ASSERT_NE(va, nullptr);
    zeduve_bo_va* again = nullptr;
    // The range is already taken, so the second mapping fails; again must stay null, so the caller
    // is not left holding a half-made bo_va. The -22 in the message below is -EINVAL.
    EXPECT_EQ(zeduve_map_static_csa(a, &v, csa, &again, addr, ZEDUVE_CSA_SIZE), -EINVAL);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(count_lines("failed to do bo_map on static CSA, err=-22"), 1u);
    const zeduve_bo_va_mapping* m = zeduve_vm_find_mapping(&v, addr >> 12);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bo_va, va);
    // last is inclusive, hence the + 1 to get the number of pages.
    EXPECT_EQ(m->last - m->start + 1, ZEDUVE_CSA_SIZE / 4096u);
    EXPECT_EQ(m->flags, ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE | ZEDUVE_PTE_EXECUTABLE);
    EXPECT_EQ(zeduve_unmap_static_csa(a, &v, csa, va, addr), 0);
    EXPECT_EQ(zeduve_vm_find_mapping(&v, addr >> 12), nullptr);
    // The VM goes before the area it mapped; the free below then sets the caller's pointer to
    // null.
    zeduve_vm_fini(a, &v);
    zeduve_free_static_csa(&csa);
    EXPECT_EQ(csa, nullptr);
    finish_vm();
  });
}

// ---- buffer sharing ----------------------------------------------------------------------------

// A dma-buf record as an exporter makes it (no file: exports of this system have none).
struct Buf {
  dma_buf b{};
  // The list head links to itself, so a Buf must not be copied or moved after construction. The
  // caller keeps priv and resv alive for as long as the record is in use.
  Buf(const dma_buf_ops* ops, void* priv, size_t size, dma_resv* resv) {
    b.ops = ops;
    b.priv = priv;
    b.size = size;
    b.resv = resv;
    INIT_LIST_HEAD(&b.attachments);
    mutex_init(&b.lock);
  }
};

// Hands out an empty, zeroed table owned by the importer until foreign_unmap frees it with kfree.
sg_table* foreign_map(dma_buf_attachment*, int) {
  return static_cast<sg_table*>(kzalloc(sizeof(sg_table), GFP_KERNEL));
}
void foreign_unmap(dma_buf_attachment*, sg_table* sgt, int) { kfree(sgt); }
// Nothing to free: the record is a local variable of the test.
void foreign_release(dma_buf*) {}
const dma_buf_ops kForeign = {.map_dma_buf = foreign_map, .unmap_dma_buf = foreign_unmap, .release = foreign_release};

// A move fence whose wait a signal interrupts.
bool interrupted_wait_was_interruptible = false;
const char* interrupted_name(dma_fence*) { return "interrupted"; }
// Returns the interruption at once without looking at the fence, and notes whether the caller
// asked for an interruptible wait without a time limit.
long interrupted_wait(dma_fence*, bool intr, long timeout) {
  interrupted_wait_was_interruptible = intr && timeout == MAX_SCHEDULE_TIMEOUT;
  return -ERESTARTSYS;
}
const dma_fence_ops kInterruptedWait = {
    .get_driver_name = interrupted_name, .get_timeline_name = interrupted_name, .wait = interrupted_wait};

// Follows one VRAM buffer through export, re-import, mapping and pinning, then imports a foreign
// one. The reservation state matters between steps: mapping and pinning run with the buffer
// reserved, attaching and detaching with it free.
TEST_F(Services, buffers_are_shared_with_this_device_and_imported_from_others) {
  board.run([&] {
    start_vm(false);
    zeduve_device* a = adev();
    drm_device* dev = adev_to_drm(a);
    zeduve_bo* bo = make_bo(64 << 10, ZEDUVE_GEM_DOMAIN_VRAM);
    ASSERT_NE(bo, nullptr);
    drm_gem_object* obj = &bo->tbo.base;

    // Exports: per-VM buffers never; others reach the core, which has no files.
    bo->flags |= ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID;
    EXPECT_EQ(PTR_ERR(zeduve_gem_prime_export(obj, 0)), -EPERM);
    bo->flags &= ~ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID;
    EXPECT_EQ(PTR_ERR(zeduve_gem_prime_export(obj, 0)), -ENOSYS);

    // Our own export comes back as the same object, one reference more, no attachment.
    Buf own(&zeduve_dmabuf_ops, obj, obj->size, obj->resv);
    // Read before the import so that the one extra reference can be seen; the put further down
    // gives it back.
    const u32 refs = kref_read(&obj->refcount);
    void* back = zeduve_gem_prime_import(dev, &own.b);
    EXPECT_EQ(back, obj);
    EXPECT_EQ(kref_read(&obj->refcount), refs + 1);
    EXPECT_TRUE(list_empty(&own.b.attachments));
    drm_gem_object_put(obj);

    // Reading access to-device does nothing.
    EXPECT_EQ(zeduve_dma_buf_begin_cpu_access(&own.b, DMA_TO_DEVICE), 0);
    EXPECT_EQ(zeduve_bo_mem_type(bo), ZEDUVE_GEM_DOMAIN_VRAM);

    // An importer's mapping of the unpinned VRAM buffer moves it to GTT first.
    dma_buf_attachment att{};
    att.dmabuf = &own.b;
    att.dev = dev->dev;
    ASSERT_EQ(zeduve_dma_buf_attach(&own.b, &att), 0);
    EXPECT_FALSE(att.peer2peer);
    // Held across the mapping, both pins through the table and the VRAM pin, until the dynamic
    // attachment below needs it free.
    ASSERT_EQ(zeduve_bo_reserve(bo, true), 0);
    sg_table* sgt = zeduve_dma_buf_map(&att, DMA_BIDIRECTIONAL);
    ASSERT_FALSE(IS_ERR(sgt)) << PTR_ERR(sgt);
    EXPECT_EQ(zeduve_bo_mem_type(bo), ZEDUVE_GEM_DOMAIN_GTT);
    EXPECT_EQ(sgt->sgl[0].dma_address, bo->tbo.ttm->dma_address[0]);
    zeduve_dma_buf_unmap(&att, sgt, DMA_BIDIRECTIONAL);
    // An importer's pin through the exporter's table: in GTT, once the
    // buffer's pending move (three ticks away) is over; an interrupted wait
    // for the move gives the pin back and returns the interruption.
    {
      dma_fence* move = timer_fence(3);
      // The mapping above may have left a move of its own pending; it is waited for before its
      // fence is replaced, so the pin is timed against the new fence alone.
      if (bo->tbo.moving) (void)dma_fence_wait(bo->tbo.moving, false);   // the map's move
      dma_fence_put(bo->tbo.moving);
      // The test lends its own reference to the buffer. It must therefore set moving back to null
      // before it puts the fence, or the buffer would keep a pointer to a freed one.
      bo->tbo.moving = move;
      const unsigned long t0 = jiffies;
      ASSERT_EQ(zeduve_dmabuf_ops.pin(&att), 0);
      EXPECT_TRUE(dma_fence_is_signaled(move));
      // At least three ticks went by, so the pin waited for the move instead of returning early.
      EXPECT_GE(jiffies - t0, 3u);
      EXPECT_EQ(bo->tbo.pin_count, 1u);
      EXPECT_EQ(zeduve_bo_mem_type(bo), ZEDUVE_GEM_DOMAIN_GTT);
      zeduve_dmabuf_ops.unpin(&att);
      EXPECT_EQ(bo->tbo.pin_count, 0u);
      bo->tbo.moving = nullptr;
      dma_fence_put(move);
      auto* stuck = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
      dma_fence_init(stuck, &kInterruptedWait, &timer_fence_lock, dma_fence_context_alloc(1), 1);
      bo->tbo.moving = stuck;
      EXPECT_EQ(zeduve_dmabuf_ops.pin(&att), -ERESTARTSYS);
      EXPECT_TRUE(interrupted_wait_was_interruptible);
      // The failed pin must not leave its count behind, or the buffer would stay pinned with
      // nobody to unpin it.
      EXPECT_EQ(bo->tbo.pin_count, 0u);
      bo->tbo.moving = nullptr;
      dma_fence_put(stuck);
    }
    // Pinned outside GTT: busy.
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_VRAM);
    ASSERT_EQ(zeduve_bo_validate(bo), 0);
    // This pin keeps the buffer in VRAM, so the map cannot move it to GTT and has to answer
    // -EBUSY.
    ASSERT_EQ(zeduve_bo_pin(bo, ZEDUVE_GEM_DOMAIN_VRAM), 0);
    EXPECT_EQ(PTR_ERR(zeduve_dma_buf_map(&att, DMA_BIDIRECTIONAL)), -EBUSY);
    zeduve_bo_unpin(bo);

    // A moving importer pins through the exporter's table: the buffer is
    // pinned in GTT (moved out of VRAM) after its pending move, and unpinned
    // again; a buffer pinned in VRAM cannot be pinned in GTT, and keeps one pin.
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_VRAM);
    ASSERT_EQ(zeduve_bo_validate(bo), 0);
    ASSERT_EQ(zeduve_bo_mem_type(bo), ZEDUVE_GEM_DOMAIN_VRAM);
    // Ends the reservation taken before the first mapping, because the attachment is made with the
    // buffer free; it is reserved again for the pins, which need it held.
    zeduve_bo_unreserve(bo);
    dma_buf_attachment* mover = dma_buf_dynamic_attach(&own.b, dev->dev, &zeduve_dma_buf_attach_ops, nullptr);
    ASSERT_FALSE(IS_ERR(mover)) << PTR_ERR(mover);
    EXPECT_EQ(mover->sgt, nullptr) << "both sides move: nothing mapped at attach";
    ASSERT_EQ(zeduve_bo_reserve(bo, true), 0);
    EXPECT_EQ(own.b.ops->pin, &zeduve_dma_buf_pin);
    EXPECT_EQ(dma_buf_pin(mover), 0);
    EXPECT_EQ(bo->tbo.pin_count, 1u);
    EXPECT_EQ(zeduve_bo_mem_type(bo), ZEDUVE_GEM_DOMAIN_GTT);
    dma_buf_unpin(mover);
    EXPECT_EQ(bo->tbo.pin_count, 0u);
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_VRAM);
    ASSERT_EQ(zeduve_bo_validate(bo), 0);
    ASSERT_EQ(zeduve_bo_pin(bo, ZEDUVE_GEM_DOMAIN_VRAM), 0);
    EXPECT_EQ(dma_buf_pin(mover), -EINVAL);
    // The one pin left is the VRAM pin made just above: the refused GTT pin neither added to the
    // count nor took from it.
    EXPECT_EQ(bo->tbo.pin_count, 1u);
    zeduve_bo_unpin(bo);
    zeduve_bo_unreserve(bo);
    dma_buf_detach(&own.b, mover);

    // A foreign buffer of 10000 bytes: an sg buffer in GTT with an attachment.
    dma_resv resv;
    dma_resv_init(&resv);
    // Different ops from the driver's own are what make the import treat this buffer as foreign
    // and attach to it.
    Buf foreign(&kForeign, &resv, 10000, &resv);
    void* imp = zeduve_gem_prime_import(dev, &foreign.b);
    ASSERT_FALSE(IS_ERR(imp)) << PTR_ERR(imp);
    auto* io = static_cast<drm_gem_object*>(imp);
    zeduve_bo* ib = gem_to_zeduve_bo(io);
    EXPECT_EQ(ib->tbo.type, ttm_bo_type_sg);
    EXPECT_EQ(ib->preferred_domains, ZEDUVE_GEM_DOMAIN_GTT);
    EXPECT_EQ(ib->allowed_domains, ZEDUVE_GEM_DOMAIN_GTT);
    // The import uses the exporter's reservation object instead of its own, so resv has to outlive
    // the imported buffer; that is why dma_resv_fini is the last step.
    EXPECT_EQ(ib->tbo.base.resv, &resv);
    EXPECT_NE(io->import_attach, nullptr);
    EXPECT_EQ(list_count_nodes(&foreign.b.attachments), 1u);
    EXPECT_EQ(zeduve_dma_buf_exporter_bo(ib), nullptr);
    EXPECT_FALSE(zeduve_dmabuf_is_xgmi_accessible(a, ib));
    // In system memory a move notification does nothing.
    dma_resv_lock(&resv, nullptr);
    zeduve_dma_buf_move_notify(static_cast<dma_buf_attachment*>(io->import_attach));
    dma_resv_unlock(&resv);
    drm_gem_object_put(io);
    // The detach may happen some time after the last put, so the test polls for up to 200 ticks.
    // The attachment list must be empty before foreign and resv leave scope.
    for (int i = 0; i < 200 && !list_empty(&foreign.b.attachments); ++i) schedule_timeout_uninterruptible(1);
    EXPECT_TRUE(list_empty(&foreign.b.attachments));
    zeduve_bo_unref(&bo);
    finish_vm();
    dma_resv_fini(&resv);
  });
}

}  // namespace
}  // namespace vmt
