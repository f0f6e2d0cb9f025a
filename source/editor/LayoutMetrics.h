#pragma once

namespace trelm
{

/** Spacing and sizes that components of the library lay themselves out with. A look-and-feel of
    the library may supply its own; otherwise components keep these defaults. */
struct LayoutMetrics
{
    int margin = 5;
    int gap = 10;
    int rowHeight = 25;
    int labelWidth = 50;
    int borderWidth = 2;
    int controlWidth = 100;
    int buttonHeight = 25;
    int lineWidth = 1;
    int cornerRadius = 8;
    float fontHeight = 16.0f;
    float outlineWidth = 1.0f;
    float disabledAlpha = 0.2f;
};

}  // namespace trelm
