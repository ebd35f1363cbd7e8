# The batch extraction engine on a built module and on Wine's shell32.dll.
tess_add_bench(extraction_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/extraction_bench.cpp
  LIBS tess_extraction tess_testsupport)
