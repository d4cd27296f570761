// GL 1.1 as the show uses it, over emscripten's legacy GL emulation. The web build puts this
// header in front of every source file (-include), so the renderers keep their immediate-mode
// calls word for word while every GL and GLU call they make reaches the thin layer in
// GlLayer.cpp, which hands it on to the emulation.
//
// Why a layer: the emulation records glColor and glTexCoord into the vertex stream where they
// are called instead of keeping GL's current values, so a colour set once for many vertices
// (or before glBegin) shifts the stream; it truncates colours inside glBegin to bytes; it
// reports glIsEnabled(GL_TEXTURE_2D) as 0; glHint, glLightf and the unsized internal format 3
// are errors in WebGL; and WebGL has no texture object for a number that was never generated
// (the show binds fixed numbers, 0 among them). The layer keeps the current colour, texture
// coordinate and normal itself and hands every vertex complete, and fixes the rest.
// Each glBegin/glEnd block costs the emulation a full draw set-up, and the scene renderers draw
// one triangle per block; so the layer joins consecutive blocks of independent triangles or
// quads into one draw, and every other call first ends the joined block. The primitives, their
// order and the state they are drawn with stay exactly those of the separate blocks.
#pragma once

// Called once the WebGL context is current, before anything is drawn.
extern "C" void vglLayerStart();

#ifndef VESPERINE_GL_LAYER_IMPL

#define glBegin vglBegin
#define glBindTexture vglBindTexture
#define glBlendFunc vglBlendFunc
#define glClear vglClear
#define glClearColor vglClearColor
#define glColor3f vglColor3f
#define glColor4f vglColor4f
#define glCullFace vglCullFace
#define glDeleteTextures vglDeleteTextures
#define glDisable vglDisable
#define glEnable vglEnable
#define glEnd vglEnd
#define glFinish vglFinish
#define glFlush vglFlush
#define glFogf vglFogf
#define glFogfv vglFogfv
#define glFogi vglFogi
#define glFrontFace vglFrontFace
#define glHint vglHint
#define glIsEnabled vglIsEnabled
#define glLightf vglLightf
#define glLightfv vglLightfv
#define glLoadIdentity vglLoadIdentity
#define glMatrixMode vglMatrixMode
#define glNormal3f vglNormal3f
#define glNormal3fv vglNormal3fv
#define glPixelStorei vglPixelStorei
#define glPopMatrix vglPopMatrix
#define glPushMatrix vglPushMatrix
#define glReadPixels vglReadPixels
#define glRotatef vglRotatef
#define glScalef vglScalef
#define glScissor vglScissor
#define glTexCoord2d vglTexCoord2d
#define glTexCoord2f vglTexCoord2f
#define glTexImage2D vglTexImage2D
#define glTexParameteri vglTexParameteri
#define glTranslatef vglTranslatef
#define glVertex2f vglVertex2f
#define glVertex3f vglVertex3f
#define glVertex3fv vglVertex3fv
#define glViewport vglViewport
#define gluOrtho2D vgluOrtho2D
#define gluPerspective vgluPerspective

#endif
