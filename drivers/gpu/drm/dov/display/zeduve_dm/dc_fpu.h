// Floating-point sections of the Display Core.  Display Core code that uses
// floating point runs between dc_fpu_begin and dc_fpu_end; the sections nest,
// and only a thread's outermost section enters and leaves the kernel's FPU
// section.  The nesting depth belongs to each thread.
#pragma once

namespace orv {

// May sleep only as kernel_fpu_begin may; not from hard-interrupt context.
void dc_fpu_begin(const char* function_name, int line);
void dc_fpu_end(const char* function_name, int line);
// Warns once when the calling thread is not inside a section.
void dc_assert_fp_enabled();
// The calling thread's nesting depth (tests, checks).
int dc_fpu_depth();

}  // namespace orv
