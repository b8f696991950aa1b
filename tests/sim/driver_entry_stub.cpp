// The model's tests link the driver library; until the driver's own entry
// point is there, this one stands in (the real one wins the link).
#include <stdint.h>

extern "C" [[gnu::weak]] int32_t driver_entry(uint32_t, const char*) { return 0; }
