// The "DISPLAY" service's own codes as programs see them, before and after
// the hand-over, and desktop mode sets through code 2, the failing ones
// included.
#include "sim/fixtures/board_monitor.h"
#include "tests/desktop/desktop_fixture.h"

namespace desktoptest {
namespace {

constexpr u32 kJunk = 0xA5A5A5A5u;

class ServiceTest : public DesktopTest {
 public:
  void start() {
    hdmi({{1920, 1080, 60, true, 0},
          {5120, 2880, 60, false, 0},
          {4096, 2160, 30, false, 0},
          {3840, 2400, 30, false, 0},
          {3840, 2160, 30, false, 0},
          {1280, 720, 60, false, 0},
          {1024, 768, 75, false, 0}});
    ASSERT_NE(boot("-m1920x1080@60"), 0);
    ASSERT_TRUE(desktop.ready);
  }

  // Calls the service entry with a request record whose buffer addresses
  // are given as they are (a program may pass any address).
  int32_t raw(u32 code, u32 in, u32 in_size, u32 out, u32 out_size) {
    int32_t r = 0;
    machine->run_program([&] {
      auto* req = static_cast<os::service_request*>(machine->user_alloc(sizeof(os::service_request)));
      *req = {0, code, in, in_size, out, out_size};
      r = display_service_entry(req);
    });
    return r;
  }
};

TEST_F(ServiceTest, every_code_is_refused_before_the_hand_over) {
  boot("", false);
  ASSERT_FALSE(desktop.ready);
  machine->run_program([&] {
    auto* buf = static_cast<u32*>(machine->user_alloc(64));
    for (int i = 0; i < 16; i++) buf[i] = kJunk;
    buf[0] = 2;  // the mode list's count on entry
    EXPECT_EQ(machine->call_service("DISPLAY", 0, nullptr, 0, buf + 1, 4), -1);
    EXPECT_EQ(machine->call_service("DISPLAY", 1, buf + 4, 32, buf, 4), -1);
    buf[4] = 1024, buf[5] = 768, buf[6] = 32, buf[7] = 0;
    EXPECT_EQ(machine->call_service("DISPLAY", 2, buf + 4, 16, nullptr, 0), -1);
    EXPECT_EQ(machine->call_service("DISPLAY", 20, nullptr, 0, buf + 1, 4), -1);
    EXPECT_EQ(buf[0], 2u);
    EXPECT_EQ(buf[1], kJunk);
    for (int i = 8; i < 16; i++) EXPECT_EQ(buf[i], kJunk);
  });
}

TEST_F(ServiceTest, version_answers_only_a_4_byte_output) {
  start();
  u32 v = 0;
  EXPECT_EQ(version(&v), 0);
  EXPECT_EQ(v, 0x01000200u);
  u32 wide[2] = {kJunk, kJunk};
  EXPECT_EQ(call(0, nullptr, 0, wide, 8), -1);
  EXPECT_EQ(wide[0], kJunk);
  EXPECT_EQ(call(0, nullptr, 0, nullptr, 4), -1);
}

TEST_F(ServiceTest, mode_list_counts_or_writes_what_the_caller_can_take) {
  start();
  struct list_case {
    u32 count;       // on entry
    u32 input_size;  // of a 5-record buffer; 0: no input buffer
    u32 answer;      // the count written back
    u32 records;     // records written
  };
  // Four modes lie within 3840x2160, that one included (5120x2880,
  // 4096x2160 and 3840x2400 are never listed).
  const list_case cases[] = {
      {0, 80, 4, 0},   // count only
      {2, 80, 2, 2},   // stops at the count
      {9, 80, 4, 4},   // all that exist
      {5, 0, 4, 0},    // no input buffer: count only
      {5, 20, 1, 1},   // the count is cut to the records the buffer holds
  };
  const u32 want[4][4] = {{1920, 1080, 32, 60}, {3840, 2160, 32, 30}, {1280, 720, 32, 60}, {1024, 768, 32, 75}};
  // The records go to the caller's input buffer, so both buffers are the
  // program's own memory.
  machine->run_program([&] {
    auto* rec = static_cast<u32*>(machine->user_alloc(80));
    auto* count = static_cast<u32*>(machine->user_alloc(4));
    for (const list_case& c : cases) {
      for (int i = 0; i < 20; i++) rec[i] = kJunk;
      *count = c.count;
      EXPECT_EQ(machine->call_service("DISPLAY", 1, c.input_size ? rec : nullptr, c.input_size, count, 4), 0);
      EXPECT_EQ(*count, c.answer) << c.count << "/" << c.input_size;
      for (u32 i = 0; i < 5; i++) {
        if (i < c.records) {
          EXPECT_EQ(memcmp(&rec[i * 4], want[i], 16), 0) << "record " << i;
        } else {
          EXPECT_EQ(rec[i * 4], kJunk) << "record " << i << " written, count " << c.count;
        }
      }
    }
  });
  u32 count[2] = {2, kJunk};
  EXPECT_EQ(call(1, nullptr, 0, count, 8), -1);
  EXPECT_EQ(count[0], 2u);
}

// Addresses a program may pass that are not its memory: each refused with
// -1 and nothing written anywhere.
TEST_F(ServiceTest, codes_0_to_2_refuse_bad_pointers_and_write_nothing) {
  start();
  u32* good = nullptr;
  const u32 kernel_addr = static_cast<u32>(reinterpret_cast<uintptr_t>(desktop.fb_record));
  const u32 unmapped = 0x1000;
  const u32 before_width = desktop.fb_record->width;
  machine->run_program([&] {
    good = static_cast<u32*>(machine->user_alloc(4096));
    for (int i = 0; i < 1024; i++) good[i] = kJunk;
    good[0] = 3;  // count on entry
    const u32 g = static_cast<u32>(reinterpret_cast<uintptr_t>(good));
    auto* req = static_cast<os::service_request*>(machine->user_alloc(sizeof(os::service_request)));
    const os::service_request cases[] = {
        {0, 0, 0, 0, kernel_addr, 4},             // version into the kernel
        {0, 0, 0, 0, unmapped, 4},                // version into nothing
        {0, 1, kernel_addr, 64, g, 4},            // records into the kernel
        {0, 1, g + 4, 64, kernel_addr, 4},        // count from the kernel
        {0, 1, unmapped, 64, g, 4},               // records into nothing
        {0, 2, kernel_addr, 16, 0, 0},            // mode from the kernel
        {0, 2, unmapped, 16, 0, 0},               // mode from nothing
    };
    for (const os::service_request& c : cases) {
      *req = c;
      EXPECT_EQ(display_service_entry(req), -1) << "code " << c.code << " in " << c.input << " out " << c.output;
    }
    EXPECT_EQ(good[0], 3u);
    for (int i = 1; i < 1024; i++) ASSERT_EQ(good[i], kJunk) << i;
  });
  EXPECT_EQ(desktop.fb_record->width, before_width);
  EXPECT_EQ(desktop.fb_record->format, 0x34325258u);
}

TEST_F(ServiceTest, set_mode_with_the_current_mode_does_nothing) {
  start();
  const drm_client_buffer* before = desktop.buffer;
  const int commits = disp_setup.commits;
  const size_t board_before = board().size();
  EXPECT_EQ(set_mode(1920, 1080, 0), 0);
  EXPECT_EQ(set_mode(1920, 1080, 60), 0);
  EXPECT_EQ(desktop.buffer, before);
  EXPECT_EQ(disp_setup.commits, commits);
  EXPECT_EQ(board().substr(board_before), "");
  u32 rec[3] = {1280, 720, 32};
  EXPECT_EQ(call(2, rec, 12, nullptr, 0), -1);
  EXPECT_EQ(call(3, nullptr, 0, nullptr, 0), -1);
  EXPECT_EQ(call(160, nullptr, 0, nullptr, 0), -1);
}

// Code 44 tells a program the desktop framebuffer: a global name (the same
// on every call while the buffer stays), its size, pitch and the CRTC that
// shows it; after a mode set, the new buffer's.  The words between are 0.
TEST_F(ServiceTest, code_44_names_the_desktop_framebuffer) {
  start();
  struct expect {
    u32 width, height, pitch;
  };
  u32 first_name = 0;
  for (const expect& e : {expect{1920, 1080, 7680}, expect{1920, 1080, 7680}, expect{1280, 720, 5120}}) {
    SCOPED_TRACE(e.width);
    if (e.width != desktop.fb_width) ASSERT_EQ(set_mode(e.width, e.height, 0), 0);
    u32 rec[7] = {};
    int32_t r = 1;
    machine->run_program([&] {
      auto* u = static_cast<u32*>(machine->user_alloc(sizeof(rec)));
      for (u32 i = 0; i < 7; ++i) u[i] = kJunk;
      r = machine->call_service("DISPLAY", 44, u, sizeof(rec), nullptr, 0);
      memcpy(rec, u, sizeof(rec));
    });
    ASSERT_EQ(r, 0);
    ASSERT_NE(desktop.buffer, nullptr);
    EXPECT_EQ(rec[0], static_cast<u32>(desktop.buffer->gem->name));
    EXPECT_GE(rec[0], 1u);
    if (!first_name) first_name = rec[0];
    else if (e.width == 1920) EXPECT_EQ(rec[0], first_name);
    EXPECT_EQ(rec[1], e.width);
    EXPECT_EQ(rec[2], e.height);
    EXPECT_EQ(rec[3], e.pitch);
    EXPECT_EQ(rec[4], 0u);
    ASSERT_NE(desktop.output->state->crtc, nullptr);
    EXPECT_EQ(rec[5], desktop.output->state->crtc->base.id);
    EXPECT_EQ(rec[6], 0u);
  }
}

TEST_F(ServiceTest, set_mode_switches_the_desktop_and_frees_the_old_buffer) {
  start();
  const size_t dumbs = disp_setup.dumb_sizes.size();
  EXPECT_EQ(set_mode(1280, 720, 0), 0);
  EXPECT_NE(board().find("[drm] orv: desktop 1280x720@60 on HDMI-A-1, pitch 5120\n"), std::string::npos);
  EXPECT_EQ(fb_record()->width, 1280u);
  EXPECT_EQ(fb_record()->pitch, 5120u);
  EXPECT_EQ(machine->display()->width, 1280u);
  EXPECT_EQ(disp_setup.dumb_sizes.size(), dumbs + 1);
  // The client's file holds only the new buffer.
  int handles = 0;
  kernel([&] {
    int id;
    void* obj;
    idr_for_each_entry(&desktop.client.file->object_idr, obj, id) handles++;
  });
  EXPECT_EQ(handles, 1);
  EXPECT_EQ(disp_setup.primaries.back().src_w, 1280u << 16);
}

TEST_F(ServiceTest, set_mode_not_offered_keeps_the_desktop) {
  start();
  const drm_client_buffer* before = desktop.buffer;
  EXPECT_EQ(set_mode(1920, 1080, 75), -1);
  EXPECT_NE(board().find("orv: 1920x1080@75 not offered by HDMI-A-1\n"), std::string::npos);
  // Sizes and rates past 2^31 are negative numbers: refused.
  EXPECT_EQ(set_mode(0x80000000u, 1080, 60), -1);
  EXPECT_EQ(set_mode(1920, 0xFFFFFFFFu, 60), -1);
  EXPECT_EQ(set_mode(1920, 1080, 0x80000000u), -1);
  EXPECT_EQ(desktop.buffer, before);
  EXPECT_EQ(fb_record()->width, 1920u);
}

// A refused commit changes nothing on the screen.
TEST_F(ServiceTest, refused_commit_keeps_the_old_framebuffer) {
  start();
  const drm_client_buffer* before = desktop.buffer;
  disp_setup.fail_check = true;
  EXPECT_EQ(set_mode(1280, 720, 0), -1);
  EXPECT_NE(board().find("orv: modeset 1280x720 failed: -22\n"), std::string::npos) << board();
  EXPECT_EQ(desktop.buffer, before);
  EXPECT_EQ(fb_record()->width, 1920u);
  EXPECT_EQ(disp_setup.primaries.back().fb, before->fb);
  // No mode set of the client keeps the buffer that went with the refusal;
  // the next request and the release find only live framebuffers.
  drm_mode_set* set;
  drm_client_for_each_modeset(set, &desktop.client) {
    EXPECT_TRUE(!set->fb || set->fb == before->fb) << "a set keeps the deleted framebuffer";
  }
  disp_setup.fail_check = false;
  EXPECT_EQ(set_mode(1024, 768, 0), 0);
  EXPECT_EQ(fb_record()->width, 1024u);
  EXPECT_EQ(disp_setup.primaries.back().fb, desktop.buffer->fb);
}

// A mode set that fails after its commit (the new buffer cannot be mapped)
// puts the previous framebuffer and mode back on the display, so the
// screen shows what the kernel still draws into.
TEST_F(ServiceTest, failure_after_the_commit_restores_the_previous_framebuffer_and_mode) {
  start();
  const drm_client_buffer* before = desktop.buffer;
  const std::vector<u32> before_entries(desktop.table_entries[0], desktop.table_entries[0] + 1024);
  ASSERT_NE(desktop.output->state->crtc, nullptr);
  const drm_crtc* shown_crtc = desktop.output->state->crtc;
  disp_setup.fail_vmap = true;
  EXPECT_EQ(set_mode(1280, 720, 0), -1);
  disp_setup.fail_vmap = false;
  const std::string b = board();
  EXPECT_NE(b.find("orv: framebuffer mapping: -12\n"), std::string::npos) << b;
  EXPECT_EQ(desktop.buffer, before);
  EXPECT_EQ(fb_record()->width, 1920u);
  EXPECT_EQ(machine->display()->width, 1920u);
  // The last commit scans the old buffer out at the old mode again.
  ASSERT_FALSE(disp_setup.primaries.empty());
  const drm_plane_state& ps = disp_setup.primaries.back();
  EXPECT_EQ(ps.fb, before->fb);
  EXPECT_EQ(ps.crtc_w, 1920u);
  EXPECT_EQ(ps.crtc_h, 1080u);
  EXPECT_EQ(desktop.output->state->crtc, shown_crtc);  // on the CRTC that showed it
  EXPECT_EQ(std::vector<u32>(desktop.table_entries[0], desktop.table_entries[0] + 1024), before_entries);
  // And the next mode set works from there.
  EXPECT_EQ(set_mode(1280, 720, 0), 0);
  EXPECT_EQ(fb_record()->width, 1280u);
}

// Code 2 with the desktop's own mode does nothing only while the desktop's
// connector is still connected to the monitor its mode was set on (no
// change of status or EDID seen since, the same EDID).  Otherwise the mode
// set runs again, chooses the output afresh, and its answer is the
// request's: a monitor moved to another connector gets the desktop, one
// that lacks the mode gets -1, and no monitor at all gets -1.
enum class Change { None, StatusUnknown, OtherMonitor, EdidAppeared, Moved, Pulled, PulledAndBack, MonitorWithoutMode };
struct MonitorChange {
  const char* name;
  Change change;
  int32_t answer;
  bool commit;       // the request ran a mode set that committed
  const char* line;  // what the request printed ("" for nothing)
};

void PrintTo(const MonitorChange& c, std::ostream* os) { *os << c.name; }

class CurrentModeRequest : public ServiceTest, public ::testing::WithParamInterface<MonitorChange> {};

TEST_P(CurrentModeRequest, is_a_no_op_only_on_the_monitor_it_was_set_on) {
  const MonitorChange& c = GetParam();
  const std::vector<u8> fhd = sim::monitor_edid(sim::MonitorModel::Fixture, true);
  const std::vector<u8> sxga = sim::monitor_edid(sim::MonitorModel::Sxga, true);
  const std::vector<test_mode> full_hd = {{1920, 1080, 60, true, 0}, {1280, 720, 60, false, 0}};
  disp_setup.second_type = DRM_MODE_CONNECTOR_DisplayPort;
  if (c.change != Change::EdidAppeared) disp_setup.edid[0] = fhd;
  hdmi(full_hd);
  if (c.change == Change::StatusUnknown) disp_setup.status[0] = connector_status_unknown;
  ASSERT_NE(boot("-m1920x1080@60"), 0);
  ASSERT_TRUE(desktop.ready);
  ASSERT_NE(board().find("[drm] orv: desktop 1920x1080@60 on HDMI-A-1"), std::string::npos) << board();

  switch (c.change) {
    case Change::None:
    case Change::StatusUnknown: break;
    case Change::OtherMonitor: disp_setup.edid[0] = sxga; break;  // it offers 1920x1080 here too
    case Change::EdidAppeared: disp_setup.edid[0] = fhd; break;   // the desktop's monitor had none
    case Change::Moved:
      disp_setup.status[0] = connector_status_disconnected;
      disp_setup.edid[1] = fhd;
      second(full_hd);
      break;
    case Change::Pulled: disp_setup.status[0] = connector_status_disconnected; break;
    case Change::PulledAndBack:
      // The driver saw the monitor go (a probe while it was out), then the
      // same monitor came back.
      disp_setup.status[0] = connector_status_disconnected;
      kernel([&] {
        mutex_lock(&disp->dev->mode_config.mutex);
        (void)disp->connector[0].funcs->fill_modes(&disp->connector[0], 8192, 8192);
        mutex_unlock(&disp->dev->mode_config.mutex);
      });
      disp_setup.status[0] = connector_status_connected;
      break;
    case Change::MonitorWithoutMode:
      disp_setup.edid[0] = sxga;
      disp_setup.modes[0] = {{1280, 1024, 60, true, 0}};
      break;
  }
  const drm_client_buffer* before = desktop.buffer;
  const int commits = disp_setup.commits;
  const size_t board_before = board().size();
  EXPECT_EQ(set_mode(1920, 1080, 60), c.answer);
  const std::string printed = board().substr(board_before);
  EXPECT_EQ(disp_setup.commits - commits, c.commit ? 1 : 0) << printed;
  EXPECT_EQ(desktop.buffer != before, c.commit);
  if (*c.line) EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
  else EXPECT_EQ(printed, "");
  EXPECT_EQ(fb_record()->width, 1920u);
  // A second request finds the monitor of the mode set just made.
  if (c.answer == 0) {
    const int now = disp_setup.commits;
    EXPECT_EQ(set_mode(1920, 1080, 0), 0);
    EXPECT_EQ(disp_setup.commits, now);
  }
}

constexpr MonitorChange kMonitorChanges[] = {
    {"unchanged", Change::None, 0, false, ""},
    {"unchanged_on_a_connector_that_cannot_tell", Change::StatusUnknown, 0, false, ""},
    {"other_monitor", Change::OtherMonitor, 0, true, "[drm] orv: desktop 1920x1080@60 on HDMI-A-1"},
    {"monitor_with_an_edid_for_one_without", Change::EdidAppeared, 0, true,
     "[drm] orv: desktop 1920x1080@60 on HDMI-A-1"},
    {"moved", Change::Moved, 0, true, "[drm] orv: desktop 1920x1080@60 on DP-1"},
    {"pulled", Change::Pulled, -1, false, "orv: no connected output"},
    {"pulled_and_back", Change::PulledAndBack, 0, true, "[drm] orv: desktop 1920x1080@60 on HDMI-A-1"},
    {"monitor_without_the_mode", Change::MonitorWithoutMode, -1, false, "orv: 1920x1080@60 not offered by HDMI-A-1"},
};
INSTANTIATE_TEST_SUITE_P(Changes, CurrentModeRequest, ::testing::ValuesIn(kMonitorChanges),
                         [](const ::testing::TestParamInfo<MonitorChange>& i) { return std::string(i.param.name); });

TEST(service_codes, drm_requests_are_the_listed_ranges) {
  const u32 drm[] = {20, 25, 33, 44, 46, 59, 100, 159, 178, 179, 180};
  const u32 own[] = {0, 1, 2, 3, 19, 26, 32, 34, 45, 47, 58, 160, 177, 181, 0xffffffffu};
  for (u32 code : drm) EXPECT_TRUE(is_drm_request(code)) << code;
  for (u32 code : own) EXPECT_FALSE(is_drm_request(code)) << code;
}

}  // namespace
}  // namespace desktoptest
