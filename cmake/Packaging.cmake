# What a package adds to the install (the manual pages, the AppStream metainfo) and the target
# `deb` that builds the Debian package eprom-burner from a staged install (packaging/build-deb).
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/man/burner-sim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TARGET eprom-burner)
  install(FILES ${PROJECT_SOURCE_DIR}/man/eprom-burner.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # AppStream wants its file named after the component id, a reverse domain name.
  set(EPROM_APPSTREAM_ID org.example.EpromBurner)
  configure_file(${PROJECT_SOURCE_DIR}/data/eprom-burner.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/data/${EPROM_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/data/${EPROM_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_custom_target(deb
      COMMAND ${PROJECT_SOURCE_DIR}/packaging/build-deb ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
        ${PROJECT_BINARY_DIR}/packages
      COMMENT "Building the Debian package eprom-burner"
      USES_TERMINAL VERBATIM)
    add_dependencies(deb eprom-burner eprom-burner-cli burner-sim)
  endif()
endif()
