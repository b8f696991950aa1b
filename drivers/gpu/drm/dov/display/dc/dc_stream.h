// The Display Core's stream interface as the port layer's hardware-cursor
// hooks use it: a stream's cursor attributes and position.  The Display Core
// itself fills and extends these records when it lands; until then the two
// calls are stand-ins that only store what they are given (orvgfx/pending.cpp).
#pragma once

#include "include/kernel/types.h"

namespace orv {

inline constexpr u32 DC_CURSOR_FORMAT_PREMULTIPLIED_ALPHA = 2;

struct dc_cursor_attributes {
  u64 address;           // GPU address of the cursor image
  u32 pitch;             // pixels per row
  u32 width, height;
  u32 color_format;      // DC_CURSOR_FORMAT_*
  u32 sdr_white_level;
  u32 attribute_flags;
};

struct dc_cursor_position {
  u32 x, y;              // in the stream's mode pixels
  u32 x_hotspot, y_hotspot;
  bool enable;
  bool translate_by_source;
};

struct dc_stream_state {
  dc_cursor_attributes cursor_attributes;  // the attributes in force
  dc_cursor_position cursor_position;      // the position in force
  // How often each was programmed (kept by the stand-in, for tests).
  u32 cursor_attribute_updates;
  u32 cursor_position_updates;
};

// Store the attributes (the position) in the stream and program them on
// every pipe of the stream.  Callable with interrupts masked; never sleeps.
bool dc_stream_set_cursor_attributes(dc_stream_state* stream, const dc_cursor_attributes* attributes);
bool dc_stream_set_cursor_position(dc_stream_state* stream, const dc_cursor_position* position);

}  // namespace orv
