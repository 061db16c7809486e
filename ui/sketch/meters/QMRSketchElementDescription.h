#pragma once

#include "core/base/QMRChecked.h"
#include "product/TKVCheckedMap.h"
#include "product/TKVMeterDescription.h"

#include <cstdint>
#include <vector>

// A row of the meter and element table as the sketch reads it. Built once
// from meterDescriptions; any thread may read it.
struct QMRSketchElementDescription
{
    int32_t id = 0;
    const TKVMeterDescription* row = nullptr;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f; // in the 692 x 482 layout
    // The parameter at whose control the element sits; valid on the level
    // and gain-reduction meters only.
    QMRChecked<int32_t> parameterIndex;
    bool meteringOnly = true;
    // Shown only while the advanced pane (x 492..692) is open.
    bool advancedPane = false;
    int32_t kind = 0;
    // Parameters whose sketch controls the element keeps.
    std::vector<int32_t> parameterList;

    static QMRSketchElementDescription fromRow (const TKVMeterDescription& row);

    // By element id; a missing id throws std::out_of_range "invalid map<K, T> key".
    static const QMRSketchElementDescription& get (int32_t elementId);
    static const TKVCheckedMap<int32_t, QMRSketchElementDescription>& table();
};
