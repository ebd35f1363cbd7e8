# Fuzz target of the icon side of the scan: an icon file's directory and the frame chosen
# for a size.
tess_add_fuzzer(icon_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/icon_file_fuzz.cpp LIBS tess_extraction)
