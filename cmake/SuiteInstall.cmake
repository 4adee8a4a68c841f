# What `cmake --install <build> --prefix <dir>` puts under <dir>: the six
# programs, their manual pages, and under share/<project>/ the data they come
# with: the sample movie data that the installed castlist and castchain read,
# the sample grammars and the demo news desk, which the command feedscan-desk
# serves.
set(suite_share "${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}")

install(TARGETS castlist_installed castchain_installed castdb grammagen feedscan sumpairs
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Without castdb's notes that the lists agree and its name indexes: they name
# the built files, and a copy voids them.
install(DIRECTORY "${CMAKE_BINARY_DIR}/movies/installed-data/"
        DESTINATION "${suite_share}/moviedata" PATTERN ".lists-agree" EXCLUDE
        PATTERN ".name-index" EXCLUDE)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/grammar/samples/"
        DESTINATION "${suite_share}/grammars" FILES_MATCHING PATTERN "*.grammar")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/news/desk/" DESTINATION "${suite_share}/newsdesk")

# feedscan-desk runs the project's desk server, kept under libexec/<project>/,
# on the installed demo desk; it finds both from its own folder.
set(desk_server_folder "${CMAKE_INSTALL_LIBEXECDIR}/${PROJECT_NAME}")
file(RELATIVE_PATH desk_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${suite_share}/newsdesk")
file(RELATIVE_PATH desk_server_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${desk_server_folder}/newsdesk")
set(SUITE_DESK_PLACEHOLDER "@NEWS_SERVER@")
configure_file("${CMAKE_SOURCE_DIR}/scripts/feedscan-desk.in"
               "${CMAKE_BINARY_DIR}/scripts/feedscan-desk" @ONLY)
install(PROGRAMS "${CMAKE_BINARY_DIR}/scripts/feedscan-desk" DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(PROGRAMS "${CMAKE_SOURCE_DIR}/scripts/newsdesk" DESTINATION "${desk_server_folder}")

# The pages are written by hand; the build fills in the suite's version and the
# rest of their settings, and install fills in the data folders of the prefix it
# installs to (`cmake --install <build> --prefix <dir>` chooses it only then).
# Each page is written straight into place, so that installs to two prefixes at
# once never share a file.
foreach(folder DATADIR MANDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${folder}}")
    set(installed_${folder} "${CMAKE_INSTALL_${folder}}")
  else()
    set(installed_${folder} "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_${folder}}")
  endif()
endforeach()
set(SUITE_SHARE "@SUITE_SHARE@")
set(SUITE_MOVIE_DATA "@SUITE_MOVIE_DATA@")
set(suite_manual_pages castlist castchain castdb grammagen feedscan sumpairs)
foreach(page ${suite_manual_pages})
  configure_file("${CMAKE_SOURCE_DIR}/man/${page}.1.in" "${CMAKE_BINARY_DIR}/man/${page}.1.in"
                 @ONLY)
endforeach()
install(CODE "
  set(SUITE_SHARE \"${installed_DATADIR}/${PROJECT_NAME}\")
  set(SUITE_MOVIE_DATA \"\${SUITE_SHARE}/moviedata\")
  foreach(page ${suite_manual_pages})
    set(installed \"\$ENV{DESTDIR}${installed_MANDIR}/man1/\${page}.1\")
    message(STATUS \"Installing: \${installed}\")
    configure_file(\"${CMAKE_BINARY_DIR}/man/\${page}.1.in\" \"\${installed}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${installed}\")
  endforeach()
")
