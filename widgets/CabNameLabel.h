#pragma once

#include "widgets/KELLabelComponent.h"

#include <memory>

/**
    The label that shows the name of the cabinet a Cabinet block plays ("labelCabName"). With
    colourByCabKind it draws the name in a colour that depends on the cabinet's kind, without it in
    white.

    This is the least label the control factory needs: the kind colours come with the label's own
    work. Owned by its page; message thread only.
*/
class CabNameLabel : public KELLabelComponent
{
public:
    /** A new label built from the description; owned by the caller. */
    static std::unique_ptr<CabNameLabel> create (const LabelDesc& desc);

    CabNameLabel();
    ~CabNameLabel() override;

    /** Colour the name by the cabinet's kind (true on creation). */
    bool colourByCabKind = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabNameLabel)
};
