/*
 * Runs a sketch made of elements, from parameter values and mouse input to the composited picture.
 * A frame starts with renderFrame, which picks the visible elements, gives them canvases and
 * advances them; drawDueElements then redraws the ones that need it within a time budget, and
 * compositeElements blends their textures into the bound framebuffer. Elements that throw while
 * drawing are remembered in failedElements and left out. syncParameters keeps an immediate and an
 * eased copy of the parameters, which elements can read through parameterViews.
 */
#include "ui/sketch/meters/TKVSketchAbstract.h"

#include "dsp/vector/vQMR_FlushDenormalsGuard.h"
#include "dsp/vector/vQMR_vectorFunctions.h"
#include "product/range/TKVParameterRange.h"
#include "ui/sketch/gpu/TKVGPUContext.h"
#include "ui/sketch/gpu/TKVRenderContext.h"
#include "ui/sketch/gpu/TKVRenderTarget.h"
#include "ui/sketch/meters/SkiaCanvasWithBackingTexture.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>
#include <cstring>
#include <limits>

TKVSketchAbstract::TKVSketchAbstract (Settings s) : settings (s), gpuMode (s.gpuMode)
{
    // View 0 points at the immediate values and view 1 at the eased ones. The pointers lead into
    // this object's own arrays, so the views hold only while the sketch stays at its address. View
    // 1 has its own copies of the direction flags.
    for (int i = 0; i < numParameters; ++i)
    {
        parameterViews[0][(size_t) i] = { &plainValues[(size_t) i], &changed[(size_t) i], &increased[(size_t) i],
                                          &decreased[(size_t) i] };
        parameterViews[1][(size_t) i] = { &easedPlainValues[(size_t) i], &easedChanged[(size_t) i],
                                          &increasedCopy[(size_t) i], &decreasedCopy[(size_t) i] };
    }
    openGestures.reserve (24);
    parameterAnimation.setDurationMs (100.0f);
}

TKVSketchAbstract::~TKVSketchAbstract() = default;

using namespace juce::gl;

void TKVSketchAbstract::setSketchControls (std::vector<std::shared_ptr<juce::TKVComponent>>)
{
}
void TKVSketchAbstract::parametersChanged (float)
{
}
void TKVSketchAbstract::frameAdvanced (float)
{
}
void TKVSketchAbstract::setHostTransport (const HostTransport& transport)
{
    tempoChanged (transport.tempo);
}
void TKVSketchAbstract::tempoChanged (double)
{
}
bool TKVSketchAbstract::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}
void TKVSketchAbstract::filesDropped (const juce::StringArray&, int, int, std::vector<ParameterChange>&)
{
}
void TKVSketchAbstract::reset()
{
    resetElements();
}
void TKVSketchAbstract::themeChanged()
{
}
void TKVSketchAbstract::advancedPaneChanged()
{
}

// ---------------------------------------------------------------------------
// Frame

void TKVSketchAbstract::render (juce::OpenGLContext& context, bool setupGPU)
{
    if (! isRenderContextCurrent (context))
        return;
    // glCurrent is true only while renderFrame runs from here; the guard clears it on an exception
    // too. renderFrame creates GPU contexts only while it is set.
    glCurrent = true;
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear { glCurrent };
    renderFrame ((float) context.getRenderingScale() * interfaceScale, setupGPU);
}

void TKVSketchAbstract::renderFrame (float scale, bool setupGPU)
{
    // Canvas sizes follow from the pixel scale, so a new scale makes the elements give up what
    // they built for the old one.
    if (setupGPU && scale != pixelScale)
    {
        for (auto& e : elements)
            e->releaseGPUResources();
        pixelScale = scale;
    }
    if (setupGPU && glCurrent)
    {
        if (gpuContext == nullptr)
            gpuContext = std::make_unique<juce::TKVGPUContext>();
        gpuContext->setRenderScale (pixelScale);
        if (gpuMode && grContext == nullptr)
        {
            // The cache limit is only ever lowered, to 64 MiB at most; a smaller default stays as
            // it is.
            grContext = GrDirectContext::MakeGL();
            if (grContext != nullptr)
                grContext->setResourceCacheLimit (
                    std::min (grContext->getResourceCacheLimit(), size_t (1024 * 1024 * 64)));
            // Without a GPU back end GPU canvases could never draw: draw in
            // raster memory instead.
            rasterFallback = grContext == nullptr;
        }
    }

    // Lives to the end of the function, so it covers the parameter hook, the elements' advance and
    // frameAdvanced.
    const vQMR_FlushDenormalsGuard denormals;

    const auto now = std::chrono::steady_clock::now();
    // Once a second fullRefresh is raised, which lets isDue accept layers of lazy elements that
    // would otherwise wait.
    if (now - lastFullRefresh >= std::chrono::seconds (1))
    {
        fullRefresh = true;
        lastFullRefresh = now;
    }

    parametersChanged (frameTime);

    visibleElements.clear();
    for (auto& e : elements)
    {
        // Visibility is worked out again each frame. visibilityChanged is called only when the
        // answer flips, while a hidden element is told to release its GPU resources on every frame
        // with setupGPU.
        const bool shown = ! isElementHidden (*e) && failedElements.count (e->elementId) == 0;
        if (shown)
        {
            visibleElements.push_back (e);
            if (! e->visible)
            {
                e->visible = true;
                e->visibilityChanged();
            }
            continue;
        }
        if (setupGPU)
            e->releaseGPUResources();
        if (e->visible)
        {
            e->visible = false;
            e->visibilityChanged();
        }
    }

    for (auto& e : visibleElements)
    {
        auto& canvas = e->backingCanvas;
        const bool gpuCanvas = gpuMode && ! rasterFallback;
        // A canvas cannot change its mode once built, so one of the wrong kind is replaced. This
        // happens when the fallback to raster memory sets in after GPU canvases were expected.
        if (canvas != nullptr && canvas->gpuMode != gpuCanvas)
        {
            canvas->release();
            canvas.reset();
        }
        // Without a GPU context no canvas is made, yet the elements still advance below and keep
        // their timing.
        if (gpuContext != nullptr && (canvas == nullptr || ! canvas->isValid()))
        {
            if (canvas == nullptr)
                canvas = std::make_shared<SkiaCanvasWithBackingTexture> (gpuCanvas);
            const auto& d = *e->description;
            canvas->setup (gpuContext.get(), grContext, { d.x, d.y, d.w, d.h });
            // A new canvas holds no picture, so layers that consider themselves clean must be
            // drawn as well.
            e->needsFullRedraw = true;
        }
        e->advance (frameTime);
    }

    frameAdvanced (frameTime);
}

bool TKVSketchAbstract::isElementHidden (const QMRSketch& element) const
{
    // Elements outside the advanced pane are never hidden here. Those inside it are hidden while
    // the pane is closed, and kind 4 elements also when their slid position falls outside 0 to
    // 200. With sidebarOffset 0, an element at x 500 and 50 wide lies at 8 to 58 and is shown; at
    // -100 it lies at -92 to -42 and is hidden.
    const auto& d = *element.description;
    if (! d.advancedPane)
        return false;
    if (! advancedPaneOpen.load())
        return true;
    if (d.kind != 4)
        return false;
    const float slide = sidebarOffset.load() - 492.0f;
    return d.x + d.w + slide <= 0.0f || d.x + slide >= 200.0f;
}

bool TKVSketchAbstract::drawWithinBudget (QMRSketch& element, const std::function<void()>& draw)
{
    // An element whose average draw time has reached the budget is skipped, and each skip shrinks
    // the average until the element gets another try. With a budget of 4, a decay of 0.5 and an
    // average of 10, it is skipped at 10 and at 5 and drawn at 2.5.
    if (! (element.renderTimeAverage < renderBudgetMs))
    {
        ++element.budgetSkips;
        element.renderTimeAverage *= element.renderTimeDecay;
        return false;
    }
    const auto t0 = std::chrono::steady_clock::now();
    draw();
    const auto t1 = std::chrono::steady_clock::now();
    const float t = (float) std::chrono::duration_cast<std::chrono::nanoseconds> (t1 - t0).count() * 1e-6f;
    // A moving average in milliseconds, where a larger decay gives the new time less weight. An
    // average of 2, a draw of 6 and a decay of 0.75 give (2 - 6) * 0.75 + 6 = 3.
    element.renderTimeAverage = (element.renderTimeAverage - t) * element.renderTimeDecay + t;
    // The flags are cleared only after draw has returned. A skipped or throwing draw leaves them
    // set, so the request is not lost.
    element.needsFullRedraw = false;
    element.needsComposite = false;
    return true;
}

bool TKVSketchAbstract::drawElementGuarded (QMRSketch& element, const std::function<void()>& draw)
{
    // False means either a skip or an exception. Only the exception enters the element in
    // failedElements, after which renderFrame no longer lists it as visible.
    try
    {
        return drawWithinBudget (element, draw);
    }
    catch (...)
    {
        failedElements.insert (element.elementId);
        return false;
    }
}

bool TKVSketchAbstract::isComposited (const QMRSketch& element, int minGroup, int maxGroup) const
{
    // Both group limits are inclusive. Kind 4 elements are not part of this pass, whatever their
    // group.
    return failedElements.count (element.elementId) == 0 && element.drawGroup >= minGroup
        && element.drawGroup <= maxGroup && element.description->kind != 4 && element.backingCanvas != nullptr;
}

bool TKVSketchAbstract::isDue (QMRSketch& element, bool animate) const
{
    bool wanted = element.needsFullRedraw || element.needsComposite;
    const bool anyState = ! element.lazyRedraw || fullRefresh;
    // The loop runs through all layers even once the answer is known, because it also marks the
    // animating ones as redrawNow for the draw that follows. Lazy elements count only redrawNow,
    // unless fullRefresh is set; others count any state but clean.
    for (auto& layer : element.layers)
    {
        if (animate && layer.animates && layer.animates())
            layer.redrawState = QMRSketch::redrawNow;
        wanted = wanted
            || (anyState ? layer.redrawState != QMRSketch::clean : layer.redrawState == QMRSketch::redrawNow);
    }
    return wanted;
}

void TKVSketchAbstract::renderToFramebuffer (int minGroup, int maxGroup)
{
    drawDueElements (minGroup, maxGroup);
    compositeElements (minGroup, maxGroup);
}

void TKVSketchAbstract::drawDueElements (int minGroup, int maxGroup)
{
    // Cleared before the context check, so a call that cannot draw leaves no areas from the
    // previous one.
    drawnAreas.clear();
    if (gpuContext == nullptr)
        return;
    GLint viewport[4] {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    for (auto& e : visibleElements)
    {
        auto& element = *e;
        if (! isComposited (element, minGroup, maxGroup) || ! isDue (element, true))
            continue;
        auto& canvas = *element.backingCanvas;
        // drawElement returns nothing, so a skip is recognised by a change in this counter.
        const uint32_t skips = element.budgetSkips;
        const bool gpuCanvas = canvas.gpuMode;
        // Only a redraw of layers that know where they changed may keep the rest of the
        // element's picture.
        const bool whole = element.needsFullRedraw || element.needsComposite;
        SkRect local;
        // The result of this call is not used; the area that counts is taken again after the draw.
        element.takeChangedArea (local);
        juce::GLStateSaver bindings;
        if (gpuCanvas)
            bindings.save ({ GL_FRAMEBUFFER_BINDING, GL_TEXTURE_BINDING_2D, GL_VERTEX_ARRAY_BINDING });
        // One element's exception must not stop the others, nor keep the GL state below from being
        // put back.
        try
        {
            canvas.drawElement (element, fullRefresh);
        }
        catch (...)
        {
            failedElements.insert (element.elementId);
        }
        if (gpuCanvas)
        {
            // Skia leaves its own viewport and blend settings behind, and the compositing that
            // follows relies on these.
            glViewport (viewport[0], viewport[1], viewport[2], viewport[3]);
            glEnable (GL_BLEND);
            glBlendEquation (GL_FUNC_ADD);
            glBlendColor (0, 0, 0, 0);
            bindings.restore();
        }
        // A skipped draw changed nothing; a failed one leaves the element out from now on.
        if (element.budgetSkips != skips)
            continue;
        ++elementDraws;
        if (const auto& t = canvas.texture)
        {
            auto area = juce::Rectangle<float> (t->x, t->y, t->drawWidth, t->drawHeight).getSmallestIntegerContainer();
            // whole was read before the draw because drawWithinBudget clears both flags it is made
            // from. When it is set, the entire texture area counts as changed. An element that has
            // just thrown also gets here, so its area is still reported although it is no longer
            // composited.
            if (element.takeChangedArea (local) && ! whole)
                area = area.getIntersection (changedWindowArea (canvas, local));
            if (! area.isEmpty())
                drawnAreas.push_back (area);
        }
    }
}

// Maps a rectangle in element pixels to window pixels with the canvas's own transform. With scale
// 2, origin 100 and offset 0.5, the span 3 to 10 becomes 106.5 to 120.5, then 104.5 to 122.5 with
// the margin, and 104 to 123 in whole pixels.
juce::Rectangle<int> TKVSketchAbstract::changedWindowArea (const SkiaCanvasWithBackingTexture& canvas,
                                                           const SkRect& local)
{
    // Without this, the margin would turn an empty change into a patch four pixels wide, and the
    // caller would record it as drawn.
    if (local.isEmpty())
        return {};
    // Two pixels on each side for anti-aliased edges.
    const float s = canvas.scale, x = canvas.originX + canvas.offsetX, y = canvas.originY + canvas.offsetY;
    return juce::Rectangle<float>::leftTopRightBottom (x + local.fLeft * s, y + local.fTop * s, x + local.fRight * s,
                                                       y + local.fBottom * s)
        .expanded (2.0f)
        .getSmallestIntegerContainer();
}

void TKVSketchAbstract::compositeElements (int minGroup, int maxGroup, const juce::Rectangle<int>* area)
{
    if (gpuContext == nullptr)
        return;
    // Remembered because the render target stack binds framebuffers of its own; the caller gets
    // the same binding back at the end.
    GLint framebuffer = 0;
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &framebuffer);
    // The window target stands for whatever the caller bound: the window or its cache.
    const auto window = juce::TKVRenderTarget::forWindow();
    window->framebuffer = (GLuint) framebuffer;
    gpuContext->setClipArea (area);
    gpuContext->pushRenderTarget (window.get());
    // Elements are blended in list order, so later ones lie on top. handleMouseEvent searches from
    // the end of the list to match.
    for (auto& e : visibleElements)
    {
        auto& element = *e;
        if (! isComposited (element, minGroup, maxGroup))
            continue;
        auto& canvas = *element.backingCanvas;
        if (! canvas.isValid() || canvas.texture == nullptr)
            continue;
        const auto& t = *canvas.texture;
        if (gpuContext->isClippedAway (t))
            continue;
        glEnable (GL_BLEND);
        // Skia's pixels are premultiplied by alpha, so the source is added unscaled; multiplying
        // by alpha again would darken soft edges.
        glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gpuContext->quad->draw (t);
    }
    gpuContext->popRenderTarget();
    gpuContext->setClipArea (nullptr);
    glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) framebuffer);
}

bool TKVSketchAbstract::wantsFrame() const
{
    // finishedFlag counts too, so the frame in which the animation ends is still asked for after
    // running has dropped.
    if (parameterAnimation.running.load() || parameterAnimation.finishedFlag.load())
        return true;
    for (auto& e : visibleElements)
    {
        auto& element = *e;
        if (! isComposited (element, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
            continue;
        if (element.needsFullRedraw || element.needsComposite)
            return true;
        // The same rule as in isDue, but nothing is marked and fullRefresh is left out. A lazy
        // layer in a state other than redrawNow therefore does not ask for a frame by itself.
        for (const auto& layer : element.layers)
            if ((layer.animates && layer.animates())
                || (element.lazyRedraw ? layer.redrawState == QMRSketch::redrawNow
                                       : layer.redrawState != QMRSketch::clean))
                return true;
    }
    return false;
}

void TKVSketchAbstract::releaseGPUResources()
{
    // Elements go first, since their canvases hold textures and a reference to grContext; the
    // contexts they were built on follow. A later renderFrame with setupGPU and a current context
    // builds both again.
    for (auto& e : elements)
        e->releaseGPUResources();
    if (gpuContext != nullptr)
        gpuContext->releaseResources();
    gpuContext.reset();
    grContext.reset();
}

// ---------------------------------------------------------------------------
// Mouse and keys

juce::Point<float> TKVSketchAbstract::elementOrigin (const QMRSketch& element) const
{
    const auto& d = *element.description;
    // Read once, so that the test and the sum use the same value even if another thread moves the
    // sidebar in between.
    const float slide = sidebarOffset.load();
    const float dx = d.kind == 4 && slide != 0.0f ? slide : 0.0f;
    return { d.x + dx, d.y };
}

bool TKVSketchAbstract::dispatchMouseEvent (int i, int type, const juce::MouseEvent& event,
                                            std::vector<ParameterChange>& changes)
{
    auto& element = *elements[(size_t) i];
    const auto origin = elementOrigin (element);
    const auto local = event.position - origin;
    // The mouse-down position is shifted as well; otherwise the drag distance an element computes
    // would be off by its origin.
    const auto localDown = event.mouseDownPosition - origin;
    const juce::MouseEvent shifted (event.source, local, event.mods, event.pressure, event.orientation, event.rotation,
                                    event.tiltX, event.tiltY, event.eventComponent, event.originalComponent,
                                    event.eventTime, localDown, event.mouseDownTime, event.getNumberOfClicks(),
                                    event.mouseWasDraggedSinceMouseDown());
    const bool handled = element.handleMouseEvent (type, shifted, changes);
    // Keys follow the last element that accepted a mouse press. A press that is not handled leaves
    // the focus where it was.
    if (handled && type == mouseDown)
        focusedElement.store (i);
    return handled;
}

bool TKVSketchAbstract::handleMouseEvent (int type, const juce::MouseEvent& event,
                                          std::vector<ParameterChange>& changes, std::vector<GestureEvent>& gestures)
{
    int hit = -1;
    // Searches from the topmost element down and stops at the first hit. Elements tied to a
    // parameter index, hidden ones and those without a visible layer let the mouse through to what
    // lies below.
    for (int i = (int) elements.size() - 1; i >= 0 && hit < 0; --i)
    {
        const auto& e = *elements[(size_t) i];
        if (e.description->parameterIndex.isValid() || isElementHidden (e))
            continue;
        bool anyShown = false;
        for (const auto& layer : e.layers)
            anyShown = anyShown || ! layer.hidden;
        if (! anyShown)
            continue;
        const auto p = event.position - elementOrigin (e);
        if (e.hitTest (p.x, p.y))
            hit = i;
    }

    bool result = false;
    if (hit >= 0)
    {
        bool sendEvent = true;
        // Turns raw events into matching enter and exit pairs. Moving from element 2 to element 5
        // sends exit to 2, enter to 5 and then the move to 5. If the mouse leaves just as another
        // element is hit, only the old one hears of it.
        if (mouseElement.isValid() && *mouseElement != hit)
        {
            dispatchMouseEvent (*mouseElement, mouseExit, event, changes);
            if (type != mouseExit)
                dispatchMouseEvent (hit, mouseEnter, event, changes);
            else
                sendEvent = false;
        }
        else if (! mouseElement.isValid() && type != mouseEnter)
        {
            dispatchMouseEvent (hit, mouseEnter, event, changes);
        }
        const bool answer = sendEvent ? dispatchMouseEvent (hit, type, event, changes) : false;
        // A press reports whether the element took it; any other event over an element counts as
        // handled.
        result = type == mouseDown ? answer : true;
        if (type == mouseExit)
            mouseElement.reset();
        else
        {
            mouseElement.set (hit);
            mouseEventType = type;
        }
    }
    else
    {
        if (mouseElement.isValid())
            dispatchMouseEvent (*mouseElement, mouseExit, event, changes);
        mouseElement.reset();
    }

    // A parameter's first change opens a gesture, and later changes find it in openGestures and
    // add nothing. The mouse release closes all open gestures, wherever the pointer is, so a
    // change made by the release itself gets both its start and its end.
    for (const auto& c : changes)
    {
        if (std::find (openGestures.begin(), openGestures.end(), c.parameterIndex) != openGestures.end())
            continue;
        gestures.push_back ({ c.parameterIndex, true });
        openGestures.push_back (c.parameterIndex);
    }
    if (type == mouseUp)
    {
        for (const int p : openGestures)
            gestures.push_back ({ p, false });
        openGestures.clear();
    }
    return result;
}

bool TKVSketchAbstract::handleKeyDown (const juce::KeyPress& key)
{
    const int focused = focusedElement.load();
    // Covers both no focus, a negative index, and an index beyond the current list.
    if (focused < 0 || focused >= (int) elements.size())
        return false;
    // Escape hands the focus back to the parent, but the element still receives the key
    // afterwards.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && focusParentEditor)
        focusParentEditor();
    return elements[(size_t) focused]->handleKeyDown (key);
}

bool TKVSketchAbstract::handleKeyUp (const juce::KeyPress& key)
{
    const int focused = focusedElement.load();
    if (focused < 0 || focused >= (int) elements.size())
        return false;
    return elements[(size_t) focused]->handleKeyUp (key);
}

// ---------------------------------------------------------------------------
// Setters

void TKVSketchAbstract::resetElements()
{
    for (auto& e : elements)
        e->reset();
    fullRefresh = true;
    // Restarting the clock puts the next periodic refresh a full second after this one.
    lastFullRefresh = std::chrono::steady_clock::now();
}

void TKVSketchAbstract::setDarkMode (int mode)
{
    for (auto& e : elements)
    {
        // Only mode 1 is dark; elements that keep the light style never see it. The flag is set
        // before themeChanged so that the element reads the new value there.
        e->darkMode = mode == 1 && ! e->keepsLightStyle;
        e->themeChanged();
        e->needsFullRedraw = true;
    }
    themeChanged();
}

void TKVSketchAbstract::setMeteringEnabled (bool on)
{
    // Elements start metering from a reset state. Switching off keeps what they have gathered.
    if (on)
        resetElements();
    for (auto& e : elements)
    {
        e->meteringEnabled = on;
        e->meteringChanged();
        e->needsFullRedraw = true;
    }
}

void TKVSketchAbstract::setIndex (int i)
{
    if (i == index)
        return;
    index = i;
    for (auto& e : elements)
        e->setIndex (i);
}

void TKVSketchAbstract::applyHighlights (std::map<int, std::map<int, bool>> map)
{
    // The map goes from element id to source to on or off, and one active source is enough. {7:
    // {1: off, 2: on}} highlights element 7, while an id with no sources is switched off. Ids that
    // are absent keep their state.
    for (const auto& [id, sources] : map)
    {
        bool bits = false;
        for (const auto& [source, on] : sources)
            bits = bits || on;
        for (auto& e : elements)
        {
            if (e->elementId != id || e->externallyHighlighted == bits)
                continue;
            const bool wasDimmed = e->dimmed;
            e->externallyHighlighted = bits;
            e->updateDimmed();
            // A highlight that leaves the dimming as it was changes nothing visible and costs no
            // redraw.
            if (e->dimmed != wasDimmed)
                e->needsComposite = true;
        }
    }
    map.clear();
}

// ---------------------------------------------------------------------------
// Parameter mirror

uint64_t TKVSketchAbstract::packPair (float newest, float before) noexcept
{
    // The newest value sits in the low half and the one before it in the high half, so that one
    // atomic word carries both. The bits are copied unconverted: newest 1.0 and before 0.5 give
    // 0x3F0000003F800000.
    uint32_t a = 0, b = 0;
    std::memcpy (&a, &newest, sizeof a);
    std::memcpy (&b, &before, sizeof b);
    return (uint64_t) a | ((uint64_t) b << 32);
}

float TKVSketchAbstract::pairNewest (uint64_t pair) noexcept
{
    const auto a = (uint32_t) pair;
    float f = 0.0f;
    std::memcpy (&f, &a, sizeof f);
    return f;
}

float TKVSketchAbstract::pairBefore (uint64_t pair) noexcept
{
    const auto b = (uint32_t) (pair >> 32);
    float f = 0.0f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

void TKVSketchAbstract::setMirrorValue (int i, float x)
{
    const auto u = (size_t) i;
    const float old = normalisedValues[u];
    if (x == old)
        return;
    // The direction flags accumulate over the calls of one frame and are not overwritten. Going
    // from 0.2 to 0.8 and then to 0.5 sets both increased and decreased.
    increased[u] = increased[u] || x > old;
    decreased[u] = decreased[u] || x < old;
    increasedCopy[u] = increased[u];
    decreasedCopy[u] = decreased[u];
    normalisedValues[u] = x;
    plainValues[u] = snapToLegalValue ((uint32_t) i, convertFrom0to1 ((uint32_t) i, x));
    changed[u] = true;
}

void TKVSketchAbstract::syncParameters (bool parametersChangedFlag,
                                        std::array<std::atomic<uint64_t>, numParameters>& pairs)
{
    // Flags describe a single frame, so those of the previous one are wiped before anything is
    // set.
    for (auto* flags : { &changed, &easedChanged, &increased, &increasedCopy, &decreased, &decreasedCopy })
        flags->fill (false);

    // The first sync takes over all values without easing and marks every parameter as changed. No
    // direction flag is set, as there is no earlier value to compare with.
    if (firstParameterSync)
    {
        for (int i = 0; i < numParameters; ++i)
        {
            const auto u = (size_t) i;
            const float v = pairNewest (pairs[u].load());
            normalisedValues[u] = easedValues[u] = v;
            plainValues[u] = easedPlainValues[u] = snapToLegalValue ((uint32_t) i, convertFrom0to1 ((uint32_t) i, v));
            changed[u] = easedChanged[u] = true;
        }
        firstParameterSync = false;
    }
    else if (parametersChangedFlag)
    {
        auto& writable = pairs;
        for (int i = 0; i < numParameters; ++i)
        {
            uint64_t pair = writable[(size_t) i].load();
            const float newest = pairNewest (pair);
            const float before = pairBefore (pair);
            // Differing halves mean the parameter passed through a value this frame would
            // otherwise miss. Replaying it first lets a quick 0 to 1 to 0 show up as a change,
            // though it ends where it began. The bits are compared, not the numbers. Making both
            // halves equal afterwards keeps the step from being replayed next time.
            if (std::memcmp (&before, &newest, sizeof newest) != 0)
            {
                setMirrorValue (i, before);
                // A pair written meanwhile stays for the next frame.
                writable[(size_t) i].compare_exchange_strong (pair, packPair (newest, newest));
            }
            setMirrorValue (i, newest);
        }
        auto& a = parameterAnimation;
        a.running.store (true);
        a.pending.store (true);
        // Progress 1 makes the eased values jump to the target below; 0 starts the easing over
        // from wherever they are now.
        a.progress.store (a.skip.load() || ! a.animate.load() ? 1.0f : 0.0f);
    }

    parameterAnimation.updateFrame();

    if (! parameterAnimation.running.load())
        return;

    // Compared before easing, since the last step makes both arrays equal and its change would go
    // unreported.
    for (size_t u = 0; u < (size_t) numParameters; ++u)
        easedChanged[u] = normalisedValues[u] != easedValues[u];

    if (parameterAnimation.progress.load() < 1.0f)
    {
        const float k = parameterAnimation.easeFactor.load();
        // k is the share of the old eased value that is kept. With a target of 1.0, an eased value
        // of 0.5 and k 0.8, the result is 0.2 + 0.4 = 0.6.
        vQMR_vWeightedSumFloat (normalisedValues.data(), 1.0f - k, easedValues.data(), k, easedValues.data(),
                                (uint32_t) numParameters);
    }
    else
        easedValues = normalisedValues;

    for (int i = 0; i < numParameters; ++i)
    {
        const auto u = (size_t) i;
        if (! easedChanged[u])
            continue;
        const float plain = convertFrom0to1 ((uint32_t) i, easedValues[u]);
        // Values on the way stay unsnapped so that a stepped parameter glides; only on arrival are
        // they snapped, which matches plainValues.
        easedPlainValues[u] = easedValues[u] == normalisedValues[u] ? snapToLegalValue ((uint32_t) i, plain) : plain;
    }
}
