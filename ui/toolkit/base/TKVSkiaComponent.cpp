/*
 * Turns the JUCE component tree into render nodes and gives each component a shared scaffold that
 * holds what drawing needs. collectRenderNodes and makeRenderNode call each other down the tree to
 * work out clips and geometry; Scaffold::update then copies the nodes into the scaffolds, and
 * needsRedraw looks through them for a changed structure. Colours come from the scaffold's own
 * palette first, then from the shared look and feel. Painters refer to their scaffold weakly, so
 * the two do not keep each other alive.
 */
#include "ui/toolkit/base/TKVSkiaComponent.h"

#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace juce
{

//==============================================================================
TKVSkiaComponent::PainterBase::~PainterBase() = default;

uint32_t TKVSkiaComponent::PainterBase::findColour (int colourId) const
{
    // The weak pointer fails once the scaffold is gone; the result is then 0, as for an unknown
    // ID.
    if (auto owner = scaffold.lock())
        return owner->findColour (colourId);
    return 0;
}

bool TKVSkiaComponent::NodeGeometry::operator== (const NodeGeometry& other) const noexcept
{
    return opacity == other.opacity && visible == other.visible && focusState == other.focusState
        && bounds == other.bounds && position == other.position && clip == other.clip;
}

//==============================================================================
TKVSkiaComponent::Scaffold::Scaffold() : lookAndFeel (TKVLookAndFeel::getShared())
{
}

TKVSkiaComponent::Scaffold::~Scaffold()
{
    lookAndFeel.reset();
    palette.store (nullptr);
    releaseTexture (renderTarget);
    releaseTexture (texture);
}

void TKVSkiaComponent::Scaffold::update (const RenderNode& node)
{
    // Must run before the children are overwritten below. It compares scaffolds by identity and
    // order, so swapping two children counts as a change and merely moving one does not. The flag
    // is only set here, not cleared, so a change survives later updates.
    bool changed = children.size() != node.children.size();
    for (size_t i = 0; ! changed && i < children.size(); ++i)
        changed = children[i].scaffold != node.children[i].scaffold;
    if (changed)
        structureChanged = true;

    geometry = node.geometry;
    children = node.children;

    for (const auto& child : node.children)
        if (child.scaffold != nullptr)
            child.scaffold->update (child);
}

void TKVSkiaComponent::Scaffold::releaseTexture (std::weak_ptr<TKVGPUReleasable>& slot)
{
    // An object that is already gone needs no request; a live one is only flagged, whatever thread
    // drops the scaffold.
    if (auto object = slot.lock())
        object->releaseRequested.exchange (true);
    slot.reset();
}

uint32_t TKVSkiaComponent::Scaffold::findColour (int colourId) const
{
    // The loaded pointer keeps this palette alive during the lookup, even if setColour publishes
    // another one meanwhile.
    if (const auto local = palette.load())
    {
        // The separate found flag lets a stored colour of 0 count as a hit instead of falling
        // through to the look and feel.
        const auto [colour, found] = local->find (colourId);
        if (found)
            return colour;
    }
    if (lookAndFeel != nullptr)
    {
        const auto [colour, found] = lookAndFeel->palette.find (colourId);
        if (found)
            return colour;
    }
    return 0;
}

void TKVSkiaComponent::Scaffold::setColour (int colourId, uint32_t colour)
{
    // Serialises writers: two threads adding different IDs could otherwise start from the same
    // list, and the later store would lose the other's entry.
    const std::lock_guard<std::recursive_mutex> lock (colourLock);
    const auto current = palette.load();
    std::vector<TKVColorPalette::Entry> entries;
    if (current != nullptr)
    {
        const auto [held, found] = current->find (colourId);
        // A known ID is changed in place. A new one needs a new palette: with three entries held,
        // a list of four is built and published in one store.
        if (found)
        {
            if (held != colour)
                current->set (colourId, colour);
            return;
        }
        entries = current->list();
    }
    entries.push_back ({ colourId, colour });
    palette.store (std::make_shared<TKVColorPalette> (entries));
}

bool TKVSkiaComponent::Scaffold::needsRedraw() const
{
    if (structureChanged)
        return true;
    for (const auto& child : children)
        if (child.scaffold != nullptr && child.scaffold->needsRedraw())
            return true;
    return false;
}

//==============================================================================
TKVSkiaComponent::TKVSkiaComponent() : mScaffold (std::make_shared<Scaffold>())
{
    setOpaque (true);
}

TKVSkiaComponent::~TKVSkiaComponent() = default;

void TKVSkiaComponent::setPainter (std::shared_ptr<PainterBase> newPainter)
{
    // Linked before it is published, because a painter picked up without its scaffold would get 0
    // for every colour.
    if (newPainter != nullptr)
        newPainter->scaffold = mScaffold;
    mScaffold->painter.store (std::move (newPainter));
    mScaffold->markDirty();
}

void TKVSkiaComponent::visibilityChanged()
{
    markDirty();
}

void TKVSkiaComponent::alphaChanged()
{
    markDirty();
}

void TKVSkiaComponent::collectRenderNodes (std::vector<RenderNode>& out, const Component& parent,
                                           QMRChecked<Rectangle<float>> clip)
{
    // An unset clip stands for the parent's whole area.
    if (! clip.isValid())
        clip.set ({ 0.0f, 0.0f, static_cast<float> (parent.getWidth()), static_cast<float> (parent.getHeight()) });
    const Rectangle<float> parentClip = clip.get();

    for (int i = 0; i < parent.getNumChildComponents(); ++i)
    {
        const Component* const child = parent.getChildComponent (i);
        // The parent's clip in the child's coordinates, cut below to the child's own area. A child
        // at x 80, 50 wide, in a parent 100 wide sees the clip from -80 to 20, which leaves 0 to
        // 20.
        const Rectangle<float> local = child->getLocalArea (&parent, parentClip);

        const float childWidth = static_cast<float> (child->getWidth());
        const float childHeight = static_cast<float> (child->getHeight());
        const float left = std::max (0.0f, local.getX());
        const float top = std::max (0.0f, local.getY());
        const float width = std::min (childWidth, local.getRight()) - left;
        const float height = std::min (childHeight, local.getBottom()) - top;
        const Rectangle<float> childClip = (width < 0.0f || height < 0.0f)
            ? Rectangle<float>()
            : Rectangle<float> (left, top, width, height);

        // Skips the child with everything under it. A child that gets hidden thus drops out of the
        // node list, which Scaffold::update notes as a structural change.
        if (! child->isVisible() || ! (childClip.getWidth() > 0.0f) || ! (childClip.getHeight() > 0.0f))
            continue;

        // A plain JUCE component gets no node of its own; Skia components below it join the list
        // of the nearest Skia ancestor, in child order.
        if (const auto* skia = dynamic_cast<const TKVSkiaComponent*> (child))
            out.push_back (makeRenderNode (*skia, childClip));
        else
            collectRenderNodes (out, *child, childClip);
    }
}

TKVSkiaComponent::RenderNode TKVSkiaComponent::makeRenderNode (const TKVSkiaComponent& component, Rectangle<float> clip)
{
    RenderNode node;
    collectRenderNodes (node.children, component, clip);

    // Position in the enclosing editor (else the top-level component), divided
    // by the scales of the transforms of the ancestors below it.
    const Component* frame = nullptr;
    float scale = 1.0f;
    for (const Component* ancestor = component.getParentComponent(); ancestor != nullptr;
         ancestor = ancestor->getParentComponent())
    {
        if (dynamic_cast<const AudioProcessorEditor*> (ancestor) != nullptr
            || ancestor->getParentComponent() == nullptr)
        {
            // Stops before the frame's own transform is looked at, so that one does not enter the
            // scale.
            frame = ancestor;
            break;
        }
        if (ancestor->isTransformed())
        {
            const AffineTransform t = ancestor->getTransform();
            // The root of the determinant is the mean scale of both axes: doubling each gives
            // sqrt(4) = 2, and a pure rotation gives 1.
            scale *= std::sqrt (std::abs (t.mat00 * t.mat11 - t.mat01 * t.mat10));
        }
    }
    // Without a parent there is no frame, and the origin stays (0, 0).
    const Point<float> origin = frame != nullptr ? frame->getLocalPoint (&component, Point<float>()) : Point<float>();

    NodeGeometry& g = node.geometry;
    g.opacity = component.getAlpha();
    g.visible = component.isVisible();
    // 1 when the component itself has the focus, 2 when one of its descendants has it, else 0.
    g.focusState = component.hasKeyboardFocus (false) ? 1 : (component.hasKeyboardFocus (true) ? 2 : 0);
    g.bounds = component.getBounds();
    // An origin of (100, 40) under a scale of 2 gives (50, 20). A collapsed transform gives scale
    // 0, and the origin is then kept undivided.
    g.position = scale != 0.0f ? origin / scale : origin;
    g.clip = clip;
    node.scaffold = component.getScaffold();
    return node;
}

} // namespace juce
