// The owner of the fuzz targets' precompiled header (CMakeLists.txt,
// ORV_FUZZ): the header is built with this target's flags.
