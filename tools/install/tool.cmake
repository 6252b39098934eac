# The user's part of an installation (tw_setup: the data directory seeded from the bundle,
# Install recorded), shared by tarnwick-install and the program's first start.
add_library(tw_setup STATIC ${CMAKE_CURRENT_LIST_DIR}/setup.cpp)
target_include_directories(tw_setup PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tw_setup PUBLIC tw_registry tw_base)

# tarnwick-install: records the installed data directory (and the data server) in the
# registry, as the handheld's installer did.
add_executable(tarnwick-install ${CMAKE_CURRENT_LIST_DIR}/install.cpp)
target_link_libraries(tarnwick-install PRIVATE tw_setup)
install(TARGETS tarnwick-install RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
