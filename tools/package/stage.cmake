# Run by cpack -G DEB on the installed tree before it becomes the package: adds what only the
# package carries, and makes the tree as Debian's own packaging makes one.
set(root ${CPACK_TEMPORARY_DIRECTORY})
set(dir ${CPACK_TARNWICK_PACKAGE_DIR})
if(NOT EXISTS ${root}/usr/bin/tarnwick)
  message(FATAL_ERROR "no usr/bin/tarnwick in ${root}: the package installs into /usr")
endif()

# The site defaults, a conffile (every value commented out); the copyright and the Debian
# changelog, compressed as Debian wants it (no name or time stamp in the gzip header).
# (file(INSTALL) would put them under $DESTDIR, which CPack sets while it stages.)
file(MAKE_DIRECTORY ${root}/etc/xdg/tarnwick ${root}/usr/share/doc/tarnwick
     ${root}/usr/share/lintian/overrides)
file(COPY_FILE ${dir}/registry.reg ${root}/etc/xdg/tarnwick/registry.reg)
file(COPY_FILE ${dir}/copyright ${root}/usr/share/doc/tarnwick/copyright)
file(COPY_FILE ${dir}/lintian-overrides ${root}/usr/share/lintian/overrides/tarnwick)
execute_process(COMMAND gzip -9n -c ${dir}/changelog
                OUTPUT_FILE ${root}/usr/share/doc/tarnwick/changelog.Debian.gz
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip of the changelog failed: ${failed}")
endif()

# Stripped as dh_strip strips a program: no symbols, no debugging sections, no .comment
# (the compiler's name) or .note.
file(GLOB programs ${root}/usr/bin/*)
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_TARNWICK_STRIP} --remove-section=.comment
                          --remove-section=.note ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()

# Modes as Debian's: programs 0755, every other file 0644, folders 0755, whatever the
# installing user's umask or the install rules made of them (the bundled data is read-only
# in a prefix of the user's; in /usr root owns it).
file(GLOB_RECURSE files LIST_DIRECTORIES true ${root}/*)
foreach(path ${files})
  string(FIND "${path}" "${root}/usr/bin/" in_bin)
  if(IS_DIRECTORY ${path} OR in_bin EQUAL 0)
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                   WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
