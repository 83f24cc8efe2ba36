# Run with cmake -P; see EmbedText.cmake.
string(REPLACE "|" ";" inputs "${INPUTS}")
set(hex "")
foreach(f IN LISTS inputs)
  file(READ "${f}" part HEX)
  # Each file ends with a line break, so that the next one starts on a line of its own.
  if(part AND NOT part MATCHES "0a$")
    string(APPEND part "0a")
  endif()
  string(APPEND hex "${part}")
endforeach()
# Written as character literals, not a string literal: the text (a certificate
# bundle) is longer than the longest literal compilers are required to accept.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
string(REGEX REPLACE "(('\\\\x..',){32})" "\\1\n" body "${body}")
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time; do not edit.\n#include <string_view>\nnamespace ${NAMESPACE} {\nstatic constexpr char k${NAME}[] = {\n${body}'\\0'};\nextern const std::string_view ${NAME}{k${NAME}, sizeof(k${NAME}) - 1};\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
