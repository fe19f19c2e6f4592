# SPDX-License-Identifier: GPL-3.0-or-later
# Manual pages and shell completions, made at build time from the programs
# themselves, so that no page can drift from the options a parser knows.
# They land under share/ of the build tree, the shape of an installed tree.

find_program(TESSEL_HELP2MAN help2man)

# A section-1 page for a program whose --help and --version follow the GNU
# conventions, written by help2man from what they print.
function(tessel_add_manual target description)
    if(NOT TESSEL_HELP2MAN)
        message(WARNING "help2man not found: no manual page for ${target}")
        return()
    endif()
    set(page ${CMAKE_BINARY_DIR}/share/man/man1/${target}.1)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANGUAGE=en QT_QPA_PLATFORM=offscreen
            ${TESSEL_HELP2MAN} --no-info --section=1 --name=${description} --output=${page} $<TARGET_FILE:${target}>
        DEPENDS ${target}
        COMMENT "Writing the manual page of ${target}"
        VERBATIM)
    add_custom_target(${target}_manual ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
