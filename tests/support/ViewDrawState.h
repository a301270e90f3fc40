// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The GL state the instrument's view draws its images in, set by the tests
// that draw images themselves: one GL unit a pixel of a WIDTH x HEIGHT
// surface, textures replacing the colour, premultiplied blending, and the
// vertex and texture-coordinate arrays on.
#pragma once

#include "GLES.h"

inline void useTheViewsDrawState(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glOrthof(0, GLfloat(width), 0, GLfloat(height), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}
