# Run by CPack on its staging folder, before it packs: strips the programs as
# dh_strip does, every symbol and the .comment and .note sections, which only
# say which compiler built them.
foreach(program IN LISTS CPACK_TOLVARA_PROGRAMS)
    set(path ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${program})
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "no ${program} in the package's staging folder ${CPACK_TEMPORARY_DIRECTORY}")
    endif()
    execute_process(COMMAND ${CPACK_TOLVARA_STRIP} --remove-section=.comment
        --remove-section=.note ${path} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot strip ${path}")
    endif()
endforeach()
