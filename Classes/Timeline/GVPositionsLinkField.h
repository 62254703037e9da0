// A link field: The positions every selected object follows (tag 0).
#pragma once

#include "Classes/Timeline/GVSpriteLinkField.h"

class GVPositionsLinkField : public GVSpriteLinkField {
    Q_OBJECT
public:
    using GVSpriteLinkField::GVSpriteLinkField;

protected:
    bool acceptsCurrentSprite(GVSprite* current) const override;
    bool linkTo(GVSprite* dragged) override;
};
