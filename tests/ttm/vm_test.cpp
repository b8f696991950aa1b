// Kernel mappings, CPU faults on user mappings and debugger access.  The
// port refuses every page insertion; the tests put a recorder in its place
// to see what the fault path would map, with which protection.
#include "include/drm/drm_device.h"
#include "include/drm/drm_gem_ttm_helper.h"
#include "include/kernel/kernel_stubs.h"
#include "include/kernel/sched.h"
#include "include/kernel/vm_area.h"
#include "ttm_fixture.h"

namespace {

using namespace ttmtest;

// Checks kernel mappings, user-mapping faults, reference counts and debugger access by calling the
// buffer manager's entry points directly, with no real user address space. A Mapping imitates the
// kernel's view of one mmap: ttm_bo_mmap_obj or drm_gem_ttm_mmap installs its vm_ops, and the
// tests then call fault, open, close and access through them. Tests that expect insertions point
// the global hook ttm_vm_insert_pfn at record_insert, read what it logged in inserts, and restore
// the hook at the end. Each accepted mapping holds a buffer reference, so it is closed before the
// test's own ttm_bo_put.
class Vm : public TtmTest {};

// One page the fault path tried to map: user address, page frame number and final protection bits.
struct Insert {
  unsigned long addr, pfn;
  u32 prot;
};
// Shared by all tests and appended to by every recorded fault, so a test clears it before a fault
// whose insertions it counts.
std::vector<Insert> inserts;
// What the recorder answers: 0 accepts the page. A test that changes it must set it back to 0, as
// it outlives the test.
int insert_result = 0;
int record_insert(vm_area_struct*, unsigned long addr, unsigned long pfn, u32 prot) {
  inserts.push_back({addr, pfn, prot});
  return insert_result;
}

struct Mapping {
  mm_struct mm = {};
  file f = {};
  vm_area_struct vma = {};
  // The default flags describe a shared mapping that may become writable, which is accepted;
  // VM_MAYWRITE without VM_SHARED gives the private kind that is refused.
  Mapping(ttm_buffer_object* bo, unsigned long pages, unsigned long flags = VM_SHARED | VM_MAYWRITE) {
    init_rwsem(&mm.mmap_lock);
    f.f_mapping = &drv->mapping;
    vma.vm_start = 0x10000000;
    vma.vm_end = vma.vm_start + pages * kPg;
    // Starting at the buffer's own offset makes page n of the mapping page n of the buffer.
    vma.vm_pgoff = drm_vma_node_start(&bo->base.vma_node);
    vma.vm_flags = flags;
    vma.vm_page_prot = 7;
    vma.vm_file = &f;
    vma.vm_mm = &mm;
  }
  // Needs a mapping that was set up successfully, since vm_ops is null before that. The page index
  // is not checked here, so a test can fault past the end. The address-space lock is taken for
  // reading, as the kernel does around a fault handler.
  int fault(unsigned long page, u32 flags = 0) {
    vm_fault vmf = {&vma, flags, vma.vm_start + page * kPg};
    down_read(&mm.mmap_lock);
    int ret = vma.vm_ops->fault(&vmf);
    // A retry after dropping the locks released the address space already.
    if (ret != VM_FAULT_RETRY || (flags & FAULT_FLAG_RETRY_NOWAIT)) up_read(&mm.mmap_lock);
    return ret;
  }
};

TEST_F(Vm, kmap_kinds_and_bounds) {
  run([] {
    // The fixture reads tt_caching when it creates a page array, so it is set before each make_bo:
    // c becomes cached, w write-combined.
    drv->tt_caching = ttm_cached;
    ttm_buffer_object* c = make_bo(3 * kPg, TTM_PL_TT);
    drv->tt_caching = ttm_write_combined;
    ttm_buffer_object* w = make_bo(3 * kPg, TTM_PL_TT);
    ttm_buffer_object* v = make_bo(3 * kPg, TTM_PL_VRAM);
    // A single cached page can use its existing kernel address (kmap). Several pages, or one page
    // with other caching, need a mapping of their own (vmap), and VRAM goes through iomap. The
    // refused ranges leave the 3-page buffer: 2 + 2 and 0 + 4 are 4, and ~0ul + 2 wraps to 1,
    // which a plain check of the sum would accept.
    struct Case {
      ttm_buffer_object* bo;
      unsigned long first, count;
      int ret;
      u32 kind;
    } cases[] = {
        {c, 0, 1, 0, ttm_bo_map_kmap},  {c, 1, 2, 0, ttm_bo_map_vmap}, {w, 2, 1, 0, ttm_bo_map_vmap},
        {v, 1, 2, 0, ttm_bo_map_iomap}, {c, 2, 2, -22, 0},             {c, 0, 4, -22, 0},
        {c, ~0ul, 2, -22, 0},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.first * 10 + k.count);
      ASSERT_EQ(ttm_bo_reserve(k.bo, false, false, nullptr), 0);
      // Left uninitialised on purpose of the check below: after a refusal virtual_ must have been
      // set to null by ttm_bo_kmap itself.
      ttm_bo_kmap_obj map;
      EXPECT_EQ(ttm_bo_kmap(k.bo, k.first, k.count, &map), k.ret);
      if (!k.ret) {
        EXPECT_EQ(map.bo_kmap_type, k.kind);
        if (k.kind == ttm_bo_map_vmap) {
          // The range's entries carry the caching of the array.
          const u32 pte = GetPgAddr(map.virtual_);
          EXPECT_EQ(pte & 0x98u, k.bo == w ? 0x08u : 0u);
        }
        // A real store through the mapping, so a bad address would fault here; volatile keeps the
        // compiler from dropping it.
        static_cast<volatile uint8_t*>(map.virtual_)[0] = 1;
        ttm_bo_kunmap(&map);
      } else {
        EXPECT_EQ(map.virtual_, nullptr);
      }
      ttm_bo_unreserve(k.bo);
    }
    for (auto* b : {c, w, v}) ttm_bo_put(b);
  });
}

TEST_F(Vm, protections_from_caching) {
  run([] {
    struct Case {
      ttm_caching caching;
      pgprot_t in, out;
    } cases[] = {{ttm_cached, 0x9b, 0x9b}, {ttm_write_combined, 0x93, 0x0b}, {ttm_uncached, 0x83, 0x1b}};
    for (const Case& c : cases) EXPECT_EQ(ttm_prot_from_caching(c.caching, c.in), c.out);
  });
}

TEST_F(Vm, mapping_set_up_refuses_private_writable_and_holds_a_reference) {
  run([] {
    ttm_buffer_object* b = make_bo(2 * kPg, TTM_PL_TT);
    Mapping priv(b, 2, VM_MAYWRITE);
    EXPECT_EQ(ttm_bo_mmap_obj(&priv.vma, b), -22);
    Mapping m(b, 2);
    const u32 refs = kref_read(&b->kref);
    ASSERT_EQ(ttm_bo_mmap_obj(&m.vma, b), 0);
    EXPECT_EQ(m.vma.vm_ops, &ttm_bo_vm_ops);
    // Comparing with the mask itself demands all four of its bits, while other flags may be set
    // too.
    EXPECT_EQ(m.vma.vm_flags & 0x4044400ul, 0x4044400ul);
    EXPECT_EQ(kref_read(&b->kref), refs + 1);
    m.vma.vm_ops->open(&m.vma);
    EXPECT_EQ(kref_read(&b->kref), refs + 2);
    m.vma.vm_ops->close(&m.vma);
    // One vma plays both mappings here, the one from mmap and the one from open, so the buffer is
    // put back into vm_private_data for the second close.
    m.vma.vm_private_data = b;
    m.vma.vm_ops->close(&m.vma);
    EXPECT_EQ(kref_read(&b->kref), refs);
    ttm_bo_put(b);
  });
}

// The GEM view of the mapping set-up: a refused mapping keeps the caller's
// GEM reference; an accepted one trades it for a buffer-object reference
// that the mapping's close gives back.
TEST_F(Vm, gem_mapping_trades_the_gem_reference_for_a_buffer_reference) {
  run([] {
    ttm_buffer_object* b = make_bo(2 * kPg, TTM_PL_TT);
    drm_gem_object* gem = &b->base;
    const u32 gem_refs = kref_read(&gem->refcount);
    const u32 bo_refs = kref_read(&b->kref);
    drm_gem_object_get(gem);  // the caller's reference, as the mapping path takes it
    Mapping priv(b, 2, VM_MAYWRITE);
    EXPECT_EQ(drm_gem_ttm_mmap(gem, &priv.vma), -22);
    EXPECT_EQ(kref_read(&gem->refcount), gem_refs + 1) << "refused: the caller keeps its reference";
    EXPECT_EQ(kref_read(&b->kref), bo_refs);
    Mapping m(b, 2);
    // This call consumes the GEM reference taken above, which the refused call left in place, so
    // the test has no put of its own for it.
    ASSERT_EQ(drm_gem_ttm_mmap(gem, &m.vma), 0);
    EXPECT_EQ(m.vma.vm_ops, &ttm_bo_vm_ops);
    EXPECT_EQ(kref_read(&gem->refcount), gem_refs);
    EXPECT_EQ(kref_read(&b->kref), bo_refs + 1);
    m.vma.vm_ops->close(&m.vma);
    EXPECT_EQ(kref_read(&b->kref), bo_refs);
    ttm_bo_put(b);
  });
}

TEST_F(Vm, fault_maps_a_run_of_pages_with_the_arrays_protection) {
  run([] {
    ttm_vm_insert_pfn = record_insert;
    drv->tt_caching = ttm_write_combined;
    // With 20 pages a fault at page 2 is followed by more than 16, so the run of 2 to 17 is cut by
    // the prefault limit and not by the buffer's end.
    ttm_buffer_object* b = make_bo(20 * kPg, TTM_PL_TT);
    Mapping m(b, 20);
    ASSERT_EQ(ttm_bo_mmap_obj(&m.vma, b), 0);
    inserts.clear();
    EXPECT_EQ(m.fault(2), 0);
    ASSERT_EQ(inserts.size(), 16u) << "a prefault run of 16";
    for (size_t i = 0; i < inserts.size(); ++i) {
      EXPECT_EQ(inserts[i].addr, m.vma.vm_start + (2 + i) * kPg);
      EXPECT_EQ(inserts[i].pfn, page_to_pfn(b->ttm->pages[2 + i]));
      // The mapping's protection 7 is kept and the write-combined bit 0x08 added: 7 + 8 = 0x0f.
      EXPECT_EQ(inserts[i].prot, 0x0fu) << "write-combined bits on the mapping's protection";
    }
    EXPECT_EQ(b->ttm->pages[2]->index, drm_vma_node_start(&b->base.vma_node) + 2);
    // The run stops at the mapping's end.
    inserts.clear();
    EXPECT_EQ(m.fault(18), 0);
    // Pages 18 and 19 are the last ones, so 2 insertions instead of 16.
    EXPECT_EQ(inserts.size(), 2u);
    EXPECT_EQ(m.fault(20), 2) << "beyond the buffer";
    // A mapping of the first 4 pages maps 4, though the buffer has more.
    Mapping small(b, 4);
    ASSERT_EQ(ttm_bo_mmap_obj(&small.vma, b), 0);
    inserts.clear();
    EXPECT_EQ(small.fault(0), 0);
    EXPECT_EQ(inserts.size(), 4u);
    small.vma.vm_ops->close(&small.vma);
    // The port's answer: nothing inserted on the first page is a retry.
    insert_result = 2;
    EXPECT_EQ(m.fault(0), 0x100);
    insert_result = 0;
    EXPECT_FALSE(dma_resv_is_locked(b->base.resv));
    m.vma.vm_ops->close(&m.vma);
    ttm_bo_put(b);
    ttm_vm_insert_pfn = vmf_insert_pfn_prot;
  });
}

TEST_F(Vm, fault_on_vram_maps_bus_frames) {
  run([] {
    ttm_vm_insert_pfn = record_insert;
    ttm_buffer_object* b = make_bo(2 * kPg, TTM_PL_VRAM);
    Mapping m(b, 2);
    ASSERT_EQ(ttm_bo_mmap_obj(&m.vma, b), 0);
    inserts.clear();
    EXPECT_EQ(m.fault(1), 0);
    // Page 1 is the last of 2, so the run is one page long.
    ASSERT_EQ(inserts.size(), 1u);
    // VRAM has no page records to take the frame from: it is the BAR's first frame plus the
    // resource's start plus the page index. The protection follows the caching that io_mem_reserve
    // reports, write-combined, not the cached default of page arrays.
    EXPECT_EQ(inserts[0].pfn, (drv->vram_phys >> 12) + b->resource->start + 1);
    EXPECT_EQ(inserts[0].prot, 0x0fu);
    m.vma.vm_ops->close(&m.vma);
    ttm_bo_put(b);
    ttm_vm_insert_pfn = vmf_insert_pfn_prot;
  });
}

TEST_F(Vm, fault_during_a_pending_move_waits_and_asks_for_a_retry) {
  run([] {
    ttm_vm_insert_pfn = record_insert;
    ttm_buffer_object* b = make_bo(2 * kPg, TTM_PL_TT);
    Mapping m(b, 2);
    ASSERT_EQ(ttm_bo_mmap_obj(&m.vma, b), 0);
    auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
    // A separate context keeps this fence apart from the copy engine's. It is not in drv->pending
    // either, so copy_irq leaves it alone and the test decides when it signals.
    dma_fence_init(f, &copy_fence_ops, &fence_lock, drv->fence_context + 100, 1);
    // The buffer gets a reference of its own, which the last fault below drops; the test keeps the
    // first one to look at f afterwards.
    b->moving = dma_fence_get(f);
    // Without waiting: retry at once, still reserved by nobody.
    inserts.clear();
    EXPECT_EQ(m.fault(0, FAULT_FLAG_ALLOW_RETRY | FAULT_FLAG_RETRY_NOWAIT), 0x400);
    EXPECT_FALSE(dma_resv_is_locked(b->base.resv));
    // With waiting: the model signals it later; the locks are released.
    // Another thread signals it a few ticks later.
    struct Sig {
      static int run(void* p) {
        // The delay lets the fault below start waiting while the fence is still unsignalled.
        schedule_timeout_uninterruptible(3);
        dma_fence_signal(static_cast<dma_fence*>(p));
        return 0;
      }
    };
    task_record* t = kthread_create(Sig::run, f, -1, "sig");
    // Must run before the fault, which blocks this thread until the fence signals.
    wake_up_process(t);
    EXPECT_EQ(m.fault(0, FAULT_FLAG_ALLOW_RETRY), 0x400);
    EXPECT_TRUE(dma_fence_is_signaled(f));
    EXPECT_FALSE(dma_resv_is_locked(b->base.resv));
    EXPECT_TRUE(inserts.empty());
    // The retried fault finds the fence signalled, drops it and maps.
    EXPECT_EQ(m.fault(0, FAULT_FLAG_ALLOW_RETRY | FAULT_FLAG_TRIED), 0);
    EXPECT_EQ(b->moving, nullptr);
    EXPECT_FALSE(inserts.empty());
    // The thread uses f, so it is stopped before the test gives up its reference.
    kthread_stop(t);
    dma_fence_put(f);
    m.vma.vm_ops->close(&m.vma);
    ttm_bo_put(b);
    ttm_vm_insert_pfn = vmf_insert_pfn_prot;
  });
}

TEST_F(Vm, fault_on_an_imported_buffer_is_a_bus_error) {
  run([] {
    ttm_buffer_object* b = make_bo(kPg, TTM_PL_TT);
    Mapping m(b, 1);
    ASSERT_EQ(ttm_bo_mmap_obj(&m.vma, b), 0);
    // Set after creation to imitate an import. No recorder is installed, since the fault has to
    // end before it inserts a page.
    b->ttm->page_flags |= TTM_TT_FLAG_EXTERNAL;
    EXPECT_EQ(m.fault(0), 2);
    EXPECT_FALSE(dma_resv_is_locked(b->base.resv));
    // Cleared before the last put, so the buffer is destroyed with the flags its pages were set up
    // under.
    b->ttm->page_flags &= ~TTM_TT_FLAG_EXTERNAL;
    m.vma.vm_ops->close(&m.vma);
    ttm_bo_put(b);
  });
}

TEST_F(Vm, after_unplug_a_fault_maps_one_dummy_page_everywhere) {
  run([] {
    ttm_vm_insert_pfn = record_insert;
    // The fixture does not set this list up, and the fault puts the release of its dummy page on
    // it.
    INIT_LIST_HEAD(&drv->ddev.managed.resources);
    ttm_buffer_object* b = make_bo(3 * kPg, TTM_PL_TT);
    Mapping m(b, 3);
    ASSERT_EQ(ttm_bo_mmap_obj(&m.vma, b), 0);
    drv->ddev.unplugged = true;
    inserts.clear();
    EXPECT_EQ(m.fault(1), 0);
    // The fault was at page 1, yet all 3 pages are mapped from the start of the mapping, each to
    // the same frame.
    ASSERT_EQ(inserts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(inserts[i].addr, m.vma.vm_start + i * kPg);
      EXPECT_EQ(inserts[i].pfn, inserts[0].pfn);
    }
    ASSERT_FALSE(list_empty(&drv->ddev.managed.resources)) << "its release is the device's";
    // Frees the dummy page, which run() would otherwise count as leaked.
    drm_managed_release(&drv->ddev);
    drv->ddev.unplugged = false;
    m.vma.vm_ops->close(&m.vma);
    ttm_bo_put(b);
    ttm_vm_insert_pfn = vmf_insert_pfn_prot;
  });
}

TEST_F(Vm, debugger_access_reads_and_writes_across_pages) {
  run([] {
    ttm_buffer_object* b = make_bo(2 * kPg, TTM_PL_TT);
    fill(b, 2);
    Mapping m(b, 2);
    ASSERT_EQ(ttm_bo_mmap_obj(&m.vma, b), 0);
    uint8_t buf[100];
    // The 100 bytes straddle the page boundary: 50 at the end of page 0 and 50 at the start of
    // page 1.
    const unsigned long at = m.vma.vm_start + kPg - 50;
    EXPECT_EQ(m.vma.vm_ops->access(&m.vma, at, buf, 100, 0), 100);
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(buf[i], pattern_byte(2, kPg - 50 + i));
    memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(m.vma.vm_ops->access(&m.vma, at, buf, 100, 1), 100);
    // An empty access is refused with -5 rather than reported as 0 bytes.
    EXPECT_EQ(m.vma.vm_ops->access(&m.vma, at, buf, 0, 0), -5);
    EXPECT_EQ(m.vma.vm_ops->access(&m.vma, m.vma.vm_start + kPg, buf, 100, 0), 100);
    // Bytes 50 to 99 of the write landed at offsets 0 to 49 of page 1, so index 49 is the last
    // written one.
    EXPECT_EQ(buf[49], 0xEE);
    // Offset 8182 plus 4107 bytes is 12289, past the buffer's 8192. buf holds just 100 bytes, so
    // the refusal has to come before any copying.
    EXPECT_EQ(m.vma.vm_ops->access(&m.vma, m.vma.vm_start + 2 * kPg - 10, buf, 11 + kPg, 0), -5);
    m.vma.vm_ops->close(&m.vma);
    ttm_bo_put(b);
  });
}

}  // namespace
