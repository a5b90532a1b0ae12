# sorvex_add_test(NAME SOURCES files... LIBS targets... [GUI] [LOCKS names...] [TIMEOUT s])
#
# A Qt Test executable registered with CTest. Every test process runs through
# tests/isolated.sh, which gives it a fresh HOME and XDG folders, so settings files and
# the Documents folder never leak between tests or into the real user folders; shortly before
# the test's time limit it writes the stacks of a test still running to the output.
# GUI tests run on the xcb platform (under Xvfb); the others on the offscreen platform.
# LOCKS names CTest resource locks, e.g. "port-31110" for a test that binds that port.
# The label is the folder of the test under tests/ (toolkit, face, core, ...).
function(sorvex_add_test name)
    cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LOCKS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
    target_compile_definitions(${name} PRIVATE
        SORVEX_FIXTURES_DIR="${SORVEX_FIXTURES_DIR}"
        SORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        SORVEX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    if(T_GUI)
        set(platform xcb)
        set(gui 1)
    else()
        set(platform offscreen)
        set(gui 0)
    endif()
    add_test(NAME ${name}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/isolated.sh ${gui} $<TARGET_FILE:${name}>)
    file(RELATIVE_PATH area ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    if(SORVEX_SANITIZE)
        # Sanitized programs run some times slower.
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${area}"
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=${platform};SORVEX_TEST_TIMEOUT=${T_TIMEOUT}")
    if(T_LOCKS)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
    endif()
endfunction()
