# assemble_com86(<.COM to write> <program .asm> [INCLUDE <folder>...] [DEPENDS <file>...])
#
# Assembles an 8086 .COM image with NASM from com86.asm: the startup, the
# hand-written platform body, and the program (the translated C++, or a test
# program standing in for it), found through the INCLUDE folders. Writes
# NASM's listing (.lst) and its map of symbols (.map) beside the image.
# Needs NASM_PROGRAM.
#
# The C++ the translator takes for the 8086 build: RASTIMER_PROGRAM_SOURCES
# and src/runtime/dos/command_tail.cpp, compiled with src/ and src/hw/dos86
# on the include path (its pc_hw_inline.h and edge_samples_inline.h are empty:
# those operations are the assembly's).
set(RASTIMER_DOS86_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(RASTIMER_SRC_DIR ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(RASTIMER_DOS86_PLATFORM
  ${RASTIMER_SRC_DIR}/runtime/dos86/com86.asm
  ${RASTIMER_SRC_DIR}/runtime/dos86/startup.asm
  ${RASTIMER_SRC_DIR}/runtime/dos86/sink.asm
  ${RASTIMER_SRC_DIR}/hw/dos86/pc_hw.asm
  ${RASTIMER_SRC_DIR}/hw/dos86/edge_samples.asm
)

function(assemble_com86 com program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "INCLUDE;DEPENDS")
  set(include_flags -i ${RASTIMER_SRC_DIR}/)
  foreach(folder IN LISTS arg_INCLUDE)
    list(APPEND include_flags -i ${folder}/)
  endforeach()
  get_filename_component(com_dir ${com} DIRECTORY)
  get_filename_component(com_name ${com} NAME_WE)
  set(listing ${com_dir}/${com_name}.lst)
  set(map ${com_dir}/${com_name}.map)
  add_custom_command(OUTPUT ${com} ${listing} ${map}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${com_dir}
    COMMAND ${NASM_PROGRAM} -f bin -w+all -Werror ${include_flags} -DPROGRAM=\"${program}\"
            -DMAP_FILE=${map} -l ${listing} -o ${com} ${RASTIMER_SRC_DIR}/runtime/dos86/com86.asm
    DEPENDS ${RASTIMER_DOS86_PLATFORM} ${arg_DEPENDS}
    COMMENT "Assembling the 8086 image ${com_name}"
    VERBATIM)
endfunction()
