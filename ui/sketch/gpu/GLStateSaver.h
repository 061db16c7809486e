#pragma once
// Records OpenGL bindings and puts them back. Render thread, context current.
#include <juce_opengl/juce_opengl.h>
#include <initializer_list>
#include <map>

namespace juce
{
struct GLStateSaver
{
    GLStateSaver() = default;
    // Records the queries now; with restoreWhenDestroyed the bindings come back at scope exit.
    GLStateSaver (std::initializer_list<GLenum> queries, bool restoreWhenDestroyed);
    ~GLStateSaver();
    GLStateSaver (const GLStateSaver&) = delete;
    GLStateSaver& operator= (const GLStateSaver&) = delete;

    // Empties the map, then reads each query.
    void save (std::initializer_list<GLenum> queries);
    // Rebinds every known entry in ascending order of its query; a negative value binds 0.
    void restore() const;
    void clear() { values.clear(); }

    std::map<GLenum, GLint> values;
    bool restoreOnDestroy = false;
};
} // namespace juce
