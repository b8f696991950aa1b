// Buffer sharing: the PRIME requests' answers without descriptors, the
// per-file cache of handles and buffers, self-import and the scatter-table
// helpers.
#include "include/drm/drm_prime.h"
#include "include/kernel/fs.h"
#include "include/kernel/mm.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/dma-buf.h"
#include "include/kernel/slab.h"
#include "include/kernel/vm_area.h"
#include "tests/drm_sync/sync_fixture.h"

using namespace orv;
using namespace synctest;

namespace {

constexpr u32 NR_HANDLE_TO_FD = 0x2D, NR_FD_TO_HANDLE = 0x2E;

struct test_bo {
  drm_gem_object base;
};
void bo_free(drm_gem_object* obj) {
  drm_gem_object_release(obj);
  kfree(container_of(obj, test_bo, base));
}
constexpr drm_gem_object_funcs kBoFuncs = {.free = bo_free};

constexpr drm_driver kPrimeDriver = {
    .prime_handle_to_fd = drm_gem_prime_handle_to_fd,
    .prime_fd_to_handle = drm_gem_prime_fd_to_handle,
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "primetest",
    .desc = "buffer sharing test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET,
};

// The foreign exporter's side of an import: one mapping handed out and
// taken back.
sg_table foreign_table;
int foreign_maps, foreign_unmaps;
sg_table* foreign_map(dma_buf_attachment*, int) { return ++foreign_maps, &foreign_table; }
void foreign_unmap(dma_buf_attachment*, sg_table*, int) { ++foreign_unmaps; }
void foreign_release(dma_buf*) {}
constexpr dma_buf_ops kForeignOps = {.map_dma_buf = foreign_map, .unmap_dma_buf = foreign_unmap,
                                     .release = foreign_release};
drm_gem_object* imported_bo;
int import_error;
void* import_sg(drm_device*, void*, void* sgt) {
  if (import_error) return ERR_PTR<drm_gem_object>(import_error);
  EXPECT_EQ(sgt, &foreign_table);
  return imported_bo;
}
constexpr drm_driver kImportDriver = {
    .gem_prime_import_sg_table = import_sg,
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "primetest",
    .desc = "buffer sharing test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET,
};

class PrimeTest : public SyncTest {
 public:
  drm_gem_object* new_bo(u32* handle) {
    auto* bo = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
    bo->base.funcs = &kBoFuncs;
    drm_gem_private_object_init(dev, &bo->base, 8192);
    EXPECT_EQ(drm_gem_handle_create(file, &bo->base, handle), 0);
    return &bo->base;  // the creation reference
  }
  // A buffer record as the sharing layer would make it for obj, with a file
  // whose count the references move.
  struct fake_buf {
    dma_buf buf;
    struct file f;
  };
  static void init_buf(fake_buf* fb, drm_gem_object* obj) {
    fb->f.f_count = 1;
    fb->buf.file_ = &fb->f;
    fb->buf.ops = &drm_gem_prime_dmabuf_ops;
    fb->buf.priv = obj;
    fb->buf.size = obj->size;
  }
};

TEST_F(PrimeTest, requests_answer_without_descriptors) {
  on_board([&] {
    up_sync(&kPrimeDriver);
    u32 h;
    drm_gem_object* obj = new_bo(&h);
    struct {
      u32 nr, handle, flags;
      long want;
    } cases[] = {
        {NR_HANDLE_TO_FD, h, 0x1, -EINVAL},     {NR_HANDLE_TO_FD, h, 0x80003, -EINVAL},
        {NR_HANDLE_TO_FD, h, 0x80002, -ENOSYS},  // the export itself fails
        {NR_HANDLE_TO_FD, h, 0, -ENOSYS},       {NR_HANDLE_TO_FD, 77, 0, -ENOENT},
        {NR_FD_TO_HANDLE, 0, 0, -EBADF},
    };
    for (const auto& c : cases) {
      drm_prime_handle rec{};
      rec.handle = c.handle;
      rec.flags = c.flags;
      rec.fd = 5;
      EXPECT_EQ(request(file, c.nr, &rec), c.want) << c.nr << " " << c.flags;
      EXPECT_EQ(rec.fd, 5);
    }
    // A failed export leaves nothing behind.
    EXPECT_EQ(obj->dma_buf, nullptr);
    EXPECT_EQ(file->prime.dmabufs.rb_node, nullptr);
    drm_gem_object_put(obj);
    down_sync();
    // A driver without the slots answers -38.
    up_sync();
    drm_prime_handle rec{};
    EXPECT_EQ(request(file, NR_HANDLE_TO_FD, &rec), -ENOSYS);
    EXPECT_EQ(request(file, NR_FD_TO_HANDLE, &rec), -ENOSYS);
    down_sync();
  });
}

TEST_F(PrimeTest, an_exported_object_keeps_one_cache_entry_until_its_handle_goes) {
  on_board([&] {
    up_sync(&kPrimeDriver);
    u32 h;
    drm_gem_object* obj = new_bo(&h);
    fake_buf fb{};
    init_buf(&fb, obj);
    // As after an export: the object holds the buffer.
    obj->dma_buf = &fb.buf;
    get_dma_buf(&fb.buf);
    for (int i = 0; i < 2; i++) {
      int fd = 9;
      EXPECT_EQ(drm_gem_prime_handle_to_fd(dev, file, h, 0, &fd), -EMFILE);
      EXPECT_EQ(fd, 9);
    }
    // One member, holding one reference; the descriptor failures dropped theirs.
    ASSERT_NE(file->prime.dmabufs.rb_node, nullptr);
    EXPECT_EQ(file->prime.dmabufs.rb_node->rb_left, nullptr);
    EXPECT_EQ(file->prime.dmabufs.rb_node->rb_right, nullptr);
    EXPECT_EQ(fb.f.f_count, 3);  // the layer's, the object's, the cache's
    // Deleting the handle removes the entry and the object's reference.
    ASSERT_EQ(drm_gem_handle_delete(file, h), 0);
    EXPECT_EQ(file->prime.dmabufs.rb_node, nullptr);
    EXPECT_EQ(file->prime.handles.rb_node, nullptr);
    EXPECT_EQ(fb.f.f_count, 1);
    EXPECT_EQ(obj->dma_buf, nullptr);
    drm_gem_object_put(obj);
    down_sync();
  });
}

TEST_F(PrimeTest, cache_maps_handles_and_buffers_both_ways) {
  on_board([&] {
    up_sync(&kPrimeDriver);
    fake_buf bufs[5]{};
    u32 handles[5] = {7, 3, 9, 1, 5};
    u32 h;
    drm_gem_object* obj = new_bo(&h);
    mutex_lock(&file->prime.lock);
    for (int i = 0; i < 5; i++) {
      init_buf(&bufs[i], obj);
      ASSERT_EQ(drm_prime_add_buf_handle(&file->prime, &bufs[i].buf, handles[i]), 0);
      EXPECT_EQ(bufs[i].f.f_count, 2);
    }
    mutex_unlock(&file->prime.lock);
    // Removing by handle drops exactly that member's reference.
    drm_prime_remove_buf_handle(&file->prime, 9);
    EXPECT_EQ(bufs[2].f.f_count, 1);
    drm_prime_remove_buf_handle(&file->prime, 9);  // gone already: nothing happens
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(bufs[i].f.f_count, 2) << i;
    for (u32 x : {7u, 3u, 1u, 5u}) drm_prime_remove_buf_handle(&file->prime, x);
    EXPECT_EQ(file->prime.dmabufs.rb_node, nullptr);
    for (auto& b : bufs) EXPECT_EQ(b.f.f_count, 1);
    drm_gem_object_put(obj);
    down_sync();
  });
}

TEST_F(PrimeTest, own_buffers_import_as_their_object) {
  on_board([&] {
    up_sync(&kPrimeDriver);
    u32 h;
    drm_gem_object* obj = new_bo(&h);
    fake_buf fb{};
    init_buf(&fb, obj);
    const u32 refs = kref_read(&obj->refcount);
    drm_gem_object* got = drm_gem_prime_import(dev, &fb.buf);
    ASSERT_EQ(got, obj);
    EXPECT_EQ(kref_read(&obj->refcount), refs + 1);
    EXPECT_EQ(obj->import_attach, nullptr);
    drm_gem_object_put(got);
    // A buffer of another exporter needs the driver's table import.
    fb.buf.ops = nullptr;
    fake_buf other{};
    init_buf(&other, obj);
    static const dma_buf_ops foreign = {};
    other.buf.ops = &foreign;
    EXPECT_EQ(PTR_ERR(drm_gem_prime_import(dev, &other.buf)), -EINVAL);
    drm_gem_object_put(obj);
    down_sync();
  });
}

// A foreign buffer is attached and mapped both ways; the object keeps the
// attachment and the buffer's reservation object until the driver destroys
// it, and a failed import gives back the map, the attachment and the
// reference.
TEST_F(PrimeTest, foreign_buffers_import_through_a_mapped_attachment) {
  on_board([&] {
    up_sync(&kImportDriver);
    u32 h;
    imported_bo = new_bo(&h);
    fake_buf other{};
    init_buf(&other, imported_bo);
    other.buf.ops = &kForeignOps;
    dma_resv resv;
    dma_resv_init(&resv);
    other.buf.resv = &resv;
    INIT_LIST_HEAD(&other.buf.attachments);
    for (int err : {-5, 0}) {
      import_error = err;
      foreign_maps = foreign_unmaps = 0;
      drm_gem_object* got = drm_gem_prime_import(dev, &other.buf);
      EXPECT_EQ(foreign_maps, 1);
      if (err) {
        EXPECT_EQ(PTR_ERR(got), err);
        EXPECT_EQ(foreign_unmaps, 1);
        EXPECT_TRUE(list_empty(&other.buf.attachments));
        EXPECT_EQ(other.f.f_count, 1);
        continue;
      }
      ASSERT_EQ(got, imported_bo);
      auto* attach = static_cast<dma_buf_attachment*>(got->import_attach);
      ASSERT_NE(attach, nullptr);
      EXPECT_EQ(attach->dmabuf, &other.buf);
      EXPECT_EQ(got->resv, &resv);
      EXPECT_EQ(other.f.f_count, 2);
      drm_prime_gem_destroy(got, &foreign_table);
      EXPECT_EQ(foreign_unmaps, 1);
      EXPECT_TRUE(list_empty(&other.buf.attachments));
      EXPECT_EQ(other.f.f_count, 1);
      got->import_attach = nullptr;
      got->resv = &got->_resv;
    }
    drm_gem_object_put(imported_bo);
    dma_resv_fini(&resv);
    down_sync();
  });
}

TEST_F(PrimeTest, scatter_table_helpers) {
  on_board([&] {
    up_sync(&kPrimeDriver);
    page* pages[3];
    for (auto*& p : pages) p = alloc_page(GFP_KERNEL);
    sg_table* sgt = drm_prime_pages_to_sg(dev, pages, 3);
    ASSERT_FALSE(IS_ERR(sgt));
    page* out[3] = {};
    EXPECT_EQ(drm_prime_sg_to_page_array(sgt, out, 2), -1);
    EXPECT_EQ(out[0], pages[0]);
    EXPECT_EQ(out[1], pages[1]);
    EXPECT_EQ(out[2], nullptr);
    EXPECT_EQ(drm_prime_sg_to_page_array(sgt, out, 3), 0);
    EXPECT_EQ(out[2], pages[2]);
    // DMA entries: contiguous size stops at the first gap.
    scatterlist* sg = sgt->sgl;
    sgt->nents = 1;
    sg_dma_address(sg) = 0x100000;
    const u32 len = sg_dma_len(sg);
    EXPECT_EQ(drm_prime_get_contiguous_size(sgt), len);
    dma_addr_t addrs[8] = {};
    EXPECT_EQ(drm_prime_sg_to_dma_addr_array(sgt, addrs, 8), 0);
    EXPECT_EQ(addrs[0], 0x100000u);
    if (len > 4096) EXPECT_EQ(addrs[1], 0x101000u);
    sg_free_table(sgt);
    kfree(sgt);
    for (auto* p : pages) __free_pages(p, 0);
    down_sync();
  });
}

// ---- a buffer of one device imported by another ----------------------------

// The exporter's objects: pinned while attached, their pages handed out as a
// scatter table.
struct exported_bo {
  drm_gem_object base;
  page* pages[2];
  int pins;
};
exported_bo* as_exported(drm_gem_object* obj) { return container_of(obj, exported_bo, base); }
int exp_pin(drm_gem_object* obj) { return ++as_exported(obj)->pins, 0; }
void exp_unpin(drm_gem_object* obj) { --as_exported(obj)->pins; }
sg_table* handed_out;
void* exp_sg_table(drm_gem_object* obj) {
  handed_out = drm_prime_pages_to_sg(obj->dev, as_exported(obj)->pages, 2);
  return handed_out;
}
void exp_free(drm_gem_object* obj) {
  drm_gem_object_release(obj);
  for (page* p : as_exported(obj)->pages) __free_pages(p, 0);
  kfree(as_exported(obj));
}
constexpr drm_gem_object_funcs kExportedFuncs = {
    .free = exp_free, .pin = exp_pin, .unpin = exp_unpin, .get_sg_table = exp_sg_table};
constexpr drm_gem_object_funcs kNoTableFuncs = {.free = exp_free, .pin = exp_pin, .unpin = exp_unpin};

void* mmap_obj;
void* mmap_vma;
int record_mmap(void* obj, void* vma) {
  mmap_obj = obj, mmap_vma = vma;
  return 0;
}
constexpr drm_driver kExportDriver = {
    .gem_prime_mmap = record_mmap,
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "primeexport",
    .desc = "buffer sharing test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET,
};

// What the importing device's driver got.
sg_table* imported_table;
void* import_into_second(drm_device* dev, void* attach, void* sgt) {
  imported_table = static_cast<sg_table*>(sgt);
  auto* obj = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
  obj->base.funcs = &kBoFuncs;
  drm_gem_private_object_init(dev, &obj->base, static_cast<dma_buf_attachment*>(attach)->dmabuf->size);
  return &obj->base;
}
constexpr drm_driver kSecondDriver = {
    .gem_prime_import_sg_table = import_into_second,
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "primesecond",
    .desc = "buffer sharing test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET,
};

int count_in(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

class TwoDevicePrime : public PrimeTest {
 public:
  device second_parent{};
  drm_device* second = nullptr;
  void up_two() {
    up_sync(&kExportDriver);
    device_initialize(&second_parent);
    second_parent.init_name = "0000:02:00.0";
    second = drm_dev_alloc(&kSecondDriver, &second_parent);
    ASSERT_FALSE(IS_ERR(second));
  }
  void down_two() {
    drm_dev_put(second);
    down_sync();
  }
  exported_bo* new_exported(const drm_gem_object_funcs* funcs = &kExportedFuncs) {
    auto* bo = static_cast<exported_bo*>(kzalloc(sizeof(exported_bo), GFP_KERNEL));
    bo->base.funcs = funcs;
    drm_gem_private_object_init(dev, &bo->base, 2 * 4096);
    for (page*& p : bo->pages) p = alloc_page(GFP_KERNEL);
    return bo;
  }
};

// The second device attaches to the first one's buffer: the attachment pins
// the exporter's object and maps its pages once (bus addresses filled in,
// every entry mapped); destroying the import unmaps and frees that table and
// unpins the object.
TEST_F(TwoDevicePrime, a_second_device_maps_the_exported_pages_and_gives_them_back) {
  on_board([&] {
    up_two();
    exported_bo* bo = new_exported();
    fake_buf fb{};
    init_buf(&fb, &bo->base);
    fb.buf.resv = bo->base.resv;
    INIT_LIST_HEAD(&fb.buf.attachments);
    handed_out = imported_table = nullptr;
    drm_gem_object* got = drm_gem_prime_import(second, &fb.buf);
    ASSERT_FALSE(IS_ERR_OR_NULL(got));
    EXPECT_NE(got, &bo->base) << "another device's object";
    EXPECT_EQ(got->dev, second);
    EXPECT_EQ(bo->pins, 1);
    ASSERT_NE(handed_out, nullptr);
    EXPECT_EQ(imported_table, handed_out);
    EXPECT_EQ(handed_out->nents, handed_out->orig_nents);
    page* back[2] = {};
    EXPECT_EQ(drm_prime_sg_to_page_array(handed_out, back, 2), 0);
    EXPECT_EQ(back[0], bo->pages[0]);
    EXPECT_EQ(back[1], bo->pages[1]);
    EXPECT_EQ(sg_dma_address(handed_out->sgl), page_to_phys(bo->pages[0]));
    auto* attach = static_cast<dma_buf_attachment*>(got->import_attach);
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(attach->dev, &second_parent);
    EXPECT_EQ(fb.f.f_count, 2);
    sg_table* table = handed_out;
    drm_prime_gem_destroy(got, imported_table);
    EXPECT_TRUE(kmalloc_block_is_free(table)) << "the mapped table is freed";
    EXPECT_EQ(bo->pins, 0);
    EXPECT_TRUE(list_empty(&fb.buf.attachments));
    EXPECT_EQ(fb.f.f_count, 1);
    got->import_attach = nullptr;
    got->resv = &got->_resv;
    drm_gem_object_put(got);
    drm_gem_object_put(&bo->base);
    down_two();
  });
}

// The buffer's mapping operation refuses a mapping without a direction and
// an object that cannot hand out its pages, each with a warning; an unmap
// without a table does nothing.
TEST_F(TwoDevicePrime, the_buffer_mapping_refuses_no_direction_and_an_object_without_pages) {
  std::string board = on_board([&] {
    up_two();
    exported_bo* bo = new_exported();
    exported_bo* bare = new_exported(&kNoTableFuncs);
    fake_buf fb{}, fbare{};
    init_buf(&fb, &bo->base);
    init_buf(&fbare, &bare->base);
    dma_buf_attachment attach{};
    attach.dev = &second_parent;
    attach.dmabuf = &fb.buf;
    handed_out = nullptr;
    EXPECT_EQ(PTR_ERR(fb.buf.ops->map_dma_buf(&attach, DMA_NONE)), -EINVAL);
    EXPECT_EQ(handed_out, nullptr) << "refused before asking the object";
    attach.dmabuf = &fbare.buf;
    EXPECT_EQ(PTR_ERR(fbare.buf.ops->map_dma_buf(&attach, DMA_BIDIRECTIONAL)), -ENOSYS);
    fbare.buf.ops->unmap_dma_buf(&attach, nullptr, DMA_BIDIRECTIONAL);
    drm_gem_object_put(&bo->base);
    drm_gem_object_put(&bare->base);
    down_two();
  });
  EXPECT_EQ(count_in(board, "WARNING: at "), 2) << board;
}

// The buffer's release gives back what the export took (an object and a
// device reference); its CPU mapping goes to the exporting driver's mapping
// slot, and is -38 for a driver without one.
TEST_F(TwoDevicePrime, release_drops_the_export_references_and_mmap_goes_to_the_exporting_driver) {
  on_board([&] {
    up_two();
    exported_bo* bo = new_exported();
    fake_buf fb{};
    init_buf(&fb, &bo->base);
    const u32 obj_refs = kref_read(&bo->base.refcount);
    const u32 dev_refs = kref_read(&dev->ref);
    drm_gem_object_get(&bo->base);  // what the export takes
    drm_dev_get(dev);
    fb.buf.ops->release(&fb.buf);
    EXPECT_EQ(kref_read(&bo->base.refcount), obj_refs);
    EXPECT_EQ(kref_read(&dev->ref), dev_refs);

    vm_area_struct vma{};
    vma.vm_start = 0x20000000;
    vma.vm_end = vma.vm_start + 2 * 4096;
    mmap_obj = mmap_vma = nullptr;
    EXPECT_EQ(dma_buf_mmap(&fb.buf, &vma, 0), 0);
    EXPECT_EQ(mmap_obj, &bo->base);
    EXPECT_EQ(mmap_vma, &vma);
    // The second device's driver has no mapping slot.
    test_bo* other = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
    other->base.funcs = &kBoFuncs;
    drm_gem_private_object_init(second, &other->base, 2 * 4096);
    fake_buf ofb{};
    init_buf(&ofb, &other->base);
    mmap_obj = nullptr;
    EXPECT_EQ(dma_buf_mmap(&ofb.buf, &vma, 0), -ENOSYS);
    EXPECT_EQ(mmap_obj, nullptr);
    drm_gem_object_put(&other->base);
    drm_gem_object_put(&bo->base);
    down_two();
  });
}

}  // namespace
