#pragma once
// One linked GLSL program. Render thread, context current.
#include <juce_opengl/juce_opengl.h>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace juce
{
class Shader
{
public:
    // Compiles both stages and links them. A compile or link failure is logged and leaves the
    // shader invalid (isValid false, errorLog set).
    Shader (const char* vertexSource, const char* fragmentSource);

    // The cached location, or the program's, cached under the name.
    int32_t getUniformLocation (const std::string& name);

    bool isValid() const { return valid; }
    const std::string& getErrorLog() const { return errorLog; }
    // Deletes the program; safe to call twice.
    void release();

    GLuint program = 0;
    uint32_t nextUniform = 0;
    std::array<int32_t, 16> uniformLocations {};

private:
    std::unordered_map<std::string, int32_t> cache;
    bool valid = false;
    std::string errorLog;
};
} // namespace juce
