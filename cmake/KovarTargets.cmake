# Helpers shared by every target of the tree.

# Our own code builds without a single warning, and under stricter rules than the
# compiler's: no implicit conversion between text and bytes, shadowed names and
# half-overridden virtuals. The warnings are errors only with KOVAR_WERROR, in the build
# that CI and the developers run: another compiler or optimisation level finds warnings of
# its own, and a user's build must not stop on them.
function(kovar_strict_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
        -Wshadow -Wsuggest-override -Woverloaded-virtual -Wnon-virtual-dtor)
    if(KOVAR_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
        QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER
        QT_NO_SIGNALS_SLOTS_KEYWORDS)
endfunction()

# Gives the library an include root of its folder alone, so that a target sees the headers
# of the libraries it links and no others: the root holds one link, named after the folder,
# to the folder.
function(kovar_library_include_root name)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${name} PUBLIC ${root})
endfunction()

# kovar_library(name SOURCES ... [PUBLIC ...] [PRIVATE ...])
# A static library of libs/; its headers are included as <folder/header.h>. PUBLIC are the
# libraries its own headers include, PRIVATE those only its sources include.
function(kovar_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    kovar_library_include_root(${name})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    kovar_strict_warnings(${name})
endfunction()

# kovar_test(name SOURCES ... LIBS ... LABELS ... [TIMEOUT s])
# One Qt Test executable registered with CTest. Every test runs with the fake
# clock backend, the offscreen platform and an all-users profile folder of its own.
# The time-out only stops a test that hangs: on a busy machine (twice as many test jobs
# as cores, builds beside them) the page tests take up to seven times their usual minute.
function(kovar_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    kovar_strict_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 900)
    endif()
    set(profile ${CMAKE_CURRENT_BINARY_DIR}/profile-${name})
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABELS}"
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTKIT_SYSTEM_CLOCK=fake;ALLUSERSPROFILE=${profile};KOVAR_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# kovar_test_without_ipv6(name [FUNCTIONS ...])
# The test made by kovar_test once more, as "<name>_noipv6", on a computer whose kernel has
# no IPv6: a shim preloaded into the test and every program it starts refuses IPv6 sockets.
# FUNCTIONS, when given, are the test functions that run so.
function(kovar_test_without_ipv6 name)
    cmake_parse_arguments(ARG "" "" "FUNCTIONS" ${ARGN})
    add_test(NAME ${name}_noipv6 COMMAND ${name} ${ARG_FUNCTIONS})
    add_dependencies(${name} noipv6shim)
    get_test_property(${name} LABELS labels)
    get_test_property(${name} TIMEOUT timeout)
    set(profile ${CMAKE_CURRENT_BINARY_DIR}/profile-${name}_noipv6)
    # The sanitizers' runtime would refuse to come after the shim.
    set_tests_properties(${name}_noipv6 PROPERTIES
        LABELS "${labels}"
        TIMEOUT ${timeout}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTKIT_SYSTEM_CLOCK=fake;ALLUSERSPROFILE=${profile};KOVAR_BINARY_DIR=${PROJECT_BINARY_DIR};LD_PRELOAD=$<TARGET_FILE:noipv6shim>;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0")
endfunction()
