#!/bin/sh
# A compiler launcher that compiles with another compiler: CMake calls it as
#   compile-with.sh CCACHE COMPILER <the project's compiler> ARGS...
# and it runs COMPILER ARGS..., through CCACHE unless that is "-".  The i386
# build compiles its test binaries' own sources with clang this way, while the
# driver and the model are compiled by the project's compiler.
# CMake makes the tests' precompiled header there as for GCC, which passes
# the header being made with -include: clang would load the old one next to
# it and refuse it as out of date, so the old one goes first.
cache=$1
want=$2
shift 3
out=
for a in "$@"; do
  [ "$out" = next ] && out=$a && break
  [ "$a" = -o ] && out=next
done
case "$out" in
  *.gch) rm -f "$out" ;;
esac
[ "$cache" = - ] && exec "$want" "$@"
exec "$cache" "$want" "$@"
