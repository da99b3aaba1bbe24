// Kestrune combat arithmetic shared by the attacks: bullet damage with range falloff and
// head shots, and what armour takes off a bullet hit.
#pragma once
#include <cstdint>

#include "sim/guns.h"

// Damage of one bullet or pellet of g that hits at distance dist, before armour.
// Single bullets lose up to 30 % beyond 30 m (marksman rifles never do); pellets fade to a
// quarter at the gun's range. A helmet takes 40 % off a head shot.
int BulletDamage(const GunDef& g, float dist, bool head, bool helmet);

// Armour soaks up to 55 % of a bullet hit (rounded down) and is used up by what it soaks.
// Returns the damage left for health.
int AbsorbBullet(int32_t& armor, int damage);
