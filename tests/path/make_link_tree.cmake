# Builds, on the host side, a small tree whose entries link out of it:
#   ROOT/tree/own.txt, ROOT/tree/sub/own2.txt
#   ROOT/tree/dirlink -> ROOT/outside     ROOT/tree/filelink -> ROOT/outside/precious.txt
#   ROOT/outside/precious.txt
# Wine shows the links as reparse points; the tree operations must not follow them.
file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}/tree/sub" "${ROOT}/outside")
file(WRITE "${ROOT}/tree/own.txt" "own")
file(WRITE "${ROOT}/tree/sub/own2.txt" "own2")
file(WRITE "${ROOT}/outside/precious.txt" "precious, 24 bytes long.")
file(CREATE_LINK "${ROOT}/outside" "${ROOT}/tree/dirlink" SYMBOLIC)
file(CREATE_LINK "${ROOT}/outside/precious.txt" "${ROOT}/tree/filelink" SYMBOLIC)
