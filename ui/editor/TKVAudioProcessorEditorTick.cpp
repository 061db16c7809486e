#include "ui/editor/TKVAudioProcessorEditor.h"

#include "ui/editor/TKVAudioProcessorEditorHelpers.h"
#include "ui/toolkit/base/TKVShowing.h"

#include <cmath>
#include <cstdlib>

namespace juce
{

using TKVEditorHelpers::steadyNanoseconds;

//==============================================================================
// The timer's frame (message thread)

namespace
{
// The timer asks for a frame only when the last one began this long ago.
constexpr int64_t repaintIntervalNs = 4000000;
// Larger layout pictures are refused (the GL texture could not hold them).
constexpr int maximumLayoutSide = 16384;

// Appends the geometry and scaffold of every node, in tree order; true when a scaffold has
// content to repaint.
bool flattenNodes (const std::vector<TKVSkiaComponent::RenderNode>& nodes,
                   std::vector<TKVSkiaComponent::NodeGeometry>& geometry, std::vector<const void*>& scaffolds)
{
    bool dirty = false;
    for (const auto& node : nodes)
    {
        geometry.push_back (node.geometry);
        scaffolds.push_back (node.scaffold.get());
        dirty = (node.scaffold != nullptr && node.scaffold->dirty.load()) || dirty;
        dirty = flattenNodes (node.children, geometry, scaffolds) || dirty;
    }
    return dirty;
}

// Every field but the meter hub.
bool sameAudioParams (const TKVAudioProcessor::AudioParamsForUI& a,
                      const TKVAudioProcessor::AudioParamsForUI& b) noexcept
{
    return a.internalBlockSize == b.internalBlockSize && a.blockSize == b.blockSize
        && a.internalSampleRate == b.internalSampleRate && a.sampleRate == b.sampleRate
        && a.inputChannels == b.inputChannels && a.outputChannels == b.outputChannels && a.latency == b.latency
        && a.inputLayout == b.inputLayout && a.outputLayout == b.outputLayout;
}
} // namespace

void TKVAudioProcessorEditor::paintOverChildren (Graphics& g)
{
    QMR_CHECK_MESSAGE_THREAD();
    if (mGLState.load() != GLState::failed)
        return;
    g.fillAll (Colour (0xff333333));
    g.setColour (Colours::white);
    g.setFont (Font (15.0f));
    g.drawFittedText ("This editor needs OpenGL 3.2.", getLocalBounds().reduced (8), Justification::centred, 1);
}

void TKVAudioProcessorEditor::timerCallback()
{
    QMR_CHECK_MESSAGE_THREAD();
    // The picture ahead first: it needs nothing of the window system, which the render thread
    // may hold while it makes its context.
    predictLayoutPicture();
    // The components ask whether they show: each window is asked once this tick.
    const TKVShowing::Frame showing;

    auto& ring = mProcessor->mEditorTimerQueue;
    if (! ring.isOpen())
        ring.open();
    ring.drainCatching (this);

    takeAudioParams();

    bool dependency = false;
    for (int i = 0; i < TKVAudioProcessor::numParameters; ++i)
    {
        auto* view = mProcessor->mParametersUI[size_t (i)];
        float value = 0.0f, previous = 0.0f;
        if (view == nullptr || ! view->pollValueChange (value, previous))
            continue;
        updateControl (i, value, previous);
        const auto& control = size_t (i) < mControls.size() ? mControls[size_t (i)] : nullptr;
        dependency = dependency || (control != nullptr && ! control->description.dependants.empty());
    }

    if (mTempo.changed)
        for (auto& control : mControls)
            if (control != nullptr && control->tempoEntry)
            {
                control->tempo = mTempo.tempo;
                control->tempoValid = true;
            }

    if (dependency)
        refreshEnabledStates();

    mMainArea.updateFrame (false);
    mSideStrip.updateFrame (false);
    mAdvancedPane.updateFrame (false);

    auto* focused = Component::getCurrentlyFocusedComponent();
    const bool inside = focused != nullptr && (focused == this || isParentOf (focused));
    mFocusRingParent->setFocusedComponent (inside ? focused : nullptr);
    auto ringData = mFocusRingParent->getRing();

    mContent.updateFrame (false);
    mModalViewer->updateFrame (false);

    auto& frame = mFrames.write();
    frame.nodes.clear();
    TKVSkiaComponent::collectRenderNodes (frame.nodes, *this, {});
    frame.ringComponent = ringData != nullptr ? focused : nullptr;
    frame.ringData = std::move (ringData);
    frame.covered = mModalViewer->open;

    paintLayoutPicture();

    if (mGLState.load() == GLState::failed)
    {
        // From now on JUCE paints the editor, which then says why it is empty.
        if (mOpenGLContext.isAttached())
        {
            mOpenGLContext.detach();
            repaint();
        }
    }
    else
    {
        const bool change = frameMayChange (frame);
        mFrames.publish();
        if (change)
            mSettleTicks = 2;
        if (change || mSettleTicks > 0)
            mFrameWanted = true;
        if (! change && mSettleTicks > 0)
            --mSettleTicks;
        if (mFrameWanted && mOpenGLContext.isAttached()
            && steadyNanoseconds() - mLastRenderStart.load() >= repaintIntervalNs)
        {
            mFrameWanted = false;
            mFrameRequests.fetch_add (1);
            mOpenGLContext.triggerRepaint();
        }
    }
    mTicks.fetch_add (1);

    mTempo.changed = mTempo.increased = mTempo.decreased = false;
    mTempo.previous = mTempo.tempo;
}

bool TKVAudioProcessorEditor::frameMayChange (const Frame& frame)
{
    bool change = mRenderWantsFrame.exchange (false);
    change = mSketch.takeFrameRequest() || change;
    change = change || mProcessor->mEditorRenderQueue.size() > 0 || mProcessor->mAudioParamsForUI[1].hasNewRecord()
        || mGLState.load() != GLState::running || mLayoutImageDirty.load();

    const int paints = mLayoutPaints.load();
    change = change || paints != mLastLayoutPaints;
    mLastLayoutPaints = paints;
    if (const auto& hub = mLastAudioParams.params.meterMessaging)
    {
        const uint32_t pushes = hub->getPushCount();
        change = change || pushes != mLastMeterPushes;
        mLastMeterPushes = pushes;
    }

    const void* ring = frame.ringData.get();
    change = change || ring != mLastRing || frame.ringComponent != mLastRingComponent || frame.covered != mLastCovered;
    mLastRing = ring;
    mLastRingComponent = frame.ringComponent;
    mLastCovered = frame.covered;

    std::vector<TKVSkiaComponent::NodeGeometry> geometry;
    std::vector<const void*> scaffolds;
    geometry.reserve (mLastGeometry.size());
    scaffolds.reserve (mLastScaffolds.size());
    const bool dirty = flattenNodes (frame.nodes, geometry, scaffolds);
    change = change || dirty || geometry != mLastGeometry || scaffolds != mLastScaffolds;
    mLastGeometry = std::move (geometry);
    mLastScaffolds = std::move (scaffolds);
    return change;
}

void TKVAudioProcessorEditor::takeAudioParams()
{
    auto& buffer = mProcessor->mAudioParamsForUI[0];
    const bool fresh = buffer.hasNewRecord();
    const auto* record = buffer.read();
    if (record == nullptr || ! (fresh || ! mLastAudioParams.set))
        return;
    if (mLastAudioParams.set && sameAudioParams (*record, mLastAudioParams.params))
        return;
    mLastAudioParams.params = *record;
    mLastAudioParams.set = true;
    refreshAvailability();
}

void TKVAudioProcessorEditor::refreshEnabledStates()
{
    for (auto& control : mControls)
    {
        if (control == nullptr || control->parameter == nullptr)
            continue;
        const auto& p = *control->parameter;
        const bool on = p.mEnabled.load() && p.mLinkEnabled.load();
        if (on == control->enabled.load())
            continue;
        control->enabled.store (on);
        control->setEnabled (on);
        if (control->deactivatedBy[control->index].exchange (! on) != ! on)
            control->updateInactiveState();
    }
}

void TKVAudioProcessorEditor::layoutContentChanged()
{
    QMR_CHECK_MESSAGE_THREAD();
    mLayoutContentChanges.fetch_add (1);
    mLayoutImageDirty.store (true);
}

namespace
{
// The part of a layer, in its own units from its top left corner, where every pixel of its image
// is opaque: the columns opaque in every row, the full height. At a whole-number scale the layer's
// pixels are the picture's; at another one pixels at its edges are shared, and a unit on each side
// is left out.
Rectangle<int> opaqueCover (const TKVTempJuceSkiaComponent& layer, float scale)
{
    const Image& image = layer.image;
    if (! image.isValid() || image.getFormat() != Image::ARGB || ! (layer.scale > 0.0f))
        return {};
    const Image::BitmapData pixels (image, Image::BitmapData::readOnly);
    int columns = image.getWidth();
    for (int y = 0; y < image.getHeight() && columns > 0; ++y)
    {
        const auto* row = reinterpret_cast<const PixelARGB*> (pixels.getLinePointer (y));
        int x = 0;
        while (x < columns && row[x].getAlpha() == 0xff)
            ++x;
        columns = x;
    }
    const bool aligned = scale == std::floor (scale) && layer.scale == scale;
    const int margin = aligned ? 0 : 1;
    const int width = int (std::floor (float (columns) / layer.scale)) - margin;
    const int height = layer.getHeight() - margin;
    if (width <= 0 || height <= 0)
        return {};
    return { 0, 0, width, height };
}
} // namespace

bool TKVAudioProcessorEditor::picturePredicts (const LayoutPicture& picture, int width, int height, float scale) const
{
    return picture.predicted && picture.contentChanges == mLayoutContentChanges.load() && picture.image.isValid()
        && picture.image.getWidth() == width && picture.image.getHeight() == height && picture.scale == scale;
}

std::shared_ptr<TKVAudioProcessorEditor::LayoutPicture> TKVAudioProcessorEditor::paintPicture (int w, int h,
                                                                                               float scale)
{
    QMR_CHECK_MESSAGE_THREAD();
    auto picture = std::make_shared<LayoutPicture>();
    picture->scale = scale;
    picture->contentChanges = mLayoutContentChanges.load();
    if (w > 0 && h > 0 && w <= maximumLayoutSide && h <= maximumLayoutSide)
    {
        Image image (Image::ARGB, w, h, true, SoftwareImageType());
        if (image.isValid())
        {
            Graphics g (image);
            const float layerScale = mUIScaleFactor.load() * scale;
            g.addTransform (AffineTransform::scale (layerScale));
            // The main layer lies over the pane's, and nothing of the pane's layer shows where the
            // main one is opaque: the pane's is painted only outside that part (with the pane
            // closed, not at all), then the main one over it as before.
            const bool mainPainted = mMainLayer.paintImage (g.getInternalContext().getPhysicalPixelScaleFactor());
            {
                const Graphics::ScopedSaveState saved (g);
                if (mainPainted)
                    g.excludeClipRegion (opaqueCover (mMainLayer, layerScale));
                if (! g.isClipEmpty())
                    mAdvancedLayer.paintEntireComponent (g, false);
            }
            if (mainPainted)
                mMainLayer.drawImage (g);
            picture->image = image;
        }
    }
    return picture;
}

void TKVAudioProcessorEditor::predictLayoutPicture()
{
    QMR_CHECK_MESSAGE_THREAD();
    // Until the first frame asks, the picture is painted at the size and scale the window has
    // (again whenever they change), so that the first frame can show it.
    auto* peer = getPeer();
    if (peer == nullptr || mLayoutRequests.read() != nullptr)
        return;
    const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (
        getTopLevelComponent()->getScreenBounds());
    if (display == nullptr)
        return;
    const auto area = peer->getComponent().getLocalArea (this, getLocalBounds()).withZeroOrigin() * display->scale;
    const float scale = float (display->scale) * mHostScaleFactor.load();
    if (const auto current = mLayoutPicture.load();
        current != nullptr && picturePredicts (*current, area.getWidth(), area.getHeight(), scale))
        return;
    auto picture = paintPicture (area.getWidth(), area.getHeight(), scale);
    picture->predicted = true;
    mLayoutPaints.fetch_add (1);
    mLayoutPicture.store (std::move (picture));
}

void TKVAudioProcessorEditor::paintLayoutPicture()
{
    const auto* request = mLayoutRequests.read();
    if (request == nullptr || request->generation == mLayoutPainted)
        return;
    // A frame that met a host scale change half done (the new scale, the old
    // viewport) asks again at once: its request is not painted, unless it is
    // still the newest after two more frames began (frames run one after
    // another, so the first of them asked for what it saw).
    const auto frameStart = mLastRenderStart.load();
    if (request->generation != mLayoutSeen)
    {
        mLayoutSeen = request->generation;
        mLayoutFramesSeen = 0;
        mLayoutFrameStart = frameStart;
    }
    else if (frameStart != mLayoutFrameStart)
    {
        mLayoutFrameStart = frameStart;
        ++mLayoutFramesSeen;
    }
    if (! isLayoutRequestCurrent (*request) && mLayoutFramesSeen < 2)
        return;
    mLayoutPainted = request->generation;
    // The render thread takes a predicted picture that still fits.
    if (const auto current = mLayoutPicture.load();
        current != nullptr && picturePredicts (*current, request->width, request->height, request->scale))
        return;

    auto picture = paintPicture (request->width, request->height, request->scale);
    picture->generation = request->generation;
    mLayoutPaints.fetch_add (1);
    mLayoutPicture.store (std::move (picture));
}

bool TKVAudioProcessorEditor::isLayoutRequestCurrent (const LayoutRequest& request) const
{
    // The viewport is the editor's area on its window times the display
    // scale, and the request's scale the display scale times the host's.
    auto* peer = getPeer();
    const float host = mHostScaleFactor.load();
    if (peer == nullptr || ! (host > 0.0f))
        return true;
    const auto area = peer->getComponent().getLocalArea (this, getLocalBounds().toFloat());
    const float display = request.scale / host;
    return std::abs (float (request.width) - area.getWidth() * display) <= 1.5f
        && std::abs (float (request.height) - area.getHeight() * display) <= 1.5f;
}

} // namespace juce
