# What `cmake --install <build> --prefix <dir>` puts under <dir>: the six
# programs, their manual pages, and under share/<project>/ the data they come
# with: the sample movie data that the installed castlist and castchain read,
# the sample grammars and the demo news desk.
set(suite_share "${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}")

install(TARGETS castlist_installed castchain_installed castdb grammagen feedscan sumpairs
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Without castdb's notes that the lists agree: they name the built files, and a
# copy voids them.
install(DIRECTORY "${CMAKE_BINARY_DIR}/movies/installed-data/"
        DESTINATION "${suite_share}/moviedata" PATTERN ".lists-agree" EXCLUDE)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/grammar/samples/"
        DESTINATION "${suite_share}/grammars" FILES_MATCHING PATTERN "*.grammar")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/news/desk/" DESTINATION "${suite_share}/newsdesk")

# The pages are written by hand; the build fills in the suite's version and the
# installed folders.
set(SUITE_SHARE "${CMAKE_INSTALL_FULL_DATADIR}/${PROJECT_NAME}")
set(SUITE_MOVIE_DATA "${SUITE_SHARE}/moviedata")
set(SUITE_DESK_PLACEHOLDER "@NEWS_SERVER@")
set(suite_manual_pages castlist castchain castdb grammagen feedscan sumpairs)
foreach(page ${suite_manual_pages})
  configure_file("${CMAKE_SOURCE_DIR}/man/${page}.1.in" "${CMAKE_BINARY_DIR}/man/${page}.1" @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/man/${page}.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
