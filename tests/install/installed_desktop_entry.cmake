# `cmake --install` of a build into scratch prefixes, one plain and two that
# the Exec key has to quote, each written entry checked by
# desktop-file-validate and its Exec line compared with what it must be:
#   cmake -DBUILD=BUILD_DIR -DSCRATCH=DIR -P installed_desktop_entry.cmake
foreach(var BUILD SCRATCH)
  if(NOT ${var})
    message(FATAL_ERROR "usage: cmake -DBUILD=BUILD_DIR -DSCRATCH=DIR -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate is missing: it is in the Debian package desktop-file-utils (scripts/bootstrap)")
endif()
# The expected lines below take the scratch folder's path as it is.
if(NOT SCRATCH MATCHES "^/[A-Za-z0-9/._+,=@-]*$")
  message(FATAL_ERROR "the scratch folder ${SCRATCH} holds characters the expected Exec lines do not allow for")
endif()
file(REMOVE_RECURSE "${SCRATCH}")

# Folder under SCRATCH, then the Exec line for SCRATCH/FOLDER/bin/quorvane with @ for SCRATCH.
set(cases
  "plain"            "Exec=@/plain/bin/quorvane %u"
  "my apps"          "Exec=\"@/my apps/bin/quorvane\" %u"
  "it's \"100%\" $x" "Exec=\"@/it's \\\\\"100%%\\\\\" \\\\$x/bin/quorvane\" %u")
set(failures 0)
list(LENGTH cases length)
math(EXPR last "${length} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET cases ${i} folder)
  list(GET cases ${j} expected)
  string(REPLACE "@" "${SCRATCH}" expected "${expected}")
  set(prefix "${SCRATCH}/${folder}")
  set(entry "${prefix}/share/applications/quorvane.desktop")

  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS "${entry}")
    message(SEND_ERROR "[${folder}] cmake --install (status ${status}) wrote no ${entry}:\n${out}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()

  # Warnings and hints count as well: the entry is ours, it should have none.
  execute_process(COMMAND "${VALIDATE}" "${entry}" OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT said STREQUAL "")
    message(SEND_ERROR "[${folder}] desktop-file-validate (status ${status}):\n${said}")
    math(EXPR failures "${failures} + 1")
  endif()

  file(STRINGS "${entry}" exec_lines REGEX "^Exec=")
  if(NOT exec_lines STREQUAL expected)
    message(SEND_ERROR "[${folder}] the entry's Exec line\n  is:        ${exec_lines}\n  should be: ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
  if(NOT EXISTS "${prefix}/bin/quorvane")
    message(SEND_ERROR "[${folder}] the Exec line names ${prefix}/bin/quorvane, which was not installed")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures EQUAL 0)
  file(REMOVE_RECURSE "${SCRATCH}")
  message(STATUS "the installed entry is valid and names the installed program in every prefix")
endif()
