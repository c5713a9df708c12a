# cmake -DSEVEN_ZIP=... -DFIXTURE_DIR=... -DSTAGING_DIR=... -DOUTPUT_DIR=... -P MakeLanguageArchives.cmake
# Packs every folder of FIXTURE_DIR into OUTPUT_DIR/<folder>.7z, plus three generated
# skins: an empty language.json, and a valid table padded to exactly the size limit and to
# one byte past it.
file(REMOVE_RECURSE ${STAGING_DIR})
file(COPY ${FIXTURE_DIR}/ DESTINATION ${STAGING_DIR})

file(WRITE ${STAGING_DIR}/empty/language.json "")
set(table "[{\"id\": 9001, \"fr-FR\": \"Installer maintenant\"}]")
string(LENGTH "${table}" table_length)
foreach(size 4194304 4194305)
  math(EXPR blanks "${size} - ${table_length}")
  string(REPEAT " " ${blanks} padding)
  file(WRITE ${STAGING_DIR}/size${size}/language.json "${table}${padding}")
endforeach()

file(MAKE_DIRECTORY ${OUTPUT_DIR})
file(GLOB skins LIST_DIRECTORIES true RELATIVE ${STAGING_DIR} ${STAGING_DIR}/*)
foreach(skin ${skins})
  set(archive ${OUTPUT_DIR}/${skin}.7z)
  file(REMOVE ${archive})
  execute_process(
    COMMAND ${SEVEN_ZIP} a -t7z -m0=lzma2 -ms=on -mx=5 -bd -bso0 -bsp0 ${archive} .
    WORKING_DIRECTORY ${STAGING_DIR}/${skin}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "7zz failed to pack the language test skin ${skin} (${result})")
  endif()
endforeach()
