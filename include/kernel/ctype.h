// Character classes of the Latin-1 character set, shared by the formatter, the
// scanner and the string helpers.  White space is tab, line feed, vertical
// tab, form feed, carriage return, space and the no-break space 0xA0; the
// bytes 0xC0..0xFF except 0xD7 and 0xF7 are letters; 0xA0..0xFF print.
#pragma once

#include "include/kernel/types.h"

namespace orv {

enum : u8 {
  _U = 0x01,   // upper case
  _L = 0x02,   // lower case
  _D = 0x04,   // digit
  _C = 0x08,   // control
  _P = 0x10,   // punctuation
  _S = 0x20,   // white space
  _X = 0x40,   // hexadecimal letter
  _SP = 0x80,  // a space that prints (0x20, 0xA0)
};

extern const u8 _ctype[256];

inline u8 __ismask(int c) { return _ctype[static_cast<u8>(c)]; }
inline bool isalnum(int c) { return __ismask(c) & (_U | _L | _D); }
inline bool isalpha(int c) { return __ismask(c) & (_U | _L); }
inline bool iscntrl(int c) { return __ismask(c) & _C; }
inline bool isdigit(int c) { return static_cast<unsigned>(c - '0') < 10; }
inline bool isgraph(int c) { return __ismask(c) & (_P | _U | _L | _D); }
inline bool islower(int c) { return __ismask(c) & _L; }
inline bool isprint(int c) { return __ismask(c) & (_P | _U | _L | _D | _SP); }
inline bool ispunct(int c) { return __ismask(c) & _P; }
inline bool isspace(int c) { return __ismask(c) & _S; }
inline bool isupper(int c) { return __ismask(c) & _U; }
inline bool isxdigit(int c) { return __ismask(c) & (_D | _X); }
inline bool isascii(int c) { return static_cast<unsigned>(c) <= 0x7f; }
inline int tolower(int c) { return isupper(c) ? c + ('a' - 'A') : c; }
inline int toupper(int c) { return islower(c) && c != 0xdf && c != 0xff ? c - ('a' - 'A') : c; }
// Lower case of an ASCII letter or digit, for digit conversion.
inline char _tolower(char c) { return static_cast<char>(c | 0x20); }

}  // namespace orv
