// The error-level lines a booted board may show although nothing is wrong,
// for the end-to-end checks of every test folder:
// - "disabled ip block" lines of blocks not built yet;
// - the two lines of the power attributes' refused registration, which
//   every board whose power manager runs prints: the platform has no
//   hardware-monitor devices, so the registration fails with -19 and the
//   device core reports it and goes on;
// and the one-time warnings known_warnings() names, each with its reason.
#pragma once

#include <string>
#include <vector>

namespace orv_test {

// The two lines in the order they appear, as the board shows them.
inline const std::vector<std::string>& pm_registration_lines() {
  static const std::vector<std::string> lines = {"zeduve: Unable to register hwmon device: -19",
                                                 "[drm] *ERROR* registering pm debugfs failed (-19)."};
  return lines;
}

// The device core's line, as a part of a board line (the board may prefix
// the message site, as in "[drm:0x...] *ERROR* ...").
inline const char* pm_registration_error() { return "*ERROR* registering pm debugfs failed (-19)."; }

// Whether a board line is one of the lines above.
inline bool is_pm_registration_line(const std::string& l) {
  return l.find("zeduve: Unable to register hwmon device: -19") != std::string::npos ||
         l.find(pm_registration_error()) != std::string::npos;
}

// Whether an error-level board line is allowed: a disabled block or the
// refused registration.
inline bool is_allowed_error_line(const std::string& l) {
  return l.find("disabled ip block") != std::string::npos || is_pm_registration_line(l);
}

// The one-time warnings a board gives on a path users take although nothing
// is wrong, each with the reason it is given (a scenario row shows a warning
// with its reason; one without a reason fails the row):
// - the DCN front-end programming warns once when a plane it programs asks
//   for triple-buffered flips.  On the engines that triple-buffer fast flips
//   (DCN 3.01 and 3.1) each flip that waits for vsync makes its plane ask,
//   and the plane asks until its own next update that is not fast; an update
//   that is not fast of another output, or of an output that a hot-plug
//   switches off, programs the front ends of every pipe, that plane's too.
// - the DCN 2.0 mode library's request and deadline calculation warns once
//   when a linear surface's page-table row bound is below 3 lines.  The
//   Ziza 14 IP parameters give the page-directory processing buffer 0
//   64 KB requests, so the bound of every linear surface (the desktop's
//   framebuffer at each boot) is 0 lines; the row height is then 1 line,
//   as the calculation gives for that bound.
struct KnownWarning {
  const char* line;    // the board's line, as the warning prints it
  const char* reason;
};

inline const std::vector<KnownWarning>& known_warnings() {
  static const std::vector<KnownWarning> w = {
      {"WARNING: at drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq_fe.cpp:604",
       "a plane still asks for the triple buffering of its last fast flip"},
      {"WARNING: at drivers/gpu/drm/dov/display/dc/dml/dcn20/display_rq_dlg_calc_20.cpp:188",
       "Ziza 14 has no page-directory buffer for a linear surface's page-table rows"},
  };
  return w;
}

// The reason of a known warning's line; nullptr for any other line.
inline const char* known_warning_reason(const std::string& l) {
  for (const KnownWarning& w : known_warnings())
    if (l == w.line) return w.reason;
  return nullptr;
}

}  // namespace orv_test
