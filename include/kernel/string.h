// The driver's own string and memory functions (namespace orv, so host builds
// never mix them up with the C library's).
#pragma once

#include "include/kernel/types.h"

namespace orv {

void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);
void* memchr(const void* s, int c, size_t n);
void* memscan(void* s, int c, size_t n);
size_t strlen(const char* s);
size_t strnlen(const char* s, size_t max);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
int strcasecmp(const char* a, const char* b);
int strncasecmp(const char* a, const char* b, size_t n);
char* strcpy(char* dst, const char* src);
char* strncpy(char* dst, const char* src, size_t n);
size_t strlcpy(char* dst, const char* src, size_t size);
// The -7 is E2BIG negated. The signed return type lets it be told from a length, so test for a
// negative result before using it as a count or an index; stored in a size_t it would turn into a
// huge length.
long strscpy(char* dst, const char* src, size_t size);  // -7 when cut
char* strcat(char* dst, const char* src);
size_t strlcat(char* dst, const char* src, size_t size);
// Takes const text but returns a plain char*, as strrchr, strnchr, strstr, strpbrk and skip_spaces
// do, so the compiler will not stop a caller from writing through the result into text it was only
// meant to read.
char* strchr(const char* s, int c);
char* strrchr(const char* s, int c);
char* strnchr(const char* s, size_t n, int c);
char* strstr(const char* hay, const char* needle);
char* strpbrk(const char* s, const char* accept);
size_t strspn(const char* s, const char* accept);
size_t strcspn(const char* s, const char* reject);
char* strsep(char** s, const char* delim);
char* skip_spaces(const char* s);
char* strim(char* s);
bool sysfs_streq(const char* a, const char* b);
int match_string(const char* const* array, size_t n, const char* s);

}  // namespace orv
