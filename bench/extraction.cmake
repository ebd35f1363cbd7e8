# The batch extraction engine on a built module and on Wine's shell32.dll.
tess_add_bench(extraction_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/extraction_bench.cpp
  LIBS tess_extraction tess_testsupport)

# Writes the hostile modules that bench/hostile_modules.sh runs the programs on.
add_executable(make_hostile_modules ${CMAKE_CURRENT_LIST_DIR}/make_hostile_modules.cpp)
target_link_libraries(make_hostile_modules PRIVATE tess_testsupport)
