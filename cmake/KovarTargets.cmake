# Helpers shared by every target of the tree.

# Our own code builds without a single warning.
function(kovar_strict_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# The stricter rules the tree moves to: no implicit conversion between text and bytes, and
# shadowed names and half-overridden virtuals are errors.
set(KOVAR_STRICT_CAST_DEFINITIONS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)
set(KOVAR_STRICT_CLASS_WARNINGS -Wshadow -Wsuggest-override -Woverloaded-virtual
    -Wnon-virtual-dtor)

# The stricter rules for the listed sources.
function(kovar_strict_casts)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_DEFINITIONS
        ${KOVAR_STRICT_CAST_DEFINITIONS})
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${KOVAR_STRICT_CLASS_WARNINGS})
endfunction()

# The stricter rules for a whole target.
function(kovar_stricter_rules target)
    target_compile_definitions(${target} PRIVATE ${KOVAR_STRICT_CAST_DEFINITIONS})
    target_compile_options(${target} PRIVATE ${KOVAR_STRICT_CLASS_WARNINGS})
endfunction()

# kovar_library(name SOURCES ... LIBS ...)
# A static library of libs/; its headers are included as <name/header.h>.
function(kovar_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/libs)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    kovar_strict_warnings(${name})
endfunction()

# kovar_test(name SOURCES ... LIBS ... LABELS ... [TIMEOUT s])
# One Qt Test executable registered with CTest. Every test runs with the fake
# clock backend, the offscreen platform and an all-users profile folder of its own.
function(kovar_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    kovar_strict_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(profile ${CMAKE_CURRENT_BINARY_DIR}/profile-${name})
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABELS}"
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTKIT_SYSTEM_CLOCK=fake;ALLUSERSPROFILE=${profile};KOVAR_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
