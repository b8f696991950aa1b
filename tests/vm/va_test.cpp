// The "ZEDUVE_GEM_VA" request as programs reach it: "DISPLAY" code 64 + 8
// on the caller's DRM file, the record in the program's memory, on a board
// whose VM manager is started (the CPU backend).
#include <cstring>
#include <functional>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "include/drm/drm_file.h"
#include "orvgfx/drm_thread.h"
#include "orvgfx/drm_thread_client.h"
#include "runtime/os/cpu.h"
#include "tests/vm/vm_fixture.h"
#include "tests/support/call_ref.h"

namespace vmt {
namespace {

constexpr u32 kCreate = 0x00, kVa = 0x08;

class Va : public VmBoard {
 protected:
  // Round-trips a record through program memory: it is copied in, dispatched by address, then
  // copied back, so output fields such as the new handle can be read from rec afterwards. The
  // request holds the address in 32 bits, so the allocation has to lie below 4 GiB.
  template <typename T>
  int req(u32 nr, T* rec) {
    auto* u = static_cast<T*>(board.machine->user_alloc(sizeof(T)));
    std::memcpy(u, rec, sizeof(T));
    os::service_request r = {};
    r.code = DRM_THREAD_DRIVER_FIRST + nr;
    r.input = static_cast<u32>(reinterpret_cast<uintptr_t>(u));
    r.input_size = sizeof(T);
    const int result = drm_thread_dispatch(adev_to_drm(adev()), &r);
    std::memcpy(rec, u, sizeof(T));
    return result;
  }
  // Looks the client up by the current CR3, so it has to be called from inside the running
  // program. The result is null when no client is found.
  static zeduve_fpriv* fpriv() {
    drm_thread_client* c = drm_thread_client_find(cpu::read_cr3());
    zeduve_fpriv* fp = nullptr;
    if (c) (void)zeduve_file_priv_get(c->file, &fp);
    return fp;
  }
  void as_program(orvtest::CallRef<void()> fn) {
    // An ASSERT that fails inside fn returns from fn alone, so the release request below is still
    // sent from the same program.
    board.machine->run_program([&] {
      fn();
      os::service_request rel = {};
      rel.code = DRM_THREAD_RELEASE;
      (void)drm_thread_dispatch(adev_to_drm(adev()), &rel);
    });
  }
  static size_t mappings(zeduve_vm* vm) {
    size_t n = 0;
    for (rb_node* r = rb_first_cached(&vm->va); r; r = rb_next(r)) ++n;
    return n;
  }
};

TEST_F(Va, addresses_flags_operations_and_handles_are_checked_before_the_vm_changes) {
  struct Row {
    const char* what;
    u32 handle_kind;   // 0 the buffer, 1 an unknown handle
    u32 op, flags;
    u64 addr, size;
    int want;
    // A page number, the address divided by 4096: 0x600000 gives 0x600. For the sign-extended row
    // the top 16 bits drop out first, so 0xFFFF800000001000 becomes 0x800000001000 and then page
    // 0x800000001.
    u64 mapped_at;     // page found afterwards, 0: none
  };
  const Row rows[] = {
      {"below the reserved bottom", 0, 1, 0x6, 0x100000, 0x1000, -EINVAL, 0},
      {"in the hole", 0, 1, 0x6, 0x0000800000000000ull, 0x1000, -EINVAL, 0},
      {"past the reserved top", 0, 1, 0x6, 0xFFFFFFFFFFE00000ull, 0x1000, -EINVAL, 0},
      {"a flag outside both sets", 0, 1, 0x6 | 0x200, 0x400000, 0x1000, -EINVAL, 0},
      {"PRT with another flag", 0, 1, 0x10 | 0x2, 0x400000, 0x1000, -EINVAL, 0},
      {"operation 0", 0, 0, 0x6, 0x400000, 0x1000, -EINVAL, 0},
      {"operation 5", 0, 5, 0x6, 0x400000, 0x1000, -EINVAL, 0},
      {"unknown handle", 1, 1, 0x6, 0x400000, 0x1000, -ENOENT, 0},
      {"an unaligned size", 0, 1, 0x6, 0x400000, 0x1800, -EINVAL, 0},
      {"upper half, sign-extended", 0, 1, 0x6, 0xFFFF800000001000ull, 0x1000, 0, 0x800000001ull},
      {"PRT without a handle", 1, 1, 0x11, 0x600000, 0x2000, 0, 0x600},
  };
  board.run([&] {
    start_vm(false);
    as_program([&] {
      drm_zeduve_gem_create c = {};
      c.in.bo_size = 64 << 10;
      c.in.domains = ZEDUVE_GEM_DOMAIN_VRAM;
      ASSERT_EQ(req(kCreate, &c), 0);
      zeduve_fpriv* fp = fpriv();
      ASSERT_NE(fp, nullptr);
      // The rows share one VM, and the mappings made by the last two stay in place for the unmap
      // and clear steps after the loop.
      for (const Row& r : rows) {
        const size_t before = mappings(&fp->vm);
        drm_zeduve_gem_va v = {};
        // Handle 999 must fail with -ENOENT for an ordinary mapping, yet the PRT row passes it and
        // expects success, because that mapping hangs off the file's own prt_va and not off a
        // buffer.
        v.handle = r.handle_kind ? 999 : c.out.handle;
        v.operation = r.op;
        v.flags = r.flags;
        v.va_address = r.addr;
        v.map_size = r.size;
        EXPECT_EQ(req(kVa, &v), r.want) << r.what;
        if (r.want) EXPECT_EQ(mappings(&fp->vm), before) << r.what;
        if (r.mapped_at) {
          const zeduve_bo_va_mapping* m = zeduve_vm_find_mapping(&fp->vm, r.mapped_at);
          ASSERT_NE(m, nullptr) << r.what;
          EXPECT_EQ(m->start, r.mapped_at) << r.what;
          if (r.flags & 0x10) {
            EXPECT_EQ(m->bo_va, fp->prt_va) << r.what;
            EXPECT_TRUE(m->flags & ZEDUVE_PTE_PRT);
          } else {
            EXPECT_EQ(m->flags & (ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE),
                      ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE);
          }
        }
      }
      // Unmap and clear through the request.
      drm_zeduve_gem_va v = {};
      v.handle = c.out.handle;
      // The size stays 0 here; the start address, in the same sign-extended form used to map it,
      // is enough to pick the mapping.
      v.operation = 2;
      v.va_address = 0xFFFF800000001000ull;
      EXPECT_EQ(req(kVa, &v), 0);
      EXPECT_EQ(zeduve_vm_find_mapping(&fp->vm, 0x800000001ull), nullptr);
      // Resetting the record drops the buffer handle, as the clear works on an address range.
      v = {};
      v.operation = 3;
      v.va_address = 0x600000;
      // The PRT mapping spans 0x2000 bytes, pages 0x600 and 0x601. Clearing 0x1000 must remove the
      // first page and keep the second mapped.
      v.map_size = 0x1000;
      EXPECT_EQ(req(kVa, &v), 0);
      EXPECT_EQ(zeduve_vm_find_mapping(&fp->vm, 0x600), nullptr);
      EXPECT_NE(zeduve_vm_find_mapping(&fp->vm, 0x601), nullptr);
    });
    finish_vm();
  });
}

}  // namespace
}  // namespace vmt
