# The thumbnailer on arbitrary module bytes: a thumbnail or a clean refusal.
tess_add_fuzzer(thumbnail SOURCES ${CMAKE_CURRENT_LIST_DIR}/thumbnail_fuzz.cpp LIBS tess_thumbnailer)
