# Script mode: writes OUTPUT, a C++ source holding the bytes of INPUT under SYMBOL as a string
# literal of escaped bytes, so that any byte value (UTF-8 text included) is taken as it is.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "(................................................................)" "\\1|" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${hex}")
string(REPLACE "|" "\"\n\"" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\nextern const char ${SYMBOL}[];\nextern const std::size_t ${SYMBOL}_size;\nconst char ${SYMBOL}[] =\n\"${bytes}\";\nconst std::size_t ${SYMBOL}_size = ${size};\n")
