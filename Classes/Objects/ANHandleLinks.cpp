#include "Classes/Objects/ANHandleLinks.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"

void ANHandleLinks::AddHandleLinks(std::initializer_list<HandleLink> links, int offset, float buffer[3])
{
    WhileFollowingLinks([&] {
        for (const HandleLink& link : links) {
            GVGLObject* cast = link.sprite ? link.sprite->mCastOfSprite() : nullptr;
            if (!cast)
                continue;
            cast->GetLinkedPoint(buffer, link.atGlobalTime, offset, 0);
            for (int i = 0; i < 3; ++i)
                link.point[i] += buffer[i];
        }
    });
}
