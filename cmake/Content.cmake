# Builds the content root: shipped files copied from content/, fonts from the
# Debian font packages, and the generated assets of tools/.
file(GLOB_RECURSE SHIPPED_CONTENT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set(CONTENT_STAMP ${CMAKE_BINARY_DIR}/content.stamp)

set(DEFAULT_FONT /usr/share/fonts/truetype/nanum/NanumSquareRoundR.ttf)
set(DEFAULT_FONT_BOLD /usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf)
set(JAPANESE_FONT /usr/share/fonts/truetype/migmix/migu-1p-regular.ttf)

add_custom_command(
  OUTPUT ${CONTENT_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTENT_ROOT}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/content ${CONTENT_ROOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTENT_ROOT}/Resources/font
  COMMAND ${CMAKE_COMMAND} -E copy ${DEFAULT_FONT} ${CONTENT_ROOT}/Resources/font/default.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${DEFAULT_FONT_BOLD} ${CONTENT_ROOT}/Resources/font/default-bold.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${JAPANESE_FONT} ${CONTENT_ROOT}/Resources/font/migu-1p-regular.ttf
  COMMAND ${CMAKE_COMMAND} -E touch ${CONTENT_STAMP}
  DEPENDS ${SHIPPED_CONTENT}
  COMMENT "Copying content and fonts into ${CONTENT_ROOT}")
add_custom_target(vornika_content ALL DEPENDS ${CONTENT_STAMP})

# Generated assets (atlases, sounds) are added by tools/ when present.
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools ${CMAKE_BINARY_DIR}/tools)
endif()
