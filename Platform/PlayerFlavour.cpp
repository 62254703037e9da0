/*
 * Keeps the flavour in one plain global that starts as editor.
 */
#include "Platform/PlayerFlavour.h"

namespace platform {

namespace {
bool gIsPlayer = false;
}

bool isPlayer()
{
    return gIsPlayer;
}

void setPlayer(bool player)
{
    gIsPlayer = player;
}

} // namespace platform
