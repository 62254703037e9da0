// A link field: The source (tag 25) or target (tag 28) of every selected light.
#pragma once

#include "Classes/Timeline/GVSpriteLinkField.h"

class GVLightLinkField : public GVSpriteLinkField {
    Q_OBJECT
public:
    using GVSpriteLinkField::GVSpriteLinkField;

protected:
    bool acceptsCurrentSprite(GVSprite* current) const override;
    bool linkTo(GVSprite* dragged) override;
};
