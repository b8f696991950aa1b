// Planes: the "IN_FORMATS" blob, the pixel-format check, "SCALING_FILTER";
// and the modes GETCONNECTOR exposes to files with and without aspect ratios.
#include "kms_fixture.h"

namespace {

using namespace kmstest;

bool accept_all(drm_plane*, u32, u64) { return true; }

TEST_F(KmsTest, in_formats_blob_layout_with_and_without_the_modifier_slot) {
  on_board([&] {
    make_device();
    static constexpr u64 mods[] = {DRM_FORMAT_MOD_LINEAR, 0x0100000000000001ull, DRM_FORMAT_MOD_INVALID};
    static constexpr drm_plane_funcs with_slot = {.update_plane = plane_update, .disable_plane = plane_disable,
                                                  .destroy = drm_plane_cleanup, .format_mod_supported = accept_all};
    auto* planes = static_cast<drm_plane*>(kzalloc(2 * sizeof(drm_plane), GFP_KERNEL));
    ASSERT_EQ(drm_universal_plane_init(dev, &planes[0], 1, &kPlaneFuncs, kFormats, 3, mods, DRM_PLANE_TYPE_OVERLAY,
                                       nullptr),
              0);
    ASSERT_EQ(drm_universal_plane_init(dev, &planes[1], 1, &with_slot, kFormats, 3, mods, DRM_PLANE_TYPE_OVERLAY,
                                       nullptr),
              0);
    EXPECT_TRUE(dev->mode_config.allow_fb_modifiers);
    for (int i = 0; i < 2; i++) {
      u64 id = 0;
      ASSERT_EQ(drm_object_property_get_value(&planes[i].base, dev->mode_config.modifiers_property, &id), 0);
      drm_property_blob* blob = drm_property_lookup_blob(dev, static_cast<u32>(id));
      ASSERT_NE(blob, nullptr);
      EXPECT_EQ(blob->length, 88u) << "24 + 16 + 2 x 24";
      auto* hdr = static_cast<const drm_format_modifier_blob*>(blob->data);
      EXPECT_EQ(hdr->version, 1u);
      EXPECT_EQ(hdr->count_formats, 3u);
      EXPECT_EQ(hdr->formats_offset, 24u);
      EXPECT_EQ(hdr->modifiers_offset, 40u);
      EXPECT_EQ(static_cast<const u32*>(blob->data)[8], DRM_FORMAT_NV12);
      auto* mod = reinterpret_cast<const drm_format_modifier*>(static_cast<const u8*>(blob->data) + 40);
      if (i == 0) {
        EXPECT_EQ(mod[1].formats, 0u) << "without the slot the entries stay zero";
        EXPECT_EQ(mod[1].modifier, 0u);
      } else {
        EXPECT_EQ(mod[0].formats, 0x7u);
        EXPECT_EQ(mod[1].modifier, mods[1]);
      }
      drm_property_blob_put(blob);
    }
    // The pixel-format check: listed formats with listed modifiers only.
    EXPECT_EQ(drm_plane_check_pixel_format(&planes[0], DRM_FORMAT_NV12, mods[1]), 0);
    EXPECT_EQ(drm_plane_check_pixel_format(&planes[0], DRM_FORMAT_NV12, 7), -EINVAL);
    EXPECT_EQ(drm_plane_check_pixel_format(&planes[0], DRM_FORMAT_RGB565, 0), -EINVAL);
    EXPECT_EQ(drm_plane_check_pixel_format(&planes[1], DRM_FORMAT_NV12, 7), 0) << "the slot decides";
    down();
    kfree(planes);
  });
}

TEST_F(KmsTest, scaling_filter_property_masks) {
  on_board([&] {
    up();
    EXPECT_EQ(PTR_ERR(drm_create_scaling_filter_prop(dev, 2)), -EINVAL);
    EXPECT_EQ(PTR_ERR(drm_create_scaling_filter_prop(dev, 5)), -EINVAL);
    drm_property* p = drm_create_scaling_filter_prop(dev, 3);
    ASSERT_FALSE(IS_ERR(p));
    drm_property_enum* e = list_last_entry(&p->enum_list, drm_property_enum, head);
    EXPECT_STREQ(e->name, "Nearest Neighbor");
    EXPECT_EQ(p->num_values, 2u);
    // A plane without modifiers takes any modifier.
    EXPECT_EQ(drm_plane_check_pixel_format(&disp->primary[0], DRM_FORMAT_XRGB8888, 12345), 0);
    down();
  });
}

TEST_F(KmsTest, getconnector_shows_aspect_twins_once_and_stereo_only_when_asked) {
  on_board([&] {
    up();
    drm_connector* conn = &disp->connector[0];
    mutex_lock(&dev->mode_config.mutex);
    const struct {
      hdmi_picture_aspect aspect;
      u32 flags;
    } kinds[] = {{HDMI_PICTURE_ASPECT_4_3, 0}, {HDMI_PICTURE_ASPECT_16_9, 0}, {HDMI_PICTURE_ASPECT_NONE,
                                                                               DRM_MODE_FLAG_3D_FRAME_PACKING}};
    for (const auto& k : kinds) {
      drm_display_mode* m = drm_mode_cvt_create(dev, 720, 480, 60, false, false, false);
      m->picture_aspect = k.aspect;
      m->flags |= k.flags;
      list_add_tail(&m->head, &conn->modes);
    }
    mutex_unlock(&dev->mode_config.mutex);
    drm_file* file = drm_open_minor(0);
    auto* modes = user<drm_mode_modeinfo>(4 * sizeof(drm_mode_modeinfo));
    drm_mode_get_connector rec{};
    rec.connector_id = conn->base.id;
    rec.modes_ptr = addr(modes);
    rec.count_modes = 4;
    ASSERT_EQ(request(file, 0xA7, &rec), 0);
    EXPECT_EQ(rec.count_modes, 1u);
    EXPECT_EQ(modes[0].flags & DRM_MODE_FLAG_PIC_AR_MASK, 0u) << "aspect bits cleared";
    file->aspect_ratio_allowed = true;
    file->stereo_allowed = true;
    rec.count_modes = 4;
    rec.count_props = 0;
    rec.count_encoders = 0;
    ASSERT_EQ(request(file, 0xA7, &rec), 0);
    EXPECT_EQ(rec.count_modes, 3u);
    EXPECT_NE(modes[1].flags & DRM_MODE_FLAG_PIC_AR_MASK, 0u);
    EXPECT_NE(modes[2].flags & DRM_MODE_FLAG_3D_MASK, 0u);
    drm_release_file(file);
    down();
  });
}

}  // namespace
