// The process-wide flavour: editor or player. The player's main sets it
// before anything else; code with a player variant branches on it at run
// time, so one test binary covers both.
#pragma once

namespace platform {

bool isPlayer();
void setPlayer(bool player);

// Sets the flavour for a scope and puts the previous one back.
class ScopedPlayerFlavour {
public:
    explicit ScopedPlayerFlavour(bool player) : mPrevious(isPlayer()) { setPlayer(player); }
    ~ScopedPlayerFlavour() { setPlayer(mPrevious); }
    ScopedPlayerFlavour(const ScopedPlayerFlavour&) = delete;
    ScopedPlayerFlavour& operator=(const ScopedPlayerFlavour&) = delete;

private:
    bool mPrevious;
};

} // namespace platform
