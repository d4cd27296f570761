// The GL and GLU calls the web program may make, one per line: the only ones its code can name
// (GlLayer.h turns this list into those names). A call missing here does not compile.
//   VGL_OWN(name)        the layer answers it itself (GlLayer.cpp, as vglName)
//   VGL_FORWARDED(name)  the pending joined block is drawn first, then the emulation's call runs
// No include guard: GlLayer.h reads the list more than once, with other meanings of the two.

// Vertices, and the current values they take
VGL_OWN(glBegin)
VGL_OWN(glEnd)
VGL_OWN(glVertex2f)
VGL_OWN(glVertex3f)
VGL_OWN(glVertex3fv)
VGL_OWN(glColor4f)
VGL_OWN(glTexCoord2f)
VGL_OWN(glTexCoord2d)
VGL_OWN(glNormal3fv)

// Calls the emulation or WebGL get wrong or refuse
VGL_OWN(glHint)
VGL_OWN(glLightf)
VGL_OWN(glLightfv)
VGL_OWN(glBindTexture)
VGL_OWN(glTexImage2D)

// Everything else, as it is
VGL_FORWARDED(glBlendFunc)
VGL_FORWARDED(glClear)
VGL_FORWARDED(glClearColor)
VGL_FORWARDED(glCullFace)
VGL_FORWARDED(glDisable)
VGL_FORWARDED(glEnable)
VGL_FORWARDED(glFlush)
VGL_FORWARDED(glFogf)
VGL_FORWARDED(glFogfv)
VGL_FORWARDED(glFrontFace)
VGL_FORWARDED(glLoadIdentity)
VGL_FORWARDED(glMatrixMode)
VGL_FORWARDED(glPixelStorei)
VGL_FORWARDED(glPopMatrix)
VGL_FORWARDED(glPushMatrix)
VGL_FORWARDED(glReadPixels)
VGL_FORWARDED(glRotatef)
VGL_FORWARDED(glScalef)
VGL_FORWARDED(glScissor)
VGL_FORWARDED(glTexParameteri)
VGL_FORWARDED(glTranslatef)
VGL_FORWARDED(glViewport)
VGL_FORWARDED(gluOrtho2D)
VGL_FORWARDED(gluPerspective)
