# Installing and packaging: the three programs, stripped, the manual pages and
# the documents in the standard places; `cpack -G DEB` makes a Debian package.
include(GNUInstallDirs)

# Plain `cmake --install` strips too: the programs carry no debugging data.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS dornavik dornavik-merge dornavik-shelf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The pages carry the project's version, filled in here.
foreach(page dornavik.1 dornavik-merge.1 dornavik-shelf.1)
  configure_file(man/${page} man/${page} @ONLY)
endforeach()
# Manual pages and the changelog go out compressed, as Debian wants them; -n
# keeps the name and time out, so the same sources give the same package.
set(DORNAVIK_GZIPPED)
foreach(doc ${CMAKE_BINARY_DIR}/man/dornavik.1 ${CMAKE_BINARY_DIR}/man/dornavik-merge.1
        ${CMAKE_BINARY_DIR}/man/dornavik-shelf.1 ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
  get_filename_component(base ${doc} NAME)
  set(gz ${CMAKE_BINARY_DIR}/gz/${base}.gz)
  add_custom_command(OUTPUT ${gz}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
                     COMMAND gzip -9n -c ${doc} > ${gz}
                     DEPENDS ${doc} VERBATIM)
  list(APPEND DORNAVIK_GZIPPED ${gz})
endforeach()
add_custom_target(gzipped ALL DEPENDS ${DORNAVIK_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/gz/dornavik.1.gz ${CMAKE_BINARY_DIR}/gz/dornavik-merge.1.gz
              ${CMAKE_BINARY_DIR}/gz/dornavik-shelf.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/database-format.md docs/config-format.md docs/scanning.md
              docs/shelf-format.md docs/shelf-queries.md
              cmake/debian/copyright ${CMAKE_BINARY_DIR}/gz/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME dornavik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue a collection of floppy disks")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "dornavik records the label, space, directories, files and .ARC members of\n"
    "floppy disks (real drives, disk images or folders) in one database, with\n"
    "comments, categories, listings and reports; dornavik-merge merges two\n"
    "databases; dornavik-shelf keeps a whole collection in one searchable\n"
    "SQLite shelf with checksums, duplicates and CSV/JSON export.\n"
    "A re-creation of a 1986 MS-DOS program for 80x25 terminals.")
set(CPACK_PACKAGE_CONTACT "dornavik developers <dornavik@example.org>")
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
           COMMAND sh -c "out=$(groff -man -Tutf8 -ww -z \"$0\" \"$1\" \"$2\" 2>&1); [ -z \"$out\" ] || { echo \"$out\"; exit 1; }"
                   ${CMAKE_BINARY_DIR}/man/dornavik.1 ${CMAKE_BINARY_DIR}/man/dornavik-merge.1
                   ${CMAKE_BINARY_DIR}/man/dornavik-shelf.1)
  # What the README promises the page tells: the editor's keys, the listings'
  # targets, the changer and the printer.
  add_test(NAME manpage-topics
           COMMAND sh -c "for t in 'THE COMMENT EDITOR' LISTINGS F1 F10 INSERT DEL Ctrl+Left Alt+ 'disk changer' PRN: TAVOPRN FIFO; do grep -qF \"$t\" \"$0\" || { echo \"missing: $t\"; exit 1; }; done"
                   ${CMAKE_SOURCE_DIR}/man/dornavik.1)
endif()
