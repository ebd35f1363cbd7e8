# The module resource reader, the statistics and the resource tree on arbitrary bytes.
tess_add_fuzzer(module SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_fuzz.cpp LIBS tess_extraction)
