# Writes the names of a GoogleTest program's suites, one a line, to SORTIE: what
# SuitesGoogleTest.cmake registers. Usage: cmake -DPROGRAMME=... -DSORTIE=... -P ListerSuites.cmake
execute_process(COMMAND ${PROGRAMME} --gtest_list_tests
                OUTPUT_VARIABLE liste ERROR_VARIABLE erreurs RESULT_VARIABLE code
                TIMEOUT 60)
if(NOT code EQUAL 0)
    file(REMOVE ${SORTIE})
    message(FATAL_ERROR "${PROGRAMME} --gtest_list_tests ended with ${code}:\n${erreurs}")
endif()
# A suite's line is its name and a dot, at the start (its tests follow, indented); a typed or
# parameterised suite's line also names its parameter after a #.
string(REGEX MATCHALL "(^|\n)[^ \n#][^ \n]*\\." lignes "${liste}")
set(suites "")
foreach(ligne IN LISTS lignes)
    string(STRIP "${ligne}" ligne)
    string(REGEX REPLACE "\\.$" "" suite "${ligne}")
    string(APPEND suites "${suite}\n")
endforeach()
file(WRITE ${SORTIE} "${suites}")
