// Plane and stream updates: the fast, medium and full classification with
// the flags it leaves, the copies into the plane and stream objects, the
// programming sequence of each type, the minimal transitions around plane
// count changes, the stream-update programming, the DSC double-buffer lock
// and the deferred lowering of clocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "tests/dc/dc_commit_rig.h"

namespace dc_commit_update_test {

using dccommit::ck;
using dccore::calls;
using dccore::knobs;
using namespace orv;

// The raw flag word with each bit set, which is what the tests expect once an object has been
// classified for a full update. The stream table below derives its usual mask from it: with bit 7
// taken out it is 0xFFFFFF7F.
constexpr u32 kAll = 0xFFFFFFFFu;

// The fixture owns one reference on the stream and one on each plane that a test stores here, and
// the expected reference counts include it. A test body builds its objects with show() or by hand
// and ends with release(), because the next table row reuses the same members.
class DcUpdate : public dccommit::CommitRig {
 protected:
  dc_stream_state* stream = nullptr;
  // A null entry means that no plane has been made for that slot. The failure test relies on this
  // to decide whether it must make a second plane itself.
  dc_plane_state* planes[2] = {};

  // Compares whole log entries, so counting "validate" leaves out "validate_fast". The sum works
  // because a comparison adds 0 or 1 for each entry.
  static int count(const std::string& what) {
    int n = 0;
    for (const std::string& c : calls()) n += c == what;
    return n;
  }
  // Gives the offset of the first match in the log joined into one string, for use in order
  // checks. A missing entry gives npos, the largest size_t, so on the left of a less-than check it
  // fails; on the right it would pass, which is why the tests check the count of such entries as
  // well.
  static size_t at(const std::string& what) { return names().find(what); }

  // A committed stream on pipe 0 showing `n` 1920x1080 planes (the second on
  // the last pipe); the call log is cleared.
  void show(int n) {
    stream = make_stream();
    for (int i = 0; i < n; ++i) planes[i] = make_plane(1920, 1080);
    dc_state* state = state_of({stream});
    for (int i = 0; i < n; ++i) EXPECT_TRUE(dc_add_plane_to_context(&dc, stream, planes[i], state));
    make_current(state);
    // Clearing comes last, after the state is current, so that the expected sequences begin with
    // the update under test.
    calls().clear();
  }
  // Drops the fixture's own references and empties the plane slots, so a following show(1) does
  // not leave a plane of an earlier row in slot 1.
  void release() {
    dc_stream_release(stream);
    // The loop variable is a reference to the pointer; with a plain copy the reset to null would
    // not reach the member.
    for (dc_plane_state*& p : planes) {
      dc_plane_state_release(p);
      p = nullptr;
    }
  }
  // Looked up afresh on each call, because a full update replaces dc.current_state and a status
  // obtained earlier would describe the state that was replaced.
  const dc_stream_status* status() { return dc_stream_get_status_from_state(dc.current_state, stream); }
  // The plane's own values as a plane-information update.
  static dc_plane_info info_of(const dc_plane_state* p) {
    // Starting from the plane's own values makes each field compare as unchanged, so the one field
    // that a case edits afterwards is the only difference the classification can find.
    dc_plane_info info{};
    info.plane_size = p->plane_size;
    info.tiling_info = p->tiling_info;
    info.dcc = p->dcc;
    info.format = p->format;
    info.rotation = p->rotation;
    info.stereo_format = p->stereo_format;
    info.color_space = p->color_space;
    info.horizontal_mirror = p->horizontal_mirror;
    info.visible = p->visible;
    info.per_pixel_alpha = p->per_pixel_alpha;
    info.global_alpha = p->global_alpha;
    info.global_alpha_value = p->global_alpha_value;
    info.layer_index = p->layer_index;
    return info;
  }
  // The counterpart of info_of() for the rectangles and the scaling quality. Unedited, it
  // describes exactly the geometry the plane already has.
  static dc_scaling_info scaling_of(const dc_plane_state* p) {
    return {.src_rect = p->src_rect, .dst_rect = p->dst_rect, .clip_rect = p->clip_rect,
            .scaling_quality = p->scaling_quality};
  }
};

// --- Classification ---

TEST_F(DcUpdate, SurfaceChangesClassifyWithTheirFlags) {
  using F = dc_surface_update_flags;
  // Derives an expected mask from the named bit rather than from a number, so the table follows
  // the layout of the flag union. The parameter is a plain function pointer, so the setters passed
  // to it must not capture anything.
  auto bit = [](void (*set)(F&)) {
    F f{};
    set(f);
    return f.raw;
  };
  struct Case {
    const char* name;
    std::function<void(dc_plane_info&)> info;       // none: no plane information
    std::function<void(dc_scaling_info&)> scaling;  // none: no scaling information
    surface_update_type type;
    u32 flags;  // for fast and medium updates; a full one sets all
  };
  // Each row makes at most one edit. The "same values" row passes both records unedited and
  // expects a fast update, which shows that the mere presence of a record is not a change. Moving
  // an edge by 10 is medium with the position flag, while a size such as a source width of 2560
  // instead of 1920 is full. A change in the tiling record can be medium, but a tiled swizzle is
  // full.
  const Case cases[] = {
      {"nothing", nullptr, nullptr, UPDATE_TYPE_FAST, 0},
      {"same values", [](dc_plane_info&) {}, [](dc_scaling_info&) {}, UPDATE_TYPE_FAST, 0},
      {"colour space", [](dc_plane_info& i) { i.color_space = COLOR_SPACE_YCBCR709; }, nullptr, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.color_space_change = 1; })},
      {"mirror", [](dc_plane_info& i) { i.horizontal_mirror = true; }, nullptr, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.horizontal_mirror_change = 1; })},
      {"per-pixel alpha", [](dc_plane_info& i) { i.per_pixel_alpha = true; }, nullptr, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.per_pixel_alpha_change = 1; })},
      {"global alpha value", [](dc_plane_info& i) { i.global_alpha_value = 128; }, nullptr, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.global_alpha_change = 1; })},
      {"surface pitch", [](dc_plane_info& i) { i.plane_size.surface_pitch = 2048; }, nullptr, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.plane_size_change = 1; })},
      {"chroma pitch", [](dc_plane_info& i) { i.plane_size.chroma_pitch = 1024; }, nullptr, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.plane_size_change = 1; })},
      {"linear tiling record", [](dc_plane_info& i) { i.tiling_info.gfx8.array_mode = 1; }, nullptr,
       UPDATE_TYPE_MED, bit([](F& f) { f.bits.swizzle_change = 1; })},
      {"tiled swizzle", [](dc_plane_info& i) { i.tiling_info.gfx9.swizzle = DC_SW_64KB_D_X; }, nullptr,
       UPDATE_TYPE_FULL, kAll},
      {"rotation", [](dc_plane_info& i) { i.rotation = ROTATION_ANGLE_90; }, nullptr, UPDATE_TYPE_FULL, kAll},
      {"format, same depth", [](dc_plane_info& i) { i.format = SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010; }, nullptr,
       UPDATE_TYPE_FULL, kAll},
      {"stereo", [](dc_plane_info& i) { i.stereo_format = PLANE_STEREO_FORMAT_TOP_AND_BOTTOM; }, nullptr,
       UPDATE_TYPE_FULL, kAll},
      {"dcc enable", [](dc_plane_info& i) { i.dcc.enable = true; }, nullptr, UPDATE_TYPE_FULL, kAll},
      {"dcc blocks", [](dc_plane_info& i) { i.dcc.independent_64b_blks = true; }, nullptr, UPDATE_TYPE_FULL, kAll},
      {"dcc pitch", [](dc_plane_info& i) { i.dcc.meta_pitch = 64; }, nullptr, UPDATE_TYPE_FULL, kAll},
      // Positions alone move the plane: medium.
      {"dst x", nullptr, [](dc_scaling_info& s) { s.dst_rect.x = 10; }, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.position_change = 1; })},
      {"dst y", nullptr, [](dc_scaling_info& s) { s.dst_rect.y = 10; }, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.position_change = 1; })},
      {"src x", nullptr, [](dc_scaling_info& s) { s.src_rect.x = 10; }, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.position_change = 1; })},
      {"src y", nullptr, [](dc_scaling_info& s) { s.src_rect.y = 10; }, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.position_change = 1; })},
      {"clip x", nullptr, [](dc_scaling_info& s) { s.clip_rect.x = 10; }, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.position_change = 1; })},
      {"clip y", nullptr, [](dc_scaling_info& s) { s.clip_rect.y = 10; }, UPDATE_TYPE_MED,
       bit([](F& f) { f.bits.position_change = 1; })},
      // Sizes rescale: full.
      {"src grows", nullptr, [](dc_scaling_info& s) { s.src_rect.width = 2560; }, UPDATE_TYPE_FULL, kAll},
      {"src shrinks", nullptr, [](dc_scaling_info& s) { s.src_rect.height = 720; }, UPDATE_TYPE_FULL, kAll},
      {"dst shrinks", nullptr, [](dc_scaling_info& s) { s.dst_rect.width = 1280; }, UPDATE_TYPE_FULL, kAll},
      {"dst height", nullptr, [](dc_scaling_info& s) { s.dst_rect.height = 720; }, UPDATE_TYPE_FULL, kAll},
      {"clip width", nullptr, [](dc_scaling_info& s) { s.clip_rect.width = 1280; }, UPDATE_TYPE_FULL, kAll},
      {"clip height", nullptr, [](dc_scaling_info& s) { s.clip_rect.height = 720; }, UPDATE_TYPE_FULL, kAll},
      {"integer scaling", nullptr, [](dc_scaling_info& s) { s.scaling_quality.integer_scaling = true; },
       UPDATE_TYPE_FULL, kAll},
  };
  for (const Case& c : cases) {
    // Each row runs as a program of its own with a new stream and plane, so flags left by one row
    // cannot satisfy the next.
    machine.run_program([&] {
      show(1);
      dc_plane_info info = info_of(planes[0]);
      dc_scaling_info scaling = scaling_of(planes[0]);
      if (c.info) c.info(info);
      if (c.scaling) c.scaling(scaling);
      dc_surface_update u{.surface = planes[0]};
      // The pointers are set only where the row has an edit; null tells the check that this kind
      // of information was not supplied. Both records are locals declared outside the update
      // because it holds just their addresses.
      if (c.info) u.plane_info = &info;
      if (c.scaling) u.scaling_info = &scaling;
      // Calls the classification directly, without programming anything. The result is the
      // returned type plus the flags it leaves in the plane, so both are compared.
      EXPECT_EQ(dc_check_update_surfaces_for_stream(&dc, &u, 1, nullptr, status()), c.type) << c.name;
      EXPECT_EQ(planes[0]->update_flags.raw, c.flags) << c.name;
      release();
    });
  }
}

TEST_F(DcUpdate, ColourObjectsAndHdrMultiplierClassify) {
  struct Case {
    const char* name;
    int item;  // 0 in-TF, 1 input CSC, 2 coefficient reduction, 3 gamut remap, 4 gamma, 5 HDR multiplier
    surface_pixel_format format;
    // Chooses where the row's format goes: true puts it into the plane information of the update,
    // false writes it into the plane beforehand.
    bool format_in_info;
    surface_update_type type;
    u32 flags;
  };
  // For the matrices and the reduction factor, supplying the item is enough for a full update,
  // even with zero-filled matrices. The two medium rows expect a single flag each: bit 11 (0x800)
  // for the input transfer function and bit 6 (0x40) for the multiplier.
  const Case cases[] = {
      {"input transfer function", 0, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, false, UPDATE_TYPE_MED, 1u << 11},
      {"input CSC", 1, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, false, UPDATE_TYPE_FULL, kAll},
      {"coefficient reduction", 2, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, false, UPDATE_TYPE_FULL, kAll},
      {"gamut remap", 3, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, false, UPDATE_TYPE_FULL, kAll},
      {"gamma on ARGB8888", 4, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, false, UPDATE_TYPE_FULL, kAll},
      {"gamma on ABGR8888", 4, SURFACE_PIXEL_FORMAT_GRPH_ABGR8888, false, UPDATE_TYPE_FULL, kAll},
      // No input LUT: gamma does not matter.
      {"gamma on 10 bits", 4, SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010, false, UPDATE_TYPE_FAST, 0},
      {"gamma on 16 bits", 4, SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F, false, UPDATE_TYPE_FAST, 0},
      // The format the update brings decides (the format change itself is full).
      {"gamma with a 10-bit plane update", 4, SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010, true, UPDATE_TYPE_FULL, kAll},
      {"new HDR multiplier", 5, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, false, UPDATE_TYPE_MED, 1u << 6},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(1);
      dc_transfer_func* tf = dc_create_transfer_func();
      dc_gamma* gamma = dc_create_gamma();
      // These zero-filled values stay in scope through the check, since the update refers to them
      // by address.
      const dc_csc_transform csc{};
      const fixed31_32 reduction = dc_fixpt_from_int(1);
      const colorspace_transform remap{};
      dc_plane_info info = info_of(planes[0]);
      // Writing the format straight into the plane makes it the stored one, so no format change is
      // seen: gamma on a 10-bit plane stays fast with flags 0. The same format arriving through
      // the plane information differs from the stored one and gives a full update.
      if (c.format_in_info) info.format = c.format; else planes[0]->format = c.format;
      dc_surface_update u{.surface = planes[0]};
      if (c.format_in_info) u.plane_info = &info;
      // Sets exactly one item per row. The multiplier is the exception in form: it is passed by
      // value, the others by pointer.
      switch (c.item) {
        case 0: u.in_transfer_func = tf; break;
        case 1: u.input_csc_color_matrix = &csc; break;
        case 2: u.coeff_reduction_factor = &reduction; break;
        case 3: u.gamut_remap_matrix = &remap; break;
        case 4: u.gamma = gamma; break;
        case 5: u.hdr_mult = dc_fixpt_from_int(2); break;
      }
      EXPECT_EQ(dc_check_update_surfaces_for_stream(&dc, &u, 1, nullptr, status()), c.type) << c.name;
      EXPECT_EQ(planes[0]->update_flags.raw, c.flags) << c.name;
      // The check has only looked at these objects, so the test drops the references it got when
      // it created them. The gamma release takes the address of the pointer, the transfer function
      // release takes the pointer.
      dc_transfer_func_release(tf);
      dc_gamma_release(&gamma);
      release();
    });
  }
}

// The multiplier travels by value, so there is no null pointer to say "not supplied"; zero plays
// that part. An update that repeats the stored 2 and one that carries 0 must both stay fast.
TEST_F(DcUpdate, HdrMultiplierCountsOnlyWhenNewAndNonZero) {
  machine.run_program([&] {
    show(1);
    planes[0]->hdr_mult = dc_fixpt_from_int(2);
    dc_surface_update u{.surface = planes[0], .hdr_mult = dc_fixpt_from_int(2)};
    EXPECT_EQ(dc_check_update_surfaces_for_stream(&dc, &u, 1, nullptr, status()), UPDATE_TYPE_FAST);
    // The same update is checked a second time with zero, and the flags read below are those of
    // this second check.
    u.hdr_mult = dc_fixpt_zero;
    EXPECT_EQ(dc_check_update_surfaces_for_stream(&dc, &u, 1, nullptr, status()), UPDATE_TYPE_FAST);
    EXPECT_EQ(planes[0]->update_flags.raw, 0u);
    release();
  });
}

// A source wider than the optimisable video width needs more bandwidth
// only when its clip grows.
TEST_F(DcUpdate, WideVideoWithAnUnchangedClipStaysFast) {
  machine.run_program([&] {
    show(1);
    // The plane's source of 4096 is wider than this limit of 3840, so the wide-video rule applies
    // to it.
    dc.caps.max_optimizable_video_width = 3840;
    // The source is stored in the plane first and then copied by scaling_of(), so the update
    // repeats the stored rectangles and its clip does not grow. Editing the update alone would be
    // a size change and therefore full.
    planes[0]->src_rect = {0, 0, 4096, 2160};
    const dc_scaling_info s = scaling_of(planes[0]);
    dc_surface_update u{.surface = planes[0], .scaling_info = &s};
    EXPECT_EQ(dc_check_update_surfaces_for_stream(&dc, &u, 1, nullptr, status()), UPDATE_TYPE_FAST);
    EXPECT_EQ(planes[0]->update_flags.raw, 0u);
    release();
  });
}

// These conditions concern the whole update rather than a value in one surface. Whatever the
// surface itself brings, the result is full and each surface passed in gets all its flags.
TEST_F(DcUpdate, WholeBundleConditionsMakeItFull) {
  struct Case {
    const char* name;
    // Takes the surface update, the status pointer and the surface count by reference, so that a
    // row can replace any of the three before the check.
    std::function<void(dc_surface_update&, const dc_stream_status*&, int&)> arrange;
  };
  // The lambdas capture by reference and run after show(1), so planes[0] is the plane of the row
  // being run and not one that existed when the table was built.
  const Case cases[] = {
      {"idle optimisations allowed", [&](dc_surface_update&, const dc_stream_status*&, int&) {
         // This sits on the device and not on an object that the row releases, so the loop sets it
         // back to false after the check.
         dc.idle_optimizations_allowed = true;
       }},
      {"no stream status", [&](dc_surface_update&, const dc_stream_status*& s, int&) { s = nullptr; }},
      {"fewer surfaces than planes", [&](dc_surface_update&, const dc_stream_status*&, int& n) { n = 0; }},
      {"forced full update", [&](dc_surface_update&, const dc_stream_status*&, int&) {
         planes[0]->force_full_update = true;
       }},
      {"plane not shown", [&](dc_surface_update& u, const dc_stream_status*&, int&) {
         // The second plane is made but not added to the current state, so the surface refers to a
         // plane the stream does not show. release() drops it through its slot.
         planes[1] = make_plane(1920, 1080);
         u.surface = planes[1];
       }},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(1);
      // With just a flip address the update would be fast, so a full result can come only from the
      // condition the row arranges.
      const dc_flip_addrs flip{};
      dc_surface_update u{.surface = planes[0], .flip_addr = &flip};
      // The status is fetched before the row's change is applied, because one row replaces it with
      // null.
      const dc_stream_status* st = status();
      int n = 1;
      c.arrange(u, st, n);
      EXPECT_EQ(dc_check_update_surfaces_for_stream(&dc, &u, n, nullptr, st), UPDATE_TYPE_FULL) << c.name;
      // With a count of 0 the check is given no surface to mark, so the flags are compared only
      // when there is one.
      if (n) EXPECT_EQ(u.surface->update_flags.raw, kAll) << c.name;
      dc.idle_optimizations_allowed = false;
      release();
    });
  }
}

// Checks the type and the stream's own flags. The output colour space and the output CSC transform
// raise bit 2 (0x4) and leave the type fast; the other real changes in the table make the update
// full.
TEST_F(DcUpdate, StreamChangesAreFullExceptTheOutputCsc) {
  struct Case {
    const char* name;
    std::function<void(dc_stream_update&)> set;
    surface_update_type type;
    u32 flags;  // of the stream
  };
  // The values are static so that the captureless lambdas can name them and the addresses stored
  // in the stream update remain valid for each row.
  static rect r = {0, 0, 1280, 720};
  static dc_transfer_func tf{};
  static u32 abm = 3;
  static bool off = true;
  static colorspace_transform remap{};
  static dc_writeback_update wb{};
  static dc_dsc_config dsc = {.num_slices_h = 4, .num_slices_v = 4};
  static dc_color_space cs = COLOR_SPACE_YCBCR709;
  static dc_csc_transform csc{};
  static dc_test_pattern pattern{};
  stream_update_flags dsc_only{};
  dsc_only.bits.dsc_changed = 1;
  // A full stream update normally ends with 0xFFFFFF7F: all bits but bit 7, which is set only when
  // a DSC configuration was supplied, as in the DSC row. A rectangle with zero width or zero
  // height counts as not supplied, even if its position is set.
  const Case cases[] = {
      {"nothing", [](dc_stream_update&) {}, UPDATE_TYPE_FAST, 0},
      {"empty rectangles", [](dc_stream_update& u) { u.src = {5, 5, 0, 720}; u.dst = {5, 5, 1280, 0}; },
       UPDATE_TYPE_FAST, 0},
      {"source", [](dc_stream_update& u) { u.src = r; }, UPDATE_TYPE_FULL, kAll & ~(1u << 7)},
      {"destination", [](dc_stream_update& u) { u.dst = r; }, UPDATE_TYPE_FULL, kAll & ~(1u << 7)},
      {"integer scaling", [](dc_stream_update& u) { u.integer_scaling_update = true; }, UPDATE_TYPE_FULL,
       kAll & ~(1u << 7)},
      {"output TF", [](dc_stream_update& u) { u.out_transfer_func = &tf; }, UPDATE_TYPE_FULL, kAll & ~(1u << 7)},
      {"ABM", [](dc_stream_update& u) { u.abm_level = &abm; }, UPDATE_TYPE_FULL, kAll & ~(1u << 7)},
      {"DPMS", [](dc_stream_update& u) { u.dpms_off = &off; }, UPDATE_TYPE_FULL, kAll & ~(1u << 7)},
      {"gamut remap", [](dc_stream_update& u) { u.gamut_remap = &remap; }, UPDATE_TYPE_FULL, kAll & ~(1u << 7)},
      {"writeback", [](dc_stream_update& u) { u.wb_update = &wb; }, UPDATE_TYPE_FULL, kAll & ~(1u << 7)},
      // The DSC bit keeps what was found.
      {"DSC", [](dc_stream_update& u) { u.dsc_config = &dsc; }, UPDATE_TYPE_FULL, kAll},
      {"test pattern", [](dc_stream_update& u) { u.pending_test_pattern = &pattern; }, UPDATE_TYPE_FULL,
       kAll & ~(1u << 7)},
      // The output CSC is reprogrammed with the stream at any type.
      {"output colour space", [](dc_stream_update& u) { u.output_color_space = &cs; }, UPDATE_TYPE_FAST, 1u << 2},
      {"output CSC", [](dc_stream_update& u) { u.output_csc_transform = &csc; }, UPDATE_TYPE_FAST, 1u << 2},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(1);
      // The "nothing" row expects 0, so the check has to clear the old flags itself before it
      // collects new ones.
      stream->update_flags.raw = kAll;  // stale flags of a previous update
      dc_stream_update su{.stream = stream};
      c.set(su);
      // The first check passes no surface while the status counts one plane, and this mismatch
      // alone is full for each row, whatever the stream update holds.
      EXPECT_EQ(dc_check_update_surfaces_for_stream(&dc, nullptr, 0, &su, status()), UPDATE_TYPE_FULL)
          << c.name << ": no surface for a stream with a plane";
      // The second check brings the surface that matches the plane count, so the type now depends
      // on the stream update. The flags compared afterwards are those of this call.
      dc_surface_update u{.surface = planes[0]};
      EXPECT_EQ(dc_check_update_surfaces_for_stream(&dc, &u, 1, &su, status()), c.type) << c.name;
      EXPECT_EQ(stream->update_flags.raw, c.flags) << c.name;
      release();
    });
  }
}

// A fast update notes that the clocks are higher than the current state
// needs, so that they come down after the flip.
TEST_F(DcUpdate, FastUpdateNotesClocksToLower) {
  struct Case {
    const char* name;
    bool comparer;
    bool equal;
    u32 differing_khz;    // a clock of the manager's set that differs from the state's
    bool after_p_state;   // the difference lies past the compared part
    bool wm_required;
    bool required;
  };
  // With a comparer installed its answer decides. Without one the clock records are compared as
  // bytes, and only up to a certain member: 600000 in dispclk_khz is noticed, a difference in
  // prev_p_state_change_support is not. Pending watermarks require the lowering even when the
  // clocks are equal.
  const Case cases[] = {
      {"comparer: equal", true, true, 0, false, false, false},
      {"comparer: differ", true, false, 0, false, false, true},
      {"bytes equal", false, true, 0, false, false, false},
      {"bytes differ", false, true, 600000, false, false, true},
      {"bytes differ past the compared part", false, true, 600000, true, false, false},
      {"watermarks pending", true, true, 0, false, true, true},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(1);
      // A null comparer selects the comparison by bytes; otherwise the rig's function answers with
      // the value set on the next line.
      clk_funcs.are_clock_states_equal = c.comparer ? dccommit::r_clocks_equal : nullptr;
      ck().clocks_equal = c.equal;
      // Exactly one of the two members is changed. In the row past the compared part the 600000
      // from the table is not written; it is the p-state member that differs.
      if (c.after_p_state)
        clk.clks.prev_p_state_change_support = true;
      else
        clk.clks.dispclk_khz = static_cast<int>(c.differing_khz);
      // Starts from false so that a true value afterwards can come only from this check.
      dc.optimized_required = false;
      dc.wm_optimized_required = c.wm_required;
      const dc_flip_addrs flip{};
      dc_surface_update u{.surface = planes[0], .flip_addr = &flip};
      EXPECT_EQ(dc_check_update_surfaces_for_stream(&dc, &u, 1, nullptr, status()), UPDATE_TYPE_FAST);
      EXPECT_EQ(dc.optimized_required, c.required) << c.name;
      // The clock manager's record outlives the row, so the difference is removed before the next
      // one compares clocks.
      clk.clks = {};
      release();
    });
  }
}

// --- Copies into the objects ---

TEST_F(DcUpdate, SurfaceUpdateIsCopiedIntoThePlane) {
  // Sends one update that carries a flip, plane information, a multiplier, gamma, a transfer
  // function and an input CSC matrix, then reads each back from the plane. The plane must take
  // over the contents of the gamma and transfer function objects while keeping its own objects.
  machine.run_program([&] {
    show(1);
    dc_plane_state* p = planes[0];
    dc_gamma* gamma = dc_create_gamma();
    gamma->num_entries = 256;
    gamma->is_identity = false;
    gamma->type = GAMMA_CUSTOM;
    // One marked entry shows that the table itself is copied and not only the header fields.
    gamma->entries.red[5] = dc_fixpt_from_int(7);
    dc_transfer_func* tf = dc_create_transfer_func();
    tf->type = TF_TYPE_PREDEFINED;
    tf->sdr_ref_white_level = 203;
    // The plane's own pointers are saved before the update so that the test can tell a copy of the
    // contents from a replacement of the object.
    dc_gamma* own_gamma = p->gamma_correction;
    dc_transfer_func* own_tf = p->in_transfer_func;
    dc_plane_info info = info_of(p);
    // These three fields are edited so that they differ from what info_of() read; the copy would
    // otherwise not be visible.
    info.layer_index = 3;
    info.global_alpha = true;
    info.visible = false;
    const dc_csc_transform csc = {.matrix = {dc_fixpt_from_int(1)}, .enable_adjustment = true};
    const dc_flip_addrs flip = {.address = {.grph = {.addr = {.quad_part = 0x1234000}}},
                                .flip_immediate = true, .flip_timestamp_in_us = 1000,
                                .triplebuffer_flips = true};
    dc_surface_update u{.surface = p, .flip_addr = &flip, .plane_info = &info, .hdr_mult = dc_fixpt_from_int(3),
                        .gamma = gamma, .in_transfer_func = tf, .input_csc_color_matrix = &csc};
    dc_stream_update su{.stream = stream};
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, &su));
    EXPECT_EQ(p->address.grph.addr.quad_part, 0x1234000u);
    EXPECT_EQ(p->layer_index, 3);
    EXPECT_TRUE(p->global_alpha);
    EXPECT_FALSE(p->visible);
    EXPECT_TRUE(p->input_csc_color_matrix.enable_adjustment);
    EXPECT_EQ(p->hdr_mult.value, dc_fixpt_from_int(3).value);
    // The plane keeps its own objects and takes the contents.
    EXPECT_EQ(p->gamma_correction, own_gamma);
    EXPECT_EQ(own_gamma->num_entries, 256u);
    EXPECT_FALSE(own_gamma->is_identity);
    EXPECT_EQ(own_gamma->type, GAMMA_CUSTOM);
    EXPECT_EQ(own_gamma->entries.red[5].value, dc_fixpt_from_int(7).value);
    EXPECT_EQ(p->in_transfer_func, own_tf);
    EXPECT_EQ(own_tf->type, TF_TYPE_PREDEFINED);
    EXPECT_EQ(own_tf->sdr_ref_white_level, 203u);
    // A zero multiplier keeps the plane's.
    dc_surface_update again{.surface = p};
    // This update names the plane and nothing else. Its multiplier is therefore zero, which must
    // not overwrite the stored 3.
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, &again, 1, stream, &su));
    EXPECT_EQ(p->hdr_mult.value, dc_fixpt_from_int(3).value);
    // The caller's references on its gamma and transfer function are still its own after the
    // update, and it drops them here.
    dc_gamma_release(&gamma);
    dc_transfer_func_release(tf);
    release();
  });
}

TEST_F(DcUpdate, FlipTimesFillAHistoryOfTenThatWraps) {
  machine.run_program([&] {
    show(1);
    dc_plane_state* p = planes[0];
    // Twelve flips go into ten slots, so the write position ends at 12 - 10 = 2.
    for (u32 i = 1; i <= 12; ++i) {
      // Square timestamps of 1000, 4000, 9000 microseconds and so on make each interval different,
      // so a value stored in the wrong slot would be noticed.
      const dc_flip_addrs flip = {.flip_timestamp_in_us = 1000 * i * i};
      dc_surface_update u{.surface = p, .flip_addr = &flip};
      ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr));
    }
    // Flip i came (2i-1) ms after flip i-1; flips 11 and 12 overwrote 1 and 2.
    EXPECT_EQ(p->time.index, 2u);
    // Slot 0 first held flip 1 and now holds flip 11: 121000 - 100000 = 21000. Slot 1 holds flip
    // 12: 144000 - 121000 = 23000.
    EXPECT_EQ(p->time.time_elapsed_in_us[0], 21000u);
    EXPECT_EQ(p->time.time_elapsed_in_us[1], 23000u);
    // Flip 3 is the oldest one left: 9000 - 4000 = 5000. Slot 9 below holds flip 10, the last
    // before the wrap: 100000 - 81000 = 19000.
    EXPECT_EQ(p->time.time_elapsed_in_us[2], 5000u);
    EXPECT_EQ(p->time.time_elapsed_in_us[9], 19000u);
    // The time of the last flip, 12 * 12 * 1000, which is the base for the next interval.
    EXPECT_EQ(p->time.prev_update_time_in_us, 144000u);
    release();
  });
}

TEST_F(DcUpdate, StreamUpdateIsCopiedIntoTheStream) {
  machine.run_program([&] {
    show(1);
    dc_transfer_func* tf = dc_create_transfer_func();
    tf->tf = TRANSFER_FUNCTION_PQ;
    // The stream, like the plane, must keep its own transfer function object and take only the
    // contents, so the pointer is saved for comparison.
    dc_transfer_func* own = stream->out_transfer_func;
    dc_info_packet hdr = {.valid = true, .hb0 = 0x87};
    u32 abm = 2;
    dc_color_space cs = COLOR_SPACE_YCBCR709;
    dc_dither_option dither = DITHER_OPTION_DISABLE;
    bool off = false;
    dc_writeback_update wb{};
    wb.num_wb_info = 3;  // more than a stream holds
    wb.writeback_info[0].wb_enabled = true;
    dc_stream_update su{.stream = stream, .src = {0, 0, 1280, 720}, .out_transfer_func = tf,
                        .hdr_static_metadata = &hdr, .abm_level = &abm, .dpms_off = &off,
                        .output_color_space = &cs, .dither_option = &dither, .wb_update = &wb};
    // The length of the board text before the update; searching only what follows it keeps an
    // earlier warning from satisfying the check.
    const size_t before = machine.board().size();
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, nullptr, 0, stream, &su));
    EXPECT_EQ(stream->src.width, 1280);
    EXPECT_EQ(stream->dst.width, 1920);  // an empty rectangle keeps the stream's
    EXPECT_EQ(stream->out_transfer_func, own);
    EXPECT_EQ(own->tf, TRANSFER_FUNCTION_PQ);
    EXPECT_EQ(stream->hdr_static_metadata.hb0, 0x87);
    EXPECT_EQ(stream->abm_level, 2u);
    EXPECT_EQ(stream->output_color_space, COLOR_SPACE_YCBCR709);
    EXPECT_EQ(stream->dither_option, DITHER_OPTION_DISABLE);
    // The requested count of 3 is cut to 1 and a warning is written, and the update as a whole
    // still succeeds.
    EXPECT_EQ(stream->num_wb_info, 1u);
    EXPECT_TRUE(stream->writeback_info[0].wb_enabled);
    EXPECT_NE(machine.board().substr(before).find("WARNING"), std::string::npos);
    dc_transfer_func_release(tf);
    release();
  });
}

// The new DSC configuration is tried with a fast validation. If that passes, the 4 slices stay in
// the timing; if not, the former 2 return and the request is removed from the stream update, while
// the call still returns true.
TEST_F(DcUpdate, DscChangeTheBandwidthRefusesIsTakenBackAndDropped) {
  for (const bool ok : {true, false}) {
    machine.run_program([&] {
      show(1);
      stream->timing.dsc_cfg.num_slices_h = 2;
      // A vertical slice count of zero asks for DSC to be off, which is why the DSC flag is
      // expected to be 0.
      dc_dsc_config dsc = {.num_slices_h = 4, .num_slices_v = 0, .bits_per_pixel = 128};
      ck().validate_ok = ok;
      // Only the fast validation can be refused. The ordinary one always passes, so the refused
      // row still completes its update and the test sees the DSC request dropped rather than the
      // whole call failing.
      pool_funcs.validate_bandwidth = [](struct dc*, dc_state*, bool fast) {
        dccore::record(fast ? "validate_fast" : "validate");
        return !fast || ck().validate_ok;
      };
      dc_stream_update su{.stream = stream, .dsc_config = &dsc};
      ASSERT_TRUE(dc_update_planes_and_stream(&dc, nullptr, 0, stream, &su));
      EXPECT_EQ(count("validate_fast"), 1);
      EXPECT_EQ(stream->timing.dsc_cfg.num_slices_h, ok ? 4u : 2u);
      EXPECT_EQ(stream->timing.flags.DSC, 0u);  // no vertical slices: off
      // The caller's own structure is changed: the pointer is cleared on refusal, so the steps
      // after the trial no longer find a DSC change in it.
      EXPECT_EQ(su.dsc_config, ok ? &dsc : nullptr);
      release();
    });
  }
}

// --- Programming ---

TEST_F(DcUpdate, PureFlipOnlyWritesTheAddressUnderOnePipeLock) {
  // The cheapest path: a new address leads to one address write between the lock and unlock of
  // pipe 0, then the trigger. The current state must stay the same object, with no validation and
  // no new scaling calculation.
  machine.run_program([&] {
    show(1);
    dc_state* before = dc.current_state;
    const dc_flip_addrs flip = {.address = {.grph = {.addr = {.quad_part = 0x8000}}}};
    dc_surface_update u{.surface = planes[0], .flip_addr = &flip};
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr));
    EXPECT_EQ(names(), "z10_restore pipe_lock:0 addr:0 pipe_unlock:0 trigger0");
    EXPECT_EQ(dc.current_state, before);
    // Validation and the scaler tap calculation belong to the larger updates, so both counters
    // must stay at zero for a flip.
    EXPECT_EQ(ck().validate_calls, 0);
    EXPECT_EQ(knobs().taps_asked, 0);
    release();
  });
}

TEST_F(DcUpdate, EachTypeProgramsItsSequence) {
  struct Case {
    const char* name;
    bool dce;
    int kind;  // 0 position (medium), 1 larger source (full)
    const char* want;
  };
  // Full differs from medium in three places: the new state is validated before anything else,
  // prepare_bw raises the clocks before the lock is taken, and trigger0 ends the sequence. The two
  // styles differ in what the lock covers: all front ends at once, or pipe 0 around the surfaces
  // of one stream.
  const Case cases[] = {
      {"medium, all front ends", false, 0, "z10_restore lock_all program_fe unlock_all post_unlock"},
      {"full, all front ends", false, 1,
       "validate z10_restore prepare_bw lock_all program_fe unlock_all post_unlock trigger0"},
      {"medium, per stream", true, 0, "z10_restore pipe_lock:0 apply_surface1 pipe_unlock:0 post_unlock"},
      {"full, per stream", true, 1,
       "validate z10_restore prepare_bw pipe_lock:0 apply_surface1 pipe_unlock:0 post_unlock trigger0"},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      if (c.dce) dce_style(); else dcn_style();
      show(1);
      dc_state* before = dc.current_state;
      // The extra reference keeps the old state alive after a full update replaces it, so its
      // count can still be read. A count of 1 then means that the device has let go of it.
      dc_retain_state(before);
      planes[0]->flip_immediate = true;
      dc_scaling_info s = scaling_of(planes[0]);
      // Moving the destination to x = 40 is medium, while widening the source from 1920 to 2560
      // changes the scaling ratio and is full.
      if (c.kind == 0) s.dst_rect.x = 40; else s.src_rect.width = 2560;
      dc_surface_update u{.surface = planes[0], .scaling_info = &s};
      ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr));
      EXPECT_EQ(names(), c.want) << c.name;
      EXPECT_GT(knobs().taps_asked, 0) << c.name << ": scaling rebuilt";
      EXPECT_EQ(planes[0]->src_rect.width, c.kind ? 2560 : 1920);
      if (c.kind == 1) {
        // A new state replaced the current one; flips of a full update wait
        // for vsync and the plane is classified normally again.
        EXPECT_NE(dc.current_state, before);
        EXPECT_EQ(refs(before->refcount), 1);
        EXPECT_EQ(refs(dc.current_state->refcount), 1);
        EXPECT_FALSE(planes[0]->flip_immediate);
        EXPECT_FALSE(planes[0]->force_full_update);
      } else {
        EXPECT_EQ(dc.current_state, before);
        EXPECT_TRUE(planes[0]->flip_immediate);
      }
      // Gives back the extra reference taken above. After a medium update this same state is still
      // current and keeps the device's reference.
      dc_release_state(before);
      release();
    });
  }
}

// One stream at a time: the stream's planes are programmed once, from its
// head pipe, not again from the pipe that blends the second plane.
TEST_F(DcUpdate, PerStreamProgrammingRunsOncePerStream) {
  machine.run_program([&] {
    dce_style();
    show(2);
    // A precondition: the second plane must sit on pipe 5 below another pipe, or the test would
    // not have a second pipe that could be programmed again by mistake.
    ASSERT_NE(dc.current_state->res_ctx.pipe_ctx[5].top_pipe, nullptr);
    dc_scaling_info s = scaling_of(planes[0]);
    s.dst_rect.x = 40;
    // Only the first surface has a change, but both are passed; with one surface for two planes
    // the update would be full instead of medium.
    dc_surface_update u[2] = {{.surface = planes[0], .scaling_info = &s}, {.surface = planes[1]}};
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, u, 2, stream, nullptr));
    EXPECT_EQ(names(), "z10_restore pipe_lock:0 apply_surface2 pipe_unlock:0 post_unlock");
    release();
  });
}

TEST_F(DcUpdate, FullUpdateKeepsFirmwareClocksWhileASeamlessBootStreamIsLeft) {
  struct Case {
    bool seamless_this;
    bool seamless_other;
    bool surfaces;
    bool prepare;
    bool optimize_required;
  };
  // Row 1 clears this stream's flag, finds no other seamless stream, raises the clocks and asks
  // for a later lowering. In row 2 the other stream is still seamless, so the clocks stay
  // untouched. Row 3 has no surfaces, so the flag itself stays. Row 4 had no seamless boot to end:
  // the clocks are prepared but no lowering is requested.
  const Case cases[] = {
      // The first update with surfaces ends this stream's seamless boot.
      {true, false, true, true, true},
      {true, true, true, false, false},
      {true, false, false, false, false},
      {false, false, true, true, false},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      stream = make_stream();
      planes[0] = make_plane(1920, 1080);
      dc_stream_state* other = make_stream();
      make_current(state_of({stream, other}, {{stream, planes[0]}}));
      stream->apply_seamless_boot_optimization = c.seamless_this;
      other->apply_seamless_boot_optimization = c.seamless_other;
      // Cleared so that a true value after the update shows that this update asked for the
      // lowering.
      dc.optimized_required = false;
      dc.debug.pipe_split_policy = MPC_SPLIT_AVOID;  // no transition for the removed plane
      calls().clear();
      dc_scaling_info s = scaling_of(planes[0]);
      s.src_rect.width = 2560;
      dc_surface_update u{.surface = planes[0], .scaling_info = &s};
      bool off = false;
      dc_stream_update su{.stream = stream, .dpms_off = &off};  // full without surfaces too
      // Without surfaces there is no scaling change to make the update full, so the DPMS setting
      // in the stream update serves for that.
      ASSERT_TRUE(c.surfaces ? dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr)
                             : dc_update_planes_and_stream(&dc, nullptr, 0, stream, &su));
      // The flag survives only when it was set and the update brought no surfaces.
      EXPECT_EQ(stream->apply_seamless_boot_optimization, c.seamless_this && !c.surfaces);
      EXPECT_EQ(at("prepare_bw") != std::string::npos, c.prepare) << names();
      EXPECT_EQ(dc.optimized_required, c.optimize_required);
      dc.debug.pipe_split_policy = MPC_SPLIT_DYNAMIC;
      dc_stream_release(other);
      release();
    });
  }
}

// Going from two planes to one needs the transition only under the dynamic split policy. It is
// committed after the update's new state has been built and validated and before the front ends
// are programmed for that state.
TEST_F(DcUpdate, RemovingAPlaneCommitsAMinimalTransitionAfterBuildingTheState) {
  for (const pipe_split_policy policy : {MPC_SPLIT_DYNAMIC, MPC_SPLIT_AVOID}) {
    machine.run_program([&] {
      show(2);
      dc.debug.pipe_split_policy = policy;
      dc_state* before = dc.current_state;
      // An address alone would be fast, but one surface for two shown planes makes the update
      // full.
      const dc_flip_addrs flip{};
      dc_surface_update u{.surface = planes[0], .flip_addr = &flip};
      ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr));
      const std::string all = names();
      if (policy == MPC_SPLIT_DYNAMIC) {
        // The update's validation, then the transition's, then its commit.
        EXPECT_EQ(count("validate"), 2) << all;
        EXPECT_EQ(count("apply_ctx_to_hw"), 1) << all;
        // The last validation is the transition's, so it must come before the commit, and the
        // commit must come before the last front end programming. The counts above make sure that
        // the entries exist, since a missing one would give npos.
        EXPECT_LT(all.rfind("validate"), at("apply_ctx_to_hw")) << all;
        EXPECT_LT(at("apply_ctx_to_hw"), all.rfind("program_fe")) << all;
      } else {
        // When splitting is avoided, a single validation remains and no intermediate state is
        // applied to the hardware.
        EXPECT_EQ(count("validate"), 1) << all;
        EXPECT_EQ(count("apply_ctx_to_hw"), 0) << all;
      }
      EXPECT_NE(dc.current_state, before);
      EXPECT_EQ(status()->plane_count, 1);
      EXPECT_EQ(refs(dc.current_state->refcount), 1);
      // The old state held the other reference on the removed plane; a count of 2 would mean that
      // some state still keeps it.
      EXPECT_EQ(refs(planes[1]->refcount), 1);  // only ours is left
      dc.debug.pipe_split_policy = MPC_SPLIT_DYNAMIC;
      release();
    });
  }
}

// The reverse of removing a plane: here the transition is committed first, and only then is the
// new state with both planes validated.
TEST_F(DcUpdate, AddingAPlaneCommitsAMinimalTransitionFirst) {
  machine.run_program([&] {
    show(1);
    // The new plane is not part of the current state yet; the update itself has to add it.
    planes[1] = make_plane(640, 480);
    dc_surface_update u[2] = {{.surface = planes[0]}, {.surface = planes[1]}};
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, u, 2, stream, nullptr));
    const std::string all = names();
    EXPECT_EQ(count("apply_ctx_to_hw"), 1) << all;
    // The last validation belongs to the update's new state and must come after the transition has
    // been applied.
    EXPECT_LT(at("apply_ctx_to_hw"), all.rfind("validate")) << all;
    EXPECT_EQ(status()->plane_count, 2);
    // Every plane of the transition was marked; the update cleared the
    // marks of the new state's planes only through the full flags it set.
    EXPECT_EQ(planes[0]->update_flags.raw, kAll);
    release();
  });
}

// Fails an update at three different points and expects the same outcome each time: the call
// returns false, the old state is still current with one reference, no front end has been
// programmed, and no reference on a plane has leaked.
TEST_F(DcUpdate, FailuresLeaveTheCurrentStateInPlace) {
  struct Case {
    const char* name;
    int failure;  // 0 transition before, 1 validation, 2 transition after
    int planes_shown;
    int surfaces;
  };
  const Case cases[] = {
      {"transition before adding fails", 0, 1, 2},
      {"validation of the new state fails", 1, 1, 1},
      {"transition after removing fails", 2, 2, 1},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(c.planes_shown);
      // The second plane is needed in each row, because its reference count is compared at the end
      // even where the update does not pass it.
      if (!planes[1]) planes[1] = make_plane(640, 480);
      dc_state* before = dc.current_state;
      if (c.failure == 2) {
        // The update's own validation passes, the transition's fails.
        static int n;
        // The hook is a plain function without captures, so its counter has to be static and is
        // set back for each run. The first validation sees 0 and passes, the second sees 1 and
        // fails.
        n = 0;
        pool_funcs.validate_bandwidth = [](struct dc*, dc_state*, bool) { return n++ == 0; };
      } else {
        // With each validation refused, the first one decides where the update stops: in the
        // adding row that is the transition's, in the other row that of the new state.
        ck().validate_ok = false;
      }
      dc_scaling_info s = scaling_of(planes[0]);
      s.src_rect.width = 2560;  // full
      dc_surface_update u[2] = {{.surface = planes[0], .scaling_info = &s}, {.surface = planes[1]}};
      EXPECT_FALSE(dc_update_planes_and_stream(&dc, u, c.surfaces, stream, nullptr)) << c.name;
      EXPECT_EQ(dc.current_state, before) << c.name;
      // One reference means that the failed path released whatever it took on the old state.
      EXPECT_EQ(refs(before->refcount), 1) << c.name;
      EXPECT_EQ(count("program_fe"), 0) << c.name;
      // Two planes shown give the test's reference plus the state's, so 2. In the other rows only
      // the test's is left, so a failed addition must have given its reference back.
      EXPECT_EQ(refs(planes[1]->refcount), c.planes_shown == 2 ? 2 : 1) << c.name;
      release();
    });
  }
}

// A plane whose stored source is empty can be updated only together with scaling information that
// has a proper source and clip. Each refusal writes one message and leaves the stream untouched.
TEST_F(DcUpdate, SurfaceWithEmptyRectanglesNeedsAScalingUpdate) {
  struct Case {
    const char* name;
    rect stored_src;
    bool scaling;
    // Serves two purposes: with zero width it is used as the source of the update and the clip is
    // full, otherwise it is the clip and the source is full. So {1920, 0} gives an empty clip and
    // {0, 1080} an empty source.
    rect update_clip;
    bool ok;
  };
  const rect full = {0, 0, 1920, 1080};
  const Case cases[] = {
      {"empty source, no scaling", {0, 0, 0, 1080}, false, full, false},
      {"empty source, empty clip", {0, 0, 1920, 0}, true, {0, 0, 1920, 0}, false},
      {"empty source, update with an empty source", {0, 0, 0, 1080}, true, {0, 0, 0, 1080}, false},
      {"empty source, full scaling", {0, 0, 0, 0}, true, full, true},
      {"stored rectangles fine", full, false, full, true},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(1);
      // The rectangle is written straight into the plane, because an update could not be used to
      // bring the plane into this condition.
      planes[0]->src_rect = c.stored_src;
      bool off = true;
      // DPMS off is carried along as a marker: the stream shows it afterwards only if the update
      // was accepted, which reveals a refusal that comes too late.
      dc_stream_update su{.stream = stream, .dpms_off = &off};
      // The last case's update brings an empty source and a full clip.
      const bool empty_src = c.update_clip.width == 0;
      dc_scaling_info s = {.src_rect = empty_src ? c.update_clip : full, .dst_rect = full,
                           .clip_rect = empty_src ? full : c.update_clip};
      dc_surface_update u{.surface = planes[0]};
      if (c.scaling) u.scaling_info = &s;
      const size_t before = machine.board().size();
      EXPECT_EQ(dc_update_planes_and_stream(&dc, &u, 1, stream, &su), c.ok) << c.name;
      // The message must appear exactly when the call fails, so the search result is compared with
      // the negated expectation.
      EXPECT_EQ(machine.board().substr(before).find("Invalid src/dst rects in surface update!") != std::string::npos,
                !c.ok)
          << c.name;
      // A refused update changes nothing.
      EXPECT_EQ(stream->dpms_off, c.ok) << c.name;
      release();
    });
  }
}

// A stream that is not in the current state cannot be updated, with or without surfaces. Three
// refused calls write the message once between them, and nothing reaches the hardware log.
TEST_F(DcUpdate, UpdateOfAStreamNotCommittedIsRefused) {
  machine.run_program([&] {
    show(1);
    dc_stream_state* loose = make_stream();
    dc_surface_update u{.surface = planes[0]};
    const size_t before = machine.board().size();
    EXPECT_FALSE(dc_update_planes_and_stream(&dc, &u, 1, loose, nullptr));
    EXPECT_FALSE(dc_update_planes_and_stream(&dc, &u, 1, loose, nullptr));
    EXPECT_FALSE(dc_update_planes_and_stream(&dc, nullptr, 0, loose, nullptr));
    // Counts only the text added since the start of the test; repeated refusals must not repeat
    // the message.
    EXPECT_EQ(dctest::count_of(machine.board().substr(before), "not committed"), 1);
    EXPECT_EQ(names(), "");
    dc_stream_release(loose);
    release();
  });
}

TEST_F(DcUpdate, StreamUpdateProgramsThePipes) {
  struct Case {
    const char* name;
    std::function<void(dc_stream_update&)> set;
    const char* want;
  };
  // These values are static because the stream update keeps their addresses after the lambda that
  // sets them has returned.
  static periodic_interrupt_config periodic{};
  static dc_info_packet packet = {.valid = true};
  static dc_dither_option dither = DITHER_OPTION_DISABLE;
  static bool on = false, off = true;
  // The second value is not programmed as a level: the matching row expects abm_off:0 where level
  // 3 expects abm_level3.
  static u32 abm_level = 3, abm_disable = 255;
  // The stream items that leave the update fast are programmed under the
  // head pipe's lock; the full ones between the raised clock and the front
  // ends.
  const Case cases[] = {
      {"periodic interrupt", [&](dc_stream_update& u) { u.periodic_interrupt = &periodic; },
       "z10_restore pipe_lock:0 periodic:0 pipe_unlock:0"},
      {"HDR metadata", [&](dc_stream_update& u) { u.hdr_static_metadata = &packet; },
       "z10_restore pipe_lock:0 info_frame:0 pipe_unlock:0"},
      {"dynamic HDR metadata without an address",
       [&](dc_stream_update& u) {
         // With dynamic metadata in use, the packet goes neither into an info frame nor out as
         // dynamic metadata until an address is set, so this row expects an empty locked section.
         // The next row adds the address and gets the dmdata call.
         stream->use_dynamic_meta = true;
         u.hdr_static_metadata = &packet;
       },
       "z10_restore pipe_lock:0 pipe_unlock:0"},
      {"dynamic HDR metadata",
       [&](dc_stream_update& u) {
         stream->use_dynamic_meta = true;
         stream->dmdata_address.quad_part = 0x1000;
         u.hdr_static_metadata = &packet;
       },
       "z10_restore pipe_lock:0 dmdata:0 pipe_unlock:0"},
      {"VRR packet", [&](dc_stream_update& u) { u.vrr_infopacket = &packet; },
       "z10_restore pipe_lock:0 info_frame:0 pipe_unlock:0"},
      {"VSC packet", [&](dc_stream_update& u) { u.vsc_infopacket = &packet; },
       "z10_restore pipe_lock:0 info_frame:0 pipe_unlock:0"},
      {"vendor packet", [&](dc_stream_update& u) { u.vsp_infopacket = &packet; },
       "z10_restore pipe_lock:0 info_frame:0 pipe_unlock:0"},
      // The format of the pipe and of its ODM partner.
      {"dither", [&](dc_stream_update& u) { u.dither_option = &dither; },
       "z10_restore pipe_lock:0 fmt0 fmt4 pipe_unlock:0"},
      {"DPMS off", [&](dc_stream_update& u) { u.dpms_off = &off; },
       "validate z10_restore prepare_bw lock_all link_disable:0 az_disable0 program_fe unlock_all post_unlock"},
      {"DPMS off, audio muted only",
       [&](dc_stream_update& u) {
         // Muting only leaves out the az_disable0 step, while the link is disabled just as before.
         // The loop resets the option after each row.
         dc.debug.az_endpoint_mute_only = true;
         u.dpms_off = &off;
       },
       "validate z10_restore prepare_bw lock_all link_disable:0 program_fe unlock_all post_unlock"},
      {"DPMS on", [&](dc_stream_update& u) { u.dpms_off = &on; },
       "validate z10_restore prepare_bw lock_all prepare_bw link_enable:0 program_fe unlock_all post_unlock"},
      {"ABM level", [&](dc_stream_update& u) { u.abm_level = &abm_level; },
       "validate z10_restore prepare_bw lock_all abm_level3 program_fe unlock_all post_unlock"},
      {"ABM off", [&](dc_stream_update& u) { u.abm_level = &abm_disable; },
       "validate z10_restore prepare_bw lock_all abm_off:0 program_fe unlock_all post_unlock"},
      {"ABM on a blanked output",
       [&](dc_stream_update& u) {
         // A blanked output gets no ABM programming, but the rest of the full sequence still runs.
         ck().blanked[0] = true;
         u.abm_level = &abm_level;
       },
       "validate z10_restore prepare_bw lock_all program_fe unlock_all post_unlock"},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(1);
      // Installs the two hooks that the periodic interrupt and dynamic metadata rows expect to see
      // called.
      dc.hwss.setup_periodic_interrupt = dccommit::r_periodic;
      dc.hwss.set_dmdata_attributes = [](pipe_ctx* pipe) { dccore::record("dmdata", pipe); };
      pipe_ctx* head = &dc.current_state->res_ctx.pipe_ctx[0];
      // The head pipe gets an audio endpoint and an ABM block by hand; the DPMS and ABM rows
      // expect calls on them.
      head->stream_res.audio = pool.audios[0];
      head->stream_res.abm = &abm_block;
      // An ODM partner on pipe 4.
      pipe_ctx* odm = &dc.current_state->res_ctx.pipe_ctx[4];
      // Pipe 4 is linked to the head in both directions, so it counts as a further part of the
      // same output. The dither row must reach it (fmt0 fmt4), while the other items must still be
      // programmed once, for pipe 0.
      odm->stream = stream;
      odm->pipe_idx = 4;
      odm->stream_res.opp = pool.opps[4];
      odm->prev_odm_pipe = head;
      head->next_odm_pipe = odm;
      // Reset before the row's own change is applied, because the blanked row sets it and would
      // otherwise affect a row that follows.
      ck().blanked[0] = false;
      dc_stream_update su{.stream = stream};
      c.set(su);
      // The surface has no change of its own; it is passed so that the surface count matches the
      // plane shown and fast stream items stay fast.
      dc_surface_update u{.surface = planes[0]};
      ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, &su)) << c.name;
      EXPECT_EQ(names(), c.want) << c.name;
      dc.debug.az_endpoint_mute_only = false;
      release();
    });
  }
}

// With a test pattern active, the pipes that show the stream, 0 and 5 here, get the raised
// minimum, while pipe 1 without the stream keeps 0.
TEST_F(DcUpdate, TestPatternRaisesTheMinimumTtuOfTheStreamsPipes) {
  machine.run_program([&] {
    show(2);
    stream->test_pattern.type = DP_TEST_PATTERN_COLOR_SQUARES;
    dc_surface_update u[2] = {{.surface = planes[0]}, {.surface = planes[1]}};
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, u, 2, stream, nullptr));
    for (int i : {0, 5}) EXPECT_EQ(dc.current_state->res_ctx.pipe_ctx[i].ttu_regs.min_ttu_vblank, 0xFFFFFFu) << i;
    EXPECT_EQ(dc.current_state->res_ctx.pipe_ctx[1].ttu_regs.min_ttu_vblank, 0u);
    stream->test_pattern.type = DP_TEST_PATTERN_VIDEO_MODE;
    // Video mode means that there is no pattern, so the arbitrary 7 written here must survive the
    // update.
    dc.current_state->res_ctx.pipe_ctx[0].ttu_regs.min_ttu_vblank = 7;
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, u, 2, stream, nullptr));
    EXPECT_EQ(dc.current_state->res_ctx.pipe_ctx[0].ttu_regs.min_ttu_vblank, 7u);
    release();
  });
}

// The double-buffer lock of the head pipe's timing generator holds a DSC
// change until the generator has gone through a whole blank.
TEST_F(DcUpdate, DscChangeLatchesUnderTheDoubleBufferLock) {
  struct Case {
    const char* name;
    bool surfaces;
    const char* want;
  };
  // The lock is taken before the front ends are programmed. The three waits (active, blank, active
  // again) make sure that one complete blank has passed before it is released, whatever part of
  // the frame the generator was in at the start.
  const Case cases[] = {
      {"with surfaces", true,
       "db_lock0 lock_all program_fe unlock_all wait_vactive wait_vblank wait_vactive db_unlock0 post_unlock"},
      // Without surfaces the lock is released all the same.
      {"without surfaces", false,
       "db_lock0 lock_all program_fe unlock_all wait_vactive wait_vblank wait_vactive db_unlock0 post_unlock"},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(1);
      // Both slice counts are non-zero, so DSC ends up on, in contrast to the zero vertical slices
      // used in the test of a refused change.
      dc_dsc_config dsc = {.num_slices_h = 4, .num_slices_v = 4};
      dc_stream_update su{.stream = stream, .dsc_config = &dsc};
      dc_surface_update u{.surface = planes[0]};
      ASSERT_TRUE(c.surfaces ? dc_update_planes_and_stream(&dc, &u, 1, stream, &su)
                             : dc_update_planes_and_stream(&dc, nullptr, 0, stream, &su))
          << c.name;
      std::string all = names();
      const size_t from = all.find("db_lock0");
      ASSERT_NE(from, std::string::npos) << all;
      // Compares only the part from the lock onwards, without a closing trigger0. If there is no
      // trigger, find() gives npos and the length stays larger than what is left, so substr()
      // takes the rest of the string.
      EXPECT_EQ(all.substr(from, all.find(" trigger0") - from), c.want) << c.name;
      EXPECT_EQ(stream->timing.flags.DSC, 1u);
      release();
    });
  }
}

TEST_F(DcUpdate, FastFlipsUseTripleBufferingAndGslFromTheFlipMode) {
  struct Case {
    bool immediate;
    bool tri_buf;
    const char* want;
  };
  // An ordinary flip takes the vsync mode and turns triple buffering on; an immediate flip turns
  // it off, even with the option enabled. Without the option there is no triple-buffer call at
  // all. Both settings come before the address write, under the same pipe lock.
  const Case cases[] = {
      {false, true, "z10_restore pipe_lock:0 gsl_vsync:0 tribuf_on:0 addr:0 pipe_unlock:0 trigger0"},
      {true, true, "z10_restore pipe_lock:0 gsl_immediate:0 tribuf_off:0 addr:0 pipe_unlock:0 trigger0"},
      {false, false, "z10_restore pipe_lock:0 gsl_vsync:0 addr:0 pipe_unlock:0 trigger0"},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(1);
      dc.hwss.program_triplebuffer = dccommit::r_triplebuffer;
      dc.hwss.set_flip_control_gsl = dccommit::r_gsl;
      dc.debug.enable_tri_buf = c.tri_buf;
      const dc_flip_addrs flip = {.flip_immediate = c.immediate};
      dc_surface_update u{.surface = planes[0], .flip_addr = &flip};
      ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr));
      EXPECT_EQ(names(), c.want);
      // The request stored in the plane must agree with what was programmed: on only with the
      // option enabled and a flip that waits for vsync.
      EXPECT_EQ(planes[0]->triplebuffer_flips, c.tri_buf && !c.immediate);
      release();
    });
  }
}

// An update of one stream, fast, medium or full, changes the triple-buffer
// request of its own updated plane only: another stream's plane keeps the
// request of its last fast flip until its own next update (the front ends
// are then programmed with it, as that flip left them).
TEST_F(DcUpdate, AnUpdateLeavesTheTripleBufferRequestOfAnotherStreamsPlane) {
  struct Case {
    const char* name;
    // Selects what the update carries: 0 a flip address, 1 a destination moved to x = 4, 2 a
    // source widened to 2560.
    int kind;   // 0 fast, 1 medium, 2 full
  };
  const Case cases[] = {{"fast", 0}, {"medium", 1}, {"full", 2}};
  for (const Case& c : cases) {
    machine.run_program([&] {
      stream = make_stream();
      dc_stream_state* other = make_stream();
      planes[0] = make_plane(1920, 1080);
      planes[1] = make_plane(1920, 1080);
      make_current(state_of({stream, other}, {{stream, planes[0]}, {other, planes[1]}}));
      dc.hwss.program_triplebuffer = dccommit::r_triplebuffer;
      dc.debug.enable_tri_buf = true;
      // Set by hand to stand for what an earlier fast flip left on the other stream's plane. An
      // update that touched all planes would clear it.
      planes[1]->triplebuffer_flips = true;
      calls().clear();
      const dc_flip_addrs flip = {};
      dc_scaling_info s = scaling_of(planes[0]);
      if (c.kind == 1) s.dst_rect.x = 4;
      if (c.kind == 2) s.src_rect.width = 2560;
      dc_surface_update u{.surface = planes[0]};
      if (c.kind == 0)
        u.flip_addr = &flip;
      else
        u.scaling_info = &s;
      ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr)) << c.name;
      EXPECT_TRUE(planes[1]->triplebuffer_flips) << c.name;
      // The updated plane keeps a request only after the fast flip; the medium and full updates
      // leave it off.
      EXPECT_EQ(planes[0]->triplebuffer_flips, c.kind == 0) << c.name;
      dc.hwss.program_triplebuffer = nullptr;
      dc.debug.enable_tri_buf = false;
      // Makes an empty state current before the streams and planes that the old state refers to
      // are released.
      make_current(dc_create_state(&dc));
      dc_stream_release(other);
      release();
    });
  }
}

// With the check asked for, every pipe with a stream has its hub compare the
// programmed request, deadline and QoS registers with the computed ones.
TEST_F(DcUpdate, FrontEndProgrammingIsCheckedAgainstTheComputedRegisters) {
  for (const bool check : {true, false}) {
    machine.run_program([&] {
      // Two function tables, one with the register check and one without. They are static because
      // the hubs refer to them by pointer.
      static constexpr hubp_funcs kCheck = {
          .validate_dml_output = [](hubp* h, const void*, const dml_rq_regs*, const dml_dlg_regs*,
                                    const dml_ttu_regs*) { dccore::record(("dml_check" + std::to_string(h->inst)).c_str()); }};
      static constexpr hubp_funcs kNoCheck = {};
      // The hubs are local to this run while the pool refers to them, so the pool's own pointers
      // must be put back before the body ends.
      hubp hubs[kPipes] = {};
      for (u32 i = 0; i < kPipes; ++i) {
        hubs[i].inst = static_cast<int>(i);
        // Hub 1 has no check function, and pipe 2 further down loses its hub altogether. Of the
        // three pipes with a stream only pipe 0 can be checked, hence the single dml_check0.
        hubs[i].funcs = i == 1 ? &kNoCheck : &kCheck;
        pool.hubps[i] = &hubs[i];
      }
      stream = make_stream();
      dc_stream_state* other = make_stream();
      dc_stream_state* third = make_stream();
      planes[0] = make_plane(1920, 1080);
      make_current(state_of({stream, other, third}, {{stream, planes[0]}}));
      dc.current_state->res_ctx.pipe_ctx[2].plane_res.hubp = nullptr;  // a pipe without a hub
      dc.debug.validate_dml_output = check;
      calls().clear();
      dc_scaling_info s = scaling_of(planes[0]);
      s.dst_rect.x = 4;  // medium
      dc_surface_update u{.surface = planes[0], .scaling_info = &s};
      ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr));
      // The check comes after the front ends are programmed and before they are unlocked.
      EXPECT_EQ(names(), check ? "z10_restore lock_all program_fe dml_check0 unlock_all post_unlock"
                               : "z10_restore lock_all program_fe unlock_all post_unlock");
      dc.debug.validate_dml_output = false;
      // The state is replaced first and the pool's hubs are restored afterwards, so the current
      // state no longer refers to the local hubs when they go out of scope.
      make_current(dc_create_state(&dc));
      for (u32 i = 0; i < kPipes; ++i) pool.hubps[i] = reinterpret_cast<hubp*>(CoreRig::hubps[i]);
      dc_stream_release(other);
      dc_stream_release(third);
      release();
    });
  }
}

// Diagnostics environments leave the flip modes of the planes alone.
TEST_F(DcUpdate, DiagnosticsEnvironmentsKeepTheFlipModes) {
  // Only environment 0 lets a full update reset the two flip modes; in environments 1 and 2 both
  // must still be set afterwards.
  for (const u32 env : {0u, 1u, 2u}) {
    machine.run_program([&] {
      ctx.dce_environment = env;
      show(1);
      planes[0]->flip_immediate = true;
      planes[0]->triplebuffer_flips = true;
      dc_scaling_info s = scaling_of(planes[0]);
      s.src_rect.width = 2560;  // full
      dc_surface_update u{.surface = planes[0], .scaling_info = &s};
      ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr));
      EXPECT_EQ(planes[0]->flip_immediate, env != 0) << env;
      EXPECT_EQ(planes[0]->triplebuffer_flips, env != 0) << env;
      ctx.dce_environment = 0;
      release();
    });
  }
}

TEST_F(DcUpdate, ManualTriggerOnlyForAddressUpdatesNotSkipped) {
  machine.run_program([&] {
    show(1);
    const dc_flip_addrs flip{};
    dc_surface_update u{.surface = planes[0], .flip_addr = &flip};
    // The update has an address and would normally be followed by the trigger, so its absence is
    // due to this flag.
    planes[0]->skip_manual_trigger = true;
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, &u, 1, stream, nullptr));
    EXPECT_EQ(count("trigger0"), 0);
    // Cleared so that the second absence of a trigger has a different cause: the update moves the
    // plane and brings no address.
    planes[0]->skip_manual_trigger = false;
    dc_scaling_info s = scaling_of(planes[0]);
    s.dst_rect.x = 8;  // medium, no address
    dc_surface_update move{.surface = planes[0], .scaling_info = &s};
    calls().clear();
    ASSERT_TRUE(dc_update_planes_and_stream(&dc, &move, 1, stream, nullptr));
    EXPECT_EQ(count("trigger0"), 0);
    release();
  });
}

// --- The display manager's variant and the deferred clock lowering ---

TEST_F(DcUpdate, CommitUpdatesLowersClocksBeforeFastFlipsOnDcnAndAfterFullUpdatesOnDce) {
  struct Case {
    const char* name;
    dce_version version;
    bool full;
    bool lowered_first;
    bool lowered_after;
  };
  // On DCN a lowering left over from before is carried out ahead of a fast flip, while a full
  // update leaves it outstanding. On DCE a full update lowers the clocks at its end and a fast one
  // leaves them. Where neither happens, the request must still be set afterwards.
  const Case cases[] = {
      {"DCN fast", DCN_VERSION_1_0, false, true, false},
      {"DCN full", DCN_VERSION_1_0, true, false, false},
      {"DCE fast", DCE_VERSION_12_1, false, false, false},
      {"DCE full", DCE_VERSION_12_1, true, false, true},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      ctx.dce_version = c.version;
      show(1);
      dc.optimized_required = true;  // left by an earlier update
      dc_scaling_info s = scaling_of(planes[0]);
      s.src_rect.width = 2560;
      const dc_flip_addrs flip{};
      dc_surface_update u{.surface = planes[0], .flip_addr = &flip};
      if (c.full) u.scaling_info = &s;
      dc_commit_updates_for_stream(&dc, &u, 1, stream, nullptr, dc.current_state);
      const std::string all = names();
      const size_t lowered = at("optimize_bw");
      // A fast flip locks pipe 0 and a full update may lock everything. The entry that is absent
      // gives npos, so the minimum is the position of the lock that was taken.
      const size_t locked = std::min(at("pipe_lock:0"), at("lock_all"));
      ASSERT_NE(locked, std::string::npos) << all;
      EXPECT_EQ(lowered != std::string::npos && lowered < locked, c.lowered_first) << c.name << ": " << all;
      EXPECT_EQ(lowered != std::string::npos && lowered > locked, c.lowered_after) << c.name << ": " << all;
      EXPECT_EQ(dc.optimized_required, !c.lowered_first && !c.lowered_after) << c.name;
      // The full update validates once, not a second time for the state passed in.
      if (c.full) EXPECT_EQ(count("validate"), 1) << c.name;
      ctx.dce_version = DCN_VERSION_2_0;
      release();
    });
  }
}

// A full update against a state built by the caller installs a new state derived from it, neither
// the old one nor the caller's object. Planes of other streams that replace a plane on their pipe
// are marked for a full update later.
TEST_F(DcUpdate, CommitUpdatesInstallsANewStateForAFullUpdate) {
  machine.run_program([&] {
    stream = make_stream();
    dc_stream_state* other = make_stream();
    planes[0] = make_plane(1920, 1080);
    planes[1] = make_plane(1920, 1080);
    // The state the display manager built shows other planes on both pipes,
    // drops the third stream's plane and gives the fourth one a first plane.
    dc_stream_state* third = make_stream();
    dc_stream_state* fourth = make_stream();
    dc_plane_state* third_plane = make_plane(1920, 1080);
    make_current(state_of({stream, other, third, fourth}, {{stream, planes[0]}, {other, planes[1]}, {third, third_plane}}));
    dc_state* before = dc.current_state;
    // Keeps the old state readable after the switch; its count must then fall to this one
    // reference.
    dc_retain_state(before);
    dc_plane_state* next = make_plane(1920, 1080);
    dc_plane_state* other_next = make_plane(1920, 1080);
    dc_plane_state* fourth_plane = make_plane(1920, 1080);
    // Compared with the current state, pipe by pipe: the first two streams show different planes,
    // the third loses its plane, and the fourth gains its first one.
    dc_state* built = state_of({stream, other, third, fourth}, {{stream, next}, {other, other_next}, {fourth, fourth_plane}});
    calls().clear();
    // Only the first stream's new plane is updated, so the other stream's new plane is still
    // waiting when the call returns.
    dc_surface_update u{.surface = next};
    dc_commit_updates_for_stream(&dc, &u, 1, stream, nullptr, built);
    EXPECT_EQ(count("validate"), 1);
    EXPECT_NE(dc.current_state, before);
    EXPECT_NE(dc.current_state, built);
    EXPECT_EQ(dc.current_state->res_ctx.pipe_ctx[0].plane_state, next);
    // The other stream's new plane is programmed in full at its next
    // update; this stream's is done.
    EXPECT_TRUE(other_next->force_full_update);
    // The mark is cleared once this stream's plane has been programmed; left set, it would make
    // the next plain flip full again.
    EXPECT_FALSE(next->force_full_update);
    EXPECT_FALSE(fourth_plane->force_full_update);  // the pipe showed no plane before
    EXPECT_EQ(refs(before->refcount), 1);
    // The caller remains the only owner of the state it built, because the device did not keep
    // that object.
    EXPECT_EQ(refs(built->refcount), 1);
    EXPECT_EQ(refs(dc.current_state->refcount), 1);
    dc_release_state(built);
    dc_release_state(before);
    for (dc_plane_state* p : {next, other_next, third_plane, fourth_plane}) dc_plane_state_release(p);
    for (dc_stream_state* s : {other, third, fourth}) dc_stream_release(s);
    release();
  });
}

// The call returns nothing, so the message on the board is the visible sign of the failure,
// together with the unchanged current state.
TEST_F(DcUpdate, CommitUpdatesReportsAFailedValidation) {
  machine.run_program([&] {
    show(1);
    dc_state* before = dc.current_state;
    ck().validate_ok = false;
    dc_scaling_info s = scaling_of(planes[0]);
    s.src_rect.width = 2560;
    dc_surface_update u{.surface = planes[0], .scaling_info = &s};
    const size_t at_board = machine.board().size();
    dc_commit_updates_for_stream(&dc, &u, 1, stream, nullptr, dc.current_state);
    EXPECT_NE(machine.board().substr(at_board).find("Mode validation failed for stream update!"), std::string::npos);
    EXPECT_EQ(dc.current_state, before);
    EXPECT_EQ(refs(before->refcount), 1);
    EXPECT_EQ(count("program_fe"), 0);
    release();
  });
}

TEST_F(DcUpdate, CommitUpdatesOnTheCallersStateTakesItsOwnReference) {
  machine.run_program([&] {
    show(1);
    // A fast update against a state the caller holds that is not current.
    dc_state* built = dc_create_state(&dc);
    // The copy shows the same stream and plane as the current state, so the flip address is the
    // only change and the update stays fast.
    dc_resource_state_copy_construct(dc.current_state, built);
    const dc_flip_addrs flip{};
    dc_surface_update u{.surface = planes[0], .flip_addr = &flip};
    dc_commit_updates_for_stream(&dc, &u, 1, stream, nullptr, built);
    EXPECT_EQ(dc.current_state, built);
    // For a fast update the caller's state itself becomes current, unlike in the full case above.
    // The device adds its own reference to the caller's, which makes 2, so the caller can drop its
    // own right after.
    EXPECT_EQ(refs(built->refcount), 2);
    dc_release_state(built);
    release();
  });
}

TEST_F(DcUpdate, DeferredLoweringWaitsForFlipsAndSeamlessBoot) {
  struct Case {
    const char* name;
    bool required;
    bool seamless;
    int pending_pipe;
    bool lowered;
  };
  // The lowering takes place only when it was requested, no stream is still in seamless boot and
  // no flip is pending. A pending pipe of -1 means that no pipe reports one.
  const Case cases[] = {
      {"nothing to lower", false, false, -1, false},
      {"seamless boot left", true, true, -1, false},
      {"flip pending", true, false, 0, false},
      {"lowered", true, false, -1, true},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      show(1);
      stream->apply_seamless_boot_optimization = c.seamless;
      knobs().flip_pending_pipe = c.pending_pipe;
      dc.optimized_required = c.required;
      // Set in each row, even where nothing is required, to show that this request is cleared only
      // when the lowering really takes place.
      dc.wm_optimized_required = true;
      // Returns true also when the lowering has to wait, so the result does not tell whether the
      // clocks came down; the flags do.
      EXPECT_TRUE(dc_post_update_surfaces_to_stream(&dc));
      // Only pipe 0 shows a plane and is asked about a pending flip. Once that is settled, the
      // unused pipes 1 to 5 are disabled, and optimize_bw follows last. Without a request or with
      // seamless boot left, not even the flip is looked at.
      const std::string want = c.lowered ? "pending:0 disable_plane:1 disable_plane:2 disable_plane:3 "
                                           "disable_plane:4 disable_plane:5 optimize_bw"
                               : c.pending_pipe == 0 ? "pending:0"
                                                     : "";
      EXPECT_EQ(names(), want) << c.name;
      // The request stays set while the lowering is put off, so a later call can still carry it
      // out.
      EXPECT_EQ(dc.optimized_required, c.required && !c.lowered) << c.name;
      EXPECT_EQ(dc.wm_optimized_required, !c.lowered) << c.name;
      release();
    });
  }
}

}  // namespace dc_commit_update_test
