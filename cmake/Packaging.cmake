# What a package adds to the install (the manual pages, the AppStream metainfo) and the target
# `deb` that builds the Debian package eprom-burner from a staged install (packaging/build-deb).
include(GNUInstallDirs)

# The date (YYYY-MM-DD) of the newest entry of packaging/changelog: the day of the release.
function(eprom_release_date out)
  set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  file(STRINGS ${changelog} trailer REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT trailer MATCHES ", ([0-9]+) (...) ([0-9]+) ")
    message(FATAL_ERROR "${changelog}: the newest entry has no date")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${CMAKE_MATCH_2}" month)
  math(EXPR month "${month} + 1")
  string(REGEX REPLACE "^([0-9])$" "0\\1" month "${month}")
  string(REGEX REPLACE "^([0-9])$" "0\\1" day "${day}")
  set(${out} "${year}-${month}-${day}" PARENT_SCOPE)
endfunction()

install(FILES ${PROJECT_SOURCE_DIR}/man/burner-sim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TARGET eprom-burner)
  install(FILES ${PROJECT_SOURCE_DIR}/man/eprom-burner.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # AppStream wants the file named after the component id, a reverse domain name. It lists the
  # project's version as the newest release.
  set(EPROM_APPSTREAM_ID org.example.EpromBurner)
  eprom_release_date(EPROM_RELEASE_DATE)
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
    # The package installs what `all` builds, the bash completion written at build time too.
    add_dependencies(deb eprom-burner eprom-burner-cli burner-sim eprom_cli_completion)
  endif()
endif()

# The Windows programs for users who unpack them: a zip of both programs (stripped), the README for
# Windows users and the licence text, both with Windows line ends, built by the target `zip` into
# packages/. The test variants with the Wine bridge stay in the build tree.
if(WIN32 AND TARGET eprom-burner)
  set(EPROM_ZIP_NAME eprom-burner-${PROJECT_VERSION}-windows-x86_64)
  set(EPROM_ZIP_STAGE ${PROJECT_BINARY_DIR}/zip-stage)
  set(_zip_folder ${EPROM_ZIP_STAGE}/${EPROM_ZIP_NAME})
  set(_zip_texts ${PROJECT_BINARY_DIR}/zip-texts)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${_zip_texts}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${_zip_texts}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  add_custom_target(zip
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${EPROM_ZIP_STAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_zip_folder} ${PROJECT_BINARY_DIR}/packages
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:eprom-burner> $<TARGET_FILE:eprom-burner-cli>
      ${_zip_texts}/README.txt ${_zip_texts}/LICENSE.txt ${_zip_folder}
    COMMAND ${CMAKE_STRIP} --strip-all ${_zip_folder}/$<TARGET_FILE_NAME:eprom-burner>
      ${_zip_folder}/$<TARGET_FILE_NAME:eprom-burner-cli>
    COMMAND ${CMAKE_COMMAND} -E chdir ${EPROM_ZIP_STAGE}
      ${CMAKE_COMMAND} -E tar cf ${PROJECT_BINARY_DIR}/packages/${EPROM_ZIP_NAME}.zip --format=zip ${EPROM_ZIP_NAME}
    COMMENT "Building the Windows zip ${EPROM_ZIP_NAME}.zip"
    VERBATIM)
  add_dependencies(zip eprom-burner eprom-burner-cli)
endif()
