// Transactions: what adding objects collects, clearing and freeing them.
#include <cstring>

#include "include/drm/drm_atomic_helper.h"
#include "include/kernel/timer.h"
#include "include/kernel/wait.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

struct usage {
  u32 pages[KMALLOC_CLASSES];
  u32 free_objects[KMALLOC_CLASSES];
  bool operator==(const usage& o) const {
    return !memcmp(pages, o.pages, sizeof(pages)) && !memcmp(free_objects, o.free_objects, sizeof(free_objects));
  }
};
usage snapshot() {
  usage u{};
  kmalloc_class_usage(u.pages, u.free_objects);
  return u;
}

TEST_F(AtomicTest, plane_with_crtc_adds_both_and_freeing_destroys_each_once_without_leak) {
  const std::string board = on_board([&] {
    up_atomic();
    ad->plane_state[0]->crtc = &ad->crtc[0];
    // Warm the allocator's classes with one full round, then compare.
    drm_atomic_state* warm = begin();
    ASSERT_FALSE(IS_ERR(drm_atomic_get_plane_state(warm, &ad->primary[0])));
    ASSERT_FALSE(IS_ERR(drm_atomic_get_connector_state(warm, &ad->connector[1])));
    end(warm);
    states = {};
    const usage before = snapshot();

    drm_atomic_state* s = begin();
    drm_plane_state* ps = drm_atomic_get_plane_state(s, &ad->primary[0]);
    ASSERT_FALSE(IS_ERR(ps));
    EXPECT_EQ(s->planes[0].old_state, ad->plane_state[0]);
    EXPECT_EQ(s->planes[0].new_state, ps);
    EXPECT_EQ(ps->state, s);
    // The plane's CRTC came along, with the current state as old state.
    EXPECT_EQ(s->crtcs[0].old_state, ad->crtc_state[0]);
    ASSERT_NE(s->crtcs[0].new_state, nullptr);
    EXPECT_EQ(s->crtcs[0].new_state->state, s);
    EXPECT_EQ(s->crtcs[1].ptr, nullptr);
    // Adding again returns the same record, duplicates nothing.
    EXPECT_EQ(drm_atomic_get_plane_state(s, &ad->primary[0]), ps);
    EXPECT_EQ(states.plane_dups, 1);
    EXPECT_EQ(states.crtc_dups, 1);

    drm_connector_state* cs = drm_atomic_get_connector_state(s, &ad->connector[1]);
    ASSERT_FALSE(IS_ERR(cs));
    EXPECT_EQ(s->num_connector, 2);  // the device's connector count
    EXPECT_EQ(s->connectors[1].old_state, ad->conn_state[1]);
    EXPECT_EQ(s->connectors[0].ptr, nullptr);

    drm_atomic_state_clear(s);
    EXPECT_EQ(states.plane_frees, 1);
    EXPECT_EQ(states.crtc_frees, 1);
    EXPECT_EQ(states.conn_frees, 1);
    EXPECT_EQ(s->planes[0].ptr, nullptr);
    EXPECT_EQ(s->num_connector, 2);  // the array stays for a refill
    // Refill after clearing, then free: everything duplicated is destroyed.
    ASSERT_FALSE(IS_ERR(drm_atomic_get_plane_state(s, &ad->primary[0])));
    end(s);
    EXPECT_EQ(states.plane_dups, states.plane_frees);
    EXPECT_EQ(states.crtc_dups, states.crtc_frees);
    EXPECT_EQ(states.conn_dups, states.conn_frees);
    EXPECT_TRUE(snapshot() == before);
    down_atomic();
  });
  EXPECT_EQ(board.find("WARN"), std::string::npos) << board;
}

TEST_F(AtomicTest, a_failed_duplicate_answers_enomem_and_the_state_still_frees) {
  on_board([&] {
    up_atomic();
    ad->conn_state[0]->crtc = &ad->crtc[1];
    drm_atomic_state* s = begin();
    states.fail_dup_after = 1;  // the connector duplicates, its CRTC fails
    drm_connector_state* cs = drm_atomic_get_connector_state(s, &ad->connector[0]);
    EXPECT_EQ(PTR_ERR(cs), -ENOMEM);
    // What was added before the failure stays until the transaction goes.
    EXPECT_NE(s->connectors[0].state, nullptr);
    end(s);
    EXPECT_EQ(states.conn_dups, 1);
    EXPECT_EQ(states.conn_frees, 1);
    EXPECT_EQ(states.crtc_dups, 0);
    EXPECT_EQ(states.crtc_frees, 0);
    down_atomic();
  });
}

TEST_F(AtomicTest, affected_connectors_and_planes_follow_the_crtc_masks) {
  on_board([&] {
    up_atomic();
    ad->crtc_state[0]->connector_mask = drm_connector_mask(&ad->connector[1]);
    ad->crtc_state[0]->plane_mask = drm_plane_mask(&ad->overlay) | drm_plane_mask(&ad->primary[0]);
    drm_atomic_state* s = begin();
    ASSERT_EQ(drm_atomic_add_affected_connectors(s, &ad->crtc[0]), 0);
    EXPECT_EQ(s->num_connector, 2);
    EXPECT_EQ(s->connectors[0].ptr, nullptr);
    EXPECT_EQ(s->connectors[1].ptr, &ad->connector[1]);
    ASSERT_EQ(drm_atomic_add_affected_planes(s, &ad->crtc[0]), 0);
    EXPECT_EQ(s->planes[ad->primary[0].index].ptr, &ad->primary[0]);
    EXPECT_EQ(s->planes[ad->primary[1].index].ptr, nullptr);
    EXPECT_EQ(s->planes[ad->overlay.index].ptr, &ad->overlay);
    end(s);
    EXPECT_EQ(states.plane_dups, 2);
    EXPECT_EQ(states.plane_frees, 2);
    down_atomic();
  });
}

TEST_F(AtomicTest, private_objects_join_once_and_clearing_empties_them) {
  on_board([&] {
    up_atomic();
    auto* initial = static_cast<priv_state*>(kzalloc(sizeof(priv_state), GFP_KERNEL));
    initial->value = 7;
    drm_private_obj obj;
    drm_atomic_private_obj_init(dev, &obj, &initial->base, &kPrivFuncs);
    EXPECT_EQ(initial->base.state, nullptr);
    drm_atomic_state* s = begin();
    drm_private_state* ps = drm_atomic_get_private_obj_state(s, &obj);
    ASSERT_FALSE(IS_ERR(ps));
    EXPECT_EQ(container_of(ps, priv_state, base)->value, 7);
    EXPECT_EQ(ps->state, s);
    EXPECT_EQ(drm_atomic_get_private_obj_state(s, &obj), ps);
    EXPECT_EQ(drm_atomic_get_old_private_obj_state(s, &obj), &initial->base);
    EXPECT_EQ(drm_atomic_get_new_private_obj_state(s, &obj), ps);
    EXPECT_EQ(s->num_private_objs, 1);
    EXPECT_EQ(states.priv_dups, 1);
    drm_atomic_state_clear(s);
    EXPECT_EQ(s->num_private_objs, 0);
    EXPECT_EQ(drm_atomic_get_new_private_obj_state(s, &obj), nullptr);
    EXPECT_EQ(states.priv_frees, 1);
    end(s);
    drm_atomic_private_obj_fini(&obj);
    EXPECT_EQ(states.priv_frees, 2);  // the current state goes with the object
    down_atomic();
  });
}

TEST_F(AtomicTest, a_state_without_connectors_frees_and_commit_wait_of_none_is_immediate) {
  on_board([&] {
    up_atomic();
    drm_atomic_state* s = begin();
    EXPECT_EQ(s->num_connector, 0);
    EXPECT_TRUE(s->allow_modeset);
    end(s);
    EXPECT_EQ(states.conn_frees, 0);
    EXPECT_EQ(drm_crtc_commit_wait(nullptr), 0);
    down_atomic();
  });
}

// Cleanup destroys a plane's state only when it has one: a plane of an
// atomic driver that never got its reset leaves no state to destroy.
TEST_F(AtomicTest, cleanup_of_a_plane_without_state_destroys_none) {
  on_board([&] {
    auto* plane = static_cast<drm_plane*>(kzalloc(sizeof(drm_plane), GFP_KERNEL));
    before_register = [&] {
      ASSERT_EQ(drm_universal_plane_init(dev, plane, 1, &kPlaneFuncs, kmstest::kFormats, 3, nullptr,
                                         DRM_PLANE_TYPE_OVERLAY, nullptr),
                0);
    };
    up_atomic();
    ASSERT_EQ(plane->state, nullptr);
    const int frees = states.plane_frees;
    drm_plane_cleanup(plane);
    EXPECT_EQ(states.plane_frees, frees);
    kfree(plane);
    down_atomic();
  });
}

// The connector array is made on the first connector added, as large as
// the device's connector count, whatever that connector's index.
TEST_F(AtomicTest, connector_array_takes_the_device_count_at_the_first_connector) {
  on_board([&] {
    up_atomic();
    drm_atomic_state* s = begin();
    ASSERT_EQ(s->num_connector, 0);
    ASSERT_FALSE(IS_ERR(drm_atomic_get_connector_state(s, &ad->connector[0])));
    EXPECT_EQ(s->num_connector, 2);
    ASSERT_FALSE(IS_ERR(drm_atomic_get_connector_state(s, &ad->connector[1])));
    EXPECT_EQ(s->num_connector, 2);
    EXPECT_EQ(s->connectors[1].ptr, &ad->connector[1]);
    end(s);
    down_atomic();
  });
}

// A commit record is waited for twice, each for at most 10 s: first until
// the hardware is programmed, then until the flip is done; a wait that runs
// out names the stage and answers -110.
TEST_F(AtomicTest, commit_wait_times_out_per_stage) {
  struct row {
    const char* name;
    bool hw_done, flip_done;
    int expected;
    const char* message;
  };
  const row rows[] = {
      {"both_done", true, true, 0, nullptr},
      {"hardware_never_done", false, true, -ETIMEDOUT, "hw_done timed out\n"},
      {"flip_never_done", true, false, -ETIMEDOUT, "flip_done timed out\n"},
  };
  on_board([&] {
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      drm_crtc_commit commit{};
      drm_crtc_commit_init(&commit, nullptr);
      if (r.hw_done) complete_all(&commit.hw_done);
      if (r.flip_done) complete_all(&commit.flip_done);
      const u32 start = jiffies;
      const size_t before = machine.board().size();
      EXPECT_EQ(drm_crtc_commit_wait(&commit), r.expected);
      const std::string board = machine.board().substr(before);
      EXPECT_EQ(static_cast<long>(jiffies - start) >= 10 * HZ, r.expected != 0) << "waited " << jiffies - start;
      if (r.message) EXPECT_NE(board.find(r.message), std::string::npos) << board;
      else EXPECT_EQ(board.find("timed out"), std::string::npos) << board;
    }
  });
}

// The connector of an encoder is the one whose old (or new) state names
// it; a slot without a connector is passed by.
TEST(ConnectorForEncoder, is_the_one_whose_state_names_the_encoder) {
  static drm_connector c[3];
  drm_connector_state old_s[3] = {}, new_s[3] = {};
  drm_encoder e[3] = {};
  __drm_connnectors_state slots[3] = {};
  for (int i = 0; i < 3; i++) slots[i] = {i ? &c[i] : nullptr, nullptr, &old_s[i], &new_s[i], {}};
  old_s[0].best_encoder = new_s[0].best_encoder = &e[1];  // the slot without a connector
  old_s[1].best_encoder = &e[0];
  new_s[1].best_encoder = &e[1];
  old_s[2].best_encoder = &e[1];
  new_s[2].best_encoder = &e[0];
  drm_atomic_state st = {};
  st.num_connector = 3;
  st.connectors = slots;
  EXPECT_EQ(drm_atomic_get_new_connector_for_encoder(&st, &e[1]), &c[1]);
  EXPECT_EQ(drm_atomic_get_new_connector_for_encoder(&st, &e[0]), &c[2]);
  EXPECT_EQ(drm_atomic_get_old_connector_for_encoder(&st, &e[0]), &c[1]);
  EXPECT_EQ(drm_atomic_get_old_connector_for_encoder(&st, &e[1]), &c[2]);
  EXPECT_EQ(drm_atomic_get_new_connector_for_encoder(&st, &e[2]), nullptr);
  EXPECT_EQ(drm_atomic_get_old_connector_for_encoder(&st, &e[2]), nullptr);
}

}  // namespace
}  // namespace atomictest
