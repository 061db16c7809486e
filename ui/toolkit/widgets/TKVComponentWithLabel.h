#pragma once

#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/text/TKVFontSpec.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace juce
{
// What every labelled wrapper shares: the painter of a label (and an "Optional" marker) in a
// fixed rectangle left of the widget. Built once on the message thread; the painter draws on
// the render thread and never changes.
class TKVComponentWithLabelBase : public TKVComponent
{
public:
    class Painter : public PainterBase
    {
    public:
        Painter (std::string label, bool optional, Rectangle<int> labelArea);

        // "Optional" right-aligned, then the label left-aligned, both centred vertically.
        void paint (SkCanvas* canvas) override;

        static TKVFontSpec labelFont();
        static TKVFontSpec optionalFont();

        const std::string label;
        const bool optional;
        const Rectangle<int> labelArea;
    };

    const std::shared_ptr<Painter>& getPainter() const { return mPainter; }

protected:
    // Places the child at (labelWidth + offset x, offset y) and sizes the wrapper around both.
    TKVComponentWithLabelBase (Component& child, Point<int> size, const std::string& label, int labelWidth,
                               Point<int> offset, bool optional);
    ~TKVComponentWithLabelBase() override;

private:
    std::shared_ptr<Painter> mPainter;
};

// A widget with a text label on its left, for form rows. Message thread.
template <typename T>
class TKVComponentWithLabel : public TKVComponentWithLabelBase
{
public:
    TKVComponentWithLabel (std::shared_ptr<T> child, Point<int> size, const std::string& label, int labelWidth,
                           Point<int> offset, bool optional)
        : TKVComponentWithLabelBase (*checked (child), size, label, labelWidth, offset, optional),
          mChild (std::move (child))
    {
    }

    ~TKVComponentWithLabel() override
    {
        if (mChild != nullptr)
            removeChildComponent (mChild.get());
    }

    // The child's frame update.
    bool updateFrame (bool force) override { return mChild->updateFrame (force); }

    T& getChild() const { return *mChild; }

private:
    static const std::shared_ptr<T>& checked (const std::shared_ptr<T>& child)
    {
        if (child == nullptr)
            throw std::invalid_argument ("TKVComponentWithLabel: no child");
        return child;
    }

    std::shared_ptr<T> mChild;
};
} // namespace juce
