# One place for the flags every target shares.
# The group whose members may use the data-sharing service: it names the
# bus policy, the sysusers entry, the service's own caller check, the
# package's notes and the application's texts.
set(VELMORA_GROUP velmora CACHE STRING "The group whose members may use velmorad")
add_library(velmora_common INTERFACE)
target_compile_features(velmora_common INTERFACE cxx_std_20)
target_compile_options(velmora_common INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  $<$<CONFIG:Debug>:-O0 -g>)
target_compile_definitions(velmora_common INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER
  VELMORA_VERSION="${PROJECT_VERSION}"
  VELMORA_GROUP="${VELMORA_GROUP}")
target_include_directories(velmora_common INTERFACE ${PROJECT_SOURCE_DIR})

# velmora_module(<name> DEPENDS <targets...>)
# Builds every .cpp of the calling folder (recursively) into the static
# library velmora_<name>. Headers are included as "<folder>/<file>.h" from the
# project root.
function(velmora_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(velmora_${name} STATIC ${sources})
    target_link_libraries(velmora_${name} PUBLIC velmora_common ${ARG_DEPENDS})
    set_target_properties(velmora_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    # A folder whose code has not been written yet.
    add_library(velmora_${name} INTERFACE)
    target_link_libraries(velmora_${name} INTERFACE velmora_common)
  endif()
endfunction()
