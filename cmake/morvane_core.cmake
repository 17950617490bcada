# The program's library, as the normal build and the fuzz build both make it. Every subsystem
# folder and the platform layer build into one library: the subsystems call each other's globals
# in both directions.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# FLTK's own CMake package names the fluid tool, which only a Recommends of the -dev package
# installs; the library and its headers are all the build needs.
find_path(FLTK_INCLUDE_DIRS FL/Fl.H REQUIRED)
find_library(FLTK_LIBRARY fltk REQUIRED)
if(NOT TARGET fltk)
  add_library(fltk UNKNOWN IMPORTED)
  set_target_properties(fltk PROPERTIES IMPORTED_LOCATION ${FLTK_LIBRARY})
endif()
# The window layer talks to the X server directly for what FLTK 1.3 does not offer.
find_package(X11 REQUIRED)

set(MORVANE_FOLDERS foundation settings startup shell feed simlink refdata liveries engine airportdata parking
    platform/system platform/ui platform/net platform/simconnect)

# Adds the static library `target` built from the sources under `root`.
function(morvane_add_core target root)
  set(sources)
  foreach(folder IN LISTS MORVANE_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${root}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${root})
  target_include_directories(${target} SYSTEM PRIVATE ${FLTK_INCLUDE_DIRS})
  target_link_libraries(${target} PUBLIC
    pugixml::pugixml nlohmann_json::nlohmann_json CURL::libcurl fmt::fmt PkgConfig::LIBZIP
    Threads::Threads fltk X11::X11)
endfunction()
