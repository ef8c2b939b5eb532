# Installing and packaging: the two programs, stripped, the manual pages and
# the documents in the standard places; `cpack -G DEB` makes a Debian package.
include(GNUInstallDirs)

# Plain `cmake --install` strips too: the programs carry no debugging data.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS dornavik dornavik-merge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The pages carry the project's version, filled in here.
foreach(page dornavik.1 dornavik-merge.1)
  configure_file(man/${page} man/${page} @ONLY)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/man/dornavik.1 ${CMAKE_BINARY_DIR}/man/dornavik-merge.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/database-format.md docs/config-format.md docs/scanning.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME dornavik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue a collection of floppy disks")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "dornavik records the label, space, directories, files and .ARC members of\n"
    "floppy disks (real drives, disk images or folders) in one database, with\n"
    "comments, categories, listings and reports; dornavik-merge merges two\n"
    "databases. A re-creation of a 1986 MS-DOS program for 80x25 terminals.")
set(CPACK_PACKAGE_CONTACT "dornavik developers <dornavik@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

if(DORNAVIK_TESTS)
  add_test(NAME package
           COMMAND sh ${CMAKE_SOURCE_DIR}/tools/packagetest ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(package PROPERTIES TIMEOUT 300)
endif()
if(DORNAVIK_TESTS)
  # The manual pages format without a warning.
  add_test(NAME manpages
           COMMAND sh -c "out=$(groff -man -Tutf8 -ww -z \"$0\" \"$1\" 2>&1); [ -z \"$out\" ] || { echo \"$out\"; exit 1; }"
                   ${CMAKE_BINARY_DIR}/man/dornavik.1 ${CMAKE_BINARY_DIR}/man/dornavik-merge.1)
endif()
