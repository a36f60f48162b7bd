# quenzo_add_info_target(<target> <output>): a target that writes the information property
# list, Info.json, at <output>, with the project's version and the build number: the count
# of commits of the repository at CMAKE_SOURCE_DIR, or QUENZO_BUILD_NUMBER when that is set.
# It is written again only when the repository's files that writeinfo.cmake lists in its
# depfile change (HEAD moved), so a build with nothing new does nothing.
function(quenzo_add_info_target target output)
  get_filename_component(name "${output}" NAME)
  set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${name}.d")
  add_custom_command(OUTPUT "${output}"
      COMMAND ${CMAKE_COMMAND}
          "-DINPUT=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Info.json.in"
          "-DOUTPUT=${output}"
          "-DDEPFILE=${depfile}"
          "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}"
          "-DPROJECT_VERSION=${PROJECT_VERSION}"
          "-DGIT=${GIT_EXECUTABLE}"
          "-DQUENZO_BUILD_NUMBER=${QUENZO_BUILD_NUMBER}"
          -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/writeinfo.cmake"
      DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Info.json.in" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/writeinfo.cmake"
      DEPFILE "${depfile}"
      COMMENT "Counting the build number for ${name}"
      VERBATIM)
  add_custom_target(${target} DEPENDS "${output}")
endfunction()
