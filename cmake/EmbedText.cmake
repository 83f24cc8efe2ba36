# quorvane_embed_text(OUTPUT out.cpp NAMESPACE ns NAME symbol INPUTS file...)
# Concatenates text files into a C++ source defining `extern const std::string_view ns::symbol`.
# The files are read at build time, so editing one rebuilds the program.
set(QUORVANE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_text_script.cmake)

function(quorvane_embed_text)
  cmake_parse_arguments(E "" "OUTPUT;NAMESPACE;NAME" "INPUTS" ${ARGN})
  string(REPLACE ";" "|" inputs "${E_INPUTS}")
  add_custom_command(
    OUTPUT ${E_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${E_OUTPUT} -DNAMESPACE=${E_NAMESPACE} -DNAME=${E_NAME}
            "-DINPUTS=${inputs}" -P ${QUORVANE_EMBED_SCRIPT}
    DEPENDS ${E_INPUTS} ${QUORVANE_EMBED_SCRIPT}
    COMMENT "Embedding ${E_NAME}"
    VERBATIM)
endfunction()
