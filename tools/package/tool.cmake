# The Debian package and what every install carries for it.
#
# Manual pages of the three programs: installed by every install (man finds them beside a
# prefix's bin folder), written from their templates with the version and compressed as
# Debian ships them.
set(tw_man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
set(tw_man_pages)
foreach(program tarnwick tarnwick-install tarnwick-ctl)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/man/${program}.1.in ${tw_man_dir}/${program}.1 @ONLY)
  add_custom_command(OUTPUT ${tw_man_dir}/${program}.1.gz
                     COMMAND gzip -9nkf ${program}.1
                     WORKING_DIRECTORY ${tw_man_dir}
                     DEPENDS ${tw_man_dir}/${program}.1
                     COMMENT "Compressing the manual page of ${program}")
  list(APPEND tw_man_pages ${tw_man_dir}/${program}.1.gz)
endforeach()
add_custom_target(tarnwick-man-pages ALL DEPENDS ${tw_man_pages})
install(FILES ${tw_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB, in a build configured with -DCMAKE_BUILD_TYPE=Release
# -DCMAKE_INSTALL_PREFIX=/usr, makes tarnwick_<version>-<revision>_<arch>.deb from the same
# install rules; stage.cmake then adds what only the package carries (the site defaults as a
# conffile, copyright, changelog, lintian's overrides) and strips and sets modes as Debian
# does.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${TW_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_VENDOR Vellmore)
set(CPACK_PACKAGE_CONTACT "Tarnwick developers <tarnwick@tarnwick.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tarnwick.example)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion to the 2003-04 hockey season")
# The synopsis is the summary above; this is the extended description (lines of at most 80).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarnwick shows the standings by division, the games of one day, one team's
schedule and roster and the whole 2003-04 season, every game time in the time
zone you choose. It was written for a stylus handheld and shows the handheld's
screen in a desktop window. Standings and rosters are refreshed over HTTP from
a data server, which an administrator can set for every user of the machine in
/etc/xdg/tarnwick/registry.reg.")

# Depends: what dpkg-shlibdeps finds the programs linked against, and by hand the libraries
# the program loads with dlopen (which dpkg-shlibdeps cannot see) and the font its screens
# are measured with. Whoever adds a dlopen names its package here, with the soname it loads.
set(TW_DLOPEN_PACKAGES
    "libcurl4 (>= 7.66.0)"  # libcurl.so.4: File > Download (curl_multi_poll came in 7.66)
    "zlib1g"                # libz.so.1: a download's gzip or deflate body
    "libsdl2-image-2.0-0"   # libSDL2_image-2.0.so.0: screenshots, the desktop icon
    "libfontconfig1"        # libfontconfig.so.1: finding a font without a kept answer
)
# Recommends: the screen reader's side, loaded only once the accessibility bus says an
# assistive technology runs. Tarnwick works without them (nothing is read out), and a
# machine with a screen reader has them already (Orca and the AT-SPI stack need them); apt
# installs recommended packages unless told not to.
set(TW_DLOPEN_RECOMMENDED_PACKAGES
    "libdbus-1-3"           # libdbus-1.so.3: asking the bus whether a screen reader runs
    "libglib2.0-0"          # libglib-2.0.so.0, libgobject-2.0.so.0: ATK's object system
    "libatk1.0-0"           # libatk-1.0.so.0: the accessible objects
    "libatk-bridge2.0-0"    # libatk-bridge-2.0.so.0: at-spi2-atk's bridge to the bus
)
set(TW_FONT_PACKAGES
    # The program's texts are laid out for Liberation Sans's widths (Tahoma's); with only
    # DejaVu Sans the "Standings" tab caption is cut.
    "fonts-liberation2")
list(JOIN TW_DLOPEN_PACKAGES ", " tw_dlopen_depends)
list(JOIN TW_FONT_PACKAGES ", " tw_font_depends)
list(JOIN TW_DLOPEN_RECOMMENDED_PACKAGES ", " tw_dlopen_recommends)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${tw_dlopen_depends}, ${tw_font_depends}")
# xdg-utils: Help > Tarnwick opens the help with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${tw_dlopen_recommends}, xdg-utils")

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/control/conffiles "/etc/xdg/tarnwick/registry.reg\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/control/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/stage.cmake)
# What stage.cmake needs (CPack hands its script only the CPACK_ variables).
set(CPACK_TARNWICK_PACKAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_TARNWICK_STRIP ${CMAKE_STRIP})
include(CPack)
