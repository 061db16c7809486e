/*
 * Converts the rows of meterDescriptions into the form the sketch reads and finds them by element
 * id. The first lookup through table builds the whole map, and later ones reuse it, so references
 * from get stay valid.
 */
#include "ui/sketch/meters/QMRSketchElementDescription.h"

namespace
{
constexpr float advancedPaneLeft = 492.0f;
constexpr float advancedPaneRight = 692.0f;
} // namespace

QMRSketchElementDescription QMRSketchElementDescription::fromRow (const TKVMeterDescription& meter)
{
    QMRSketchElementDescription d;
    d.id = meter.id;
    d.row = &meter;
    d.x = meter.bounds.getX();
    d.y = meter.bounds.getY();
    d.w = meter.bounds.getWidth();
    d.h = meter.bounds.getHeight();
    if (meter.isMeter)
        d.parameterIndex = meter.parameterIndex;
    d.meteringOnly = true;
    // Both edges count as inside: x 492 with width 200 qualifies, while an element starting at 480
    // does not.
    d.advancedPane = d.x >= advancedPaneLeft && d.x + d.w <= advancedPaneRight;
    d.kind = meter.elementKind;
    return d;
}

const TKVCheckedMap<int32_t, QMRSketchElementDescription>& QMRSketchElementDescription::table()
{
    static const TKVCheckedMap<int32_t, QMRSketchElementDescription> rows = [] {
        TKVCheckedMap<int32_t, QMRSketchElementDescription> built;
        // Bound by reference because fromRow stores the row's address, which would dangle if it
        // came from a loop copy.
        for (const auto& [id, meter] : meterDescriptions)
            built.emplace (id, fromRow (meter));
        return built;
    }();
    return rows;
}

const QMRSketchElementDescription& QMRSketchElementDescription::get (int32_t elementId)
{
    return table().at (elementId);
}
