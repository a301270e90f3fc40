# The generators of the shipped waves and images (tools/make-resources.sh
# runs them). Built in every configuration so CI keeps them compiling.
# Their output must not depend on the compiler's choices: no contracted fma.
option(ZINDLE_TOOLS "build the resource generators" ON)
if(ZINDLE_TOOLS)
  add_executable(makewaves tools/makewaves.cpp)
  target_compile_options(makewaves PRIVATE -ffp-contract=off -fno-fast-math)

  find_package(PNG REQUIRED)
  add_executable(makeart tools/makeart.cpp)
  target_compile_options(makeart PRIVATE -ffp-contract=off -fno-fast-math)
  target_link_libraries(makeart PRIVATE PNG::PNG)
endif()
