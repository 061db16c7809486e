/*
 * Compiles a vertex and a fragment stage, links them into one program and caches uniform locations
 * by name. Each failing step appends a prefixed entry to errorLog, and an empty log is what makes
 * the shader valid.
 */
#include "ui/sketch/gpu/Shader.h"
#include <vector>

namespace juce
{
using namespace juce::gl;

namespace
{
// The info log of a shader or a program.
template <typename GetParameter, typename GetLog>
std::string infoLog (GLuint object, GetParameter getParameter, GetLog getLog)
{
    GLint n = 0;
    getParameter (object, GL_INFO_LOG_LENGTH, &n);
    // The reported length includes the terminating zero, so 0 or 1 means no text. The buffer holds
    // at least one zero byte, which keeps the returned pointer a valid empty string.
    std::vector<char> text (size_t (n > 1 ? n : 1), 0);
    if (n > 1)
        getLog (object, n, nullptr, text.data());
    return text.data();
}

GLuint compile (GLenum stage, const char* source, std::string& log)
{
    const GLuint s = glCreateShader (stage);
    glShaderSource (s, 1, &source, nullptr);
    glCompileShader (s);
    GLint ok = GL_FALSE;
    glGetShaderiv (s, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
        log += std::string (stage == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ")
            + infoLog (s, glGetShaderiv, glGetShaderInfoLog) + "\n";
    // The shader object is returned even after a failure, so the constructor can attach and delete
    // both stages the same way on every path.
    return s;
}
} // namespace

Shader::Shader (const char* vertexSource, const char* fragmentSource)
{
    // GL silently ignores a uniform upload to location -1, so slots that are never filled do no
    // harm.
    uniformLocations.fill (-1);
    const GLuint vs = compile (GL_VERTEX_SHADER, vertexSource, errorLog);
    const GLuint fs = compile (GL_FRAGMENT_SHADER, fragmentSource, errorLog);
    program = glCreateProgram();
    glAttachShader (program, vs);
    glAttachShader (program, fs);
    glLinkProgram (program);
    // A deleted shader stays alive while it is attached, so this only leaves the program as its
    // last holder.
    glDeleteShader (vs);
    glDeleteShader (fs);
    GLint linked = GL_FALSE;
    glGetProgramiv (program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        errorLog += "link: " + infoLog (program, glGetProgramiv, glGetProgramInfoLog) + "\n";
    valid = errorLog.empty();
    if (! valid)
        Logger::writeToLog ("Shader: " + String (errorLog));
}

int32_t Shader::getUniformLocation (const std::string& name)
{
    if (auto it = cache.find (name); it != cache.end())
        return it->second;
    const int32_t loc = glGetUniformLocation (program, name.c_str());
    // A result of -1 is cached too, so an unknown name is not looked up again.
    cache.emplace (name, loc);
    return loc;
}

void Shader::release()
{
    if (program != 0)
        glDeleteProgram (program);
    program = 0;
    // Locations belong to the deleted program and must not outlive it.
    cache.clear();
}
} // namespace juce
