// The driver's build date ("Nov 13 2026") and time ("03:42:28").
#pragma once

namespace orv {

extern const char driver_build_date[];
extern const char driver_build_time[];

}  // namespace orv
