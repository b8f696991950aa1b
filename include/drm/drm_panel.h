// A display panel as the panel helpers see it: the device that owns the
// panel's resources and the backlight that drives it, when it has one.
#pragma once

namespace orv {

struct backlight_device;
struct device;

struct drm_panel {
  device* dev;                  // the panel's device; resources made for the panel are released with it
  backlight_device* backlight;  // the panel's backlight, or none
};

}  // namespace orv
