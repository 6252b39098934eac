# The desktop's view of Tarnwick: the launcher (desktop entry), the icon in the hicolor
# theme at every usual size, drawn at build time from the program's own icon picture, and
# the AppStream metadata.
set(TW_APP_ID com.vellmore.tarnwick)
set(TARNWICK_SCREENSHOT_URL "https://tarnwick.example/screenshots" CACHE STRING
    "Where the published screenshots of docs/ are, for the AppStream metadata")
file(STRINGS ${PROJECT_SOURCE_DIR}/res/version.h tw_version_line REGEX "define TARNWICK_VERSION")
# A new version there configures again, so the metadata never keeps the old one.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/res/version.h)
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" TW_VERSION "${tw_version_line}")

add_executable(tarnwick-icons ${CMAKE_CURRENT_LIST_DIR}/render_icons.cpp)
target_link_libraries(tarnwick-icons PRIVATE tw_program PkgConfig::SDL2_IMAGE)

set(tw_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(tw_icon_sizes 16 24 32 48 64 128 256)
set(tw_icons)
foreach(size ${tw_icon_sizes})
  list(APPEND tw_icons ${tw_icon_dir}/hicolor/${size}x${size}/apps/${TW_APP_ID}.png)
endforeach()
# In a sanitizer build the drawing libraries' caches live until exit, as in the tests.
add_custom_command(OUTPUT ${tw_icons}
                   COMMAND ${CMAKE_COMMAND} -E env
                           LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
                           $<TARGET_FILE:tarnwick-icons> ${tw_icon_dir} ${TW_APP_ID} ${tw_icon_sizes}
                   DEPENDS tarnwick-icons
                   COMMENT "Drawing the program's icon for the desktop")
add_custom_target(tarnwick-desktop-icons ALL DEPENDS ${tw_icons})
install(DIRECTORY ${tw_icon_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(TW_SCREENSHOT_URL ${TARNWICK_SCREENSHOT_URL})
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarnwick.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${TW_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TW_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The launcher starts the installed program by its full path (the desktop's PATH need not
# hold the prefix), so it is written when the prefix is known: at install time.
install(CODE "set(TW_APP_ID ${TW_APP_ID})
  set(TW_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(TW_DATADIR ${CMAKE_INSTALL_DATADIR})
  set(TW_ENTRY_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/tarnwick.desktop.in)
  include(${CMAKE_CURRENT_LIST_DIR}/install_entry.cmake)")
