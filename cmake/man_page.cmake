# Writes a man page from its template and the program's own help texts, so that the page
# says what the program says.
#
#   cmake -DPROGRAM=<executable> -DTEMPLATE=<page>.1.in -DOUTPUT=<page>.1 -DVERSION=<v>
#         [-DCOMMANDS=<cmd>;<cmd>...] -P man_page.cmake
#
# The template's @HELP@ becomes `PROGRAM --help`; @COMMANDS@ becomes one subsection per
# command with `PROGRAM COMMAND --help`; @VERSION@ the version. Help texts go in verbatim
# (no filling), with troff's special characters escaped. OUTPUT.gz is written beside it.
cmake_minimum_required(VERSION 3.25)

foreach(var PROGRAM TEMPLATE OUTPUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "man_page.cmake: ${var} is not set")
  endif()
endforeach()

function(run_help out_var)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help exited with ${status}: ${errors}")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Verbatim text for troff: backslashes, hyphens (typed as minus signs), leading dots and
# apostrophes escaped.
function(troff_verbatim out_var text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  set(${out_var} ".nf\n${text}\n.fi" PARENT_SCOPE)
endfunction()

run_help(help_text)
troff_verbatim(HELP "${help_text}")

set(COMMANDS_TEXT "")
foreach(command IN LISTS COMMANDS)
  run_help(command_help ${command})
  troff_verbatim(block "${command_help}")
  string(APPEND COMMANDS_TEXT ".SS ${command}\n${block}\n")
endforeach()

file(READ ${TEMPLATE} page)
string(REPLACE "@HELP@" "${HELP}" page "${page}")
string(REPLACE "@COMMANDS@" "${COMMANDS_TEXT}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
# Installed compressed, as Debian's policy asks: gzip -9, without name and time stamp.
execute_process(COMMAND gzip -9 -n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
file(RENAME ${OUTPUT}.gz.tmp ${OUTPUT}.gz)
