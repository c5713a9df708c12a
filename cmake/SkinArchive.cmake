# The skin archive: res/skin (window descriptions at its root, images under res/) packed
# into one solid LZMA2 7z file, which the executables carry as resource ZIPRES 147.
#
#   lumivane_embed_skin(<target>)   adds the resource to a Windows executable
#   skin_files_check (ctest)        every description and image name resolves, nothing unused
#   skin_pixels_check (ctest)       every image decodes to the pixels in tools/skin/pixels.md5
#
# The archive holds names relative to res/skin with "/" separators (mainWnd.xml,
# res/mainWnd/bg1.png) and no time stamps or attributes, so the same sources give the same
# bytes. Images are drawn by tools/skin/make-skin-images and committed, with their pixels
# stored rather than deflated: LZMA2 over the whole skin compresses them much better. The
# longest match length (fb) and a deep match search (mc) pay off on those repetitive pixels,
# and lc=4 on their bytes; together they take 10% off the archive.

set(LUMIVANE_SKIN_DIR ${CMAKE_SOURCE_DIR}/res/skin)
set(LUMIVANE_SKIN_ARCHIVE ${CMAKE_BINARY_DIR}/skin/skin.7z)

file(GLOB_RECURSE _lumivane_skin_files CONFIGURE_DEPENDS RELATIVE ${LUMIVANE_SKIN_DIR} ${LUMIVANE_SKIN_DIR}/*)
list(SORT _lumivane_skin_files)
list(TRANSFORM _lumivane_skin_files PREPEND ${LUMIVANE_SKIN_DIR}/ OUTPUT_VARIABLE _lumivane_skin_inputs)
# The list file changes only when the set of files does; 7zz reads the names from it in
# this order, relative to its working folder.
string(JOIN "\n" _lumivane_skin_list ${_lumivane_skin_files})
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/skin/files.txt CONTENT "${_lumivane_skin_list}\n" @ONLY)

find_program(LUMIVANE_7ZZ 7zz)
if(LUMIVANE_7ZZ)
  # 7zz adds to an existing archive, so it writes a fresh file that replaces the old one
  # only when complete (a failed run leaves no half archive that looks up to date).
  add_custom_command(
    OUTPUT ${LUMIVANE_SKIN_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${LUMIVANE_SKIN_ARCHIVE}.part
    COMMAND ${LUMIVANE_7ZZ} a -t7z -m0=lzma2:fb=273:mc=10000:lc=4 -mx=9 -ms=on -mtm=off -mtc=off -mta=off -mtr=off -bd -bso0 -bsp0
            ${LUMIVANE_SKIN_ARCHIVE}.part @${CMAKE_BINARY_DIR}/skin/files.txt
    COMMAND ${CMAKE_COMMAND} -E rename ${LUMIVANE_SKIN_ARCHIVE}.part ${LUMIVANE_SKIN_ARCHIVE}
    WORKING_DIRECTORY ${LUMIVANE_SKIN_DIR}
    DEPENDS ${_lumivane_skin_inputs} ${CMAKE_BINARY_DIR}/skin/files.txt
    COMMENT "Packing the skin archive"
    VERBATIM)
  add_custom_target(lumivane_skin_archive DEPENDS ${LUMIVANE_SKIN_ARCHIVE})
endif()

if(WIN32)
  configure_file(${CMAKE_SOURCE_DIR}/res/SkinArchive.rc.in ${CMAKE_BINARY_DIR}/skin/SkinArchive.rc @ONLY)
endif()

function(lumivane_embed_skin target)
  if(NOT LUMIVANE_7ZZ)
    message(FATAL_ERROR "7zz (Debian package 7zip) is needed to pack the skin of ${target}; run scripts/setup")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/skin/SkinArchive.rc)
  target_sources(${target} PRIVATE ${rc})
  # windres does not know that the resource script reads the archive.
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${LUMIVANE_SKIN_ARCHIVE})
  add_dependencies(${target} lumivane_skin_archive)
endfunction()

if(LUMIVANE_BUILD_TESTS)
  add_test(NAME skin_files_check COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/skin/check-skin ${LUMIVANE_SKIN_DIR})
  add_test(NAME skin_pixels_check COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/skin/skin-pixels check
                                          ${CMAKE_SOURCE_DIR}/tools/skin/pixels.md5 ${LUMIVANE_SKIN_DIR})
endif()
