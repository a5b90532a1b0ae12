# cmake -DREADME=README.md -DGRAPH=library-graph.txt -P CheckLibraryGraph.cmake
#
# Compares the library graph of the README with the graph of the build (one line per library:
# its name and the names it links, written by tests/linkage) and fails with every difference.
# In the README a graph line is four spaces and a library name, then the names it links, up to
# an optional note in parentheses; lines indented further continue the line above.
cmake_minimum_required(VERSION 3.16)

# Characters that would split or join CMake list items are no part of a name.
file(READ "${README}" text)
string(REGEX REPLACE "[][;\\]" " " text "${text}")
string(REPLACE "\n" ";" readme_lines "${text}")
file(STRINGS "${GRAPH}" graph_lines)

set(listed "")
set(name "")
foreach(line IN LISTS readme_lines)
    if(line MATCHES "^    (sorvex_[a-z0-9_]+)(.*)$")
        set(name ${CMAKE_MATCH_1})
        set(rest "${CMAKE_MATCH_2}")
        list(APPEND listed ${name})
        set(readme_${name} "")
    elseif(name AND line MATCHES "^     +(.*)$")
        set(rest "${CMAKE_MATCH_1}")
    else()
        set(name "")
        continue()
    endif()
    string(REGEX REPLACE "\\(.*" "" rest "${rest}")
    string(REPLACE "," " " rest "${rest}")
    separate_arguments(words UNIX_COMMAND "${rest}")
    list(APPEND readme_${name} ${words})
    list(SORT readme_${name})
endforeach()

set(errors "")
foreach(line IN LISTS graph_lines)
    separate_arguments(words UNIX_COMMAND "${line}")
    list(POP_FRONT words name)
    list(SORT words)
    list(JOIN words " " built)
    if(NOT name IN_LIST listed)
        string(APPEND errors "\n  ${name} is not in the README (it links: ${built})")
        continue()
    endif()
    list(REMOVE_ITEM listed ${name})
    list(JOIN readme_${name} " " said)
    if(NOT said STREQUAL built)
        string(APPEND errors "\n  ${name} links: ${built}\n  the README says: ${said}")
    endif()
endforeach()
foreach(name IN LISTS listed)
    string(APPEND errors "\n  the README lists ${name}, which is no library of the build")
endforeach()

if(errors)
    message(FATAL_ERROR "The library graph of ${README} differs from the build:${errors}")
endif()
message(STATUS "The library graph of the README matches the build")
