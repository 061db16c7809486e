/*
 * Draws a texture as a unit quad that the vertex stage stretches and places. The constructor
 * builds the program and stores the buffer and attribute setup in one vertex array, so draw only
 * uploads uniforms and binds. The target and viewport fields must be set before draw, because it
 * turns layout positions into target positions with them.
 */
#include "ui/sketch/gpu/SingleQuadRender.h"
#include "ui/sketch/gpu/GLStateSaver.h"

namespace juce
{
using namespace juce::gl;

namespace
{
// Positions (0, 0) .. (1, -1), then texture coordinates; two triangles.
const float quadVertices[20] = { 0, 0, 0, 1, -1, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0 };
// Corners 0 to 3 are top-left, bottom-right, bottom-left and top-right; both triangles share the
// diagonal from 0 to 1.
const uint32_t quadIndices[6] = { 0, 1, 2, 0, 3, 1 };
} // namespace

const char* SingleQuadRender::vertexSource()
{
    // TextureScale.z selects the vertical flip: 0 leaves the texture y unchanged and 1 turns it
    // into 1 - y. Loc holds the top-left corner and the size in pixels with y up, and the quad
    // reaches down to y = -1, so the height extends below Loc.y.
    return "#version 150 core\n"
           "in vec3 position;\n"
           "in vec2 texcoord_in;\n"
           "out vec2 texcoord_from_vshader;\n"
           "uniform vec4 Loc;\n"
           "uniform vec2 ViewportSize;\n"
           "uniform vec2 TextureOffset;\n"
           "uniform vec3 TextureScale;\n"
           "void main()\n"
           "{\n"
           "    vec2 tc = vec2(texcoord_in.x, texcoord_in.y + TextureScale.z - 2.0 * texcoord_in.y * TextureScale.z);\n"
           "    texcoord_from_vshader = (tc + TextureOffset) * TextureScale.xy;\n"
           "    vec2 p = ((Loc.xy + Loc.zw * position.xy) / ViewportSize) * 2.0 - 1.0;\n"
           "    gl_Position = vec4(p.x, p.y, position.z, 1.0);\n"
           "}\n";
}

const char* SingleQuadRender::fragmentSource()
{
    // ExtraAlpha multiplies all four channels, which keeps premultiplied colour premultiplied
    // while fading.
    return "#version 150 core\n"
           "in vec2 texcoord_from_vshader;\n"
           "out vec4 outColor;\n"
           "uniform sampler2D texSampler;\n"
           "uniform float ExtraAlpha;\n"
           "void main()\n"
           "{\n"
           "    outColor = texture(texSampler, texcoord_from_vshader) * ExtraAlpha;\n"
           "}\n";
}

SingleQuadRender::SingleQuadRender() : SingleQuadRender (vertexSource(), fragmentSource())
{
}

SingleQuadRender::SingleQuadRender (const char* vertex, const char* fragment)
{
    // The saved bindings return when the constructor ends, so the setup below does not disturb the
    // caller's vertex array.
    GLStateSaver saved ({ GL_VERTEX_ARRAY_BINDING, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING }, true);
    shader = std::make_shared<Shader> (vertex, fragment);
    // The order is a contract with draw, which takes the locations by counting up from slot 0. A
    // name added here needs its upload at the same place there.
    const char* names[] = { "Loc", "ViewportSize", "TextureOffset", "TextureScale", "ExtraAlpha" };
    for (size_t i = 0; i < 5; ++i)
        shader->uniformLocations[i] = shader->getUniformLocation (names[i]);

    glGenBuffers (1, &indexBuffer);
    glGenBuffers (1, &vertexBuffer);
    glGenVertexArrays (1, &vertexArray);
    glBindVertexArray (vertexArray);
    // The element buffer must be bound while the vertex array is bound, because the array records
    // it; draw never binds it again.
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData (GL_ELEMENT_ARRAY_BUFFER, sizeof (quadIndices), quadIndices, GL_STATIC_DRAW);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, sizeof (quadVertices), quadVertices, GL_STATIC_DRAW);
    // A program that failed to link has no attribute locations, so the setup is skipped for -1.
    const GLint position = glGetAttribLocation (shader->program, "position");
    if (position >= 0)
    {
        glVertexAttribPointer (GLuint (position), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray (GLuint (position));
        const GLint texcoord = glGetAttribLocation (shader->program, "texcoord_in");
        if (texcoord >= 0)
        {
            // The texture coordinates start after four positions of three floats: 12 floats of 4
            // bytes are 48 bytes. The pointer refers to the buffer bound to GL_ARRAY_BUFFER at
            // this moment.
            glVertexAttribPointer (GLuint (texcoord), 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*> (48));
            glEnableVertexAttribArray (GLuint (texcoord));
        }
    }
}

void SingleQuadRender::draw (const TKVTexture& t)
{
    glUseProgram (shader->program);
    Shader& s = *shader;
    s.nextUniform = 0;
    // Layout y runs down and GL y runs up, so the top edge is measured from the viewport height.
    // With height 100, targetY 0, t.y 10 and drawHeight 20, the quad spans GL y 90 down to 70.
    glUniform4f (s.uniformLocations[s.nextUniform++], t.x - targetX, float (viewportHeight) - (t.y - targetY),
                 t.drawWidth, t.drawHeight);
    glUniform2f (s.uniformLocations[s.nextUniform++], float (viewportWidth), float (viewportHeight));
    // Pixel offsets become fractions of the texture size: 32 pixels into a 128-pixel width is
    // 0.25.
    glUniform2f (s.uniformLocations[s.nextUniform++], t.offsetX / float (t.width), t.offsetY / float (t.height));
    glUniform3f (s.uniformLocations[s.nextUniform++], 1.0f, 1.0f, t.flipped ? 1.0f : 0.0f);
    glUniform1f (s.uniformLocations[s.nextUniform++], t.alpha);
    // texSampler is never set and so keeps its default of unit 0, which must therefore be the
    // active unit.
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, t.name);
    glBindVertexArray (vertexArray);
    glDrawElements (GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
}

void SingleQuadRender::release()
{
    if (vertexArray != 0)
        glDeleteVertexArrays (1, &vertexArray);
    if (vertexBuffer != 0)
        glDeleteBuffers (1, &vertexBuffer);
    if (indexBuffer != 0)
        glDeleteBuffers (1, &indexBuffer);
    // Zeroed names are what make a second call skip the deletions.
    vertexArray = vertexBuffer = indexBuffer = 0;
    if (shader)
        shader->release();
}
} // namespace juce
