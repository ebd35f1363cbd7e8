# The extraction engine on arbitrary module bytes, writing into a scratch folder.
tess_add_fuzzer(extraction SOURCES ${CMAKE_CURRENT_LIST_DIR}/extraction_fuzz.cpp
  LIBS tess_extraction)
