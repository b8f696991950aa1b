// Display modes: the one description of a display timing the whole driver
// passes around, the CVT and GTF timing generators, the timings a CRTC scans
// out, comparison, validation, the mode-list steps of probing (prune, sort,
// merge), conversion to and from the program-facing record, and the parser
// of a connector's video mode option string.
#pragma once

#include "include/kernel/list.h"
#include "include/kernel/types.h"
#include "include/uapi/drm_mode.h"

namespace orv {

struct drm_device;
struct drm_connector;

// Mode flags (`drm_display_mode::flags`).
inline constexpr u32 DRM_MODE_FLAG_PHSYNC = 0x1;
inline constexpr u32 DRM_MODE_FLAG_NHSYNC = 0x2;
inline constexpr u32 DRM_MODE_FLAG_PVSYNC = 0x4;
inline constexpr u32 DRM_MODE_FLAG_NVSYNC = 0x8;
inline constexpr u32 DRM_MODE_FLAG_INTERLACE = 0x10;
inline constexpr u32 DRM_MODE_FLAG_DBLSCAN = 0x20;
inline constexpr u32 DRM_MODE_FLAG_CSYNC = 0x40;
inline constexpr u32 DRM_MODE_FLAG_PCSYNC = 0x80;
inline constexpr u32 DRM_MODE_FLAG_NCSYNC = 0x100;
inline constexpr u32 DRM_MODE_FLAG_HSKEW = 0x200;
inline constexpr u32 DRM_MODE_FLAG_BCAST = 0x400;
inline constexpr u32 DRM_MODE_FLAG_PIXMUX = 0x800;
inline constexpr u32 DRM_MODE_FLAG_DBLCLK = 0x1000;
inline constexpr u32 DRM_MODE_FLAG_CLKDIV2 = 0x2000;
inline constexpr u32 DRM_MODE_FLAG_3D_SHIFT = 14;
inline constexpr u32 DRM_MODE_FLAG_3D_MASK = 0x1fu << DRM_MODE_FLAG_3D_SHIFT;  // 0x7c000
inline constexpr u32 DRM_MODE_FLAG_3D_NONE = 0u << DRM_MODE_FLAG_3D_SHIFT;
inline constexpr u32 DRM_MODE_FLAG_3D_FRAME_PACKING = 1u << DRM_MODE_FLAG_3D_SHIFT;
inline constexpr u32 DRM_MODE_FLAG_3D_FIELD_ALTERNATIVE = 2u << DRM_MODE_FLAG_3D_SHIFT;
inline constexpr u32 DRM_MODE_FLAG_3D_LINE_ALTERNATIVE = 3u << DRM_MODE_FLAG_3D_SHIFT;
inline constexpr u32 DRM_MODE_FLAG_3D_SIDE_BY_SIDE_FULL = 4u << DRM_MODE_FLAG_3D_SHIFT;
inline constexpr u32 DRM_MODE_FLAG_3D_L_DEPTH = 5u << DRM_MODE_FLAG_3D_SHIFT;
inline constexpr u32 DRM_MODE_FLAG_3D_L_DEPTH_GFX_GFX_DEPTH = 6u << DRM_MODE_FLAG_3D_SHIFT;
inline constexpr u32 DRM_MODE_FLAG_3D_TOP_AND_BOTTOM = 7u << DRM_MODE_FLAG_3D_SHIFT;
inline constexpr u32 DRM_MODE_FLAG_3D_SIDE_BY_SIDE_HALF = 8u << DRM_MODE_FLAG_3D_SHIFT;
inline constexpr u32 DRM_MODE_FLAG_3D_MAX = 8;
// The flags validation accepts: all of the above but broadcast and pixel
// multiplex.
inline constexpr u32 DRM_MODE_FLAG_ALL = 0x7f3ff;

// Mode type bits (`drm_display_mode::type`).
inline constexpr u8 DRM_MODE_TYPE_PREFERRED = 0x08;
inline constexpr u8 DRM_MODE_TYPE_USERDEF = 0x20;
inline constexpr u8 DRM_MODE_TYPE_DRIVER = 0x40;
inline constexpr u8 DRM_MODE_TYPE_ALL = 0x68;

// Mode-validation status.
enum drm_mode_status : int {
  MODE_STALE = -3,
  MODE_BAD = -2,
  MODE_ERROR = -1,
  MODE_OK = 0,
  MODE_HSYNC,
  MODE_VSYNC,
  MODE_H_ILLEGAL,
  MODE_V_ILLEGAL,
  MODE_BAD_WIDTH,
  MODE_NOMODE,
  MODE_NO_INTERLACE,
  MODE_NO_DBLESCAN,
  MODE_NO_VSCAN,
  MODE_MEM,
  MODE_VIRTUAL_X,
  MODE_VIRTUAL_Y,
  MODE_MEM_VIRT,
  MODE_NOCLOCK,
  MODE_CLOCK_HIGH,
  MODE_CLOCK_LOW,
  MODE_CLOCK_RANGE,
  MODE_BAD_HVALUE,
  MODE_BAD_VVALUE,
  MODE_BAD_VSCAN,
  MODE_HSYNC_NARROW,
  MODE_HSYNC_WIDE,
  MODE_HBLANK_NARROW,
  MODE_HBLANK_WIDE,
  MODE_VSYNC_NARROW,
  MODE_VSYNC_WIDE,
  MODE_VBLANK_NARROW,
  MODE_VBLANK_WIDE,
  MODE_PANEL,
  MODE_INTERLACE_WIDTH,
  MODE_ONE_WIDTH,
  MODE_ONE_HEIGHT,
  MODE_ONE_SIZE,
  MODE_NO_REDUCED,
  MODE_NO_STEREO,
  MODE_NO_420,
};

// Picture aspect ratio of a mode.
enum hdmi_picture_aspect : u32 {
  HDMI_PICTURE_ASPECT_NONE = 0,
  HDMI_PICTURE_ASPECT_4_3 = 1,
  HDMI_PICTURE_ASPECT_16_9 = 2,
  HDMI_PICTURE_ASPECT_64_27 = 3,
  HDMI_PICTURE_ASPECT_256_135 = 4,
};

struct drm_display_mode {
  s32 clock;  // kHz
  u16 h_display, h_sync_start, h_sync_end, h_total, h_skew;
  u16 v_display, v_sync_start, v_sync_end, v_total, v_scan;
  u32 flags;
  // The timings as the CRTC scans them out (drm_mode_set_crtc_timings).
  s32 crtc_clock;
  u16 crtc_h_display, crtc_h_blank_start, crtc_h_blank_end, crtc_h_sync_start, crtc_h_sync_end,
      crtc_h_total, crtc_h_skew;
  u16 crtc_v_display, crtc_v_blank_start, crtc_v_blank_end, crtc_v_sync_start, crtc_v_sync_end,
      crtc_v_total;
  u16 width_mm, height_mm;
  u8 type;
  bool exposed;  // the DRM core's connector request marks listed modes
  list_head head;
  char name[DRM_DISPLAY_MODE_LEN];
  s32 status;  // drm_mode_status
  hdmi_picture_aspect picture_aspect;
};

// Connector forcing.
enum drm_connector_force : u32 {
  DRM_FORCE_UNSPECIFIED = 0,
  DRM_FORCE_OFF = 1,
  DRM_FORCE_ON = 2,
  DRM_FORCE_ON_DIGITAL = 3,
};

// Rotation and reflection bits.
inline constexpr u32 DRM_MODE_ROTATE_0 = 0x1;
inline constexpr u32 DRM_MODE_ROTATE_90 = 0x2;
inline constexpr u32 DRM_MODE_ROTATE_180 = 0x4;
inline constexpr u32 DRM_MODE_ROTATE_270 = 0x8;
inline constexpr u32 DRM_MODE_ROTATE_MASK = 0xf;
inline constexpr u32 DRM_MODE_REFLECT_X = 0x10;
inline constexpr u32 DRM_MODE_REFLECT_Y = 0x20;

// Panel orientation.
inline constexpr s32 DRM_MODE_PANEL_ORIENTATION_UNKNOWN = -1;
inline constexpr s32 DRM_MODE_PANEL_ORIENTATION_NORMAL = 0;
inline constexpr s32 DRM_MODE_PANEL_ORIENTATION_BOTTOM_UP = 1;
inline constexpr s32 DRM_MODE_PANEL_ORIENTATION_LEFT_UP = 2;
inline constexpr s32 DRM_MODE_PANEL_ORIENTATION_RIGHT_UP = 3;

// What a connector's video mode option asks for; zero-filled before each
// parse.
struct drm_cmdline_mode {
  char name[DRM_DISPLAY_MODE_LEN];  // named mode ("NTSC", "PAL")
  bool specified;                   // a resolution or named mode was given
  bool refresh_specified;
  bool bpp_specified;
  s32 xres, yres;
  s32 bpp;
  s32 refresh;
  bool rb;         // "R": reduced blanking
  bool interlace;  // "i"
  bool cvt;        // "M"
  bool margins;    // "m"
  drm_connector_force force;
  u32 rotation_reflection;
  s32 panel_orientation;
  struct {
    u32 bottom, left, right, top;
  } tv_margins;
};

// Adjustment flags of drm_mode_set_crtc_timings.
inline constexpr unsigned CRTC_INTERLACE_HALVE_V = 0x1;
inline constexpr unsigned CRTC_STEREO_DOUBLE = 0x2;
inline constexpr unsigned CRTC_NO_DBLSCAN = 0x4;
inline constexpr unsigned CRTC_NO_VSCAN = 0x8;

// Match flags of drm_mode_match.
inline constexpr unsigned DRM_MODE_MATCH_TIMINGS = 0x1;
inline constexpr unsigned DRM_MODE_MATCH_CLOCK = 0x2;
inline constexpr unsigned DRM_MODE_MATCH_FLAGS = 0x4;
inline constexpr unsigned DRM_MODE_MATCH_3D_FLAGS = 0x8;
inline constexpr unsigned DRM_MODE_MATCH_ASPECT_RATIO = 0x10;

// Records.  Modes come from kmalloc; none of these sleep but create.
[[nodiscard]] drm_display_mode* drm_mode_create(drm_device* dev);
void drm_mode_destroy(drm_device* dev, drm_display_mode* mode);  // NULL ignored
[[nodiscard]] drm_display_mode* drm_mode_duplicate(drm_device* dev, const drm_display_mode* mode);
// Every field but the destination's list link.
void drm_mode_copy(drm_display_mode* dst, const drm_display_mode* src);
void drm_mode_set_name(drm_display_mode* mode);
int drm_mode_vrefresh(const drm_display_mode* mode);
void drm_mode_log_modeline(const drm_display_mode* mode);
// Appends to the connector's probed list (mode-configuration mutex held).
void drm_mode_probed_add(drm_connector* connector, drm_display_mode* mode);

// Timing generators; NULL for a zero size, a refresh they cannot time, or
// when no memory is left.
[[nodiscard]] drm_display_mode* drm_mode_cvt_create(drm_device* dev, int hdisplay, int vdisplay, int vrefresh,
                                                    bool reduced, bool interlaced, bool margins);
[[nodiscard]] drm_display_mode* drm_mode_gtf_create_complex(drm_device* dev, int hdisplay, int vdisplay,
                                                            int vrefresh, bool interlaced, bool margins,
                                                            int GTF_M, int GTF_2C, int GTF_K, int GTF_2J);
[[nodiscard]] drm_display_mode* drm_mode_gtf_create(drm_device* dev, int hdisplay, int vdisplay, int vrefresh,
                                                    bool interlaced, bool margins);

void drm_mode_set_crtc_timings(drm_display_mode* mode, unsigned adjust_flags);
void drm_mode_crtc_display_size(const drm_display_mode* mode, int* hdisplay, int* vdisplay);

bool drm_mode_match(const drm_display_mode* a, const drm_display_mode* b, unsigned match_flags);
bool drm_mode_equal(const drm_display_mode* a, const drm_display_mode* b);
bool drm_mode_equal_ignore_clock(const drm_display_mode* a, const drm_display_mode* b);
bool drm_mode_equal_ignore_clock_stereo(const drm_display_mode* a, const drm_display_mode* b);

drm_mode_status drm_mode_validate_for_device(drm_device* dev, const drm_display_mode* mode);
drm_mode_status drm_mode_validate_max_size(const drm_display_mode* mode, int maxX, int maxY);
const char* drm_mode_status_name(int status);

// Mode lists (mode-configuration mutex held for a connector's lists).
void drm_mode_list_prune(drm_device* dev, list_head* mode_list, bool verbose);
void drm_mode_sort(list_head* mode_list);
int drm_mode_sort_compare(void* priv, const list_head* lh_a, const list_head* lh_b);
void drm_connector_merge_probed_modes(drm_connector* connector);

// The program-facing record.  drm_mode_from_uapi checks everything a program
// may have put there: -34 for a clock or refresh out of range, -22 for an
// unknown aspect or a mode that fails validation (its status is left in
// `out->status`).
void drm_mode_to_uapi(drm_mode_modeinfo* out, const drm_display_mode* in);
[[nodiscard]] int drm_mode_from_uapi(drm_device* dev, drm_display_mode* out, const drm_mode_modeinfo* in);

// The video mode option of a connector.
bool drm_mode_parse_cmdline(const char* mode_option, const drm_connector* connector, drm_cmdline_mode* mode);
// Turns a generated 1368 x 768 mode into 1366 x 768: the display and the
// sync pulse both move one pixel left, and the name follows.
void drm_mode_fixup_1366x768(drm_display_mode* mode);
[[nodiscard]] drm_display_mode* drm_mode_create_from_cmdline(drm_device* dev, const drm_cmdline_mode* cmd);

}  // namespace orv
