# tessarine-cli save-all, save-icons, save-group-icons and save-group-icon, run as a
# separate process on built modules and on Wine's modules.
tess_add_test(cli_extract_test
  SOURCES extract_commands_test.cpp
  LIBS tess_extraction)
add_dependencies(cli_extract_test tessarine-cli)
target_compile_definitions(cli_extract_test PRIVATE TESS_CLI="$<TARGET_FILE:tessarine-cli>"
  TESS_WRESTOOL="${TESS_WRESTOOL}")
