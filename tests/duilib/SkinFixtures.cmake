# The skin archive the toolkit tests open: made at build time by 7-Zip from the files in
# tests/fixtures/duilib/skin plus two generated descriptions at and one byte past the size
# limit, then compiled into the test program, so that the tests need no file paths (which
# differ between the host and Wine).
find_program(LUMIVANE_7ZZ 7zz REQUIRED)

set(_skin_fixture_dir ${CMAKE_SOURCE_DIR}/tests/fixtures/duilib/skin)
file(GLOB_RECURSE _skin_fixture_files CONFIGURE_DEPENDS ${_skin_fixture_dir}/*)
set(_skin_fixture_source ${CMAKE_CURRENT_BINARY_DIR}/duilib/SkinFixtureArchive.cpp)
add_custom_command(
  OUTPUT ${_skin_fixture_source}
  COMMAND ${CMAKE_COMMAND} -DSEVEN_ZIP=${LUMIVANE_7ZZ} -DFIXTURE_DIR=${_skin_fixture_dir}
          -DSTAGING_DIR=${CMAKE_CURRENT_BINARY_DIR}/duilib/skin-staging -DOUTPUT=${_skin_fixture_source}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/duilib/MakeSkinArchive.cmake
  DEPENDS ${_skin_fixture_files} ${CMAKE_CURRENT_SOURCE_DIR}/duilib/MakeSkinArchive.cmake
  COMMENT "Packing the skin test archive"
  VERBATIM)
target_sources(unit_tests PRIVATE ${_skin_fixture_source} support/PngWriter.cpp)
