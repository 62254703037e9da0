// The script tab's field of the sprite to go to: an outline row dropped on
// it becomes the sprite every selected script goes to. The payload names a
// sprite of this process only through the timeline's lookup; anything else
// is refused.
#pragma once

#include "Classes/Timeline/GVSpriteLinkField.h"

class GVInspector;

class GVScriptSpriteField : public GVSpriteLinkField {
    Q_OBJECT
public:
    GVScriptSpriteField(GVInspector* inspector, QWidget* parent = nullptr);

protected:
    bool acceptsCurrentSprite(GVSprite* current) const override;
    bool linkTo(GVSprite* dragged) override;

private:
    GVInspector* mInspector;
};
