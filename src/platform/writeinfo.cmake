# Writes Info.json with the build number of the sources as they are now, and DEPFILE with
# the files of the repository that change when HEAD moves, so the build counts again only
# after a commit, a checkout or a pull: a build with nothing new does nothing. A listed file
# that goes away (refs packed by git gc) makes the next build count again and list anew.
#
# In: INPUT (Info.json.in), OUTPUT, DEPFILE, SOURCE_DIR, PROJECT_VERSION, GIT (may be empty)
# and QUENZO_BUILD_NUMBER (a fixed number, may be empty).

set(watched "")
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
    # HEAD and its log live in the folder of this worktree; the branches and packed-refs
    # in the folder all worktrees share. A branch's folder changes whenever one of its
    # refs is written, as git writes each through a lock file that it renames.
    execute_process(COMMAND "${GIT}" rev-parse --absolute-git-dir --git-common-dir --symbolic-full-name HEAD
                    WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE folders OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      string(REPLACE "\n" ";" folders "${folders}")
      list(GET folders 0 gitdir)
      list(GET folders 1 common)
      file(REAL_PATH "${common}" common BASE_DIRECTORY "${SOURCE_DIR}")
      list(APPEND watched "${gitdir}/HEAD" "${gitdir}/logs/HEAD" "${common}/packed-refs")
      list(LENGTH folders count)
      if(count GREATER 2)
        list(GET folders 2 branch)
        if(branch MATCHES "^refs/")
          get_filename_component(branchFolder "${common}/${branch}" DIRECTORY)
          list(APPEND watched "${branchFolder}")
        endif()
      endif()
    endif()
  endif()
endif()
if(NOT QUENZO_BUILD_NUMBER)
  # Outside a git checkout.
  set(QUENZO_BUILD_NUMBER 1)
endif()

configure_file("${INPUT}" "${OUTPUT}" @ONLY)
# Newer than the files it was counted from, also when its text stayed the same.
file(TOUCH "${OUTPUT}")

# A make rule, its paths escaped as ninja reads them.
function(quenzo_depfile_path result path)
  string(REPLACE "$" "$$" path "${path}")
  string(REPLACE " " "\\ " path "${path}")
  string(REPLACE "#" "\\#" path "${path}")
  set(${result} "${path}" PARENT_SCOPE)
endfunction()
quenzo_depfile_path(rule "${OUTPUT}")
string(APPEND rule ":")
foreach(path IN LISTS watched)
  # Only what is there now: a file that is missing for good would make every build count.
  if(EXISTS "${path}")
    quenzo_depfile_path(escaped "${path}")
    string(APPEND rule " ${escaped}")
  endif()
endforeach()
file(WRITE "${DEPFILE}" "${rule}\n")
