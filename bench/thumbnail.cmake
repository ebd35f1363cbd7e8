# The thumbnailer: whole thumbnails (read, pick, decode, scale, encode, write) of a built
# module and of Wine's notepad.exe, winemine.exe and shell32.dll.
tess_add_bench(thumbnail_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/thumbnail_bench.cpp
  LIBS tess_thumbnailer tess_testsupport)
