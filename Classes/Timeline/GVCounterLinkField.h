// A link field: The counted value of every selected 2D counter.
#pragma once

#include "Classes/Timeline/GVSpriteLinkField.h"

class GVCounterLinkField : public GVSpriteLinkField {
    Q_OBJECT
public:
    using GVSpriteLinkField::GVSpriteLinkField;

protected:
    bool acceptsCurrentSprite(GVSprite* current) const override;
    bool linkTo(GVSprite* dragged) override;
};
