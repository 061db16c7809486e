#include "ui/editor/TKVAudioProcessorEditor.h"

#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "ui/sketch/gpu/TKVRenderContext.h"
#include "ui/editor/TKVAudioProcessorEditorHelpers.h"

#include <algorithm>
#include <limits>

namespace juce
{

using TKVEditorHelpers::steadyNanoseconds;

//==============================================================================
// Render thread: GL callbacks, frame, layout image, compositing

namespace
{
// A frame redraws at most this many areas (each is one pass over the layers).
constexpr size_t maximumAreas = 6;

// Clips the areas to the window and joins those that overlap or nearly touch; while there are
// too many, joins the two whose union adds the least.
void mergeAreas (std::vector<Rectangle<int>>& areas, Rectangle<int> window)
{
    for (auto& a : areas)
        a = a.getIntersection (window);
    areas.erase (std::remove_if (areas.begin(), areas.end(), [] (const Rectangle<int>& a) { return a.isEmpty(); }),
                 areas.end());
    const auto size = [] (const Rectangle<int>& a) { return int64_t (a.getWidth()) * int64_t (a.getHeight()); };
    for (bool joined = true; joined;)
    {
        joined = false;
        for (size_t i = 0; i < areas.size() && ! joined; ++i)
            for (size_t j = i + 1; j < areas.size() && ! joined; ++j)
                if (areas[i].expanded (8).intersects (areas[j]))
                {
                    areas[i] = areas[i].getUnion (areas[j]);
                    areas.erase (areas.begin() + std::ptrdiff_t (j));
                    joined = true;
                }
        if (! joined && areas.size() > maximumAreas)
        {
            size_t bi = 0, bj = 1;
            int64_t least = std::numeric_limits<int64_t>::max();
            for (size_t i = 0; i < areas.size(); ++i)
                for (size_t j = i + 1; j < areas.size(); ++j)
                {
                    const int64_t added = size (areas[i].getUnion (areas[j])) - size (areas[i]) - size (areas[j]);
                    if (added < least)
                    {
                        least = added;
                        bi = i;
                        bj = j;
                    }
                }
            areas[bi] = areas[bi].getUnion (areas[bj]);
            areas.erase (areas.begin() + std::ptrdiff_t (bj));
            joined = true;
        }
    }
}

// What the overlay draws when the frame's ring is not the overlay's.
const TKVFocusRing::Data& hiddenRing() noexcept
{
    static const TKVFocusRing::Data ring = [] {
        TKVFocusRing::Data r;
        r.owner = -1;
        r.dashOn = 4.0f;
        r.dashOff = 3.0f;
        r.cornerRadius = 3.0f;
        r.strokeWidth = 2.0f;
        return r;
    }();
    return ring;
}
} // namespace

bool TKVAudioProcessorEditor::isGLVersionSupported (const char* text) noexcept
{
    // Read by hand: strtod would follow the host's locale and stop at a decimal point.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    long major = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if ((major = major * 10 + (*text - '0')) > 3)
            return true;
    if (major < 3 || *text != '.')
        return false;
    // 3.f is at least 3.2 exactly when the fraction's first digit is 2 or more.
    const char first = text[1];
    return first >= '2' && first <= '9';
}

std::atomic<const char*>& TKVAudioProcessorEditor::glVersionOverride()
{
    static std::atomic<const char*> text { nullptr };
    return text;
}

void TKVAudioProcessorEditor::newOpenGLContextCreated()
{
    QMR_RECORD_THREAD (mRenderThread);
    QMR_RECORD_THREAD (mSketch.renderThread);
    releaseGPUObjects();
    if (auto* sketch = mSketch.getSketch())
    {
        sketch->pixelScale = 0.0f;
        // The meters' listeners left the hub with the old context: a new
        // sketch of the same configuration registers them again.
        const auto params = mSketch.audioParams;
        const auto hub = mSketch.meterHub;
        mSketch.setAudioConfig ({}, {});
        mSketch.setAudioConfig (params, hub);
    }
    mGPUContext = std::make_unique<TKVGPUContext>();
    mGPUContext->setContentScale (mUIScaleFactor.load());
    GLint sampleBuffers = 0;
    gl::glBindFramebuffer (gl::GL_FRAMEBUFFER, 0);
    gl::glGetIntegerv (gl::GL_SAMPLE_BUFFERS, &sampleBuffers);
    mWindowMultisampled = sampleBuffers > 0;
    mRedrawAll = true;
    mSketchScale = 0.0f;
    mLayoutImageDirty.store (true);
}

namespace
{
void clearTo (uint32_t argb)
{
    gl::glClearColor (float ((argb >> 16) & 0xFFu) / 255.0f, float ((argb >> 8) & 0xFFu) / 255.0f,
                      float (argb & 0xFFu) / 255.0f, 1.0f);
    gl::glClear (gl::GL_COLOR_BUFFER_BIT);
}
} // namespace

uint32_t TKVAudioProcessorEditor::windowClearColour() const
{
    if (mLayoutImage == nullptr)
        return mLookAndFeel->palette.find (TKVColorPalette::backgroundColourId).first;
    return 0xFF333333u;
}

void TKVAudioProcessorEditor::renderOpenGL()
{
    QMR_CHECK_RECORDED_THREAD (mRenderThread, "render");
    using namespace gl;

    mLastRenderStart.store (steadyNanoseconds());
    CPUUsage* usage = mCPUUsage[1] != nullptr && mCPUUsage[1]->mEnabled.load() ? mCPUUsage[1].get() : nullptr;
    if (usage != nullptr)
        usage->beginMeasurement();

    // A frame that began before the destructor closed the ring does not open it again.
    auto& ring = mProcessor->mEditorRenderQueue;
    if (! ring.isOpen() && ! mClosing.load())
        ring.open();
    if (ring.isOpen())
        ring.drainCatching (this);

    takeSketchAudioParams();
    if (mSketch.getSketch() == nullptr)
    {
        if (++mFramesWithoutAudioParams > 6)
            mSketch.setAudioConfig (TKVSketchPublic::defaultAudioParams(), {});
    }
    else
        mFramesWithoutAudioParams = 0;

    mSketch.processMeterMessages();

    // A quad program that failed to compile or link would composite nothing: that is the
    // same as no OpenGL 3.2.
    if ((mGLState.load() != GLState::running && ! passesGLVersionTest())
        || (mGPUContext != nullptr && ! mGPUContext->isUsable()))
    {
        mGLState.store (GLState::failed);
        return;
    }

    GLint viewport[4] {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    mWindowRetention.startFrame (w, h);
    mRenderUIScale = mUIScaleFactor.load();
    mRenderHostScale = mHostScaleFactor.load();
    const float renderingScale = float (mOpenGLContext.getRenderingScale());
    const float s = renderingScale * mRenderHostScale;
    if (mGPUContext != nullptr)
    {
        mGPUContext->setRenderScale (s);
        mGPUContext->setContentScale (mRenderUIScale);
    }

    if (mWindowTarget == nullptr)
        mWindowTarget = TKVRenderTarget::forWindow();
    mWindowTarget->x = 0.0f;
    mWindowTarget->y = 0.0f;
    mWindowTarget->width = float (w);
    mWindowTarget->height = float (h);
    if (mGPUContext != nullptr)
        mGPUContext->pushRenderTarget (mWindowTarget.get());
    const auto popTarget = [this] {
        if (mGPUContext != nullptr)
            mGPUContext->popRenderTarget();
    };

    glEnable (GL_MULTISAMPLE);
    // Until the first layout picture is uploaded the window shows its theme's background under the
    // controls, not the grey clear colour.
    const uint32_t clear = windowClearColour();
    const auto clearWindow = [this, clear] {
        clearTo (clear);
        mWindowRetention.windowOverwritten();
    };

    // The layout picture is asked for when the layers, the size or the scale
    // changed, and uploaded once the timer painted it; until then the last
    // one is drawn.
    bool dirty = mLayoutImageDirty.exchange (false);
    if (mLayoutImage == nullptr && mLayoutUploaded == mLayoutGeneration)
        dirty = true;
    if (dirty || w != mLayoutImageSize.width || h != mLayoutImageSize.height || s != mRenderScale)
    {
        mLayoutImageSize = { w, h };
        mRenderScale = s;
        mLayoutRequests.write() = { w, h, s, ++mLayoutGeneration };
        mLayoutRequests.publish();
    }
    if (mLayoutUploaded != mLayoutGeneration)
        if (const auto picture = mLayoutPicture.load(); picture != nullptr
            && (picture->generation == mLayoutGeneration || picturePredicts (*picture, w, h, mRenderScale)))
        {
            mLayoutUploaded = mLayoutGeneration;
            if (updateLayoutImage (*picture) != GLState::running)
            {
                mGLState.store (GLState::failed);
                clearWindow();
                popTarget();
                return;
            }
            if (auto* sketch = mSketch.getSketch())
                sketch->fullRefresh = true;
            mRedrawAll = true;
        }

    const Frame* frame = mFrames.read();
    if (frame == nullptr || mGPUContext == nullptr)
    {
        clearWindow();
        popTarget();
        return;
    }

    const bool drawSketch = mGLState.load() == GLState::running && ! frame->covered;
    if (drawSketch)
    {
        if (auto* sketch = mSketch.getSketch())
        {
            // The sketch takes its pixel scale from these on set-up frames.
            sketch->interfaceScale = mRenderUIScale * mRenderHostScale;
            const float sketchScale = renderingScale * sketch->interfaceScale;
            if (sketchScale != mSketchScale)
            {
                mSketchScale = sketchScale;
                mSketch.needsGPUSetup = true;
            }
        }
        mSketch.applyPendingSettings (mOpenGLContext);
        mSketch.drawSketch();
    }

    // A window that keeps its picture between frames gets the damaged areas straight; otherwise
    // they go into the cache, which is then copied whole.
    const bool cached = ensureWindowCache (w, h);
    const bool direct = cached && mLayoutImage != nullptr && mWindowRetention.drawsIntoWindow();
    if (cached && ! direct && ! mWindowRetention.cacheCurrent())
        mRedrawAll = true;
    TKVRenderTarget& root = cached && ! direct ? *mWindowCache : *mWindowTarget;
    drawDamagedAreas (*frame, root, drawSketch, w, h);
    if (drawSketch)
        mSketch.finishSketchFrame();

    if (cached && mLayoutImage == nullptr)
    {
        // Until the layout picture is in, the window shows its background only: the editor
        // appears whole, not control by control.
        clearWindow();
    }
    else if (direct)
        mWindowRetention.windowDrawnDirectly();
    else if (cached && mWindowCache->texture != nullptr)
    {
        // The window shows the cache as it is: copied, not blended. A blit is the cheaper copy,
        // but GL refuses one into a multisampled window.
        if (mWindowMultisampled)
        {
            glDisable (GL_BLEND);
            mGPUContext->quad->draw (*mWindowCache->texture);
            glEnable (GL_BLEND);
        }
        else
        {
            glBindFramebuffer (GL_READ_FRAMEBUFFER, mWindowCache->framebuffer);
            glBindFramebuffer (GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer (0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer (GL_FRAMEBUFFER, 0);
        }
        mWindowRetention.windowCopiedCache();
    }
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mRenderWantsFrame.store (layersWantFrame (frame->nodes) || mLayoutUploaded != mLayoutGeneration
                             || mSketch.getSketch() == nullptr);
    popTarget();

    mGLState.store (GLState::running);
    mFramesRendered.fetch_add (1);
    if (frameComposited)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        frameComposited();
    }
    if (usage != nullptr)
        usage->endMeasurement (1, 60.0);
}

bool TKVAudioProcessorEditor::ensureWindowCache (int width, int height)
{
    if (mWindowCache != nullptr && mWindowCache->framebuffer != 0 && mWindowCache->texture != nullptr
        && mWindowCache->texture->name != 0 && int (mWindowCache->width) == width
        && int (mWindowCache->height) == height)
        return true;
    if (mWindowCache != nullptr)
        mWindowCache->releaseRequested.store (true);
    mWindowCache = std::make_shared<TKVRenderTarget> (0.0f, 0.0f, float (width), float (height));
    mGPUContext->addResource (mWindowCache);
    // A new cache is drawn whole before it is shown.
    if (! mWindowCache->attachTexture (false))
    {
        mWindowCache->releaseRequested.store (true);
        mWindowCache.reset();
        return false;
    }
    // A new cache holds nothing yet.
    mTopLayers.clear();
    return true;
}

void TKVAudioProcessorEditor::drawDamagedAreas (const Frame& frame, TKVRenderTarget& root, bool drawSketch, int w,
                                                int h)
{
    QMR_CHECK_RECORDED_THREAD (mRenderThread, "render");
    using namespace gl;
    auto* gpu = mGPUContext.get();
    const Rectangle<int> window (0, 0, w, h);

    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
    const auto overlayRing = mFocusRingParent->getRing();
    mFocusRingParent->updateRingData (overlayRing != nullptr && overlayRing == frame.ringData ? *frame.ringData
                                                                                              : hiddenRing());

    for (const auto& node : frame.nodes)
        if (node.scaffold != nullptr)
            node.scaffold->update (node);
    for (const auto& node : frame.nodes)
        if (node.scaffold != nullptr)
            node.scaffold->prepareTree (gpu);

    // What changed: the layers that were repainted, moved or restacked (where they were and
    // where they are), and the sketch elements drawn this frame.
    mDamage.clear();
    mNextLayerAreas.clear();
    collectDamage (frame.nodes, nullptr);
    std::swap (mLayerAreas, mNextLayerAreas);

    std::vector<const void*> top;
    top.reserve (frame.nodes.size());
    for (const auto& node : frame.nodes)
        top.push_back (node.scaffold.get());
    std::vector<const void*> shown;
    auto* sketch = drawSketch ? mSketch.getSketch() : nullptr;
    if (sketch != nullptr)
    {
        for (const auto& e : sketch->visibleElements)
            shown.push_back (e.get());
        for (const auto& area : sketch->drawnAreas)
            mDamage.push_back (area);
        mElementDraws.fetch_add (sketch->drawnAreas.size());
    }
    const bool intoCache = &root == mWindowCache.get();
    const bool everything = (! intoCache && ! mWindowRetention.drawsIntoWindow()) || top != mTopLayers
        || shown != mShownElements || sketch != mLastSketch || drawSketch != mLastSketchDrawn || mRedrawAll;
    mTopLayers = std::move (top);
    mShownElements = std::move (shown);
    mLastSketch = sketch;
    mLastSketchDrawn = drawSketch;
    mRedrawAll = false;
    if (everything)
        mDamage.assign (1, window);
    mergeAreas (mDamage, window);

    // Each frame drawn into the cache, or straight into a trusted window, leaves a part for the
    // next frame to check in the window.
    const bool checked = intoCache || mWindowRetention.drawsIntoWindow();
    if (checked)
        mWindowRetention.beforeDraw (root.framebuffer, mDamage);
    gpu->pushRenderTarget (&root);
    if (! mDamage.empty())
        mFramesDrawn.fetch_add (1);
    for (const auto& area : mDamage)
    {
        gpu->setClipArea (&area);
        clearTo (windowClearColour());
        drawLayoutImage();
        if (drawSketch)
        {
            mSketch.compositeSketch (&area);
            gpu->setClipArea (&area);
        }
        glEnable (GL_BLEND);
        glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const auto& node : frame.nodes)
            if (node.scaffold != nullptr)
                node.scaffold->composite (gpu);
    }
    gpu->setClipArea (nullptr);
    gpu->popRenderTarget();
    if (checked)
        mWindowRetention.afterDraw (root.framebuffer);
    mLayerRepaints.store (gpu->repaints);
    // Every layer's change is on the screen now, also where no area met it.
    clearStructureChanged (frame.nodes);
}

void TKVAudioProcessorEditor::collectDamage (const std::vector<TKVSkiaComponent::RenderNode>& nodes,
                                             Rectangle<int>* treeArea)
{
    for (const auto& node : nodes)
    {
        auto* scaffold = node.scaffold.get();
        if (scaffold == nullptr)
            continue;
        LayerArea area;
        if (const auto tex = std::static_pointer_cast<TKVTexture> (scaffold->texture.lock()))
            area.own = Rectangle<float> (tex->x, tex->y, tex->drawWidth, tex->drawHeight).getSmallestIntegerContainer();
        area.tree = area.own;
        collectDamage (scaffold->children, &area.tree);
        if (scaffold->structureChanged)
        {
            const auto before = mLayerAreas.find (scaffold);
            const auto changed = before != mLayerAreas.end() ? before->second.tree.getUnion (area.tree) : area.tree;
            if (! changed.isEmpty())
                mDamage.push_back (changed);
        }
        mNextLayerAreas[scaffold] = area;
        if (treeArea != nullptr)
            *treeArea = treeArea->getUnion (area.tree);
    }
}

void TKVAudioProcessorEditor::clearStructureChanged (const std::vector<TKVSkiaComponent::RenderNode>& nodes)
{
    for (const auto& node : nodes)
        if (node.scaffold != nullptr)
        {
            node.scaffold->structureChanged = false;
            clearStructureChanged (node.scaffold->children);
        }
}

bool TKVAudioProcessorEditor::layersWantFrame (const std::vector<TKVSkiaComponent::RenderNode>& nodes) const
{
    for (const auto& node : nodes)
        if (const auto* scaffold = node.scaffold.get())
            if (scaffold->dirty.load() || (scaffold->framesSinceMove > 0) || layersWantFrame (scaffold->children))
                return true;
    return false;
}

void TKVAudioProcessorEditor::takeSketchAudioParams()
{
    auto& buffer = mProcessor->mAudioParamsForUI[1];
    const bool fresh = buffer.hasNewRecord();
    const auto* record = buffer.read();
    if (record == nullptr || ! (fresh || ! mSketchHasAudioParams))
        return;
    mSketchHasAudioParams = true;
    mSketch.setAudioConfig (TKSketchAudioParams::from (*record), record->meterMessaging);
}

bool TKVAudioProcessorEditor::passesGLVersionTest()
{
    // JUCE's cached image is private: an attached context stands for it.
    if (! isRenderContextCurrent (mOpenGLContext) || ! mOpenGLContext.isAttached())
        return false;
    const char* text = glVersionOverride().load();
    if (text == nullptr)
        text = reinterpret_cast<const char*> (gl::glGetString (gl::GL_VERSION));
    return isGLVersionSupported (text);
}

TKVAudioProcessorEditor::GLState TKVAudioProcessorEditor::updateLayoutImage (const LayoutPicture& picture)
{
    QMR_CHECK_RECORDED_THREAD (mRenderThread, "render");
    const int w = mLayoutImageSize.width, h = mLayoutImageSize.height;
    if (mGPUContext == nullptr || ! picture.image.isValid() || picture.image.getWidth() != w
        || picture.image.getHeight() != h)
        return GLState::failed;
    const Image::BitmapData pixels (picture.image, Image::BitmapData::readOnly);
    if (pixels.lineStride != w * 4 || pixels.pixelStride != 4)
        return GLState::failed;
    if (mLayoutImage == nullptr || mLayoutImage->width != w || mLayoutImage->height != h)
    {
        if (mLayoutImage != nullptr)
            mLayoutImage->releaseRequested.store (true);
        // The picture is uploaded whole at once.
        mLayoutImage = std::make_shared<TKVTexture> (w, h, false);
        mGPUContext->addResource (mLayoutImage);
        if (mLayoutImage->name == 0)
            return GLState::failed;
    }
    // JUCE's ARGB pixels lie in memory as B, G, R, A.
    mLayoutImage->upload (pixels.data, 0.0f, 0.0f, gl::GL_BGRA);
    return GLState::running;
}

void TKVAudioProcessorEditor::drawLayoutImage()
{
    QMR_CHECK_RECORDED_THREAD (mRenderThread, "render");
    using namespace gl;
    if (mLayoutImage == nullptr || mLayoutImage->name == 0)
        return;
    // Premultiplied over what the area holds.
    glEnable (GL_BLEND);
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mGPUContext->quad->draw (*mLayoutImage);
}

void TKVAudioProcessorEditor::openGLContextClosing()
{
    releaseGPUObjects();
}

void TKVAudioProcessorEditor::releaseGPUObjects()
{
    mLayoutImage.reset();
    if (auto* sketch = mSketch.getSketch())
        sketch->releaseGPUResources();
    if (mSketch.meterHub != nullptr)
        mSketch.meterHub->clearListeners();
    if (mGPUContext != nullptr)
        mGPUContext->releaseResources();
    mWindowTarget.reset();
    mWindowCache.reset();
    mWindowRetention.reset();
    mRedrawAll = true;
}

void TKVAudioProcessorEditor::MidiLearnOverlay::Painter::paint (SkCanvas* canvas)
{
    const std::shared_ptr<Scaffold> sc = scaffold.lock();
    if (sc == nullptr)
        return;
    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setStyle (SkPaint::kStroke_Style);
    paint.setStrokeWidth (4.0f);
    paint.setColor (SkColorSetARGB (255, 255, 20, 147));
    paint.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (10.0f), true));
    canvas->drawRect (SkRect::MakeWH (float (sc->geometry.bounds.getWidth()), float (sc->geometry.bounds.getHeight())),
                      paint);
}

} // namespace juce
