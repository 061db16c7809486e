/*
 * Manages a framebuffer and the colour texture it draws into. A constructed target owns its
 * framebuffer but needs attachTexture before it can receive pixels, while one from forWindow only
 * describes framebuffer 0 and deletes nothing there. After release, attachTexture does nothing.
 */
#include "ui/sketch/gpu/TKVRenderTarget.h"
#include "ui/sketch/gpu/GLStateSaver.h"

namespace juce
{
using namespace juce::gl;

TKVRenderTarget::TKVRenderTarget (float tx, float ty, float w, float h)
    : owned (true),
      x (tx),
      y (ty),
      width (w),
      height (h)
{
    glGenFramebuffers (1, &framebuffer);
}

std::shared_ptr<TKVRenderTarget> TKVRenderTarget::forWindow()
{
    // The default constructor is private, so make_shared could not call it.
    std::shared_ptr<TKVRenderTarget> t (new TKVRenderTarget());
    GLint vp[4] = { 0, 0, 0, 0 };
    glGetIntegerv (GL_VIEWPORT, vp);
    t->x = float (vp[0]);
    t->y = float (vp[1]);
    t->width = float (vp[2]);
    t->height = float (vp[3]);
    return t;
}

bool TKVRenderTarget::attachTexture (bool cleared)
{
    // For the window's target this returns the initial true, as framebuffer 0 needs no attachment.
    if (framebuffer == 0)
        return complete;
    GLStateSaver saved ({ GL_FRAMEBUFFER_BINDING }, true);
    // The old GL texture is deleted here, so other holders of the pointer are left with a released
    // texture.
    if (texture)
        texture->release();
    // The size is truncated: a width of 100.7 makes a texture 100 pixels wide.
    texture = std::make_shared<TKVTexture> (int (width), int (height), cleared);
    texture->x = x;
    texture->y = y;
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
    const GLenum status = glCheckFramebufferStatus (GL_FRAMEBUFFER);
    complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (! complete)
        Logger::writeToLog ("TKVRenderTarget: framebuffer incomplete (0x" + String::toHexString (int (status))
                            + ") for " + String (int (width)) + " x " + String (int (height)));
    // GL stores the bottom row first, so the rendered picture is upside down for the quad; this
    // flag makes SingleQuadRender turn it upright.
    texture->flipped = true;
    return complete;
}

void TKVRenderTarget::release()
{
    // The window's framebuffer is not owned, so it is never deleted; zeroing the name makes a
    // repeated call harmless.
    if (owned && framebuffer != 0)
    {
        glDeleteFramebuffers (1, &framebuffer);
        framebuffer = 0;
    }
    if (texture)
        texture->release();
    texture.reset();
}
} // namespace juce
