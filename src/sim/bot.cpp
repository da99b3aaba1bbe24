// Kestrune bots. For now they hold still: the decisions (targets, weapon choice, aim and
// trigger, routes, battle-royale looting and the zone) are still to be written here.
#include "sim/bot.h"

#include "sim/game.h"

void UpdateBot(World& /*w*/, Player& p, float /*dt*/) {
  // BOT DECISIONS GO HERE. Until then a bot releases every button and keeps its view,
  // so it stands where it spawned, facing the way its spawn point faces.
  InputCmd& c = p.cmd;
  c.forward = c.strafe = 0;
  c.fire = c.jump = c.aim = c.crouch = c.sprint = 0;
  c.yaw = p.yaw;
  c.pitch = p.pitch;
}
