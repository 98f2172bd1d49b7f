# Maps a drive letter of the suite's Wine prefix to a scratch folder, so that
# the root-guard tests aim at a whole drive whose deletion would cost
# nothing real:
#   LETTER: -> ROOT/drive, holding keep.txt, sub/inner.txt, sub/deeper/deep.txt
# With CLEAN set, the mapping is removed again.
if(NOT DEFINED ENV{WINEPREFIX})
  message(FATAL_ERROR "WINEPREFIX is not set")
endif()
set(_link "$ENV{WINEPREFIX}/dosdevices/${LETTER}:")
file(REMOVE "${_link}")
if(CLEAN)
  file(REMOVE_RECURSE "${ROOT}")
  return()
endif()
file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}/drive/sub/deeper" "$ENV{WINEPREFIX}/dosdevices")
file(WRITE "${ROOT}/drive/keep.txt" "keep")
file(WRITE "${ROOT}/drive/sub/inner.txt" "inner")
file(WRITE "${ROOT}/drive/sub/deeper/deep.txt" "deep")
file(CREATE_LINK "${ROOT}/drive" "${_link}" SYMBOLIC)
