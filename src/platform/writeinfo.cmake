# Writes Info.json with the build number of the sources as they are now; run at every build.
# The file is only rewritten when its text changes, so an unchanged build does no further work.
#
# In: INPUT (Info.json.in), OUTPUT, SOURCE_DIR, PROJECT_VERSION, GIT (may be empty) and
# QUENZO_BUILD_NUMBER (a fixed number, may be empty).

if(NOT QUENZO_BUILD_NUMBER AND GIT)
  # Only the sources' own repository counts: a source tree unpacked into some other
  # checkout would otherwise take that one's count.
  execute_process(COMMAND "${GIT}" rev-parse --show-toplevel
                  WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(NOT failed AND toplevel)
    file(REAL_PATH "${toplevel}" toplevel)
  endif()
  if(NOT failed AND toplevel STREQUAL source)
    execute_process(COMMAND "${GIT}" rev-list --count HEAD
                    WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE QUENZO_BUILD_NUMBER OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
      set(QUENZO_BUILD_NUMBER "")
    endif()
  endif()
endif()
if(NOT QUENZO_BUILD_NUMBER)
  # Outside a git checkout.
  set(QUENZO_BUILD_NUMBER 1)
endif()

configure_file("${INPUT}" "${OUTPUT}" @ONLY)
