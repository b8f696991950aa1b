// How a buffer's move reaches its VMs: the status list each kind of buffer
// lands on, and a second notice that changes nothing.
#include "tests/vm/vm_fixture.h"

namespace vmt {
namespace {

class Invalidate : public VmBoard {};

TEST_F(Invalidate, a_moved_buffer_lands_on_the_list_of_its_kind) {
  board.run([&] {
    start_vm(false);
    zeduve_device* a = adev();
    zeduve_vm vm;
    ASSERT_EQ(zeduve_vm_init(a, &vm), 0);
    // A buffer of its own and one that shares the root's reservation.
    zeduve_bo* own = make_bo(64 << 10, ZEDUVE_GEM_DOMAIN_VRAM);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(zeduve_bo_reserve(vm.root.bo, true), 0);
    zeduve_bo_param bp = {};
    bp.size = 64 << 10;
    bp.byte_align = 4096;
    bp.domain = ZEDUVE_GEM_DOMAIN_VRAM;
    bp.type = ttm_bo_type_device;
    bp.bo_ptr_size = sizeof(zeduve_bo);
    bp.resv = vm.root.bo->tbo.base.resv;
    zeduve_bo* per_vm = nullptr;
    ASSERT_EQ(zeduve_bo_create(a, &bp, &per_vm), 0);
    zeduve_bo_va* own_va = zeduve_vm_bo_add(a, &vm, own);
    zeduve_bo_va* per_va = zeduve_vm_bo_add(a, &vm, per_vm);
    ASSERT_TRUE(own_va && per_va);
    auto on = [](zeduve_vm_bo_base* b, list_head* l) {
      for (list_head* p = l->next; p != l; p = p->next)
        if (p == &b->vm_status) return true;
      return false;
    };
    EXPECT_TRUE(on(&per_va->base, &vm.idle));
    EXPECT_FALSE(per_va->base.moved);

    // Moved, not evicted: a per-VM buffer to moved, another to invalidated.
    zeduve_vm_bo_invalidate(a, per_vm, false);
    zeduve_vm_bo_invalidate(a, own, false);
    EXPECT_TRUE(on(&per_va->base, &vm.moved));
    EXPECT_TRUE(on(&own_va->base, &vm.invalidated));
    EXPECT_TRUE(per_va->base.moved && own_va->base.moved);
    // A second notice changes nothing.
    zeduve_vm_bo_invalidate(a, own, false);
    EXPECT_TRUE(on(&own_va->base, &vm.invalidated));
    // Evicted: a per-VM buffer must be validated again; one with its own
    // reservation only needs its entries rewritten.
    zeduve_vm_bo_idle(&per_va->base);
    zeduve_vm_bo_invalidate(a, per_vm, true);
    EXPECT_TRUE(on(&per_va->base, &vm.evicted));
    EXPECT_TRUE(per_va->base.moved);
    zeduve_vm_bo_invalidate(a, own, true);
    EXPECT_TRUE(on(&own_va->base, &vm.invalidated));
    // The root itself: evicted first in line, moved back to idle when relocated.
    zeduve_vm_bo_invalidate(a, vm.root.bo, true);
    EXPECT_EQ(vm.evicted.next, &vm.root.vm_status);
    EXPECT_FALSE(zeduve_vm_ready(&vm));
    zeduve_vm_bo_relocated(&vm.root);
    EXPECT_TRUE(on(&vm.root, &vm.idle));
    zeduve_vm_bo_idle(&per_va->base);
    EXPECT_TRUE(zeduve_vm_ready(&vm));

    zeduve_vm_bo_remove(a, per_va);
    zeduve_vm_bo_remove(a, own_va);
    zeduve_bo_unreserve(vm.root.bo);
    zeduve_bo_unref(&per_vm);
    zeduve_bo_unref(&own);
    zeduve_vm_fini(a, &vm);
    finish_vm();
  });
}

}  // namespace
}  // namespace vmt
