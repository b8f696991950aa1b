// Which PLL a CRTC may use or share: the use mask and the shared DP and
// non-DP lookups over the device's CRTCs, and the encoder mode they ask.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_pll.h"
#include "sim/fixtures/edid.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace pll_share_test {

// A DRM device with CRTCs, encoders and connectors on its lists; each CRTC
// gets its own encoder and connector unless told to share.
struct World {
  // The World owns every object through pointers, so the addresses linked into the lists and
  // returned to the tests stay valid while the vectors grow. No ATOM context is set up, because
  // the lookups under test work from the lists and fields alone.
  std::unique_ptr<orv::drm_device> dev{new orv::drm_device()};
  std::vector<std::unique_ptr<orv::zeduve_crtc>> crtcs;
  std::vector<std::unique_ptr<orv::zeduve_encoder>> encoders;
  std::vector<std::unique_ptr<orv::zeduve_connector>> connectors;
  World() {
    orv::INIT_LIST_HEAD(&dev->mode_config.crtc_list);
    orv::INIT_LIST_HEAD(&dev->mode_config.encoder_list);
    orv::INIT_LIST_HEAD(&dev->mode_config.connector_list);
  }
  // Appends at the tail, so list order is creation order. Where several connectors match an
  // encoder, the one created first comes first in the list.
  orv::zeduve_connector* connector(int type, uint32_t devices) {
    connectors.emplace_back(new orv::zeduve_connector());
    orv::zeduve_connector* c = connectors.back().get();
    c->base.dev = dev.get();
    c->base.connector_type = type;
    c->devices = devices;
    orv::kref_init(&c->base.base.refcount);
    orv::list_add_tail(&c->base.head, &dev->mode_config.connector_list);
    return c;
  }
  // An encoder and a connector belong together when their device bits overlap. The active device
  // starts out equal to the full set; tests that need them to differ change it afterwards.
  orv::zeduve_encoder* encoder(uint32_t id, uint32_t devices) {
    encoders.emplace_back(new orv::zeduve_encoder());
    orv::zeduve_encoder* e = encoders.back().get();
    e->base.dev = dev.get();
    e->encoder_id = id;
    e->devices = e->active_device = devices;
    orv::list_add_tail(&e->base.head, &dev->mode_config.encoder_list);
    return e;
  }
  // A CRTC driving a connector of `type` (device bit `dev_bit`) at `clock`.
  orv::zeduve_crtc* crtc(uint32_t pll, int type, uint32_t dev_bit, int clock = 148500, uint32_t adjusted = 148500) {
    crtcs.emplace_back(new orv::zeduve_crtc());
    orv::zeduve_crtc* c = crtcs.back().get();
    c->base.dev = dev.get();
    c->pll_id = pll;
    c->base.mode.clock = clock;
    c->adjusted_clock = adjusted;
    if (type >= 0) {
      orv::zeduve_connector* con = connector(type, dev_bit);
      c->connector = &con->base;
      c->encoder = &encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, dev_bit)->base;
    }
    orv::list_add_tail(&c->base.head, &dev->mode_config.crtc_list);
    return c;
  }
};

// Every call gets a new machine. The tests build their World inside the function, so it is also
// destroyed there, before the machine goes away.
inline void on_machine(orvtest::CallRef<void()> fn) {
  orvtest::Machine m;
  m.run_program(fn);
}

constexpr uint32_t NONE = orv::ZEDUVE_PLL_INVALID;
constexpr int HDMIA = orv::DRM_MODE_CONNECTOR_HDMIA;
constexpr int DP = orv::DRM_MODE_CONNECTOR_DisplayPort;

}  // namespace pll_share_test

using namespace pll_share_test;

TEST(PllShare, use_mask_has_a_bit_for_every_other_crtcs_pll) {
  on_machine([] {
    World w;
    orv::zeduve_crtc* self = w.crtc(1, -1, 0);
    w.crtc(0, -1, 0);
    w.crtc(NONE, -1, 0);
    w.crtc(2, -1, 0);
    // The PLLs 0 and 2 of the other CRTCs give bits 0 and 2. The CRTC's own PLL 1 is left out, or
    // the result would be 0b111, and the CRTC without a PLL adds no bit.
    EXPECT_EQ(orv::zeduve_pll_get_use_mask(&self->base), 0b101u);
    World lone;
    // A CRTC alone on the list gets an empty mask even though it has a PLL itself.
    EXPECT_EQ(orv::zeduve_pll_get_use_mask(&lone.crtc(2, -1, 0)->base), 0u);
  });
}

TEST(PllShare, shared_dp_pll_is_the_first_other_dp_crtc_with_a_pll) {
  on_machine([] {
    World w;
    orv::zeduve_crtc* self = w.crtc(NONE, DP, 0x8);
    orv::zeduve_crtc* hdmi = w.crtc(0, HDMIA, 0x80);
    orv::zeduve_crtc* dp_nopll = w.crtc(NONE, orv::DRM_MODE_CONNECTOR_eDP, 0x200);
    // Neither candidate qualifies: the HDMI CRTC has PLL 0 but is not DisplayPort, and the eDP
    // CRTC has no PLL. The cast is needed because the lookup returns an int while the constant is
    // unsigned.
    EXPECT_EQ(orv::zeduve_pll_get_shared_dp_ppll(&self->base), int(NONE)) << "no DP CRTC with a PLL";
    // Comes last on the list, so the lookup must step over the two unsuitable CRTCs to reach it.
    // An eDP connector counts as DisplayPort here.
    orv::zeduve_crtc* dp = w.crtc(2, orv::DRM_MODE_CONNECTOR_eDP, 0x400);
    EXPECT_EQ(orv::zeduve_pll_get_shared_dp_ppll(&self->base), 2);
    (void)hdmi;
    (void)dp_nopll;
    (void)dp;
  });
}

TEST(PllShare, shared_nondp_pll_needs_the_same_connector_or_the_same_clocks) {
  // Describes the other CRTC, apart from `self_adjusted`. The asking CRTC is otherwise fixed:
  // HDMI, mode clock 148500, no spread and no PLL.
  struct Case {
    const char* name;
    uint32_t self_adjusted;
    bool same_connector;
    int other_clock;
    uint32_t other_adjusted;
    bool other_ss;
    int other_type;
    uint32_t other_pll;
    int want;
  };
  // The first case matches in everything and each later one departs from it. With the same
  // connector the clocks and the spread may differ (74250 against 148500 still gives PLL 2), but
  // an adjusted clock of 0 or a missing PLL gives no result even then.
  const Case cases[] = {
      {"same clocks and spread", 148500, false, 148500, 148500, false, HDMIA, 1, 1},
      {"adjusted clock 0 looks at nobody", 0, true, 148500, 0, false, HDMIA, 1, int(NONE)},
      {"same connector, other clocks", 148500, true, 74250, 74250, true, HDMIA, 2, 2},
      {"other mode clock", 148500, false, 148000, 148500, false, HDMIA, 1, int(NONE)},
      {"other adjusted clock", 148500, false, 148500, 148600, false, HDMIA, 1, int(NONE)},
      {"other spread", 148500, false, 148500, 148500, true, HDMIA, 1, int(NONE)},
      {"an eDP CRTC is not shared", 148500, false, 148500, 148500, false, orv::DRM_MODE_CONNECTOR_eDP, 1, int(NONE)},
      {"no PLL", 148500, true, 148500, 148500, false, HDMIA, NONE, int(NONE)},
  };
  on_machine([&] {
    for (const Case& c : cases) {
      // A new World per case keeps the CRTCs of earlier cases off the list, where they could be
      // found as candidates.
      World w;
      orv::zeduve_crtc* self = w.crtc(NONE, HDMIA, 0x8, 148500, c.self_adjusted);
      orv::zeduve_crtc* other = w.crtc(c.other_pll, c.other_type, 0x80, c.other_clock, c.other_adjusted);
      other->ss_enabled = c.other_ss;
      // Only the connector pointer is shared; the other CRTC keeps its own encoder and device bit.
      if (c.same_connector) other->connector = self->connector;
      EXPECT_EQ(orv::zeduve_pll_get_shared_nondp_ppll(&self->base), c.want) << c.name;
    }
  });
}

TEST(PllShare, encoder_mode_by_connector_type_digital_flag_audio_and_sink) {
  // `audio` is 0 for off, 1 for on and 2 for automatic, which depends on the monitor's EDID.
  // `sink` is the DisplayPort sink type and matters for the DP connector.
  struct Case {
    const char* name;
    int type;
    bool digital;
    int audio;
    uint8_t sink;
    uint32_t encoder_id;
    int want;
    bool hdmi_monitor = false;   // the cached EDID is an HDMI television's
  };
  // Automatic audio with an HDMI monitor gives HDMI on DVI-I even when the digital flag is off,
  // while audio forced on leaves an analog HDMI-B connector at CRT. The two DVO rows use an HDMI
  // connector with audio on to show that the encoder id overrides the connector.
  const Case cases[] = {
      {"DVI-I digital", orv::DRM_MODE_CONNECTOR_DVII, true, 0, 0, 30, orv::ATOM_ENCODER_MODE_DVI},
      {"DVI-I digital, audio auto, HDMI monitor", orv::DRM_MODE_CONNECTOR_DVII, true, 2, 0, 30,
       orv::ATOM_ENCODER_MODE_HDMI, true},
      {"DVI-I analog, audio auto, HDMI monitor", orv::DRM_MODE_CONNECTOR_DVII, false, 2, 0, 30,
       orv::ATOM_ENCODER_MODE_HDMI, true},
      {"DVI-I digital, audio off, HDMI monitor", orv::DRM_MODE_CONNECTOR_DVII, true, 0, 0, 30,
       orv::ATOM_ENCODER_MODE_DVI, true},
      {"HDMI-A audio auto, HDMI monitor", HDMIA, true, 2, 0, 30, orv::ATOM_ENCODER_MODE_HDMI, true},
      {"HDMI-A audio off, HDMI monitor", HDMIA, true, 0, 0, 30, orv::ATOM_ENCODER_MODE_DVI, true},
      {"DVI-I analog", orv::DRM_MODE_CONNECTOR_DVII, false, 0, 0, 30, orv::ATOM_ENCODER_MODE_CRT},
      {"DVI-I digital with audio on", orv::DRM_MODE_CONNECTOR_DVII, true, 1, 0, 30, orv::ATOM_ENCODER_MODE_HDMI},
      {"HDMI-B analog with audio on", orv::DRM_MODE_CONNECTOR_HDMIB, false, 1, 0, 30, orv::ATOM_ENCODER_MODE_CRT},
      {"HDMI-A audio auto without EDID", HDMIA, true, 2, 0, 30, orv::ATOM_ENCODER_MODE_DVI},
      {"HDMI-A audio on", HDMIA, true, 1, 0, 30, orv::ATOM_ENCODER_MODE_HDMI},
      {"VGA", orv::DRM_MODE_CONNECTOR_VGA, false, 0, 0, 21, orv::ATOM_ENCODER_MODE_CRT},
      {"DVI-A", orv::DRM_MODE_CONNECTOR_DVIA, false, 0, 0, 21, orv::ATOM_ENCODER_MODE_CRT},
      {"LVDS", orv::DRM_MODE_CONNECTOR_LVDS, true, 0, 0, 31, orv::ATOM_ENCODER_MODE_LVDS},
      {"eDP", orv::DRM_MODE_CONNECTOR_eDP, true, 0, 0, 30, orv::ATOM_ENCODER_MODE_DP},
      {"S-Video", orv::DRM_MODE_CONNECTOR_SVIDEO, false, 0, 0, 21, orv::ATOM_ENCODER_MODE_TV},
      {"DP with a DP sink", DP, true, 0, 19, 30, orv::ATOM_ENCODER_MODE_DP},
      {"DP with an eDP sink", DP, true, 0, 20, 30, orv::ATOM_ENCODER_MODE_DP},
      {"DP with an HDMI adaptor, audio on", DP, true, 1, 12, 30, orv::ATOM_ENCODER_MODE_HDMI},
      {"DP with a DVI adaptor", DP, true, 0, 3, 30, orv::ATOM_ENCODER_MODE_DVI},
      {"a DVO encoder", HDMIA, true, 1, 0, 11, orv::ATOM_ENCODER_MODE_DVO},
      {"the ZVDSCP DVO encoder", HDMIA, true, 1, 0, 20, orv::ATOM_ENCODER_MODE_DVO},
  };
  static const std::vector<uint8_t> hdmi_edid = sim::fixtures::edid_hdmi_tv();
  on_machine([&] {
    for (const Case& c : cases) {
      World w;
      orv::zeduve_connector* con = w.connector(c.type, 0x8);
      con->use_digital = c.digital;
      con->audio = c.audio;
      if (c.hdmi_monitor) con->edid = reinterpret_cast<orv::edid*>(const_cast<orv::u8*>(hdmi_edid.data()));
      // A local object that the connector only points to. It has to live until the mode has been
      // asked for, which the end of the loop body ensures.
      orv::zeduve_connector_atom_dig dig{};
      dig.dp_sink_type = c.sink;
      con->con_priv = &dig;
      orv::zeduve_encoder* e = w.encoder(c.encoder_id, 0x8);
      EXPECT_EQ(orv::zeduve_atomrom_encoder_get_encoder_mode(&e->base), c.want) << c.name;
    }
    // A DP bridge makes any encoder DisplayPort; another external chip does not.
    for (uint32_t ext_id : {orv::ENCODER_OBJECT_ID_VEDRUZ, orv::ENCODER_OBJECT_ID_TAZURO, 23u}) {
      World w;
      w.connector(orv::DRM_MODE_CONNECTOR_VGA, 0x1);
      orv::zeduve_encoder* e = w.encoder(21, 0x1);
      // Gets the same device bit as the VGA encoder, which is what puts it in front of that
      // encoder. Without a bridge the VGA connector would give CRT, as the id 23 shows.
      w.encoder(ext_id, 0x1)->is_ext_encoder = true;
      const int want = ext_id == 23u ? orv::ATOM_ENCODER_MODE_CRT : orv::ATOM_ENCODER_MODE_DP;
      EXPECT_EQ(orv::zeduve_atomrom_encoder_get_encoder_mode(&e->base), want) << ext_id;
    }
    // A bridge id on an encoder that is not external is no bridge.
    {
      World w2;
      w2.connector(orv::DRM_MODE_CONNECTOR_VGA, 0x1);
      orv::zeduve_encoder* e2 = w2.encoder(21, 0x1);
      // The same id and device bit as a real bridge, with is_ext_encoder left false, so the flag
      // is what this case tests.
      w2.encoder(orv::ENCODER_OBJECT_ID_VEDRUZ, 0x1);
      EXPECT_EQ(orv::zeduve_atomrom_encoder_get_encoder_mode(&e2->base), orv::ATOM_ENCODER_MODE_CRT);
    }
    // The active connector wins over the one of the encoder's devices; with
    // no active device the init lookup finds it.
    World w;
    w.connector(orv::DRM_MODE_CONNECTOR_VGA, 0x1);
    w.connector(orv::DRM_MODE_CONNECTOR_LVDS, 0x2);
    // Its devices cover both connectors. With 0x2 active, LVDS is found although VGA comes first
    // in the list; with nothing active, the lookup goes by the full set 0x3 and the first match,
    // VGA, gives CRT.
    orv::zeduve_encoder* e = w.encoder(30, 0x3);
    e->active_device = 0x2;
    EXPECT_EQ(orv::zeduve_atomrom_encoder_get_encoder_mode(&e->base), orv::ATOM_ENCODER_MODE_LVDS);
    e->active_device = 0;
    EXPECT_EQ(orv::zeduve_atomrom_encoder_get_encoder_mode(&e->base), orv::ATOM_ENCODER_MODE_CRT);
  });
}
