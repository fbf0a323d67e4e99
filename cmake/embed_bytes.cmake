# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=name -P embed_bytes.cmake
# Writes a C++ source holding FILE's bytes as `const unsigned char sg::NAME[]` and their count
# as `const std::size_t sg::NAMESize`, for a file the program carries inside itself.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
     "// Generated from ${INPUT} by cmake/embed_bytes.cmake.\n"
     "#include <cstddef>\n\nnamespace sg {\n"
     "extern const unsigned char ${NAME}[] = {\n${bytes}\n};\n"
     "extern const std::size_t ${NAME}Size = ${size};\n} // namespace sg\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
