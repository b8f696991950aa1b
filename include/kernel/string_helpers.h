// Text and byte helpers: escaping and unescaping, size strings, hexadecimal
// digits, hex dumps of buffers into log lines, quotable copies.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Classes of string_escape_mem.
inline constexpr unsigned ESCAPE_SPACE = 0x01;    // \t \n \v \f \r
inline constexpr unsigned ESCAPE_SPECIAL = 0x02;  // \a \e \" \\ (bell, escape, quote, backslash)
inline constexpr unsigned ESCAPE_NULL = 0x04;     // \0
inline constexpr unsigned ESCAPE_OCTAL = 0x08;    // \ooo
inline constexpr unsigned ESCAPE_ANY = ESCAPE_SPACE | ESCAPE_OCTAL | ESCAPE_SPECIAL | ESCAPE_NULL;
inline constexpr unsigned ESCAPE_NP = 0x10;       // printable bytes pass
inline constexpr unsigned ESCAPE_ANY_NP = ESCAPE_ANY | ESCAPE_NP;
inline constexpr unsigned ESCAPE_HEX = 0x20;      // \xhh
inline constexpr unsigned ESCAPE_NA = 0x40;       // 7-bit bytes pass
inline constexpr unsigned ESCAPE_NAP = 0x80;      // printable 7-bit bytes pass
inline constexpr unsigned ESCAPE_APPEND = 0x100;  // the "only" set may not use the pass rules

// Classes of string_unescape.
inline constexpr unsigned UNESCAPE_SPACE = 1;
inline constexpr unsigned UNESCAPE_OCTAL = 2;
inline constexpr unsigned UNESCAPE_HEX = 4;
inline constexpr unsigned UNESCAPE_SPECIAL = 8;
inline constexpr unsigned UNESCAPE_ANY = 15;

// Escapes src into dst (never more than osz bytes, no NUL) and returns the
// full escaped length.  A non-empty `only` limits escaping to its bytes.
int string_escape_mem(const char* src, size_t isz, char* dst, size_t osz, unsigned flags, const char* only);
// Copies src to dst decoding the selected escapes, at most size - 1
// characters and a NUL; returns the characters written.
int string_unescape(char* src, char* dst, size_t size, unsigned flags);

enum string_size_units { STRING_UNITS_10, STRING_UNITS_2 };
// "%u%s %s": three significant digits in units of 1000 or 1024.
void string_get_size(u64 size, u64 blk_size, string_size_units units, char* buf, int len);

int hex_to_bin(unsigned char ch);               // 0-15, or -1
int hex2bin(u8* dst, const char* src, size_t count);  // 0, or -22
char* bin2hex(char* dst, const void* src, size_t count);  // returns the end

// Hex dumps.
enum { DUMP_PREFIX_NONE, DUMP_PREFIX_ADDRESS, DUMP_PREFIX_OFFSET };
int hex_dump_to_buffer(const void* buf, size_t len, int rowsize, int groupsize, char* linebuf,
                       size_t linebuflen, bool ascii);
void print_hex_dump(const char* level, const char* prefix_str, int prefix_type, int rowsize,
                    int groupsize, const void* buf, size_t len, bool ascii);

// Copies with form feed, line feed, carriage return, tab, vertical tab, bell,
// escape, backslash and double quote hex-escaped; NULL for NULL.
[[nodiscard]] char* kstrdup_quotable(const char* src, gfp_t gfp);
[[nodiscard]] char* kstrdup_quotable_cmdline(void* task, gfp_t gfp);
[[nodiscard]] char* kstrdup_quotable_file(void* file, gfp_t gfp);
void kfree_strarray(char** array, size_t n);

void memcpy_and_pad(void* dest, size_t dest_len, const void* src, size_t count, int pad);

}  // namespace orv
