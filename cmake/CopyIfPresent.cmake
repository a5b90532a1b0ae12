# cmake -DFROM=dir -DTO=dir -DFILES=a,b -P CopyIfPresent.cmake
# Copies each of FILES (comma-separated) that exists in FROM to TO when it differs; missing
# files are skipped.
string(REPLACE "," ";" names "${FILES}")
foreach(name ${names})
    if(EXISTS "${FROM}/${name}")
        file(MAKE_DIRECTORY "${TO}")
        execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different
            "${FROM}/${name}" "${TO}/${name}")
    endif()
endforeach()
