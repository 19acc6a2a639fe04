# Run by CPack on the staged tree of the .deb, just before it is packed (never
# by `make install`): what belongs to the Debian package alone. Plain copies:
# file(INSTALL) would put DESTDIR, still set by CPack, in front once more.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(docdir ${root}/${CPACK_GRAVBOX_DOCDIR})
set(overrides ${root}/share/lintian/overrides)
file(MAKE_DIRECTORY ${docdir} ${overrides})
file(CHMOD ${docdir} ${root}/share/lintian ${overrides} PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY_FILE ${CPACK_GRAVBOX_STAGED}/changelog.Debian.gz ${docdir}/changelog.Debian.gz)
file(COPY_FILE ${CPACK_GRAVBOX_PACKAGING}/lintian-overrides ${overrides}/gravbox)
file(CHMOD ${docdir}/changelog.Debian.gz ${overrides}/gravbox PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The strip of CPack keeps the compilers' version strings; Debian's tools drop them.
file(GLOB programs ${root}/${CPACK_GRAVBOX_GAMESDIR}/*)
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_GRAVBOX_OBJCOPY} --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
