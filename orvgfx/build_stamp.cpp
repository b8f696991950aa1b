// The build date and time shown in the start-up banner.  Only this file uses
// the compiler's date macros, so only it is rebuilt for a new stamp; set
// SOURCE_DATE_EPOCH for a reproducible stamp.
#include "orvgfx/build_stamp.h"

namespace orv {

const char driver_build_date[] = __DATE__;
const char driver_build_time[] = __TIME__;

}  // namespace orv
