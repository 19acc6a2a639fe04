# Installing gravbox: `cmake --install`, `make install PREFIX=...` and the .deb
# that `make package` builds with CPack all come from these rules.
include(GNUInstallDirs)

# Debian puts games in /usr/games, not /usr/bin; a prefix in a home directory
# may rather want bin, which is on the user's PATH.
set(GRAVBOX_INSTALL_GAMESDIR "games" CACHE STRING "Where the two commands go, relative to the prefix")
set(GRAVBOX_MAINTAINER "gravbox maintainers <maintainers@users.noreply.c-seed-4f06b701.example>"
    CACHE STRING "The Maintainer of the .deb")
# The project has no public address yet; the reserved example domain says so
# instead of borrowing someone else's. Both feed the AppStream metadata.
set(GRAVBOX_HOMEPAGE "https://gravbox.example" CACHE STRING "The project's web address")
set(GRAVBOX_APPSTREAM_ID "example.gravbox.gravbox" CACHE STRING "The AppStream component id")
set(GRAVBOX_DEB_RELEASE "1" CACHE STRING "The Debian revision of the .deb")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(GRAVBOX_PACKAGING ${CMAKE_CURRENT_LIST_DIR})
set(GRAVBOX_STAGED ${CMAKE_BINARY_DIR}/packaging)
set(GRAVBOX_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/gravbox)

# Bind now, beside the RELRO the linker gives anyway: the loader's tables are
# read-only once the program has started. Linking only; the code is unchanged.
foreach(program gravbox gravbox-replay)
  if(TARGET ${program})
    target_link_options(${program} PRIVATE -Wl,-z,relro -Wl,-z,now)
    install(TARGETS ${program} RUNTIME DESTINATION ${GRAVBOX_INSTALL_GAMESDIR})
  endif()
endforeach()

# Man pages are installed compressed, as man reads them and Debian wants them.
# gzip -n keeps the name and time out, so the same page gives the same bytes.
set(GRAVBOX_MAN_PAGES gravbox.6)
if(TARGET gravbox-replay)
  list(APPEND GRAVBOX_MAN_PAGES gravbox-replay.6)
endif()
set(GRAVBOX_COMPRESSED)
foreach(page ${GRAVBOX_MAN_PAGES})
  add_custom_command(OUTPUT ${GRAVBOX_STAGED}/${page}.gz
    COMMAND gzip -9 -n -c ${GRAVBOX_PACKAGING}/${page} > ${GRAVBOX_STAGED}/${page}.gz
    DEPENDS ${GRAVBOX_PACKAGING}/${page} VERBATIM)
  list(APPEND GRAVBOX_COMPRESSED ${GRAVBOX_STAGED}/${page}.gz)
  install(FILES ${GRAVBOX_STAGED}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()

configure_file(${GRAVBOX_PACKAGING}/changelog.in ${GRAVBOX_STAGED}/changelog @ONLY)
add_custom_command(OUTPUT ${GRAVBOX_STAGED}/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${GRAVBOX_STAGED}/changelog > ${GRAVBOX_STAGED}/changelog.Debian.gz
  DEPENDS ${GRAVBOX_STAGED}/changelog VERBATIM)
list(APPEND GRAVBOX_COMPRESSED ${GRAVBOX_STAGED}/changelog.Debian.gz)
add_custom_target(gravbox_packaging_files ALL DEPENDS ${GRAVBOX_COMPRESSED})

# A build without libpng and giflib has no gravbox-replay to provide.
set(GRAVBOX_REPLAY_BINARY "")
if(TARGET gravbox-replay)
  set(GRAVBOX_REPLAY_BINARY "\n    <binary>gravbox-replay</binary>")
endif()
# msgfmt finds the metadata's translation rules by the file's name, so the
# configured template keeps the final name in a folder of its own.
set(GRAVBOX_METAINFO ${GRAVBOX_APPSTREAM_ID}.metainfo.xml)
configure_file(${GRAVBOX_PACKAGING}/gravbox.metainfo.xml.in ${GRAVBOX_STAGED}/template/${GRAVBOX_METAINFO} @ONLY)

# The desktop entry and the AppStream metadata carry the translations of po/,
# merged into them as Debian's tools do; without msgfmt, in English alone.
set(GRAVBOX_PO ${PROJECT_SOURCE_DIR}/po)
file(STRINGS ${GRAVBOX_PO}/LINGUAS GRAVBOX_LINGUAS REGEX "^[A-Za-z_@]+$")  # its languages, not its comments
list(TRANSFORM GRAVBOX_LINGUAS PREPEND ${GRAVBOX_PO}/ OUTPUT_VARIABLE GRAVBOX_PO_FILES)
list(TRANSFORM GRAVBOX_PO_FILES APPEND .po)
find_program(GRAVBOX_MSGFMT msgfmt ${gravbox_optional})
if(GRAVBOX_MSGFMT)
  add_custom_command(OUTPUT ${GRAVBOX_STAGED}/gravbox.desktop
    COMMAND ${GRAVBOX_MSGFMT} --desktop --template=${GRAVBOX_PACKAGING}/gravbox.desktop.in -d ${GRAVBOX_PO}
            -o ${GRAVBOX_STAGED}/gravbox.desktop
    DEPENDS ${GRAVBOX_PACKAGING}/gravbox.desktop.in ${GRAVBOX_PO}/LINGUAS ${GRAVBOX_PO_FILES} VERBATIM)
  add_custom_command(OUTPUT ${GRAVBOX_STAGED}/${GRAVBOX_METAINFO}
    COMMAND ${GRAVBOX_MSGFMT} --xml --template=${GRAVBOX_STAGED}/template/${GRAVBOX_METAINFO} -d ${GRAVBOX_PO}
            -o ${GRAVBOX_STAGED}/${GRAVBOX_METAINFO}
    DEPENDS ${GRAVBOX_STAGED}/template/${GRAVBOX_METAINFO} ${GRAVBOX_PO}/LINGUAS ${GRAVBOX_PO_FILES} VERBATIM)
else()
  message(STATUS "gravbox: the desktop entry and AppStream metadata in English only (msgfmt, from gettext, merges po/)")
  configure_file(${GRAVBOX_PACKAGING}/gravbox.desktop.in ${GRAVBOX_STAGED}/gravbox.desktop COPYONLY)
  configure_file(${GRAVBOX_STAGED}/template/${GRAVBOX_METAINFO} ${GRAVBOX_STAGED}/${GRAVBOX_METAINFO} COPYONLY)
endif()
add_custom_target(gravbox_translated_files ALL DEPENDS ${GRAVBOX_STAGED}/gravbox.desktop ${GRAVBOX_STAGED}/${GRAVBOX_METAINFO})
install(FILES ${GRAVBOX_STAGED}/gravbox.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${GRAVBOX_STAGED}/${GRAVBOX_METAINFO} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size 16 32 48 64 128 256 512)
  install(FILES ${GRAVBOX_PACKAGING}/icons/${size}x${size}/gravbox.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${GRAVBOX_PACKAGING}/copyright DESTINATION ${GRAVBOX_DOCDIR})
# The Debian changelog, the lintian overrides and the last of the strip:
# for the package only, on its staged tree (CPACK_* reach that script).
set(CPACK_GRAVBOX_STAGED ${GRAVBOX_STAGED})
set(CPACK_GRAVBOX_PACKAGING ${GRAVBOX_PACKAGING})
set(CPACK_GRAVBOX_DOCDIR ${GRAVBOX_DOCDIR})
set(CPACK_GRAVBOX_GAMESDIR ${GRAVBOX_INSTALL_GAMESDIR})
set(CPACK_GRAVBOX_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${GRAVBOX_PACKAGING}/deb-extras.cmake)

# The .deb: `make package`, or `cpack -G DEB` in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gravbox)
set(CPACK_PACKAGE_VENDOR "gravbox maintainers")
set(CPACK_PACKAGE_CONTACT "${GRAVBOX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive two-dimensional gravity sandbox")
set(CPACK_PACKAGE_DESCRIPTION
"Fifteen point bodies pull one another inside a framed square world: one heavy
central mass and fourteen light bodies that orbit it, get captured when they
come too close, and come back in from outside the world. Beside the world
stand a grid of heading gauges, one dial per body, and a column of picture
buttons that show the state of the switches.

The sandbox runs full screen in 640 x 480 with 16 colours and is driven by
nine lower-case keys: gauges, trails, body colours, friction, erase,
scatter, orbits, halt and exit.

gravbox-replay runs the same simulation without a window, with a fixed
start time and scripted keys, and prints the bodies or writes the screen as
a PNG picture or the run as an animated GIF.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY gravbox)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${GRAVBOX_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GRAVBOX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
