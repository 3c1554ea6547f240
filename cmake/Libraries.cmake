# The outside libraries as targets, found once for every module:
#   nlohmann_json::nlohmann_json, glm::glm, throng::stb   header-only
#   throng::bullet                                         BulletDynamics, BulletCollision, LinearMath
#   throng::window                                         GLFW with OpenGL ES 3
# Natively they come from the system's packages. The web build sets
# THRONG_HEADER_ROOT to a folder holding only the header-only libraries (the
# system include folder cannot be put on a cross compiler's path) and
# THRONG_BULLET_ROOT to Bullet built for the web; the window and GL come with
# the web toolchain.

function(throng_header_target name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${THRONG_HEADER_ROOT}")
endfunction()

if(THRONG_HEADER_ROOT)
  throng_header_target(nlohmann_json::nlohmann_json)
  throng_header_target(glm::glm)
  throng_header_target(throng::stb)
else()
  find_package(nlohmann_json REQUIRED)
  find_package(glm REQUIRED)
  find_path(THRONG_STB_INCLUDE stb/stb_image.h REQUIRED)
  add_library(throng::stb INTERFACE IMPORTED GLOBAL)
  set_target_properties(throng::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${THRONG_STB_INCLUDE}")
endif()

add_library(throng::bullet INTERFACE IMPORTED GLOBAL)
if(THRONG_BULLET_ROOT)
  set(libs)
  foreach(lib BulletDynamics BulletCollision LinearMath)
    list(APPEND libs "${THRONG_BULLET_ROOT}/lib/lib${lib}.a")
  endforeach()
  set_target_properties(throng::bullet PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${THRONG_BULLET_ROOT}/include/bullet"
    INTERFACE_LINK_LIBRARIES "${libs}")
else()
  find_package(Bullet REQUIRED)
  set_target_properties(throng::bullet PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${BULLET_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${BULLET_LIBRARIES}")
endif()

add_library(throng::window INTERFACE IMPORTED GLOBAL)
if(EMSCRIPTEN)
  set_target_properties(throng::window PROPERTIES INTERFACE_LINK_OPTIONS "-sUSE_GLFW=3;-sUSE_WEBGL2=1;-sFULL_ES3=1")
else()
  set_target_properties(throng::window PROPERTIES INTERFACE_LINK_LIBRARIES "glfw;GLESv2")
endif()
