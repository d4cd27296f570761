// GL 1.1 as the show uses it, over emscripten's legacy GL emulation. The web build puts this
// header in front of every source file (-include), so the renderers keep their immediate-mode
// calls word for word while a handful of them reach the thin layer in GlLayer.cpp instead of
// the emulation directly.
//
// Why a layer: the emulation records glColor and glTexCoord into the vertex stream where they
// are called instead of keeping GL's current values, so a colour set once for many vertices
// (or before glBegin) shifts the stream; it truncates colours inside glBegin to bytes; it
// reports glIsEnabled(GL_TEXTURE_2D) as 0; glHint, glLightf and the unsized internal format 3
// are errors in WebGL; and WebGL has no texture object for a number that was never generated
// (the show binds fixed numbers, 0 among them). The layer keeps the current colour, texture
// coordinate and normal itself and hands every vertex complete, and fixes the rest.
#pragma once

#ifndef VESPERINE_GL_LAYER_IMPL

#define glBegin vglBegin
#define glEnd vglEnd
#define glVertex2f vglVertex2f
#define glVertex3f vglVertex3f
#define glVertex3fv vglVertex3fv
#define glColor3f vglColor3f
#define glColor4f vglColor4f
#define glTexCoord2f vglTexCoord2f
#define glTexCoord2d vglTexCoord2d
#define glNormal3f vglNormal3f
#define glNormal3fv vglNormal3fv
#define glEnable vglEnable
#define glDisable vglDisable
#define glIsEnabled vglIsEnabled
#define glHint vglHint
#define glLightf vglLightf
#define glLightfv vglLightfv
#define glBindTexture vglBindTexture
#define glTexImage2D vglTexImage2D
#define glDeleteTextures vglDeleteTextures

#endif
