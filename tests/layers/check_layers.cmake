# cmake -DCXX=<compiler> -DROOTS=<folder of <layer>.roots> -DWORK=<folder> -P check_layers.cmake
#
# Preprocesses one probe per row with the layer's include roots: "reach" rows
# must preprocess, "refuse" rows must fail because the header is not found.
# Exits with an error naming every row that went otherwise.
set(probes
  # layer        expect  header
  "tarn_support  reach   support/win32_handles.h"
  "tarn_support  refuse  lang/lang_record.h"
  "tarn_support  refuse  interface/shared_block.h"
  "tarn_kernel   reach   lang/lang_record.h"
  "tarn_kernel   reach   support/win32_handles.h"
  "tarn_kernel   refuse  interface/shared_block.h"
  "tarn_kernel   refuse  library/rewire_library.h"
  "tarn_link     reach   interface/block_owner.h"
  "tarn_link     reach   library/rewire_library.h"
  "tarn_link     reach   lang/lang_record.h"
  "tarn_link     refuse  device/device_object.h"
  "tarn_link     refuse  driver/cycle/driver_objects.h"
  "tarn_device   reach   device/device_object.h"
  "tarn_device   reach   interface/channel_layout.h"
  "tarn_device   refuse  driver/cycle/driver_objects.h"
  "tarn_device   refuse  driver/driver_link.h"
  "tarn_driver   reach   driver/cycle/driver_objects.h"
  "tarn_driver   reach   interface/link_messages.h"
  "tarn_driver   refuse  device/device_object.h"
  "tarn_driver   refuse  device/cycle/hand_off.h")

file(MAKE_DIRECTORY "${WORK}")
set(failures "")
set(n 0)
foreach(row IN LISTS probes)
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row 0 layer)
  list(GET row 1 expect)
  list(GET row 2 header)
  math(EXPR n "${n} + 1")
  file(STRINGS "${ROOTS}/${layer}.roots" roots)
  set(flags "")
  foreach(root IN LISTS roots)
    list(APPEND flags "-I${root}")
  endforeach()
  set(probe "${WORK}/probe${n}.cpp")
  file(WRITE "${probe}" "#include \"${header}\"\n")
  execute_process(COMMAND "${CXX}" -std=gnu++17 -DUNICODE -D_UNICODE -DKX_BUILDING_MODULE ${flags}
      -E "${probe}" -o "${WORK}/probe${n}.i"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect STREQUAL "reach")
    if(NOT rc EQUAL 0)
      string(APPEND failures "  ${layer} must reach ${header}:\n${err}\n")
    endif()
  elseif(rc EQUAL 0)
    string(APPEND failures "  ${layer} must not reach ${header}, but it was found\n")
  else()
    string(FIND "${err}" "${header}: No such file or directory" at)
    if(at EQUAL -1)
      string(APPEND failures "  ${layer} refused ${header} for another reason:\n${err}\n")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "The layers' include roots allow an arrow they must not, or refuse one they must allow:\n${failures}")
endif()
message(STATUS "${n} probes: each layer reaches the layers below it and no other")
