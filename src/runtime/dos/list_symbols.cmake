# Writes every symbol of the linked image with its address and size, local
# ones (those of unnamed namespaces) included, for the checks that read the
# .COM file, and says how large the file is.
execute_process(COMMAND ${NM} -n -S -C ${ELF} OUTPUT_FILE ${SYMBOLS} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${ELF}")
endif()
file(SIZE ${COM} size)
get_filename_component(name ${COM} NAME)
message(STATUS "${name}: ${size} bytes")
