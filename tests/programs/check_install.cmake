# Installs the build into a fresh prefix and checks that the seven programs,
# and nothing else, land in PREFIX/bin.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected bin/linkgroups bin/pairwise bin/qtlmodel bin/qtlperm bin/qtlpermall bin/qtlprob bin/segregation)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}; expected: ${expected}")
endif()
file(REMOVE_RECURSE ${PREFIX})
