# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack in the staged tree before it packs: Debian ships manual pages
# compressed (gzip -9n, so the package is the same byte for byte each build).
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[1-9]")
foreach(page ${pages})
    execute_process(COMMAND gzip -9 -n -f "${page}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot compress ${page}")
    endif()
endforeach()
