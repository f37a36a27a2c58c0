# Version record inputs, fixed at configure time: numbers from the project version, the revision
# from the git history (0 outside a checkout), the build date as "Mmm D YYYY" in UTC
# (string(TIMESTAMP) honours SOURCE_DATE_EPOCH).
set(ZVQR_REVISION 0)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE rev OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND rev MATCHES "^[0-9]+$")
    set(ZVQR_REVISION ${rev})
  endif()
endif()
string(TIMESTAMP month "%b" UTC)
string(TIMESTAMP day "%d" UTC)
string(TIMESTAMP year "%Y" UTC)
math(EXPR day "${day}")
set(ZVQR_BUILD_DATE "${month} ${day} ${year}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/zvqr_version_info.h CONTENT [[
// Generated at configure time.
#pragma once
#define ZVQR_VERSION_MAJOR @PROJECT_VERSION_MAJOR@
#define ZVQR_VERSION_MINOR @PROJECT_VERSION_MINOR@
#define ZVQR_VERSION_UPDATE @PROJECT_VERSION_PATCH@
#define ZVQR_VERSION_REVISION @ZVQR_REVISION@
#define ZVQR_BUILD_DATE "@ZVQR_BUILD_DATE@"
]] @ONLY)
