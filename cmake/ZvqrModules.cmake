# Implementation modules: every top-level directory of src/ is one OBJECT library zvqr_<name>
# holding all .cpp files below it. The forwarding unit of src/frame/ belongs to the shared
# library only.
set(ZVQR_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(ZVQR_MODULES "")
set(ZVQR_MODULE_OBJECTS "")

function(zvqr_add_modules)
  foreach(m IN LISTS ARGN)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${m}/*.cpp)
    list(FILTER srcs EXCLUDE REGEX "/src/frame/forward\\.cpp$")
    if(NOT srcs)
      continue()
    endif()
    add_library(zvqr_${m} OBJECT ${srcs})
    target_include_directories(zvqr_${m} PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src
                                                ${ZVQR_GENERATED_DIR})
    target_link_libraries(zvqr_${m} PUBLIC OpenMP::OpenMP_CXX)
    list(APPEND mods ${m})
    list(APPEND objs $<TARGET_OBJECTS:zvqr_${m}>)
  endforeach()
  set(ZVQR_MODULES ${mods} PARENT_SCOPE)
  set(ZVQR_MODULE_OBJECTS ${objs} PARENT_SCOPE)
endfunction()

# The export list src/frame/exports.inc (one ZVQR_EXPORT(name) per line) drives the forwarding
# trampolines, the linker version script and the export test.
function(zvqr_generate_exports)
  set(list_file ${PROJECT_SOURCE_DIR}/src/frame/exports.inc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines REGEX "^ZVQR_EXPORT\\([A-Za-z0-9_]+\\)")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^ZVQR_EXPORT\\(([A-Za-z0-9_]+)\\).*" "\\1" n "${line}")
    list(APPEND names ${n})
  endforeach()
  list(JOIN names ";\n    " body)
  set(script ${ZVQR_GENERATED_DIR}/zvqr.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${body};\n  local:\n    *;\n};\n")
  list(JOIN names "\n" plain)
  file(CONFIGURE OUTPUT ${ZVQR_GENERATED_DIR}/zvqr_exports.txt CONTENT "${plain}\n")
  set(ZVQR_VERSION_SCRIPT ${script} PARENT_SCOPE)
  set(ZVQR_EXPORT_NAMES ${names} PARENT_SCOPE)
endfunction()
