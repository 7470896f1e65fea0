# fenwright_linetable(<target> <folder>...)
# Writes the line information of the target's own routines, those written in
# the given folders of the source tree, into the finished program
# (tools/linetable.py): back-traces name them and their lines without any
# debug information at run time, so the installed program may be stripped.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(NOT FENWRIGHT_ADDR2LINE)
  set(FENWRIGHT_ADDR2LINE ${CMAKE_ADDR2LINE})
endif()
if(NOT CMAKE_OBJDUMP OR NOT FENWRIGHT_ADDR2LINE)
  message(FATAL_ERROR "the line table needs objdump and addr2line of the target's binutils")
endif()

function(fenwright_linetable target)
  set(only)
  foreach(folder IN LISTS ARGN)
    list(APPEND only --only ${folder})
  endforeach()
  # A changed tool writes the table anew.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tools/linetable.py)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/linetable.py
            --objdump ${CMAKE_OBJDUMP} --addr2line ${FENWRIGHT_ADDR2LINE}
            --source-dir ${CMAKE_SOURCE_DIR} ${only} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
