# Skins with and without a language table for the language tests, packed by 7-Zip at
# build time (as the toolkit's test archive is) into real archive files beside
# windows_tests.exe, where the tests open them by path.
set(_language_fixture_dir ${CMAKE_SOURCE_DIR}/tests/fixtures/ui/language)
set(_language_archive_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/language-fixtures)
file(GLOB_RECURSE _language_fixture_files CONFIGURE_DEPENDS ${_language_fixture_dir}/*)
set(_language_archives)
foreach(skin tables broken nested empty size4194304 size4194305)
  list(APPEND _language_archives ${_language_archive_dir}/${skin}.7z)
endforeach()
add_custom_command(
  OUTPUT ${_language_archives}
  COMMAND ${CMAKE_COMMAND} -DSEVEN_ZIP=${LUMIVANE_7ZZ} -DFIXTURE_DIR=${_language_fixture_dir}
          -DSTAGING_DIR=${CMAKE_CURRENT_BINARY_DIR}/ui/language-staging -DOUTPUT_DIR=${_language_archive_dir}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/ui/MakeLanguageArchives.cmake
  DEPENDS ${_language_fixture_files} ${CMAKE_CURRENT_SOURCE_DIR}/ui/MakeLanguageArchives.cmake
  COMMENT "Packing the language test skins"
  VERBATIM)
add_custom_target(language_fixture_archives DEPENDS ${_language_archives})
add_dependencies(windows_tests language_fixture_archives)
