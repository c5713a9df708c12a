# The reference pictures of the skin's windows and their list (tests/duilib/references),
# copied beside windows_tests into skin-references/ on every build, so that the picture test
# finds them by the executable's folder under Wine and on Windows alike.
add_custom_target(skin_references
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/duilib/references
          $<TARGET_FILE_DIR:windows_tests>/skin-references
  COMMENT "Copying the skin reference pictures"
  VERBATIM)
add_dependencies(windows_tests skin_references)
# The picture test writes what it rendered as PNG for a reviewer.
target_sources(windows_tests PRIVATE support/PngWriter.cpp)
