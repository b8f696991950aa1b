#!/bin/sh
# A compiler launcher that compiles with another compiler: CMake calls it as
#   compile-with.sh CCACHE COMPILER <the project's compiler> ARGS...
# and it runs COMPILER ARGS..., through CCACHE unless that is "-".  The i386
# build compiles its test binaries' own sources with clang this way, while the
# driver and the model are compiled by the project's compiler.
cache=$1
want=$2
shift 3
[ "$cache" = - ] && exec "$want" "$@"
exec "$cache" "$want" "$@"
