# Dependencies of the web build: the libraries built for emscripten into one prefix
# (VESPERINE_DEPS_PREFIX, from scripts/build-deps.sh emscripten), and emscripten's own GL
# emulation and GLU. Defines the targets the portable code links to on the other platforms.
if(NOT VESPERINE_DEPS_PREFIX OR NOT EXISTS "${VESPERINE_DEPS_PREFIX}/lib/libmpg123.a")
  message(FATAL_ERROR "The web build needs VESPERINE_DEPS_PREFIX: the prefix printed by "
                      "scripts/build-deps.sh emscripten (see scripts/build-web.sh)")
endif()

function(vesperine_web_import name library)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION "${VESPERINE_DEPS_PREFIX}/lib/${library}"
    INTERFACE_INCLUDE_DIRECTORIES "${VESPERINE_DEPS_PREFIX}/include")
endfunction()

vesperine_web_import(JPEG::JPEG libjpeg.a)
vesperine_web_import(vesperine_web_mpg123 libmpg123.a)
target_link_libraries(vesperine_mpg123 INTERFACE vesperine_web_mpg123)
vesperine_web_import(vesperine_web_sdl2 libSDL2.a)
set_property(TARGET vesperine_web_sdl2 APPEND PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES "${VESPERINE_DEPS_PREFIX}/include/SDL2")

# GL 1.1 and GLU come from emscripten's legacy GL emulation, linked into the program.
add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)
add_library(OpenGL::GLU INTERFACE IMPORTED GLOBAL)

# Every C++ file sees GL 1.1 through the thin layer of app/web/GlLayer.h, and can name only the
# GL calls that app/web/GlLayerCalls.h lists.
# (SHELL: splits its text as a shell would, so the quotes keep a path with spaces whole.)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include \"${CMAKE_SOURCE_DIR}/app/web/GlLayer.h\">")
