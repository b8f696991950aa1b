// Mode objects, properties and blobs: attachment limits, lookups, value
// checks, and the property and blob requests.
#include "kms_fixture.h"

namespace {

using namespace kmstest;

// The command numbers of the DRM ioctls these tests send. Each goes through request() with the
// record type of that ioctl, and the same record carries the answer back, so a test that reuses a
// record starts from what the last call left in it.
constexpr u32 NR_GETPROPERTY = 0xAA, NR_SETPROPERTY = 0xAB, NR_GETPROPBLOB = 0xAC, NR_OBJ_GETPROPERTIES = 0xB9,
              NR_OBJ_SETPROPERTY = 0xBA, NR_CREATEPROPBLOB = 0xBD, NR_DESTROYPROPBLOB = 0xBE;

// The property has four entries and the caller offers room for two, so two are filled in while the
// counts still report four. That is how a caller learns the size it needs for a second try.
TEST_F(KmsTest, getproperty_writes_enum_entries_only_within_the_callers_room) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    drm_property* dpms = dev->mode_config.dpms_property;  // four entries
    const size_t rec = sizeof(drm_mode_property_enum);
    auto* entries = user<u8>(4 * rec);
    // The 0xEE fill makes a write past the second record visible. The values array gets no such
    // fill; its third element is compared with 0 instead.
    memset(entries, 0xEE, 4 * rec);
    auto* values = user<u64>(4 * sizeof(u64));
    drm_mode_get_property gp{};
    gp.prop_id = dpms->base.id;
    gp.enum_blob_ptr = addr(entries);
    gp.values_ptr = addr(values);
    // Both counts go in as the caller's room and come back as the real number of entries: 2 in, 4
    // out.
    gp.count_enum_blobs = 2;
    gp.count_values = 2;
    ASSERT_EQ(request(file, NR_GETPROPERTY, &gp), 0);
    EXPECT_STREQ(gp.name, "DPMS");
    EXPECT_EQ(gp.flags, DRM_MODE_PROP_ENUM);
    EXPECT_EQ(gp.count_enum_blobs, 4u);
    EXPECT_EQ(gp.count_values, 4u);
    auto* e = reinterpret_cast<drm_mode_property_enum*>(entries);
    // Index 1 is the last record that fits, so this shows that the room is used up to its end.
    EXPECT_EQ(e[1].value, 1u);
    EXPECT_STREQ(e[1].name, "Standby");
    // Nothing past the room the caller gave.
    for (size_t i = 2 * rec; i < 4 * rec; i++) ASSERT_EQ(entries[i], 0xEE) << "byte " << i;
    EXPECT_EQ(values[1], 1u);
    EXPECT_EQ(values[2], 0u);
    // A blob property reports no entries.
    gp = {};
    gp.prop_id = dev->mode_config.edid_property->base.id;
    // A nonzero count goes in, so the 0 that comes back must have been written by the request.
    gp.count_enum_blobs = 9;
    ASSERT_EQ(request(file, NR_GETPROPERTY, &gp), 0);
    EXPECT_EQ(gp.count_enum_blobs, 0u);
    EXPECT_EQ(gp.flags, DRM_MODE_PROP_BLOB | DRM_MODE_PROP_IMMUTABLE);
    // A CRTC id names a live mode object of another type. The lookup asks for a property, so the
    // answer is -ENOENT although the id exists.
    gp.prop_id = disp->crtc[0].base.id;
    EXPECT_EQ(request(file, NR_GETPROPERTY, &gp), -ENOENT);
    drm_release_file(file);
    down();
  });
}

struct ValueCase {
  const char* what;
  // This is the index into props[] in the test below, so the order of creation there must match
  // this numbering.
  int prop;  // 0 range 0..10, 1 signed -1..1, 2 bitmask bits 0 and 3, 3 enum {1, 5}
  // Signed values travel in the unsigned field as two's complement: -2 is 0xFFFFFFFFFFFFFFFE. A
  // signed range has to compare them as signed numbers, since unsigned they would lie far above
  // the upper limit 1.
  u64 value;
  bool valid;
};

TEST_F(KmsTest, property_values_are_checked_by_kind) {
  const ValueCase cases[] = {
      {"range low bound", 0, 0, true},        {"range high bound", 0, 10, true},
      {"range above", 0, 11, false},          {"signed -1", 1, static_cast<u64>(-1), true},
      {"signed 2", 1, 2, false},              {"signed -2", 1, static_cast<u64>(-2), false},
      {"bitmask 0", 2, 0, true},              {"bitmask both bits", 2, 0x9, true},
      {"bitmask unnamed bit", 2, 0x2, false}, {"enum member", 3, 5, true},
      {"enum non-member", 3, 2, false},
  };
  on_board([&] {
    make_device();
    static constexpr drm_prop_enum_list bits[] = {{0, "zero"}, {1, "one"}, {3, "three"}};
    static constexpr drm_prop_enum_list names[] = {{1, "a"}, {5, "b"}};
    drm_property* props[4] = {
        drm_property_create_range(dev, 0, "r", 0, 10),
        drm_property_create_signed_range(dev, 0, "s", -1, 1),
        drm_property_create_bitmask(dev, 0, "m", bits, 3, 0x9),  // bit 1 not supported
        drm_property_create_enum(dev, 0, "e", names, 2),
    };
    for (drm_property* p : props) ASSERT_NE(p, nullptr);
    // The list has three entries, but the supported mask 0x9 has bits 0 and 3 set, so the entry
    // for bit 1 is left out and two remain. That is why the value 0x2 is refused below while 0x9
    // is accepted.
    EXPECT_EQ(props[2]->num_values, 2u);
    for (const ValueCase& c : cases) {
      // The check hands back a reference when a value names an object or blob. None of these four
      // kinds does, so the pointer has to stay null for accepted and refused values alike.
      drm_mode_object* ref = nullptr;
      EXPECT_EQ(drm_property_change_valid_get(props[c.prop], c.value, &ref), c.valid) << c.what;
      EXPECT_EQ(ref, nullptr);
    }
    // Immutable properties take no value.
    drm_mode_object* ref;
    EXPECT_FALSE(drm_property_change_valid_get(dev->mode_config.gamma_lut_size_property, 0, &ref));
    down();
  });
}

TEST_F(KmsTest, property_creation_refuses_bad_names_flags_and_duplicate_entries) {
  const std::string board = on_board([&] {
    make_device();
    // A property name has 32 bytes including the terminating zero, so 31 characters are the
    // longest name that fits and 32 are one too many.
    EXPECT_NE(drm_property_create_bool(dev, 0, "0123456789012345678901234567890"), nullptr) << "31 characters";
    EXPECT_EQ(drm_property_create_bool(dev, 0, "01234567890123456789012345678901"), nullptr) << "32 characters";
    // A property has exactly one kind. Two kinds together are refused here, and a modifier flag
    // without a kind is refused by the next call.
    EXPECT_EQ(drm_property_create(dev, DRM_MODE_PROP_RANGE | DRM_MODE_PROP_ENUM, "two kinds", 0), nullptr);
    EXPECT_EQ(drm_property_create(dev, DRM_MODE_PROP_IMMUTABLE, "no kind", 0), nullptr);
    EXPECT_EQ(drm_property_create_object(dev, 0, "obj", DRM_MODE_OBJECT_CRTC), nullptr) << "object without atomic";
    // The names differ but the value 1 appears twice, and it is the value that must be unique. The
    // whole creation fails, not just the second entry.
    static constexpr drm_prop_enum_list dup[] = {{1, "a"}, {1, "b"}};
    EXPECT_EQ(drm_property_create_enum(dev, 0, "dup", dup, 2), nullptr);
    // The property has room for one entry, and the order of the next three calls matters. The
    // refused bit 64 must not use up the slot, bit 63 then takes it, and bit 2, a valid number in
    // itself, fails for want of room.
    drm_property* e = drm_property_create(dev, DRM_MODE_PROP_BITMASK, "bm", 1);
    // An entry of a bitmask property is a bit number within a 64-bit value, so it runs from 0 to
    // 63.
    EXPECT_EQ(drm_property_add_enum(e, 64, "too high"), -EINVAL);
    EXPECT_EQ(drm_property_add_enum(e, 63, "top"), 0);
    EXPECT_EQ(drm_property_add_enum(e, 2, "no room"), -EINVAL);
    down();
  });
  // Seven calls are refused above: the long name, two kinds, no kind, the object property, the
  // duplicate, bit 64 and the entry without room. The total must match exactly, so a warning from
  // an accepted call would break it too.
  EXPECT_EQ(count_of(board, "WARNING"), 7) << board;
}

TEST_F(KmsTest, a_25th_property_is_refused_with_the_message) {
  const std::string board = on_board([&] {
    up();
    drm_mode_object* obj = &disp->crtc[0].base;
    // One property is attached over and over, because the limit counts attachments and not
    // distinct properties. The loop fills up to the limit, so it does not matter how many the CRTC
    // already has.
    drm_property* p = drm_property_create_range(dev, 0, "many", 0, 1);
    while (obj->properties->count < DRM_OBJECT_MAX_PROPERTY) drm_object_attach_property(obj, p, 0);
    // Attaching returns nothing, so the refusal shows in two places: the count stays at 24 and the
    // log gets the message.
    drm_object_attach_property(obj, p, 0);
    EXPECT_EQ(obj->properties->count, 24);
    down();
  });
  // The printed type is that of a CRTC. Exactly one message means that filling the 24 slots
  // printed none.
  EXPECT_EQ(count_of(board, "Failed to attach object property (type: 0xcccccccc). Please increase "
                            "DRM_OBJECT_MAX_PROPERTY by 1 for each time you see this message on the same object "
                            "type.\n"),
            1)
      << board;
}

TEST_F(KmsTest, lookups_check_the_type_and_skip_dying_objects) {
  on_board([&] {
    up();
    const u32 id = disp->connector[0].base.id;
    // A successful find takes a reference on a counted object such as a connector. The put below
    // gives it back; without it the connector would keep one reference too many at teardown.
    drm_mode_object* o = drm_mode_object_find(dev, nullptr, id, DRM_MODE_OBJECT_ANY);
    ASSERT_EQ(o, &disp->connector[0].base);
    drm_mode_object_put(o);
    // The id is the same live one, but the type differs. A failed find takes no reference, so no
    // put follows.
    EXPECT_EQ(drm_mode_object_find(dev, nullptr, id, DRM_MODE_OBJECT_CRTC), nullptr);
    drm_property_blob* blob = drm_property_create_blob(dev, 4, "abc");
    ASSERT_FALSE(IS_ERR(blob));
    // A blob whose count reached zero is not handed out, even before its id goes.
    refcount_set(&blob->base.refcount.refcount, 0);
    EXPECT_EQ(drm_property_lookup_blob(dev, blob->base.id), nullptr);
    // The count returns to 1 before the put, which then drops it to 0 and frees the blob in the
    // normal way. A put at 0 would underflow the count.
    refcount_set(&blob->base.refcount.refcount, 1);
    drm_property_blob_put(blob);
    down();
  });
}

TEST_F(KmsTest, obj_getproperties_lists_in_attachment_order_and_hides_atomic_ones) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    drm_crtc* crtc = &disp->crtc[0];
    drm_property* plain = drm_property_create_range(dev, 0, "plain", 0, 100);
    drm_property* hidden = drm_property_create_range(dev, DRM_MODE_PROP_ATOMIC, "hidden", 0, 100);
    // The atomic property is attached first on purpose: once the file may see both, it has to
    // appear at index 0, ahead of the plain one.
    drm_object_attach_property(&crtc->base, hidden, 3);
    drm_object_attach_property(&crtc->base, plain, 42);
    u32* ids = user<u32>(8 * 4);
    auto* vals = user<u64>(8 * 8);
    drm_mode_obj_get_properties rec{};
    rec.obj_id = crtc->base.id;
    rec.obj_type = DRM_MODE_OBJECT_CRTC;
    rec.props_ptr = addr(ids);
    rec.prop_values_ptr = addr(vals);
    // A call with count 0 asks for the size. It reports one property, since the atomic one is not
    // counted for a file without the atomic flag.
    ASSERT_EQ(request(file, NR_OBJ_GETPROPERTIES, &rec), 0);
    EXPECT_EQ(rec.count_props, 1u);
    EXPECT_EQ(ids[0], 0u) << "count 0 writes nothing";
    rec.count_props = 1;
    ASSERT_EQ(request(file, NR_OBJ_GETPROPERTIES, &rec), 0);
    EXPECT_EQ(ids[0], plain->base.id);
    EXPECT_EQ(vals[0], 42u);
    // The flag is set directly on the file. The same CRTC then lists both properties, and the
    // count of 8 given as room comes back as 2.
    file->atomic = true;
    rec.count_props = 8;
    ASSERT_EQ(request(file, NR_OBJ_GETPROPERTIES, &rec), 0);
    EXPECT_EQ(rec.count_props, 2u);
    EXPECT_EQ(ids[0], hidden->base.id);
    file->atomic = false;
    // Legacy set: the CRTC has no set_property slot.
    drm_mode_obj_set_property sp{};
    sp.obj_id = crtc->base.id;
    sp.prop_id = plain->base.id;
    sp.value = 7;
    EXPECT_EQ(request(file, NR_OBJ_SETPROPERTY, &sp), -EINVAL);
    sp.prop_id = 12345;
    EXPECT_EQ(request(file, NR_OBJ_SETPROPERTY, &sp), -EINVAL) << "not attached";
    // A framebuffer has no property set.
    drm_mode_fb_cmd fb{};
    fb.width = 64;
    fb.height = 64;
    // A row of 64 pixels at 32 bits takes 64 x 4 = 256 bytes.
    fb.pitch = 256;
    fb.bpp = 32;
    fb.depth = 24;
    fb.handle = 1;
    ASSERT_EQ(request(file, NR_ADDFB, &fb), 0);
    rec.obj_id = fb.fb_id;
    // Type 0 matches an object of any type, so the framebuffer is found. The error is therefore
    // -EINVAL for the absent property list and not -ENOENT for an unknown object.
    rec.obj_type = 0;
    EXPECT_EQ(request(file, NR_OBJ_GETPROPERTIES, &rec), -EINVAL);
    drm_release_file(file);
    down();
  });
}

// This holds the last mode passed to the slot, not a number of calls. It starts at 0, which equals
// DRM_MODE_DPMS_ON, so the test sends OFF (3) to tell a call from no call.
int dpms_calls = 0;
int test_dpms(drm_connector*, int mode) {
  dpms_calls = mode;
  return 0;
}

TEST_F(KmsTest, connector_setproperty_reaches_the_dpms_slot_and_stores_the_value) {
  on_board([&] {
    make_device();
    make_display();
    static constexpr drm_connector_funcs with_dpms = {.dpms = test_dpms, .fill_modes = connector_fill_modes,
                                                      .destroy = drm_connector_cleanup};
    // The table is swapped before drm_dev_register exposes the connector. Connector 0 keeps its
    // table without the dpms slot and serves for the refusal further down.
    disp->connector[1].funcs = &with_dpms;
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    drm_file* file = drm_open_minor(0);
    drm_mode_connector_set_property sp{};
    sp.connector_id = disp->connector[1].base.id;
    sp.prop_id = dev->mode_config.dpms_property->base.id;
    sp.value = DRM_MODE_DPMS_OFF;
    ASSERT_EQ(request(file, NR_SETPROPERTY, &sp), 0);
    EXPECT_EQ(dpms_calls, DRM_MODE_DPMS_OFF);
    // The start value 9 is no DPMS value, so reading 3 back shows the stored one.
    u64 v = 9;
    EXPECT_EQ(drm_object_property_get_value(&disp->connector[1].base, dev->mode_config.dpms_property, &v), 0);
    EXPECT_EQ(v, static_cast<u64>(DRM_MODE_DPMS_OFF));
    sp.value = 4;  // not a DPMS value
    EXPECT_EQ(request(file, NR_SETPROPERTY, &sp), -EINVAL);
    // Without the slot the change is refused instead of calling nothing.
    sp.connector_id = disp->connector[0].base.id;
    sp.value = DRM_MODE_DPMS_ON;
    EXPECT_EQ(request(file, NR_SETPROPERTY, &sp), -EINVAL);
    // Only the master may set.
    drm_file* other = drm_open_minor(0);
    // The first file got -EINVAL for this very record. The second is not the master, and that is
    // checked before the contents of the request, so it gets -EACCES.
    EXPECT_EQ(request(other, NR_SETPROPERTY, &sp), -EACCES);
    drm_release_file(other);
    drm_release_file(file);
    down();
  });
}

TEST_F(KmsTest, blob_requests_copy_whole_blobs_and_only_the_creator_destroys) {
  on_board([&] {
    up();
    drm_file* a = drm_open_minor(0);
    drm_file* b = drm_open_minor(0);
    auto* bytes = user<u8>(16);
    for (int i = 0; i < 16; i++) bytes[i] = static_cast<u8>(i + 1);
    drm_mode_create_blob cb{};
    cb.data = addr(bytes);
    cb.length = 0;
    EXPECT_EQ(request(a, NR_CREATEPROPBLOB, &cb), -EINVAL);
    // The array holds just 16 bytes, yet the answer is -EINVAL for the length and not -EFAULT for
    // the data.
    cb.length = 0x7fffffd0u;
    EXPECT_EQ(request(a, NR_CREATEPROPBLOB, &cb), -EINVAL);
    cb.length = 16;
    // The length is now acceptable, so what fails is the copy from the caller's address.
    cb.data = 0x80000000u;
    EXPECT_EQ(request(a, NR_CREATEPROPBLOB, &cb), -EFAULT);
    cb.data = addr(bytes);
    ASSERT_EQ(request(a, NR_CREATEPROPBLOB, &cb), 0);
    // The id is kept aside because cb is sent again at the end, and that request overwrites
    // blob_id.
    const u32 id = cb.blob_id;
    auto* out = user<u8>(16);
    drm_mode_get_blob gb{};
    gb.blob_id = id;
    // One byte short of the blob. Data is copied when the length matches exactly, not up to the
    // smaller size. The request still succeeds and writes the real size, 16, into gb.length, so
    // sending the same record again copies the bytes.
    gb.length = 15;
    gb.data = addr(out);
    ASSERT_EQ(request(b, NR_GETPROPBLOB, &gb), 0);
    EXPECT_EQ(gb.length, 16u);
    EXPECT_EQ(out[0], 0) << "a wrong length copies nothing";
    ASSERT_EQ(request(b, NR_GETPROPBLOB, &gb), 0);
    EXPECT_EQ(memcmp(out, bytes, 16), 0);
    drm_mode_destroy_blob db{id};
    EXPECT_EQ(request(b, NR_DESTROYPROPBLOB, &db), -EPERM);
    // The lookup takes a reference. Without the put below, the blob would survive its creator's
    // destroy request and the lookup after that would still find it.
    drm_property_blob* blob = drm_property_lookup_blob(dev, id);
    ASSERT_NE(blob, nullptr) << "still alive";
    drm_property_blob_put(blob);
    EXPECT_EQ(request(a, NR_DESTROYPROPBLOB, &db), 0);
    EXPECT_EQ(drm_property_lookup_blob(dev, id), nullptr);
    // A file's blobs go when it closes.
    ASSERT_EQ(request(b, NR_CREATEPROPBLOB, &cb), 0);
    // The blob was never destroyed by a request. Closing the file drops its last reference, and
    // the id stops resolving.
    drm_release_file(b);
    EXPECT_EQ(drm_property_lookup_blob(dev, cb.blob_id), nullptr);
    drm_release_file(a);
    down();
  });
}

// The scaling-filter property of a plane and of a CRTC: an enum of the
// supported filters attached with "Default" (0); a mask without the default
// or with unknown bits attaches nothing.  On a legacy device the plane's
// value is set through its set_property slot and stored only when the slot
// accepts it; a plane without the slot refuses.
std::vector<std::pair<drm_property*, u64>> plane_sets;
// The call is noted before it is judged, so a refused set appears in plane_sets too. Value 1 is
// accepted; other values get -EBUSY, which differs from the -EINVAL given when the slot is absent.
int plane_set_property(drm_plane*, drm_property* property, u64 value) {
  plane_sets.push_back({property, value});
  return value == 1 ? 0 : -EBUSY;
}

TEST_F(KmsTest, scaling_filter_properties_and_the_legacy_plane_property_set) {
  // The list lives at namespace scope, so entries from an earlier run in the same process would
  // otherwise upset the comparison at the end.
  plane_sets.clear();
  on_board([&] {
    make_device();
    make_display();
    static constexpr drm_plane_funcs with_set = {.update_plane = plane_update, .disable_plane = plane_disable,
                                                 .destroy = drm_plane_cleanup, .set_property = plane_set_property};
    drm_plane* plane = &disp->primary[0];
    plane->funcs = &with_set;
    drm_crtc* crtc = &disp->crtc[0];
    // The counts are taken before the bad masks are tried. Those go to the cursor plane and the
    // second CRTC, which leaves the primary plane and the first CRTC unused for the good masks.
    const u32 cursor_props = disp->cursor[0].base.properties->count;
    const u32 crtc_props = disp->crtc[1].base.properties->count;
    // Bit 0 is Default and bit 1 is Nearest Neighbor. Mask 0 names no filter, 2 lacks the default,
    // 4 lacks it and has an unknown bit, and 5 has the default but also the unknown bit 2.
    for (unsigned bad : {0u, 2u, 4u, 5u}) {
      EXPECT_EQ(drm_plane_create_scaling_filter_property(&disp->cursor[0], bad), -EINVAL) << bad;
      EXPECT_EQ(drm_crtc_create_scaling_filter_property(&disp->crtc[1], bad), -EINVAL) << bad;
    }
    EXPECT_EQ(disp->cursor[0].scaling_filter_property, nullptr);
    EXPECT_EQ(disp->crtc[1].scaling_filter_property, nullptr);
    EXPECT_EQ(disp->cursor[0].base.properties->count, cursor_props) << "nothing attached";
    EXPECT_EQ(disp->crtc[1].base.properties->count, crtc_props) << "nothing attached";
    // Mask 3 has both known bits and gives two enum entries; mask 1 on the CRTC gives the default
    // alone.
    ASSERT_EQ(drm_plane_create_scaling_filter_property(plane, 3), 0);
    ASSERT_EQ(drm_crtc_create_scaling_filter_property(crtc, 1), 0);
    struct Attached {
      drm_mode_object* obj;
      drm_property* prop;
      std::vector<std::string> names;
    } attached[] = {{&plane->base, plane->scaling_filter_property, {"Default", "Nearest Neighbor"}},
                    {&crtc->base, crtc->scaling_filter_property, {"Default"}}};
    for (const Attached& a : attached) {
      ASSERT_NE(a.prop, nullptr);
      EXPECT_STREQ(a.prop->name, "SCALING_FILTER");
      EXPECT_TRUE(a.prop->flags & DRM_MODE_PROP_ENUM);
      std::vector<std::string> names;
      drm_property_enum* e;
      list_for_each_entry(e, &a.prop->enum_list, head) names.push_back(e->name);
      EXPECT_EQ(names, a.names);
      u64 v = 9;
      EXPECT_EQ(drm_object_property_get_value(a.obj, a.prop, &v), 0);
      EXPECT_EQ(v, 0u);
    }
    drm_property* plain = drm_property_create_range(dev, 0, "plain", 0, 100);
    drm_object_attach_property(&disp->cursor[0].base, plain, 5);
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    drm_file* file = drm_open_minor(0);
    // The cases run in order on the same objects, so stored can depend on the case before: the
    // accepted set leaves 1, and the refused set of 0 must still read 1. The cursor plane keeps
    // the 5 it was attached with.
    struct SetCase {
      const char* what;
      drm_mode_object* obj;
      drm_property* prop;
      u64 value;
      int ret;
      u64 stored;
    } cases[] = {
        {"accepted", &plane->base, plane->scaling_filter_property, 1, 0, 1},
        {"refused by the slot", &plane->base, plane->scaling_filter_property, 0, -EBUSY, 1},
        {"no set_property slot", &disp->cursor[0].base, plain, 7, -EINVAL, 5},
    };
    for (const SetCase& c : cases) {
      SCOPED_TRACE(c.what);
      drm_mode_obj_set_property sp{};
      sp.obj_id = c.obj->id;
      sp.obj_type = DRM_MODE_OBJECT_PLANE;
      sp.prop_id = c.prop->base.id;
      sp.value = c.value;
      EXPECT_EQ(request(file, NR_OBJ_SETPROPERTY, &sp), c.ret);
      u64 v = 99;
      EXPECT_EQ(drm_object_property_get_value(c.obj, c.prop, &v), 0);
      EXPECT_EQ(v, c.stored);
    }
    // Three cases leave two entries: the refused set did reach the slot, while the plane without a
    // slot had nothing to call.
    const std::vector<std::pair<drm_property*, u64>> want = {{plane->scaling_filter_property, 1},
                                                             {plane->scaling_filter_property, 0}};
    EXPECT_EQ(plane_sets, want);
    drm_release_file(file);
    down();
  });
}

}  // namespace
