// Leases: the create request's checks, a lessee's view of the objects (the
// held test and the CRTC filter), and list, get and revoke.
#include <algorithm>
#include <string>

#include "include/drm/drm_lease.h"
#include "include/drm/drm_mode_object.h"
#include "tests/drm_sync/sync_fixture.h"

using namespace orv;
using namespace synctest;

namespace {

constexpr u32 NR_CREATE_LEASE = 0xC6, NR_LIST_LESSEES = 0xC7, NR_GET_LEASE = 0xC8, NR_REVOKE_LEASE = 0xC9;

class LeaseTest : public SyncTest {
 public:
  u32 crtc(int i) const { return disp->crtc[i].base.id; }
  u32 conn(int i) const { return disp->connector[i].base.id; }
  u32 primary(int i) const { return disp->primary[i].base.id; }
  u32 cursor(int i) const { return disp->cursor[i].base.id; }

  // A lessee of the owner holding ids, as a successful lease would make it,
  // and a second file that has become it.
  drm_file* lessee_file(std::initializer_list<u32> ids, drm_master** out = nullptr) {
    idr leases;
    idr_init(&leases);
    alignas(8) static int marker;
    for (u32 id : ids) EXPECT_GE(idr_alloc(&leases, &marker, int(id), int(id) + 1, GFP_KERNEL), 0);
    drm_master* lessee = drm_lease_create(file->master, &leases);
    idr_destroy(&leases);
    EXPECT_FALSE(IS_ERR(lessee));
    drm_file* f = drm_open_minor(0);
    EXPECT_FALSE(IS_ERR(f));
    drm_master_put(&f->master);
    f->master = lessee;
    f->is_master = true;
    if (out) *out = lessee;
    return f;
  }
};

TEST_F(LeaseTest, create_lease_checks_its_objects_and_then_needs_a_descriptor) {
  on_board([&] {
    up_sync();
    console_set_level(8);
    drm_debug_mask = DRM_UT_LEASE | DRM_UT_KMS;
    struct lease_case {
      const char* name;
      std::vector<u32> ids;
      u32 flags;
      bool universal;
      long want;
      const char* message;
    };
    const u32 encoder = disp->encoder[0].base.id;
    const lease_case cases[] = {
        {"no_objects", {}, 0, false, -EINVAL, "no objects in lease"},
        {"bad_flags", {crtc(0), conn(0)}, 0x1, false, -EINVAL, "invalid flags"},
        {"connector_only", {conn(0)}, 0, false, -EINVAL, "lease validation failed"},
        {"universal_without_plane", {crtc(0), conn(0)}, 0, true, -EINVAL, "lease validation failed"},
        {"encoder", {crtc(0), conn(0), encoder}, 0, false, -EINVAL, "invalid object for lease"},
        {"unknown", {crtc(0), 4242}, 0, false, -ENOENT, "lease object lookup failed: -2"},
        {"connector_twice", {crtc(0), conn(0), conn(0)}, 0, false, -ENOSPC, "cannot be inserted into leases (-28)"},
        // Without universal planes a CRTC brings its primary and cursor planes.
        {"implied_primary", {primary(0), crtc(0), conn(0)}, 0, false, -ENOSPC,
         "Object primary plane"},
        {"implied_cursor", {cursor(0), crtc(0), conn(0)}, 0, false, -ENOSPC, "Object cursor plane"},
        {"valid", {crtc(0), conn(0)}, 0x80800, false, -EMFILE, nullptr},
        {"valid_universal", {crtc(0), conn(0), primary(0)}, 0, true, -EMFILE, nullptr},
    };
    for (const lease_case& c : cases) {
      SCOPED_TRACE(c.name);
      file->universal_planes = c.universal;
      u32* ids = user<u32>(64);
      for (size_t i = 0; i < c.ids.size(); i++) ids[i] = c.ids[i];
      drm_mode_create_lease cl{};
      cl.object_ids = addr(ids);
      cl.object_count = static_cast<u32>(c.ids.size());
      cl.flags = c.flags;
      const size_t before = machine.board().size();
      EXPECT_EQ(request(file, NR_CREATE_LEASE, &cl), c.want);
      if (c.message) EXPECT_NE(machine.board().find(c.message, before), std::string::npos) << machine.board().substr(before);
      EXPECT_EQ(cl.lessee_id, 0u);
      EXPECT_TRUE(list_empty(&file->master->lessees));
    }
    drm_debug_mask = 0;
    file->universal_planes = false;
    // The id array is read with the checked copy; its count is checked
    // before anything is allocated.
    drm_mode_create_lease cl{};
    cl.object_ids = 0x80000000u;
    cl.object_count = 2;
    EXPECT_EQ(request(file, NR_CREATE_LEASE, &cl), -EFAULT);
    u32* ids = user<u32>(8);
    cl.object_ids = addr(ids);
    for (u32 count : {1025u, 0x40000000u, 0xffffffffu}) {
      cl.object_count = count;
      EXPECT_EQ(request(file, NR_CREATE_LEASE, &cl), -EFAULT) << count;
    }
    // A file that is not master may not ask.
    drm_file* other = drm_open_minor(0);
    cl.object_count = 2;
    EXPECT_EQ(request(other, NR_CREATE_LEASE, &cl), -EACCES);
    drm_release_file(other);
    down_sync();
  });
}

TEST_F(LeaseTest, lessee_sees_only_its_objects_and_renumbered_crtcs) {
  on_board([&] {
    up_sync();
    drm_file* lf = lessee_file({crtc(1), conn(1), primary(1)});
    // The filter renumbers the held CRTCs densely.
    const struct { u32 in, out; } masks[] = {{0x2, 0x1}, {0x1, 0x0}, {0x3, 0x1}, {0x0, 0x0}};
    for (const auto& m : masks) {
      EXPECT_EQ(drm_lease_filter_crtcs(lf, m.in), m.out) << m.in;
      EXPECT_EQ(drm_lease_filter_crtcs(file, m.in), m.in);
    }
    // Lookups hide what the lessee does not hold; encoders need no lease.
    EXPECT_EQ(drm_mode_object_find(dev, lf, crtc(0), DRM_MODE_OBJECT_ANY), nullptr);
    EXPECT_EQ(drm_mode_object_find(dev, lf, conn(0), DRM_MODE_OBJECT_ANY), nullptr);
    EXPECT_NE(drm_mode_object_find(dev, lf, crtc(1), DRM_MODE_OBJECT_ANY), nullptr);
    EXPECT_NE(drm_mode_object_find(dev, lf, disp->encoder[0].base.id, DRM_MODE_OBJECT_ANY), nullptr);
    EXPECT_FALSE(drm_lease_held(lf, static_cast<int>(primary(0))));
    EXPECT_TRUE(drm_lease_held(lf, static_cast<int>(primary(1))));
    EXPECT_TRUE(drm_lease_held(file, static_cast<int>(primary(0))));
    // The plane request of the lessee: possible CRTCs as it sees them.
    drm_mode_get_plane gp{};
    gp.plane_id = primary(1);
    disp->primary[1].possible_crtcs = 0x2;
    ASSERT_EQ(request(lf, 0xB6, &gp), 0);
    EXPECT_EQ(gp.possible_crtcs, 0x1u);
    gp.plane_id = primary(0);
    EXPECT_EQ(request(lf, 0xB6, &gp), -ENOENT);
    // Another lessee cannot take an object already leased.
    idr more;
    idr_init(&more);
    alignas(8) static int marker;
    ASSERT_GE(idr_alloc(&more, &marker, int(conn(1)), int(conn(1)) + 1, GFP_KERNEL), 0);
    drm_master* clash = drm_lease_create(file->master, &more);
    EXPECT_EQ(PTR_ERR(clash), -EBUSY);
    idr_destroy(&more);
    drm_release_file(lf);
    EXPECT_TRUE(list_empty(&file->master->lessees));
    down_sync();
  });
}

TEST_F(LeaseTest, list_get_and_revoke) {
  on_board([&] {
    up_sync();
    drm_master* lessee = nullptr;
    drm_file* lf = lessee_file({crtc(1), conn(1), primary(1)}, &lessee);
    const u32 id = static_cast<u32>(lessee->lessee_id);
    EXPECT_EQ(id, 1u);
    constexpr u32 kUntouched = 0xdeadbeef;
    u32* out = user<u32>(64);
    for (int i = 0; i < 16; i++) out[i] = kUntouched;

    // Room 0: the count alone.
    drm_mode_list_lessees ll{};
    ll.lessees_ptr = addr(out);
    ASSERT_EQ(request(file, NR_LIST_LESSEES, &ll), 0);
    EXPECT_EQ(ll.count_lessees, 1u);
    EXPECT_EQ(out[0], kUntouched);
    ASSERT_EQ(request(file, NR_LIST_LESSEES, &ll), 0);
    EXPECT_EQ(out[0], id);
    ll.pad = 1;
    EXPECT_EQ(request(file, NR_LIST_LESSEES, &ll), -EINVAL);
    ll.pad = 0;
    ll.lessees_ptr = 0x80000000u;
    const u32 before = ll.count_lessees;
    EXPECT_EQ(request(file, NR_LIST_LESSEES, &ll), -EFAULT);
    EXPECT_EQ(ll.count_lessees, before);

    // The lessee's objects in increasing order; the owner's are all objects.
    drm_mode_get_lease gl{};
    gl.objects_ptr = addr(out);
    gl.count_objects = 16;
    ASSERT_EQ(request(lf, NR_GET_LEASE, &gl), 0);
    ASSERT_EQ(gl.count_objects, 3u);
    std::vector<u32> want = {crtc(1), conn(1), primary(1)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(std::vector<u32>(out, out + 3), want);
    gl.count_objects = 0;
    ASSERT_EQ(request(file, NR_GET_LEASE, &gl), 0);
    int all = 0;
    int object;
    void* entry;
    idr_for_each_entry(&dev->mode_config.object_idr, entry, object) all++;
    EXPECT_EQ(gl.count_objects, static_cast<u32>(all));
    gl.objects_ptr = 0x80000000u;
    gl.count_objects = 2;
    EXPECT_EQ(request(lf, NR_GET_LEASE, &gl), -EFAULT);
    EXPECT_EQ(gl.count_objects, 2u);

    // Revoke: unknown id, not the caller's lessee, then the owner's.
    drm_mode_revoke_lease rl{};
    rl.lessee_id = 9;
    EXPECT_EQ(request(file, NR_REVOKE_LEASE, &rl), -ENOENT);
    rl.lessee_id = id;
    EXPECT_EQ(request(lf, NR_REVOKE_LEASE, &rl), -EACCES);
    EXPECT_TRUE(drm_lease_held(lf, static_cast<int>(crtc(1))));
    ASSERT_EQ(request(file, NR_REVOKE_LEASE, &rl), 0);
    EXPECT_FALSE(drm_lease_held(lf, static_cast<int>(crtc(1))));
    EXPECT_EQ(drm_lease_filter_crtcs(lf, 0x3), 0u);
    ll.lessees_ptr = addr(out);
    ASSERT_EQ(request(file, NR_LIST_LESSEES, &ll), 0);
    EXPECT_EQ(ll.count_lessees, 0u);  // revoked lessees are not listed
    gl.objects_ptr = addr(out);
    ASSERT_EQ(request(lf, NR_GET_LEASE, &gl), 0);
    EXPECT_EQ(gl.count_objects, 0u);
    drm_release_file(lf);
    down_sync();
  });
}

// The owner's file going revokes the leases of its tree: the lessee's file
// keeps its master but no longer holds the objects.
TEST_F(LeaseTest, the_owners_file_going_revokes_its_lessees) {
  on_board([&] {
    up_sync();
    drm_file* lf = lessee_file({crtc(1), conn(1), primary(1)});
    ASSERT_TRUE(drm_lease_held(lf, static_cast<int>(crtc(1))));
    drm_release_file(file);
    file = nullptr;
    EXPECT_FALSE(drm_lease_held(lf, static_cast<int>(crtc(1))));
    EXPECT_EQ(drm_lease_filter_crtcs(lf, 0x3), 0u);
    drm_release_file(lf);
    down_sync();
  });
}

}  // namespace
