# The Gallery window on Wine's modules: first pictures, the complete grid, the longest gap
# between event-loop turns during the scan, and the process's peak memory.
if(TESS_GUI)
  tess_add_bench(gallery_bench SOURCES gallery_bench.cpp LIBS tess_gallery Qt6::Widgets)
endif()
