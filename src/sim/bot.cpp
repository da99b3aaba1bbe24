// Kestrune bots. For now they hold still: the decisions (targets, weapon choice, aim and
// trigger, routes, battle-royale looting and the zone) are still to be written here.
#include "sim/bot.h"

#include "sim/game.h"

void UpdateBot(World& /*w*/, Player& /*p*/, float /*dt*/) {
  // BOT DECISIONS GO HERE. Until then the bot's command stays as its spawn left it: no
  // buttons, the view of its spawn point. So it stands where it spawned, facing the way
  // the spawn point faces.
}
