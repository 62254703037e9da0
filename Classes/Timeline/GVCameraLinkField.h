// A link field: The eye (tag 17) or target (tag 20) of the current camera.
#pragma once

#include "Classes/Timeline/GVSpriteLinkField.h"

class GVCameraLinkField : public GVSpriteLinkField {
    Q_OBJECT
public:
    using GVSpriteLinkField::GVSpriteLinkField;

protected:
    bool acceptsCurrentSprite(GVSprite* current) const override;
    bool linkTo(GVSprite* dragged) override;
};
