# Reproducible binaries: two clean builds of the same sources, in other
# folders, give the same bytes.
# - No link time stamp in the PE header (it is 0); the header's checksum,
#   taken over the file, is then fixed as well.
# - The source and build folders under fixed names in debug information and
#   in __FILE__ (GCC tries the last map first: the build folder may lie
#   inside the source folder).
# Resources carry no time stamp (windres writes 0), and the module has no
# debug directory (no build id).
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
add_link_options(-Wl,--no-insert-timestamp)
