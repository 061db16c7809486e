#pragma once
// Draws one textured rectangle with premultiplied colour. Render thread, context current.
#include "ui/sketch/gpu/Shader.h"
#include "ui/sketch/gpu/TKVTexture.h"
#include <memory>

namespace juce
{
class SingleQuadRender
{
public:
    // Builds the program, the vertex and index buffers and the vertex array; leaves the
    // vertex-array and buffer bindings as they were.
    SingleQuadRender();
    // The same with other program sources.
    SingleQuadRender (const char* vertexSource, const char* fragmentSource);

    // Draws the texture at its position relative to the current target, with its alpha.
    // Leaves the program, texture and vertex array bound; blending is the caller's.
    void draw (const TKVTexture& texture);

    // Whether the program compiled and linked.
    bool isValid() const { return shader && shader->isValid(); }
    // Deletes the vertex array, both buffers and the program; safe to call twice.
    void release();

    static const char* vertexSource();
    static const char* fragmentSource();

    GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    int32_t viewportWidth = 0, viewportHeight = 0;
    std::shared_ptr<Shader> shader;
    float pixelScale = 1.0f;
    float targetX = 0, targetY = 0;
};
} // namespace juce
