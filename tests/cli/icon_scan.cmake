# tessarine-cli icon and scan, run as separate processes on windres-built modules, icon
# files, hostile modules and Wine's modules; their JSON Lines read back with nlohmann's
# parser; a scan split by GNU parallel.
find_package(nlohmann_json 3 REQUIRED)
find_program(TESS_PARALLEL NAMES parallel)
tess_add_test(cli_icon_scan_test
  SOURCES icon_scan_commands_test.cpp
  LIBS tess_extraction nlohmann_json::nlohmann_json)
add_dependencies(cli_icon_scan_test tessarine-cli)
target_compile_definitions(cli_icon_scan_test PRIVATE TESS_CLI="$<TARGET_FILE:tessarine-cli>"
  TESS_PARALLEL="${TESS_PARALLEL}")
