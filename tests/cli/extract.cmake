# tessarine-cli save-all, save-icons, save-group-icons and save-group-icon, run as a
# separate process on built modules and on Wine's modules.
tess_add_test(cli_extract_test
  SOURCES extract_commands_test.cpp
  LIBS tess_extraction)
add_dependencies(cli_extract_test tessarine-cli)
target_compile_definitions(cli_extract_test PRIVATE TESS_CLI="$<TARGET_FILE:tessarine-cli>"
  TESS_WRESTOOL="${TESS_WRESTOOL}")

# Both programs at the edges of names and runs: 255-byte target names, group icon numbers
# past 9,999, a run stopped by a signal, a full disk.
tess_add_test(cli_names_and_signals_test
  SOURCES names_and_signals_test.cpp
  LIBS tess_extraction)
add_dependencies(cli_names_and_signals_test tessarine-cli tessarine-thumbnailer)
target_compile_definitions(cli_names_and_signals_test PRIVATE TESS_CLI="$<TARGET_FILE:tessarine-cli>"
  TESS_THUMBNAILER="$<TARGET_FILE:tessarine-thumbnailer>")
