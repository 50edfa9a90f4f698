# GoogleTest programs registered with ctest one entry per suite (--gtest_filter=Suite.*) rather
# than one per test: each entry is a process, and most tests take less time than a sanitized
# process takes to start. A failure still names its test in the entry's output, and the suites
# keep the cores busy side by side.
#
# zelvane_suites_gtest(cible PREFIXE prefixe [PROPRIETES propriete valeur ...])
# The suites are listed once the program is built (--gtest_list_tests); ctest reads the list at
# each run, so a suite added to the program needs no new configure.
set(ZELVANE_LISTER_SUITES ${CMAKE_CURRENT_LIST_DIR}/ListerSuites.cmake)

function(zelvane_suites_gtest cible)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIXE" "PROPRIETES")
    set(liste ${CMAKE_CURRENT_BINARY_DIR}/${cible}_suites.txt)
    add_custom_command(TARGET ${cible} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DPROGRAMME=$<TARGET_FILE:${cible}> -DSORTIE=${liste}
                -P ${ZELVANE_LISTER_SUITES}
        BYPRODUCTS ${liste}
        VERBATIM)
    # The properties as ctest's script language writes them, each value quoted whole.
    set(proprietes "")
    list(LENGTH arg_PROPRIETES n)
    if(n GREATER 0)
        math(EXPR dernier "${n} - 1")
        foreach(i RANGE 0 ${dernier} 2)
            math(EXPR j "${i} + 1")
            list(GET arg_PROPRIETES ${i} nom)
            list(GET arg_PROPRIETES ${j} valeur)
            string(APPEND proprietes " ${nom} [==[${valeur}]==]")
        endforeach()
    endif()
    set(inclus ${CMAKE_CURRENT_BINARY_DIR}/${cible}_suites.cmake)
    file(GENERATE OUTPUT ${inclus} CONTENT "if(EXISTS [==[${liste}]==])
    file(STRINGS [==[${liste}]==] suites)
    foreach(suite IN LISTS suites)
        add_test(\"${arg_PREFIXE}\${suite}\" [==[$<TARGET_FILE:${cible}>]==]
                 \"--gtest_filter=\${suite}.*\")
        set_tests_properties(\"${arg_PREFIXE}\${suite}\" PROPERTIES${proprietes})
    endforeach()
else()
    add_test(${cible}_NOT_BUILT ${cible}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${inclus})
endfunction()
