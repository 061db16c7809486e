// The OpenGL toolkit on the render thread of a real context (Mesa under Xvfb).
#include "support/GLTestWindow.h"
#include "ui/sketch/gpu/TKVGLContextSettings.h"
#include "ui/sketch/gpu/TKVGPUContext.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace juce;
using namespace juce::gl;
using qmrtest::Pixels;

namespace
{
// ARGB words with full alpha, so their premultiplied and straight forms are the same and pixels
// can be compared exactly.
constexpr uint32_t red = 0xffff0000, blue = 0xff0000ff, green = 0xff00ff00;

// w x h pixels in RGBA byte order, top rows `top`, the rest `bottom` (ARGB words).
std::vector<uint8_t> picture (int w, int h, uint32_t top, uint32_t bottom, int topRows)
{
    std::vector<uint8_t> px (size_t (w) * size_t (h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t c = y < topRows ? top : bottom;
            uint8_t* p = &px[(size_t (y) * size_t (w) + size_t (x)) * 4];
            // Splits the ARGB word by shifts, which works on any byte order: blue, 0xff0000ff,
            // becomes the bytes 00 00 ff ff.
            p[0] = uint8_t (c >> 16);
            p[1] = uint8_t (c >> 8);
            p[2] = uint8_t (c);
            p[3] = uint8_t (c >> 24);
        }
    return px;
}

// The target's pixels, top row first.
Pixels readTarget (const TKVRenderTarget& t)
{
    // The framebuffer bound before is put back at the end, so a read can stand between other
    // drawing without changing where that drawing goes.
    GLint old = 0;
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer (GL_FRAMEBUFFER, t.framebuffer);
    Pixels p = qmrtest::readFramebuffer (int (t.width), int (t.height));
    glBindFramebuffer (GL_FRAMEBUFFER, GLuint (old));
    return p;
}

// Clears the target to transparent and draws the textures in the order given, later ones over
// earlier ones. The push and pop are paired here, so the target stack ends as deep as it began.
void drawInto (TKVGPUContext& ctx, TKVRenderTarget& target, const std::vector<const TKVTexture*>& textures)
{
    ctx.pushRenderTarget (&target);
    glClearColor (0, 0, 0, 0);
    glClear (GL_COLOR_BUFFER_BIT);
    glEnable (GL_BLEND);
    // Source-over for premultiplied colour: the source is added as it is and the old pixel is
    // scaled by one minus the source alpha. Over the transparent clear the result is the source
    // itself, so a half-transparent texture can be read back unchanged.
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const TKVTexture* t : textures)
        ctx.quad->draw (*t);
    ctx.popRenderTarget();
}

GLint binding (GLenum query)
{
    // GL leaves the variable alone when it rejects a query, and no binding is ever -1, so a wrong
    // enum cannot pass for the name 0.
    GLint v = -1;
    glGetIntegerv (query, &v);
    return v;
}
} // namespace

// One window serves the whole suite, while onGL gives its body a new TKVGPUContext. GL state that
// belongs to the window's context can therefore carry over from one test to the next, and tests
// must unbind and release what they make themselves.
class GLToolkit : public testing::Test
{
protected:
    static void SetUpTestSuite() { window = new qmrtest::GLTestWindow (64, 48); }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }
    // Runs body on the render thread with a fresh compositing context, released afterwards.
    void onGL (const std::function<void (TKVGPUContext&)>& body)
    {
        window->runOnRenderThread ([&] {
            // Drains errors left by earlier work, so that the check after body speaks for this
            // body alone.
            while (glGetError() != GL_NO_ERROR)
            {
            }
            TKVGPUContext ctx;
            ASSERT_TRUE (ctx.isUsable()) << ctx.quad->shader->getErrorLog();
            // A failed ASSERT inside body returns from body only; the error check and the release
            // below still run. The ASSERT on isUsable above leaves this whole lambda instead, so
            // body never draws with a broken shader.
            body (ctx);
            EXPECT_EQ (glGetError(), GLenum (GL_NO_ERROR));
            ctx.releaseResources();
        });
    }
    static qmrtest::GLTestWindow* window;
};

qmrtest::GLTestWindow* GLToolkit::window = nullptr;

TEST_F (GLToolkit, QuadLandsRelativeToAnOffsetTarget)
{
    onGL ([] (TKVGPUContext& ctx) {
        // The target's origin is (10, 20) in the same space as the texture's position, so the quad
        // must be shifted by it. The 8 x 6 texture then covers columns 20 to 27 and rows 15 to 20,
        // whose corners and outer neighbours are probed below.
        auto target = std::make_shared<TKVRenderTarget> (10.0f, 20.0f, 64.0f, 48.0f);
        ASSERT_TRUE (target->attachTexture());
        auto tex = std::make_shared<TKVTexture> (8, 6);
        tex->upload (picture (8, 6, red, red, 6).data(), 30.0f, 35.0f);
        drawInto (ctx, *target, { tex.get() });
        const Pixels p = readTarget (*target);
        // (30, 35) in the shared space is (20, 15) from the target's top-left corner.
        EXPECT_EQ (p.at (20, 15), red);
        EXPECT_EQ (p.at (27, 20), red);
        EXPECT_EQ (p.at (19, 15), 0u);
        EXPECT_EQ (p.at (20, 14), 0u);
        EXPECT_EQ (p.at (28, 20), 0u);
        EXPECT_EQ (p.at (27, 21), 0u);
        int covered = 0;
        for (uint32_t v : p.argb)
            covered += v != 0;
        // 8 x 6 = 48 pixels: with the corners above, this rules out stray pixels elsewhere and
        // holes inside.
        EXPECT_EQ (covered, 48);
        target->release();
        tex->release();
    });
}

TEST_F (GLToolkit, TexturesShowUprightWhetherUploadedOrRendered)
{
    onGL ([] (TKVGPUContext& ctx) {
        // An uploaded picture (rows top-down), red above blue.
        auto tex = std::make_shared<TKVTexture> (16, 16);
        // Four red rows out of sixteen make the picture uneven, so an upside-down result would
        // show blue at the top, not just a shifted edge.
        tex->upload (picture (16, 16, red, blue, 4).data(), 0, 0);
        // Rendered into a target: its texture holds rows bottom-up and is marked flipped.
        TKVRenderTarget layer (0, 0, 16, 16);
        ASSERT_TRUE (layer.attachTexture());
        EXPECT_TRUE (layer.texture->flipped);
        drawInto (ctx, layer, { tex.get() });
        // Moved only after the layer was filled, to place its texture beside the upload: columns 0
        // to 15 show the uploaded one and 20 to 35 the rendered one. Both must look alike although
        // their rows are stored in opposite order.
        layer.texture->x = 20;
        TKVRenderTarget out (0, 0, 40, 16);
        ASSERT_TRUE (out.attachTexture());
        drawInto (ctx, out, { tex.get(), layer.texture.get() });
        const Pixels p = readTarget (out);
        // x0 + 8 is the middle of either picture; rows 3 and 4 lie on both sides of the edge
        // between red and blue.
        for (int x0 : { 0, 20 })
        {
            SCOPED_TRACE (x0);
            EXPECT_EQ (p.at (x0 + 8, 0), red);
            EXPECT_EQ (p.at (x0 + 8, 3), red);
            EXPECT_EQ (p.at (x0 + 8, 4), blue);
            EXPECT_EQ (p.at (x0 + 8, 15), blue);
        }
        layer.release();
        out.release();
        tex->release();
    });
}

TEST_F (GLToolkit, AlphaScalesPremultipliedColour)
{
    onGL ([] (TKVGPUContext& ctx) {
        auto tex = std::make_shared<TKVTexture> (4, 4);
        tex->upload (picture (4, 4, green, green, 4).data(), 0, 0);
        tex->alpha = 0.5f;
        TKVRenderTarget out (0, 0, 4, 4);
        ASSERT_TRUE (out.attachTexture());
        drawInto (ctx, out, { tex.get() });
        const uint32_t v = readTarget (out).at (1, 1);
        // 255 x 0.5 = 127.5 may round either way, hence the tolerance of 1. Green must fall
        // together with alpha, because the colour is premultiplied.
        EXPECT_NEAR (int (Pixels::a (v)), 128, 1);
        EXPECT_NEAR (int (Pixels::g (v)), 128, 1);
        EXPECT_EQ (Pixels::r (v), 0u);
        out.release();
        tex->release();
    });
}

TEST_F (GLToolkit, NullTargetChangesNoBinding)
{
    onGL ([] (TKVGPUContext& ctx) {
        TKVRenderTarget a (0, 0, 8, 8), b (0, 0, 4, 4);
        ASSERT_TRUE (a.attachTexture());
        ASSERT_TRUE (b.attachTexture());
        ctx.pushRenderTarget (&a);
        // A null target takes a place on the stack but binds nothing, so it needs its own pop like
        // the others. The different sizes, 8 and 4, let the quad's viewport width tell which
        // target is current.
        ctx.pushRenderTarget (nullptr);
        EXPECT_EQ (binding (GL_FRAMEBUFFER_BINDING), GLint (a.framebuffer));
        EXPECT_EQ (ctx.quad->viewportWidth, 8);
        ctx.pushRenderTarget (&b);
        EXPECT_EQ (binding (GL_FRAMEBUFFER_BINDING), GLint (b.framebuffer));
        ctx.popRenderTarget(); // back to the null entry: b stays bound
        EXPECT_EQ (binding (GL_FRAMEBUFFER_BINDING), GLint (b.framebuffer));
        EXPECT_EQ (ctx.quad->viewportWidth, 4);
        ctx.popRenderTarget(); // back to a
        EXPECT_EQ (binding (GL_FRAMEBUFFER_BINDING), GLint (a.framebuffer));
        EXPECT_EQ (ctx.quad->viewportWidth, 8);
        GLint vp[4];
        // GL writes x, y, width and height, so vp[2] is the width. This compares GL's own viewport
        // with the size the quad keeps, which must not drift apart.
        glGetIntegerv (GL_VIEWPORT, vp);
        EXPECT_EQ (vp[2], 8);
        ctx.popRenderTarget();
        EXPECT_TRUE (ctx.targetStack.empty());
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        a.release();
        b.release();
    });
}

TEST_F (GLToolkit, BindingsComeBackAfterConstructionAndTheOutermostPop)
{
    onGL ([] (TKVGPUContext& ctx) {
        // The test binds objects of its own, with names other than 0, so that code which merely
        // unbinds at the end is told apart from code that restores.
        GLuint mine[2] = { 0, 0 }, vao = 0, buffers[2] = { 0, 0 };
        glGenTextures (2, mine);
        glGenVertexArrays (1, &vao);
        glGenBuffers (2, buffers);
        glBindTexture (GL_TEXTURE_2D, mine[0]);
        // Must come before the element buffer is bound: that binding is part of the vertex array's
        // state, and binding another vertex array afterwards would hide buffers[1].
        glBindVertexArray (vao);
        glBindBuffer (GL_ARRAY_BUFFER, buffers[0]);
        glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        const GLint fb = binding (GL_FRAMEBUFFER_BINDING);

        // Building a quad, a texture and a target, and attaching the target's texture, must leave
        // all five bindings checked below as they were.
        SingleQuadRender quad;
        auto tex = std::make_shared<TKVTexture> (4, 4);
        TKVRenderTarget target (0, 0, 4, 4);
        ASSERT_TRUE (target.attachTexture());
        EXPECT_EQ (binding (GL_TEXTURE_BINDING_2D), GLint (mine[0]));
        EXPECT_EQ (binding (GL_VERTEX_ARRAY_BINDING), GLint (vao));
        EXPECT_EQ (binding (GL_ARRAY_BUFFER_BINDING), GLint (buffers[0]));
        EXPECT_EQ (binding (GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint (buffers[1]));
        EXPECT_EQ (binding (GL_FRAMEBUFFER_BINDING), fb);
        tex->upload (picture (4, 4, red, red, 4).data(), 0, 0);
        EXPECT_EQ (binding (GL_TEXTURE_BINDING_2D), GLint (mine[0]));

        ctx.pushRenderTarget (&target);
        ctx.quad->draw (*tex);
        // The first push recorded mine[0]. Binding mine[1] before the second push makes the two
        // records differ, so the final check shows which one is restored.
        glBindTexture (GL_TEXTURE_2D, mine[1]);
        ctx.pushRenderTarget (&target); // records mine[1] and the quad's vertex array
        ctx.quad->draw (*tex);
        ctx.popRenderTarget();
        EXPECT_EQ (binding (GL_TEXTURE_BINDING_2D), GLint (tex->name)); // inner pop restores nothing
        ctx.popRenderTarget();
        // The outermost pop restores what the last push recorded.
        EXPECT_EQ (binding (GL_TEXTURE_BINDING_2D), GLint (mine[1]));
        EXPECT_EQ (binding (GL_VERTEX_ARRAY_BINDING), GLint (ctx.quad->vertexArray));

        glBindVertexArray (0);
        // A pop to an empty stack need not bring back the old framebuffer, so it is bound here
        // before the target that may still be bound is released.
        glBindFramebuffer (GL_FRAMEBUFFER, GLuint (fb));
        glDeleteTextures (2, mine);
        glDeleteVertexArrays (1, &vao);
        glDeleteBuffers (2, buffers);
        quad.release();
        target.release();
        tex->release();
    });
}

TEST_F (GLToolkit, FlaggedResourcesGoAfterTheOutermostPopOnly)
{
    onGL ([] (TKVGPUContext& ctx) {
        auto tex = std::make_shared<TKVTexture> (4, 4);
        auto keep = std::make_shared<TKVTexture> (4, 4);
        auto target = std::make_shared<TKVRenderTarget> (0, 0, 4, 4);
        ASSERT_TRUE (target->attachTexture());
        ctx.addResource (tex);
        ctx.addResource (keep);
        ctx.addResource (target);
        // A null resource is ignored, which is why the count below is 3 and not 4.
        ctx.addResource (nullptr);
        EXPECT_EQ (ctx.resources.size(), 3u);
        // Copied now because release sets the texture's own name to 0, and the checks after the
        // pop need the old names to ask GL whether the objects are gone.
        const GLuint name = tex->name, fb = target->framebuffer;

        ctx.pushRenderTarget (target.get());
        ctx.pushRenderTarget (target.get());
        // The flag deletes nothing by itself. With two pushes open, the inner pop must leave the
        // texture alive, since outer drawing may still use it; the pop that empties the stack
        // releases flagged resources and drops them from the list.
        tex->releaseRequested = true; // as another thread would, mid-frame
        target->releaseRequested = true;
        ctx.popRenderTarget();
        EXPECT_TRUE (glIsTexture (name));
        EXPECT_EQ (ctx.resources.size(), 3u);
        ctx.popRenderTarget();
        EXPECT_FALSE (glIsTexture (name));
        EXPECT_FALSE (glIsFramebuffer (fb));
        EXPECT_EQ (tex->name, 0u);
        ASSERT_EQ (ctx.resources.size(), 1u);
        EXPECT_EQ (ctx.resources[0], keep);
        tex->release(); // twice is harmless
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
    });
}

TEST_F (GLToolkit, ReleaseResourcesDeletesEverythingOfTheQuad)
{
    // Goes round onGL because the release of the context is itself the subject here, and the names
    // must be checked between two calls of it.
    window->runOnRenderThread ([] {
        TKVGPUContext ctx;
        auto tex = std::make_shared<TKVTexture> (4, 4);
        ctx.addResource (tex);
        const GLuint texName = tex->name, vao = ctx.quad->vertexArray, vbo = ctx.quad->vertexBuffer,
                     ibo = ctx.quad->indexBuffer, program = ctx.quad->shader->program;
        // GL must know the names before the release, or the false answers afterwards would prove
        // nothing.
        ASSERT_TRUE (glIsProgram (program));
        ASSERT_TRUE (glIsBuffer (ibo));
        ctx.releaseResources();
        EXPECT_TRUE (ctx.resources.empty());
        EXPECT_FALSE (glIsTexture (texName));
        EXPECT_FALSE (glIsVertexArray (vao));
        EXPECT_FALSE (glIsBuffer (vbo));
        EXPECT_FALSE (glIsBuffer (ibo));
        EXPECT_FALSE (glIsProgram (program));
        // A second release has nothing left to delete and must raise no GL error.
        ctx.releaseResources();
        EXPECT_EQ (glGetError(), GLenum (GL_NO_ERROR));
    });
}

TEST_F (GLToolkit, NewTexturesAreClear)
{
    onGL ([] (TKVGPUContext&) {
        // Fill the memory a texture may reuse, then make a new one.
        for (int i = 0; i < 4; ++i)
        {
            // Same size as the fresh texture, so the driver is likely to hand the red memory out
            // again if the new texture does not clear it.
            TKVTexture dirty (32, 32);
            dirty.upload (picture (32, 32, red, red, 32).data(), 0, 0);
            dirty.release();
        }
        TKVTexture fresh (32, 32);
        // Starts with a value that is not zero, so a read that fails and writes nothing cannot
        // pass for a clear texture.
        std::vector<uint32_t> px (32 * 32, 0xdeadbeef);
        GLint old = binding (GL_TEXTURE_BINDING_2D);
        glBindTexture (GL_TEXTURE_2D, fresh.name);
        glGetTexImage (GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
        glBindTexture (GL_TEXTURE_2D, GLuint (old));
        EXPECT_EQ (std::count (px.begin(), px.end(), 0u), 32 * 32);
        fresh.release();
    });
}

TEST_F (GLToolkit, ShaderFailuresAreReported)
{
    onGL ([] (TKVGPUContext&) {
        // The vertex stage uses an undeclared name and fails to compile, while the fragment stage
        // is the good one; the log must therefore name the vertex stage.
        Shader broken ("#version 150 core\nvoid main() { gl_Position = vec4(undefinedThing); }\n",
                       SingleQuadRender::fragmentSource());
        EXPECT_FALSE (broken.isValid());
        EXPECT_NE (broken.getErrorLog().find ("vertex"), std::string::npos);
        broken.release();
        // Stages that compile but do not link (the fragment stage has no main).
        Shader unlinked (SingleQuadRender::vertexSource(),
                         "#version 150 core\nout vec4 c;\nvoid notMain() { c = vec4(1.0); }\n");
        EXPECT_FALSE (unlinked.isValid());
        EXPECT_NE (unlinked.getErrorLog().find ("link"), std::string::npos);
        unlinked.release();
        Shader good (SingleQuadRender::vertexSource(), SingleQuadRender::fragmentSource());
        EXPECT_TRUE (good.isValid()) << good.getErrorLog();
        EXPECT_EQ (good.getUniformLocation ("Loc"), good.getUniformLocation ("Loc"));
        // GL answers -1 for a name that is not an active uniform, and setting a uniform at -1 is
        // silently ignored.
        EXPECT_EQ (good.getUniformLocation ("NoSuchUniform"), -1);
        good.release();
    });
}

// Needs no window or context, as it only reads the source text.
TEST (QuadShaders, DeclareAVersionThatOpenGL32Accepts)
{
    // The editor accepts OpenGL 3.2, whose shading language is 1.50.
    for (const char* src : { SingleQuadRender::vertexSource(), SingleQuadRender::fragmentSource() })
    {
        int version = 0;
        // The match starts at the first character, so the version directive must open the source;
        // a result of 1 means the number was read.
        ASSERT_EQ (std::sscanf (src, "#version %d core", &version), 1);
        EXPECT_LE (version, 150);
    }
}

TEST_F (GLToolkit, EmptyTargetIsReportedIncomplete)
{
    onGL ([] (TKVGPUContext&) {
        // A texture without size cannot complete a framebuffer. The 2 x 2 target after it shows
        // that the failure does not spoil targets made later.
        TKVRenderTarget empty (0, 0, 0, 0);
        EXPECT_FALSE (empty.attachTexture());
        EXPECT_FALSE (empty.isComplete());
        TKVRenderTarget fine (0, 0, 2, 2);
        EXPECT_TRUE (fine.attachTexture());
        empty.release();
        fine.release();
        // Clears any errors the empty target raised, because onGL expects none once the body
        // returns.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    });
}

TEST_F (GLToolkit, WindowTargetTakesTheViewport)
{
    onGL ([] (TKVGPUContext&) {
        // The window target takes its size from the current viewport, so this must be set before
        // forWindow is called.
        glViewport (0, 0, 64, 48);
        auto w = TKVRenderTarget::forWindow();
        EXPECT_EQ (w->framebuffer, 0u);
        EXPECT_FALSE (w->owned);
        EXPECT_EQ (w->width, 64.0f);
        EXPECT_EQ (w->height, 48.0f);
        EXPECT_TRUE (w->attachTexture()); // nothing to attach to the window
        EXPECT_FALSE (w->texture);
        w->release();
    });
}

TEST_F (GLToolkit, ScalesMultiplyIntoTheQuad)
{
    onGL ([] (TKVGPUContext& ctx) {
        EXPECT_EQ (ctx.quad->pixelScale, 1.0f);
        // The two scales are multiplied: 2.0 x 1.5 = 3.0. These values are exact in binary, so
        // comparing floats for equality is sound.
        ctx.setContentScale (2.0f);
        ctx.setRenderScale (1.5f);
        EXPECT_EQ (ctx.quad->pixelScale, 3.0f);
        EXPECT_EQ (ctx.getPixelScale(), 3.0f);
    });
}

TEST_F (GLToolkit, ContextIsCoreProfileOf32OrLater)
{
    onGL ([] (TKVGPUContext&) {
        GLint major = 0, minor = 0, profile = 0, samples = -1;
        glGetIntegerv (GL_MAJOR_VERSION, &major);
        glGetIntegerv (GL_MINOR_VERSION, &minor);
        glGetIntegerv (GL_CONTEXT_PROFILE_MASK, &profile);
        // GL_SAMPLES describes the framebuffer that is bound, so the window's own, 0, is bound
        // before asking.
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        glGetIntegerv (GL_SAMPLES, &samples);
        // Version 3.2 gives 32 and 4.6 gives 46, so one comparison covers major and minor.
        EXPECT_GE (major * 10 + minor, 32);
        EXPECT_TRUE (profile & GL_CONTEXT_CORE_PROFILE_BIT);
        // Multisampling is what the display's visuals allow (JUCE falls back to none).
        if (! TKVGLContextSettings::multisamplingWanted())
        {
            EXPECT_EQ (samples, 0);
        }
        testing::Test::RecordProperty ("samples", samples);
        std::printf ("OpenGL %d.%d core, %d samples, %s\n", major, minor, samples,
                     reinterpret_cast<const char*> (glGetString (GL_RENDERER)));
    });
}
