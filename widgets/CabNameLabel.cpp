#include "widgets/CabNameLabel.h"

std::unique_ptr<CabNameLabel> CabNameLabel::create (const LabelDesc& desc)
{
    auto label = std::make_unique<CabNameLabel>();
    label->applyDesc (desc);
    return label;
}

CabNameLabel::CabNameLabel() = default;
CabNameLabel::~CabNameLabel() = default;
