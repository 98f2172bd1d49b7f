# kx_import_library(<name> <def file> <dll file name> <dll target> <include dirs...>)
#
# Import library for callers of a DLL built from a .def that exports plain
# names for decorated __stdcall symbols (Name = Name@N): the import library
# is made from the decorated names with dlltool --kill-at, so callers keep
# linking the decorated symbol and import the plain export. Gives the
# interface library <name>_api (link it to call the DLL) and the target
# <name>_imports that builds the import library.
function(kx_import_library name def dll target)
  set(import_def "${CMAKE_BINARY_DIR}/generated/${name}.import.def")
  set(import_lib "${CMAKE_BINARY_DIR}/lib/lib${name}.imports.a")
  add_custom_command(OUTPUT "${import_lib}"
    COMMAND ${CMAKE_COMMAND} -DIN=${def} -DOUT=${import_def} -DDLL=${dll} -P "${CMAKE_SOURCE_DIR}/cmake/import_def.cmake"
    COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def "${import_def}" --dllname ${dll} --output-lib "${import_lib}"
    DEPENDS "${def}" "${CMAKE_SOURCE_DIR}/cmake/import_def.cmake"
    COMMENT "Import library for ${dll}")
  add_custom_target(${name}_imports DEPENDS "${import_lib}" ${target})
  add_library(${name}_api INTERFACE)
  add_dependencies(${name}_api ${name}_imports)
  target_link_libraries(${name}_api INTERFACE "${import_lib}")
  target_include_directories(${name}_api INTERFACE ${ARGN})
endfunction()
