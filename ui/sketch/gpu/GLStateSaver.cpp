/*
 * Reads OpenGL bindings into a map keyed by query and rebinds them on request or at destruction.
 * Restoring does not empty the map, so it can be repeated until clear or the next save.
 */
#include "ui/sketch/gpu/GLStateSaver.h"

namespace juce
{
using namespace juce::gl;

GLStateSaver::GLStateSaver (std::initializer_list<GLenum> queries, bool restoreWhenDestroyed)
    : restoreOnDestroy (restoreWhenDestroyed)
{
    save (queries);
}

GLStateSaver::~GLStateSaver()
{
    if (restoreOnDestroy)
        restore();
}

void GLStateSaver::save (std::initializer_list<GLenum> queries)
{
    values.clear();
    for (GLenum q : queries)
    {
        // A query that GL rejects leaves this at 0, so restoring it would unbind.
        GLint v = 0;
        glGetIntegerv (q, &v);
        values[q] = v;
    }
}

void GLStateSaver::restore() const
{
    // The map's ascending key order puts the vertex array before the element buffer. That matters
    // because the element buffer binding is stored in the bound vertex array.
    for (const auto& [query, value] : values)
    {
        const GLuint v = value < 0 ? 0u : GLuint (value);
        switch (query)
        {
            case GL_TEXTURE_BINDING_2D: glBindTexture (GL_TEXTURE_2D, v); break;
            case GL_VERTEX_ARRAY_BINDING: glBindVertexArray (v); break;
            case GL_ARRAY_BUFFER_BINDING: glBindBuffer (GL_ARRAY_BUFFER, v); break;
            case GL_ELEMENT_ARRAY_BUFFER_BINDING: glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, v); break;
            case GL_FRAMEBUFFER_BINDING: glBindFramebuffer (GL_FRAMEBUFFER, v); break;
            default: break; // recorded only
        }
    }
}
} // namespace juce
