# tess_add_man_page(TARGET TEMPLATE [COMMANDS cmd...])
# Generates <TARGET>.1 in the build tree from TEMPLATE and the program's own help texts
# (cmake/man_page.cmake), after the program is built, and installs it to man1, compressed.
set(TESS_MAN_PAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/man_page.cmake)

function(tess_add_man_page target template)
  cmake_parse_arguments(M "" "" "COMMANDS" ${ARGN})
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DTEMPLATE=${template}
            -DOUTPUT=${page} -DVERSION=${PROJECT_VERSION} "-DCOMMANDS=${M_COMMANDS}"
            -P ${TESS_MAN_PAGE_SCRIPT}
    DEPENDS ${target} ${template} ${TESS_MAN_PAGE_SCRIPT}
    COMMENT "Writing the man page ${target}.1 from its --help texts"
    VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page} ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
