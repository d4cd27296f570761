# The web build's GL layer holds every GL call: compiled as the web program is (-include
# app/web/GlLayer.h, warnings as errors), a file calling GL and GLU functions of the layer's
# list compiles, and a file calling ones missing from it does not, the compiler naming each.
# The second file compiles without the layer's header, so only the layer can make it fail.
#   cmake [-DEMXX=...] -DSOURCE_DIR=... -DWORK_DIR=... -P GlLayerCheck.cmake
# Without EMXX, em++ is looked up on the PATH now, when the check runs.
foreach(var SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "GlLayerCheck: ${var} is not set")
  endif()
endforeach()
if(NOT EMXX)
  find_program(EMXX em++)
endif()
if(NOT EMXX OR NOT EXISTS "${EMXX}")
  message(FATAL_ERROR "GlLayerCheck: no emscripten compiler: em++ is not on the PATH "
                      "(scripts/build-web.sh installs Debian's emscripten)")
endif()

file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/listed.cpp [=[
#include <GL/gl.h>
#include <GL/glu.h>
namespace show {
void draw(const GLfloat* p) {
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    glColor4f(1, 0, 0, 1);
    glVertex3fv(p);
    glEnd();
    gluPerspective(45.0, 4.0 / 3.0, 0.1, 100.0);
    ::glFlush();
}
}  // namespace show
]=])
set(unlisted glFinish glGetIntegerv glColor3f gluLookAt)
file(WRITE ${WORK_DIR}/unlisted.cpp [=[
#include <GL/gl.h>
#include <GL/glu.h>
namespace show {
void draw(GLint* viewport) {
    glFinish();
    glGetIntegerv(GL_VIEWPORT, viewport);
    ::glColor3f(1, 0, 0);
    gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
}
}  // namespace show
]=])

set(flags -std=c++17 -Wall -Wextra -Werror -fsyntax-only)
# compile(FILE compiles|fails [LAYER]): LAYER puts the layer's header in front.
function(compile file expect)
  set(how "${file}")
  if(ARGV2 STREQUAL "LAYER")
    set(how "${file} with the GL layer")
    list(APPEND flags -include ${SOURCE_DIR}/app/web/GlLayer.h)
  endif()
  execute_process(COMMAND ${EMXX} ${flags} ${file} WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect STREQUAL "compiles" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "GlLayerCheck: ${how} does not compile:\n${err}")
  elseif(expect STREQUAL "fails" AND rc EQUAL 0)
    message(FATAL_ERROR "GlLayerCheck: ${how} compiles: calls missing from the layer's list get through")
  endif()
  set(errors "${err}" PARENT_SCOPE)
endfunction()

compile(listed.cpp compiles LAYER)
compile(unlisted.cpp compiles)
compile(unlisted.cpp fails LAYER)
foreach(name IN LISTS unlisted)
  if(NOT errors MATCHES "(undeclared identifier|no member named) '${name}'")
    message(FATAL_ERROR "GlLayerCheck: the compiler does not name ${name}:\n${errors}")
  endif()
endforeach()
list(JOIN unlisted ", " names)
message(STATUS "GlLayerCheck: listed calls compile, ${names} do not")
