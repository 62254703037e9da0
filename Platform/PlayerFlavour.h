// The process-wide flavour: editor or player. The player's main sets it
// before anything else; code with a player variant branches on it at run
// time, so one test binary covers both.
#pragma once

namespace platform {

bool isPlayer();
void setPlayer(bool player);

} // namespace platform
