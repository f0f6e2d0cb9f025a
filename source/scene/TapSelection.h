#pragma once

namespace tap
{

/** Whatever selects a tap everywhere it is shown: the editor window. A tap marker pressed in the
    room asks the first one among its parent components. */
class TapSelection
{
public:
    virtual ~TapSelection() = default;

    /** Selects the tap, 0 for A to 15 for P. */
    virtual void selectTap (int index) = 0;
};

}  // namespace tap
