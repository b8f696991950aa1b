// A connector's mode lists: adding probed modes, pruning, sorting and
// merging the probed list into the mode list.
#include <string>
#include <vector>

#include "tests/drm_modes/modes_fixture.h"

namespace {

using namespace orv;
using modestest::ModesTest;
using modestest::test_connector;
using modestest::timing;

// Every record gets the same blanking, 100 pixels and 20 lines, so the refresh follows from size
// and clock alone and is not the usual one for the size: 1920x1080 at 148500 kHz is 148500000 /
// (2020 × 1100), about 67 Hz. The assignment from timing() overwrites the whole record, list link
// included, so a mode may be linked only after make has returned. The caller owns the result,
// which comes from drm_mode_create and goes back through drm_mode_destroy.
drm_display_mode* make(int hd, int vd, int clock, u8 type = 0, int status = MODE_OK) {
  drm_display_mode* m = drm_mode_create(nullptr);
  EXPECT_NE(m, nullptr);
  *m = timing(clock, hd, hd + 8, hd + 16, hd + 100, vd, vd + 1, vd + 2, vd + 20);
  m->type = type;
  m->status = status;
  drm_mode_set_name(m);
  return m;
}

// Gives the pointers in list order, so a comparison checks which records are in the list and not
// just whether their values are equal.
std::vector<drm_display_mode*> entries(list_head* list) {
  std::vector<drm_display_mode*> v;
  drm_display_mode* m;
  list_for_each_entry(m, list, head) v.push_back(m);
  return v;
}

// Each entry is unlinked and freed during the walk, so the walk must be the safe form: t already
// holds the next entry when m goes away. Use it only on lists whose entries all came from
// drm_mode_create, not on records that live on the stack.
void free_all(list_head* list) {
  drm_display_mode *m, *t;
  list_for_each_entry_safe(m, t, list, head) {
    list_del(&m->head);
    drm_mode_destroy(nullptr, m);
  }
}

TEST_F(ModesTest, probed_add_appends_and_warns_without_the_mutex) {
  run([this] {
    test_connector c;
    drm_display_mode* a = make(1024, 768, 65000);
    drm_display_mode* b = make(800, 600, 40000);
    // Counting starts from here so that earlier board output cannot be mistaken for a warning of
    // the calls under test.
    size_t mark = machine.board().size();
    drm_mode_probed_add(&c.conn, a);
    EXPECT_EQ(modestest::count_of(machine.board().substr(mark), "WARNING"), 0);
    // The test_connector constructor took this mutex; from here on the connector's lists are
    // touched without it.
    orv::mutex_unlock(&c.dev.mode_config.mutex);
    drm_mode_probed_add(&c.conn, b);  // warns, appends anyway
    // The text still starts at the first mark, so a count of 1 covers both adds: none from the
    // first, one from the second.
    EXPECT_EQ(modestest::count_of(machine.board().substr(mark), "WARNING"), 1);
    EXPECT_EQ(entries(&c.conn.probed_modes), (std::vector<drm_display_mode*>{a, b}));
    free_all(&c.conn.probed_modes);
  });
}

TEST_F(ModesTest, prune_frees_every_mode_that_is_not_ok_and_says_why) {
  std::string board = run([] {
    // The lines checked below belong to the KMS debug category and would not reach the board
    // without this.
    modestest::show_kms_debug();
    LIST_HEAD(list);
    drm_display_mode* keep1 = make(1920, 1080, 148500);
    drm_display_mode* keep2 = make(1280, 720, 74250);
    // The order is bad, good, bad, bad, good: removal is tried at the head of the list, for two
    // neighbours in a row, and between entries that must stay linked.
    list_add_tail(&make(4096, 2160, 594000, 0, MODE_CLOCK_HIGH)->head, &list);
    list_add_tail(&keep1->head, &list);
    list_add_tail(&make(640, 480, 25175, 0, MODE_STALE)->head, &list);
    list_add_tail(&make(720, 480, 27000, 0, MODE_NO_INTERLACE)->head, &list);
    list_add_tail(&keep2->head, &list);
    drm_mode_list_prune(nullptr, &list, true);
    EXPECT_EQ(entries(&list), (std::vector<drm_display_mode*>{keep1, keep2}));
    // Not verbose: pruned all the same, silently.
    list_add_tail(&make(800, 600, 40000, 0, MODE_BAD)->head, &list);
    drm_mode_list_prune(nullptr, &list, false);
    EXPECT_EQ(entries(&list).size(), 2u);
    free_all(&list);
  });
  // The 65 in the modeline is the computed refresh: 594000000 / (4196 × 2180) = 64.94, rounded to
  // nearest. The status is printed without its MODE_ prefix.
  for (const char* line : {"] Not using 4096x2160 mode: CLOCK_HIGH\n", "] Not using 640x480 mode: STALE\n",
                           "] Not using 720x480 mode: NO_INTERLACE\n",
                           "] Modeline \"4096x2160\": 65 594000 4096 4104 4112 4196 2160 2161 2162 2180 0x0 0x0\n"})
    EXPECT_NE(board.find(line), std::string::npos) << line << board;
  // Four modes were pruned but three are reported, because the 800x600 one went with verbose off.
  EXPECT_EQ(modestest::count_of(board, "Not using"), 3) << board;
  EXPECT_EQ(modestest::count_of(board, "Modeline"), 3) << board;
}

TEST_F(ModesTest, sort_puts_preferred_then_larger_then_faster_and_keeps_ties) {
  run([] {
    LIST_HEAD(list);
    drm_display_mode* small = make(640, 480, 25175);
    drm_display_mode* pref = make(1280, 720, 74250, DRM_MODE_TYPE_PREFERRED);
    drm_display_mode* big60 = make(1920, 1080, 148500);
    // With make's totals this is 123750000 / (2020 × 1100), about 56 Hz, against 67 Hz for big60.
    // It is put in the list ahead of big60 and must end up behind it.
    drm_display_mode* big50 = make(1920, 1080, 123750);  // same size, lower refresh
    // Its refresh is about 63 Hz, lower than that of big60, so its place ahead of big60 shows that
    // size counts before refresh.
    drm_display_mode* wide = make(2560, 1080, 185000);   // more pixels than 1920x1080
    // Same size and (rounded) refresh, higher clock.
    drm_display_mode* big60b = make(1920, 1080, 148600);
    // Two records with equal values; only their addresses tell them apart, which is how the test
    // sees that a tie keeps its insertion order.
    drm_display_mode* tie1 = make(1024, 768, 65000);
    drm_display_mode* tie2 = make(1024, 768, 65000);
    drm_display_mode* pref2 = make(800, 600, 40000, DRM_MODE_TYPE_PREFERRED | DRM_MODE_TYPE_DRIVER);
    for (drm_display_mode* m : {small, tie1, big50, pref, big60, tie2, wide, big60b, pref2})
      list_add_tail(&m->head, &list);
    // A precondition of the clock comparison: 66.83 and 66.88 Hz both round to 67. If the rounded
    // rates differed, the refresh would decide and the clock rule would go untested.
    ASSERT_EQ(drm_mode_vrefresh(big60), drm_mode_vrefresh(big60b));
    drm_mode_sort(&list);
    // The preferred modes lead although both are smaller than 1920x1080, and between them size
    // decides again. big60b was added after big60 and comes before it, so the higher clock wins
    // there and not the insertion order.
    EXPECT_EQ(entries(&list),
              (std::vector<drm_display_mode*>{pref, pref2, wide, big60b, big60, big50, tie1, tie2, small}));
    // The back links are whole again.
    std::vector<drm_display_mode*> back;
    drm_display_mode* m;
    // A list can read correctly forwards while its prev pointers are wrong; walking it in reverse
    // checks them too.
    list_for_each_entry_reverse(m, &list, head) back.push_back(m);
    EXPECT_EQ(back, (std::vector<drm_display_mode*>{small, tie2, tie1, big50, big60, big60b, wide, pref2, pref}));
    free_all(&list);
  });
}

TEST_F(ModesTest, merge_probed_modes_into_the_mode_list) {
  run([this] {
    test_connector c;
    // Mode list: a stale 1080p, a non-preferred 720p, a preferred 1024x768.
    drm_display_mode* stale = make(1920, 1080, 148500, DRM_MODE_TYPE_DRIVER, MODE_STALE);
    drm_display_mode* m720 = make(1280, 720, 74250, DRM_MODE_TYPE_DRIVER);
    drm_display_mode* m768 = make(1024, 768, 65000, DRM_MODE_TYPE_PREFERRED);
    for (drm_display_mode* m : {stale, m720, m768}) list_add_tail(&m->head, &c.conn.modes);

    // Probed: equal to each, and one new.
    drm_display_mode* p1080 = make(1920, 1080, 148500, DRM_MODE_TYPE_USERDEF);
    // The width_mm values differ from the 0 that make leaves, so they show afterwards whose values
    // a listed record holds.
    p1080->width_mm = 521;
    drm_display_mode* p720 = make(1280, 720, 74250, DRM_MODE_TYPE_PREFERRED);
    p720->clock = 74248;  // equal: the same period in whole picoseconds (13468)
    p720->width_mm = 300;
    drm_display_mode* p768 = make(1024, 768, 65000, DRM_MODE_TYPE_USERDEF);
    p768->width_mm = 200;
    drm_display_mode* pnew = make(800, 600, 40000, DRM_MODE_TYPE_DRIVER);
    for (drm_display_mode* m : {p1080, p720, p768, pnew}) drm_mode_probed_add(&c.conn, m);

    size_t mark = machine.board().size();
    drm_connector_merge_probed_modes(&c.conn);
    // No warning is due here because the constructor of test_connector still holds the mutex.
    EXPECT_EQ(modestest::count_of(machine.board().substr(mark), "WARNING"), 0);

    EXPECT_TRUE(list_empty(&c.conn.probed_modes));
    // The first three are the same records as before, updated in place, so pointers to them stay
    // valid. The unmatched pnew is moved over itself, not copied.
    EXPECT_EQ(entries(&c.conn.modes), (std::vector<drm_display_mode*>{stale, m720, m768, pnew}));
    // The stale mode is replaced outright, type and status included.
    EXPECT_EQ(stale->type, DRM_MODE_TYPE_USERDEF);
    EXPECT_EQ(stale->status, MODE_OK);
    EXPECT_EQ(stale->width_mm, 521);
    // A preferred probed mode over a non-preferred one: its values, both types.
    EXPECT_EQ(m720->clock, 74248);
    EXPECT_EQ(m720->width_mm, 300);
    // Here the type bits are joined, unlike the stale case above, where the listed DRIVER bit is
    // lost.
    EXPECT_EQ(m720->type, DRM_MODE_TYPE_PREFERRED | DRM_MODE_TYPE_DRIVER);
    // Otherwise the listed mode stays and gains the probed type.
    EXPECT_EQ(m768->width_mm, 0);
    EXPECT_EQ(m768->type, DRM_MODE_TYPE_PREFERRED | DRM_MODE_TYPE_USERDEF);
    // (p1080, p720 and p768 were freed: the sanitizer build checks that.)

    orv::mutex_unlock(&c.dev.mode_config.mutex);
    mark = machine.board().size();
    // Both the probed list and the mutex are gone as conditions: merging an empty list still warns
    // when the mutex is not held.
    drm_connector_merge_probed_modes(&c.conn);
    EXPECT_EQ(modestest::count_of(machine.board().substr(mark), "WARNING"), 1);
    // One call releases everything, since pnew now belongs to this list and the probed list is
    // empty.
    free_all(&c.conn.modes);
  });
}

// The three modes have the same timings and clock, and differ in picture aspect or 3D layout
// alone. Were either left out of the merge comparison, a probed mode would be folded into another
// record and freed instead of being appended.
TEST_F(ModesTest, merge_compares_aspect_and_stereo_too) {
  run([] {
    test_connector c;
    drm_display_mode* listed = make(1920, 1080, 148500, DRM_MODE_TYPE_DRIVER);
    list_add_tail(&listed->head, &c.conn.modes);
    drm_display_mode* aspect = make(1920, 1080, 148500);
    aspect->picture_aspect = HDMI_PICTURE_ASPECT_16_9;
    drm_display_mode* stereo = make(1920, 1080, 148500);
    stereo->flags |= DRM_MODE_FLAG_3D_FRAME_PACKING;
    drm_mode_probed_add(&c.conn, aspect);
    drm_mode_probed_add(&c.conn, stereo);
    drm_connector_merge_probed_modes(&c.conn);
    EXPECT_EQ(entries(&c.conn.modes), (std::vector<drm_display_mode*>{listed, aspect, stereo}));
    free_all(&c.conn.modes);
  });
}

}  // namespace
